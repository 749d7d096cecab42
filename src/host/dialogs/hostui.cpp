#include "host/dialogs/hostui.h"

#include "host/dialogs/fontdialog.h"
#include "host/files/drives.h"
#include "host/files/names.h"

#include <QColorDialog>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>

namespace host {

namespace {

// A QPointer becomes null when the window is destroyed, so later dialogs open without a parent
// instead of using a dangling one.
QPointer<QWidget> &ownerSlot()
{
    static QPointer<QWidget> owner;
    return owner;
}

// A plain pointer that is not deleted here: whoever installs a replacement keeps it alive until it
// is taken out again.
HostUi *&uiSlot()
{
    static HostUi *replacement = nullptr;
    return replacement;
}

QWidget *parentOr(QWidget *parent)
{
    return parent ? parent : dialogOwner();
}

QMessageBox::Icon qtIcon(MsgIcon icon)
{
    switch (icon) {
    case MsgIcon::Question:
        return QMessageBox::Question;
    case MsgIcon::Exclamation:
        return QMessageBox::Warning;
    case MsgIcon::Information:
        return QMessageBox::Information;
    case MsgIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

// Qt's dialogs read folders by names as Qt decodes them, so a folder whose
// name is not UTF-8 cannot be shown; the dialog starts in the nearest folder
// above it that can.
QString shownFolder(const QString &folder)
{
    QString shown = displayName(folder);
    // A name that Qt shows unchanged is used as it is, even if no such folder exists; the climb
    // below is for altered names.
    if (shown == folder)
        return folder;
    while (!QFileInfo(shown).isDir()) {
        const QString up = QFileInfo(shown).path();
        // The path of the root is the root itself, so without this test the loop would not end
        // there.
        if (up == shown)
            break;
        shown = up;
    }
    return shown;
}

void prepareFileDialog(QFileDialog &dialog, const FileDialogRequest &request)
{
    // Qt's own dialog, not the desktop's: a native one hands back names as
    // UTF-8 text, so a file whose name is not UTF-8 could not be opened or
    // saved by its own bytes, and it may not show the filter list as given.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (!request.initDir.isEmpty())
        dialog.setDirectory(shownFolder(request.initDir));
    if (!request.filters.isEmpty()) {
        dialog.setNameFilters(request.filters);
        dialog.selectNameFilter(
            request.filters.value(qBound(0, request.filterIndex, int(request.filters.size()) - 1)));
    }
    if (!request.fileName.isEmpty()) {
        const QFileInfo proposed(request.fileName);
        // The name is proposed as Qt shows names, so that taking it as it
        // stands finds the same file again.
        if (proposed.isAbsolute()) {
            dialog.setDirectory(shownFolder(proposed.absolutePath()));
            dialog.selectFile(displayName(proposed.fileName()));
        } else {
            dialog.selectFile(displayName(request.fileName));
        }
    }
}

// Cancelling leaves the request untouched. Once the dialog is accepted, filterIndex is updated
// first, so it can change even when a later step returns nullopt.
std::optional<QString> runFileDialog(QtHostUi &ui, QFileDialog &dialog, FileDialogRequest &request)
{
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // With no filters in the request the search gives -1 and the index keeps its value; of two
    // equal filters the first is reported.
    const qsizetype chosenFilter = request.filters.indexOf(dialog.selectedNameFilter());
    if (chosenFilter >= 0)
        request.filterIndex = int(chosenFilter);
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty())
        return std::nullopt;
    // The dialog gives names as Qt decodes them; the file meant is the one
    // on disk with those names, or none at all.
    QString exact;
    // HostError tests true on failure. The user sees the reason, and the caller gets the same
    // nullopt as for a cancel.
    if (const HostError e = exactHostPath(chosen.first(), &exact)) {
        ui.messageBox(
            dialog.parentWidget(), e.description, MsgButtons::OkOnly, MsgIcon::Exclamation, appTitle());
        return std::nullopt;
    }
    // Qt asks before replacing only a file it finds by its own name for it.
    if (dialog.acceptMode() == QFileDialog::AcceptSave && exact != chosen.first() && entryExists(exact)
        && ui.messageBox(dialog.parentWidget(),
               QStringLiteral("%1 already exists.\nDo you want to replace it?")
                   .arg(QFileInfo(exact).fileName()),
               MsgButtons::YesNo, MsgIcon::Exclamation, dialog.windowTitle())
            != AnswerYes)
        return std::nullopt;
    return exact;
}

} // namespace

QString appTitle()
{
    return QStringLiteral("Scrivlet");
}

int QtHostUi::messageBox(
    QWidget *parent, const QString &prompt, MsgButtons buttons, MsgIcon icon, const QString &title)
{
    QMessageBox box(parentOr(parent));
    box.setWindowTitle(title.isEmpty() ? appTitle() : title);
    box.setTextFormat(Qt::PlainText);
    box.setText(displayName(prompt));
    box.setIcon(qtIcon(icon));
    switch (buttons) {
    case MsgButtons::OkOnly:
        box.setStandardButtons(QMessageBox::Ok);
        box.setDefaultButton(QMessageBox::Ok);
        box.setEscapeButton(QMessageBox::Ok);
        break;
    case MsgButtons::OkCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Ok);
        box.setEscapeButton(QMessageBox::Cancel);
        break;
    case MsgButtons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::Cancel);
        break;
    case MsgButtons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::No);
        break;
    }
    box.exec();
    switch (box.standardButton(box.clickedButton())) {
    case QMessageBox::Ok:
        return AnswerOK;
    case QMessageBox::Yes:
        return AnswerYes;
    case QMessageBox::No:
        return AnswerNo;
    case QMessageBox::Cancel:
        return AnswerCancel;
    default:
        break;
    }
    // Closed some other way: as its escape button would.
    switch (buttons) {
    case MsgButtons::OkOnly:
        return AnswerOK;
    case MsgButtons::YesNo:
        return AnswerNo;
    default:
        return AnswerCancel;
    }
}

