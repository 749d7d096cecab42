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

int ScriptedUi::messageBox(QWidget *, const QString &prompt, host::MsgButtons buttons, host::MsgIcon icon,
                           const QString &title)
{
    messages.append({prompt, buttons, icon, title});
    if (!messageAnswers.isEmpty())
        return messageAnswers.dequeue();
    return buttons == host::MsgButtons::OkOnly || buttons == host::MsgButtons::OkCancel ? host::vbOK
                                                                                         : host::vbYes;
}

std::optional<QString> ScriptedUi::inputBox(QWidget *, const QString &prompt, const QString &,
                                            const QString &proposed)
{
    inputPrompts.append(prompt);
    if (inputAnswers.isEmpty())
        return proposed;
    return inputAnswers.dequeue();
}

std::optional<QString> ScriptedUi::openFile(QWidget *, const host::FileDialogRequest &request)
{
    files.append({false, request});
    if (fileAnswers.isEmpty()) {
        qWarning("ScriptedUi: open dialog shown with no answer queued");
        return std::nullopt;
    }
    return fileAnswers.dequeue();
}

std::optional<QString> ScriptedUi::saveFile(QWidget *, const host::FileDialogRequest &request)
{
    files.append({true, request});
    if (fileAnswers.isEmpty()) {
        qWarning("ScriptedUi: save dialog shown with no answer queued");
        return std::nullopt;
    }
    return fileAnswers.dequeue();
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
    printerShown = &printer;
    if (printerAnswers.isEmpty() || !printerAnswers.dequeue())
        return false;
    if (!printerChoices.isEmpty())
        printer.setPrinterName(printerChoices.dequeue());
    return true;
}
