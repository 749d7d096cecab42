/*
 * Stands in for the program's dialogs while an instance lives, so a test needs no user. A request
 * is recorded before its answer is looked up, so cancelled dialogs are in the lists too. When a
 * queue is empty, message and input boxes accept, while file, colour, font and printer dialogs
 * cancel.
 */
#include "scriptedui.h"

#include <QPrinter>

#include <QTest>

ScriptedUi::ScriptedUi()
{
    host::setUi(this);
}

ScriptedUi::~ScriptedUi()
{
    host::setUi(nullptr);
}

int ScriptedUi::messageBox(
    QWidget *, const QString &prompt, host::MsgButtons buttons, host::MsgIcon icon, const QString &title)
{
    messages.append({ prompt, buttons, icon, title });
    if (!messageAnswers.isEmpty())
        return messageAnswers.dequeue();
    // With nothing queued, OkCancel gives OK, and a set other than these two gives Yes.
    return buttons == host::MsgButtons::OkOnly || buttons == host::MsgButtons::OkCancel ? host::AnswerOK
                                                                                        : host::AnswerYes;
}

void ScriptedUi::notice(QWidget *, const QString &prompt, host::MsgIcon icon, const QString &title)
{
    messages.append({ prompt, host::MsgButtons::OkOnly, icon, title });
}

std::optional<QString> ScriptedUi::inputBox(
    QWidget *, const QString &prompt, const QString &title, const QString &proposed)
{
    inputPrompts.append(prompt);
    inputTitles.append(title);
    if (inputAnswers.isEmpty())
        return proposed;
    return inputAnswers.dequeue();
}

std::optional<QString> ScriptedUi::fileDialog(bool save, host::FileDialogRequest &request)
{
    // Copied before filterIndex changes below, so the record keeps the filter the caller proposed.
    files.append({ save, request });
    if (fileAnswers.isEmpty()) {
        qWarning("ScriptedUi: %s dialog shown with no answer queued", save ? "save" : "open");
        return std::nullopt;
    }
    const std::optional<QString> answer = fileAnswers.dequeue();
    // A cancelled dialog leaves its filter answer queued for the next confirmed one.
    if (answer && !filterAnswers.isEmpty())
        request.filterIndex = filterAnswers.dequeue();
    return answer;
}

std::optional<QString> ScriptedUi::openFile(QWidget *, host::FileDialogRequest &request)
{
    return fileDialog(false, request);
}

std::optional<QString> ScriptedUi::saveFile(QWidget *, host::FileDialogRequest &request)
{
    return fileDialog(true, request);
}

std::optional<std::uint32_t> ScriptedUi::chooseColor(QWidget *, std::uint32_t initial)
{
    colorsShown.append(initial);
    if (colorAnswers.isEmpty())
        return std::nullopt;
    return colorAnswers.dequeue();
}

std::optional<host::FontChoice> ScriptedUi::chooseFont(QWidget *, const host::FontChoice &initial)
{
    fontsShown.append(initial);
    if (fontAnswers.isEmpty())
        return std::nullopt;
    return fontAnswers.dequeue();
}

bool ScriptedUi::setupPrinter(QWidget *, QPrinter &printer)
{
    ++printerDialogs;
    // Only the address is kept, so it can be read through only while the caller's printer exists.
    printerShown = &printer;
    // A queued false is used up here, but printerChoices keeps its entry for the next confirmed
    // dialog.
    if (printerAnswers.isEmpty() || !printerAnswers.dequeue())
        return false;
    if (!printerChoices.isEmpty())
        printer.setPrinterName(printerChoices.dequeue());
    return true;
}