void QtHostUi::notice(QWidget *parent, const QString &prompt, MsgIcon icon, const QString &title)
{
    auto *box = new QMessageBox(parentOr(parent));
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Shown beside the window, not over its keys: a Space or Return meant
    // for the text must not dismiss it unread.
    box->setAttribute(Qt::WA_ShowWithoutActivating);
    box->setWindowFlag(Qt::WindowDoesNotAcceptFocus);
    box->setWindowModality(Qt::NonModal);
    box->setWindowTitle(title.isEmpty() ? appTitle() : title);
    box->setTextFormat(Qt::PlainText);
    box->setText(displayName(prompt));
    box->setIcon(qtIcon(icon));
    box->setStandardButtons(QMessageBox::Ok);
    box->show();
}

std::optional<QString> QtHostUi::inputBox(
    QWidget *parent, const QString &prompt, const QString &title, const QString &proposed)
{
    bool ok = false;
    const QString text = QInputDialog::getText(parentOr(parent), title.isEmpty() ? appTitle() : title,
        displayName(prompt), QLineEdit::Normal, proposed, &ok);
    if (!ok)
        return std::nullopt;
    return text;
}

std::optional<QString> QtHostUi::openFile(QWidget *parent, FileDialogRequest &request)
{
    QFileDialog dialog(parentOr(parent));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // Any typed name comes back, also one that does not exist: the reader
    // then says that it cannot open it, and the name is still noted.
    dialog.setFileMode(QFileDialog::AnyFile);
    prepareFileDialog(dialog, request);
    return runFileDialog(*this, dialog, request);
}

std::optional<QString> QtHostUi::saveFile(QWidget *parent, FileDialogRequest &request)
{
    QFileDialog dialog(parentOr(parent));
    // runFileDialog() reads this mode to decide whether its own question about replacing a file is
    // needed.
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Qt's own question before an existing file is replaced is kept: it
    // saves a user from losing another file by a slip of the mouse.
    prepareFileDialog(dialog, request);
    return runFileDialog(*this, dialog, request);
}

std::optional<std::uint32_t> QtHostUi::chooseColor(QWidget *parent, std::uint32_t initial)
{
    // The desktop's own colour chooser where it has one: a colour is all
    // that comes back.
    QColorDialog dialog(toQColor(initial), parentOr(parent));
    if (dialog.exec() != QDialog::Accepted || !dialog.selectedColor().isValid())
        return std::nullopt;
    return fromQColor(dialog.selectedColor());
}

std::optional<FontChoice> QtHostUi::chooseFont(QWidget *parent, const FontChoice &initial)
{
    FontDialog dialog(parentOr(parent), initial);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // The values are read from the dialog's widgets after it has closed, which works because the
    // dialog lives until this function returns.
    return dialog.choice();
}

bool QtHostUi::setupPrinter(QWidget *parent, QPrinter &printer)
{
    QPrintDialog dialog(&printer, parentOr(parent));
    return dialog.exec() == QDialog::Accepted;
}

// The replacement is looked up on each call, so setUi() takes effect at once; a reference kept
// from before it would still lead to the old dialogs.
HostUi &ui()
{
    static QtHostUi qtUi;
    HostUi *replacement = uiSlot();
    return replacement ? *replacement : qtUi;
}

void setUi(HostUi *replacement)
{
    uiSlot() = replacement;
}

int MsgBox(const QString &prompt, MsgButtons buttons, MsgIcon icon, const QString &title)
{
    return ui().messageBox(dialogOwner(), prompt, buttons, icon, title);
}

void Notice(const QString &prompt, MsgIcon icon, const QString &title)
{
    ui().notice(dialogOwner(), prompt, icon, title);
}

// Cancel and a confirmed empty text look the same here; a caller that must tell them apart uses
// ui().inputBox().
QString InputBox(const QString &prompt, const QString &title, const QString &proposed)
{
    return ui().inputBox(dialogOwner(), prompt, title, proposed).value_or(QString());
}

void setDialogOwner(QWidget *owner)
{
    ownerSlot() = owner;
}

// Null when no owner was set or when it has been destroyed since.
QWidget *dialogOwner()
{
    return ownerSlot().data();
}

// Red sits in the low byte: 0x00804020 becomes red 32, green 64, blue 128. The top byte is
// ignored.
QColor toQColor(std::uint32_t bgr)
{
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

// Alpha is dropped and the top byte stays 0, so a value without a top byte comes back unchanged
// from toQColor().
std::uint32_t fromQColor(const QColor &c)
{
    const QColor rgb = c.toRgb();
    return std::uint32_t(rgb.red()) | (std::uint32_t(rgb.green()) << 8) | (std::uint32_t(rgb.blue()) << 16);
}

} // namespace host
