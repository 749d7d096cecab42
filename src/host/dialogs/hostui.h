// Message boxes, input boxes and the standard dialogs, behind one seam so
// that tests can answer them. The real ones are Qt's.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

class QColor;
class QPrinter;
class QWidget;

namespace host {

enum class MsgButtons { OkOnly, OkCancel, YesNoCancel, YesNo };
enum class MsgIcon { None, Question, Exclamation, Information };
// Message box answers.
enum MsgResult : int { AnswerOK = 1, AnswerCancel = 2, AnswerYes = 6, AnswerNo = 7 };

// The application title that message boxes carry unless they name their own.
QString appTitle();

struct FileDialogRequest {
    QString initDir;
    QString fileName; // proposed name or path
    QStringList filters; // Qt's filter syntax, "Text Files (*.txt)"
    int filterIndex = 0; // in: the filter shown first; out: the one chosen
};

struct FontChoice {
    QString name;
    double size = 10;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeout = false;
    std::uint32_t color = 0; // 0x00BBGGRR
};

class HostUi {
public:
    virtual ~HostUi() = default;
    virtual int messageBox(
        QWidget *parent, const QString &prompt, MsgButtons buttons, MsgIcon icon, const QString &title)
        = 0;
    // A message with an OK button that neither waits nor takes the focus:
    // what the user is typing goes on into the window.
    virtual void notice(QWidget *parent, const QString &prompt, MsgIcon icon, const QString &title) = 0;
    // nullopt when cancelled.
    virtual std::optional<QString> inputBox(
        QWidget *parent, const QString &prompt, const QString &title, const QString &proposed)
        = 0;
    // The chosen path, nullopt when cancelled; request.filterIndex then
    // holds the filter chosen last.
    virtual std::optional<QString> openFile(QWidget *parent, FileDialogRequest &request) = 0;
    virtual std::optional<QString> saveFile(QWidget *parent, FileDialogRequest &request) = 0;
    virtual std::optional<std::uint32_t> chooseColor(QWidget *parent, std::uint32_t initial) = 0;
    virtual std::optional<FontChoice> chooseFont(QWidget *parent, const FontChoice &initial) = 0;
    // true when confirmed; the printer then holds the choice.
    virtual bool setupPrinter(QWidget *parent, QPrinter &printer) = 0;
};

// Qt's own dialogs.
class QtHostUi : public HostUi {
public:
    int messageBox(QWidget *parent, const QString &prompt, MsgButtons buttons, MsgIcon icon,
        const QString &title) override;
    void notice(QWidget *parent, const QString &prompt, MsgIcon icon, const QString &title) override;
    std::optional<QString> inputBox(
        QWidget *parent, const QString &prompt, const QString &title, const QString &proposed) override;
    std::optional<QString> openFile(QWidget *parent, FileDialogRequest &request) override;
    std::optional<QString> saveFile(QWidget *parent, FileDialogRequest &request) override;
    std::optional<std::uint32_t> chooseColor(QWidget *parent, std::uint32_t initial) override;
    std::optional<FontChoice> chooseFont(QWidget *parent, const FontChoice &initial) override;
    bool setupPrinter(QWidget *parent, QPrinter &printer) override;
};

HostUi &ui();
// Replaces the dialogs (tests); Qt's again when null.
void setUi(HostUi *replacement);

// A message box through ui(); the title defaults to the application title.
int MsgBox(const QString &prompt, MsgButtons buttons = MsgButtons::OkOnly, MsgIcon icon = MsgIcon::None,
    const QString &title = appTitle());
// A notice through ui(), titled as MsgBox.
void Notice(const QString &prompt, MsgIcon icon = MsgIcon::None, const QString &title = appTitle());
// The typed text, or the empty text on Cancel.
QString InputBox(const QString &prompt, const QString &title, const QString &proposed = QString());

// The window that dialogs and message boxes belong to.
void setDialogOwner(QWidget *owner);
QWidget *dialogOwner();

// Colours as 0x00BBGGRR integers.
QColor toQColor(std::uint32_t bgr);
std::uint32_t fromQColor(const QColor &c);

} // namespace host
