// Dialogs and message boxes answered by the test: each call takes the next
// queued answer of its kind and records what it was asked.
#pragma once

#include "host/dialogs/hostui.h"

#include <QList>
#include <QQueue>
#include <QString>

#include <cstdint>
#include <optional>

struct AskedMessage {
    QString prompt;
    host::MsgButtons buttons;
    host::MsgIcon icon;
    QString title;
};

struct AskedFile {
    bool save;
    host::FileDialogRequest request;
};

class ScriptedUi : public host::HostUi {
public:
    ScriptedUi(); // installs itself
    ~ScriptedUi() override; // restores Qt's dialogs

    QQueue<int> messageAnswers; // an empty queue answers OK / Yes
    QQueue<std::optional<QString>> inputAnswers; // nullopt = Cancel
    QQueue<std::optional<QString>> fileAnswers; // nullopt = Cancel
    QQueue<int> filterAnswers; // filter chosen in a file dialog (0-based)
    QQueue<std::optional<std::uint32_t>> colorAnswers;
    QQueue<std::optional<host::FontChoice>> fontAnswers;
    QQueue<bool> printerAnswers;
    QQueue<QString> printerChoices; // a printer picked in a confirmed printer dialog

    QList<AskedMessage> messages;
    QList<QString> inputPrompts;
    QList<QString> inputTitles;
    QList<AskedFile> files;
    QList<host::FontChoice> fontsShown;
    QList<std::uint32_t> colorsShown;
    int printerDialogs = 0;
    QPrinter *printerShown = nullptr;

    int messageBox(QWidget *, const QString &prompt, host::MsgButtons buttons, host::MsgIcon icon,
        const QString &title) override;
    // Recorded with the messages, as OkOnly; it takes no answer.
    void notice(QWidget *, const QString &prompt, host::MsgIcon icon, const QString &title) override;
    std::optional<QString> inputBox(
        QWidget *, const QString &prompt, const QString &title, const QString &proposed) override;
    std::optional<QString> openFile(QWidget *, host::FileDialogRequest &request) override;
    std::optional<QString> saveFile(QWidget *, host::FileDialogRequest &request) override;
    std::optional<std::uint32_t> chooseColor(QWidget *, std::uint32_t initial) override;
    std::optional<host::FontChoice> chooseFont(QWidget *, const host::FontChoice &initial) override;
    bool setupPrinter(QWidget *, QPrinter &) override;

private:
    std::optional<QString> fileDialog(bool save, host::FileDialogRequest &request);
};
