#include "startup.h"

#include "document.h"
#include "frmsdi.h"
#include "layout.h"
#include "recentfiles.h"
#include "recovery.h"

#include "host/files/commandline.h"
#include "host/base/convert.h"
#include "host/files/documentfile.h"
#include "host/files/drives.h"
#include "host/dialogs/hostui.h"
#include "host/system/process.h"
#include "host/files/settingsstore.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRectF>
#include <QScreen>

#include <algorithm>

#include <optional>

namespace shell {

using host::ErrorTrap;
using host::HostError;

namespace {
const QString kSettings = QStringLiteral("Settings");

QString setting(const char *key, const QString &def)
{
    return host::settings().GetSetting(kSettings, QString::fromLatin1(key), def);
}

// Folders of the program's own that others could plant files in are not
// used; the start says so once, for all of them.
void ReportDistrustedFolders()
{
    QStringList notes;
    const QString settingsFolder = QFileInfo(host::settings().filePath()).absolutePath();
    if (const QString why = host::settings().FolderDistrust(); !why.isEmpty())
        notes << QStringLiteral("Scrivlet does not use the folder %1, because %2.\r\n"
                                "Settings and recent files are neither read from it nor stored there.")
                     .arg(QDir::toNativeSeparators(settingsFolder), why);
    if (const host::DistrustedFolder saves = host::distrustedSaveFolder(); !saves.folder.isEmpty())
        notes << QStringLiteral("Scrivlet does not use the folder %1, because %2.\r\n"
                                "Files are saved without a record of the save, and a file that can only be "
                                "written in place is not saved, since no safety copy can be kept.")
                     .arg(QDir::toNativeSeparators(saves.folder), saves.reason);
    if (!notes.isEmpty())
        host::MsgBox(
            notes.join(QStringLiteral("\r\n\r\n")), host::MsgButtons::OkOnly, host::MsgIcon::Exclamation);
}

HostError typeMismatch()
{
    return {host::ErrTypeMismatch, QStringLiteral("Type mismatch")};
}

// A step that converts a stored text and applies it; a text that does not
// convert leaves the property as it was (for the geometry, its design value).
template <typename T, typename Apply>
HostError applyConverted(std::optional<T> value, Apply apply)
{
    if (!value)
        return typeMismatch();
    return apply(*value);
}
constexpr float kDefaultTop = 420, kDefaultLeft = 1525, kDefaultHeight = 6045, kDefaultWidth = 7000;

// A stored geometry can leave the window a sliver or put it out of reach (a
// truncated or hand-edited file), and it would be stored back at close. The
// values at fault take the defaults: a size below a usable minimum, or a
// place where the title bar would show on no screen; so does a size beyond
// what any window can have.
void keepUsable(const QWidget &w, QRectF &g)
{
    constexpr int MinWidth = 200, MinHeight = 100, MinGrip = 100;
    // Beyond the largest window there can be.
    constexpr int MaxSide = QWIDGETSIZE_MAX;
    const int width = host::twipsToPixelsX(g.width(), &w);
    const int height = host::twipsToPixelsY(g.height(), &w);
    if (width < MinWidth || width > MaxSide)
        g.setWidth(kDefaultWidth);
    if (height < MinHeight || height > MaxSide)
        g.setHeight(kDefaultHeight);
    const QRect titleBar(host::twipsToPixelsX(g.left(), &w), host::twipsToPixelsY(g.top(), &w),
                         host::twipsToPixelsX(g.width(), &w), std::max(1, host::twipsToPixelsY(300, &w)));
    const auto shows = [&](const QScreen *screen) {
        const QRect seen = titleBar.intersected(screen->geometry());
        return seen.height() == titleBar.height() && seen.width() >= std::min(titleBar.width(), MinGrip);
    };
    const QList<QScreen *> screens = QGuiApplication::screens();
    if (!screens.isEmpty() && std::none_of(screens.begin(), screens.end(), shows))
        g.moveTo(kDefaultLeft, kDefaultTop);
}
} // namespace

QString CommandLineText(const QStringList &arguments)
{
    return arguments.mid(1).join(QLatin1Char(' '));
}

void FormLoad(FrmSdi &w, const QString &commandLineText)
{
    ErrorTrap trap;
    host::RichTextBox &note = *w.txtNote;
    QRectF g = w.RequestedGeometry();
    trap.step(applyConverted(host::toSingle(setting("Top", QString::number(kDefaultTop))), [&](float v) {
        g.moveTop(v);
        return HostError{};
    }));
    trap.step(applyConverted(host::toSingle(setting("Left", QString::number(kDefaultLeft))), [&](float v) {
        g.moveLeft(v);
        return HostError{};
    }));
    trap.step(applyConverted(host::toSingle(setting("Height", QString::number(kDefaultHeight))), [&](float v) {
        g.setHeight(v);
        return HostError{};
    }));
    trap.step(applyConverted(host::toSingle(setting("Width", QString::number(kDefaultWidth))), [&](float v) {
        g.setWidth(v);
        return HostError{};
    }));
    keepUsable(w, g);
    w.SetTop(float(g.top()));
    w.SetLeft(float(g.left()));
    w.SetHeight(float(g.height()));
    w.SetWidth(float(g.width()));
    trap.step(note.SetFontName(setting("Font", QString())));
    trap.step(note.SetFontSize(setting("Size", QStringLiteral("10"))));
    trap.step(applyConverted(host::toBoolean(setting("Bold", host::booleanText(false))), [&](bool v) {
        note.SetFontBold(v);
        return HostError{};
    }));
    trap.step(applyConverted(host::toBoolean(setting("Italic", host::booleanText(false))), [&](bool v) {
        note.SetFontItalic(v);
        return HostError{};
    }));
    trap.step(applyConverted(host::toLong(setting("BG", QStringLiteral("16777215"))), [&](std::int32_t v) {
        if (v < 0 || v > 0xFFFFFF)
            return HostError{host::ErrInvalidPropertyValue, QStringLiteral("Invalid property value")};
        note.SetBackColor(std::uint32_t(v));
        return HostError{};
    }));
    trap.step(applyConverted(host::toInteger(setting("Max", QStringLiteral("0"))),
                             [&](std::int16_t v) { return w.SetWindowState(v); }));
    trap.step(applyConverted(host::toBoolean(setting("SaveSettings", host::booleanText(true))), [&](bool v) {
        w.mnuSaveOptions->setChecked(v);
        return HostError{};
    }));
    bool showToolbar = false;
    trap.step(applyConverted(host::toBoolean(setting("Toolbar", host::booleanText(true))), [&](bool v) {
        showToolbar = v;
        return HostError{};
    }));

    const QString commandLine = host::CommandLinePath(commandLineText, host::currentFolder());
    QDir::setCurrent(host::programFolder());
    LoadRecentFilesMenu(w);
    w.state.SearchDirection = editing::SearchDown;

    trap.step(note.SetSelStart(0));
    trap.step(note.SetSelLength(note.TextLength()));
    trap.step(note.SetSelColor(setting("Color", QStringLiteral("1"))));
    trap.step(note.SetSelStart(0));
    trap.step(note.SetSelLength(0));

    w.show();
    // A damaged settings file that the store moved aside on reading.
    if (const QString notice = host::settings().TakeNotice(); !notice.isEmpty())
        host::MsgBox(notice, host::MsgButtons::OkOnly, host::MsgIcon::Exclamation);
    if (!showToolbar)
        ToggleToolbar(w);
    ReportDistrustedFolders();
    ReportInterruptedSaves();
    if (!commandLine.isEmpty()) {
        ReadDocumentFile(w, commandLine);
        NoteRecentFile(w, commandLine);
    }
    note.SetFocus();
    w.state.Modified = false;
    w.FontListLoaded = false;
    w.FileTreeBuilt = false;
    w.FontSizeIndex = 1;
    // Once the event loop runs, after everything above.
    QMetaObject::invokeMethod(
        &w, [&w] { OfferRecoveryCopies(w); }, Qt::QueuedConnection);
}

namespace {
// The stored text colour. A selection of mixed colours has none of its own:
// the colour of its first character stands for it.
std::uint32_t textColour(host::RichTextBox &note)
{
    std::uint32_t color = 0;
    if (!note.SelColor(&color))
        return color;
    const std::int32_t start = note.SelStart();
    const std::int32_t length = note.SelLength();
    note.SetSelStart(start);
    note.SetSelLength(1);
    note.SelColor(&color);
    note.SetSelStart(start);
    note.SetSelLength(length);
    return color;
}
} // namespace

void StoreSettings(FrmSdi &w)
{
    host::RichTextBox &note = *w.txtNote;
    const host::ControlFont font = note.Font();
    const std::uint32_t color = textColour(note);
    const QList<host::SettingEntry> entries = {
        {QStringLiteral("Top"), host::singleText(w.Top())},
        {QStringLiteral("Left"), host::singleText(w.Left())},
        {QStringLiteral("Height"), host::singleText(w.Height())},
        {QStringLiteral("Width"), host::singleText(w.Width())},
        {QStringLiteral("Font"), font.Name},
        {QStringLiteral("Size"), host::currencyText(font.Size)},
        {QStringLiteral("BG"), host::longText(std::int32_t(note.BackColor()))},
        {QStringLiteral("Color"), host::longText(std::int32_t(color))},
        {QStringLiteral("SaveSettings"), host::booleanText(true)},
        {QStringLiteral("Max"), host::longText(w.WindowState())},
        {QStringLiteral("Toolbar"), host::booleanText(w.mnuOptionsToolbar->isChecked())},
        {QStringLiteral("Bold"), host::booleanText(font.Bold)},
        {QStringLiteral("Italic"), host::booleanText(font.Italic)},
    };
    if (const HostError e = host::settings().SaveSettings(kSettings, entries))
        host::MsgBox(QStringLiteral("Scrivlet cannot store its settings.\r\n") + e.description,
                     host::MsgButtons::OkOnly, host::MsgIcon::Exclamation);
}

bool QueryUnload(FrmSdi &w)
{
    bool cancel = false;
    if (w.state.Modified) {
        switch (host::MsgBox(SaveQuestion(w), host::MsgButtons::YesNoCancel, host::MsgIcon::Question,
                             QStringLiteral("Save Dialog"))) {
        case host::vbCancel: cancel = true; break;
        // A save that did not happen keeps the window and its text, as Cancel does.
        case host::vbYes: cancel = !SaveDocument(w); break;
        default: break;
        }
    }
    if (w.mnuSaveOptions->isChecked())
        StoreSettings(w);
    return cancel;
}

void RestoreDefaultSettings(FrmSdi &w)
{
    const bool modified = w.state.Modified;
    w.SetWindowState(0);
    w.SetTop(kDefaultTop);
    w.SetLeft(kDefaultLeft);
    w.SetHeight(kDefaultHeight);
    w.SetWidth(kDefaultWidth);
    w.txtNote->SetFontName(QStringLiteral("Arial"));
    w.txtNote->SetFontSize(host::Currency::fromDouble(10));
    w.txtNote->SetBackColor(0xFFFFFF);
    w.txtNote->SetFocus();
    w.txtNote->SetSelColor(std::uint32_t(1));
    w.txtNote->SetFontBold(false);
    w.txtNote->SetFontItalic(false);
    if (!w.mnuOptionsToolbar->isChecked())
        ToggleToolbar(w);
    w.state.Modified = modified;
}

void NewWindow(FrmSdi &w)
{
    Q_UNUSED(w);
    const QString program = host::programFolder() + QLatin1Char('/') + host::programBaseName();
    if (const HostError e = host::StartProgram(program))
        host::MsgBox(QStringLiteral("Scrivlet cannot start a new window.\r\n") + e.description,
                     host::MsgButtons::OkOnly, host::MsgIcon::Exclamation);
}

} // namespace shell
