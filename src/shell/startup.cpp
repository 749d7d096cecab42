#include "startup.h"

#include "document.h"
#include "frmsdi.h"
#include "layout.h"
#include "recentfiles.h"
#include "recoverykeeper.h"

#include "host/base/convert.h"
#include "host/dialogs/hostui.h"
#include "host/files/commandline.h"
#include "host/files/documentfile.h"
#include "host/files/drives.h"
#include "host/files/names.h"
#include "host/files/settingsstore.h"
#include "host/system/process.h"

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
    if (const QString why = host::settings().FolderDistrust(); !why.isEmpty())
        notes << QStringLiteral("Scrivlet does not use the folder %1, because %2.\r\n"
                                "Settings and recent files are neither read from it nor stored there.")
                     .arg(host::displayName(host::settings().Folder()), why);
    if (const host::DistrustedFolder saves = host::distrustedSaveFolder(); !saves.folder.isEmpty())
        notes << QStringLiteral("Scrivlet does not use the folder %1, because %2.\r\n"
                                "Files are saved without a record of the save, and a file that can only be "
                                "written in place is not saved, since no safety copy can be kept.")
                     .arg(host::displayName(saves.folder), saves.reason);
    if (!notes.isEmpty())
        host::MsgBox(
            notes.join(QStringLiteral("\r\n\r\n")), host::MsgButtons::OkOnly, host::MsgIcon::Exclamation);
}

// Converts a stored text and applies it; a text that does not convert leaves
// what it applies to as it was (for the geometry, its design value).
template <typename T, typename Apply> HostError applyConverted(std::optional<T> value, Apply apply)
{
    if (!value)
        return HostError::standard(host::ErrTypeMismatch);
    apply(*value);
    return {};
}

// What the stored texts are applied to while the window loads.
struct Loading {
    FrmSdi &w;
    QRectF geometry; // set as a whole once gathered
    bool showToolbar = false; // a text that does not convert hides the band
};

// What the close stores, read once.
struct Closing {
    FrmSdi &w;
    host::ControlFont font;
    std::uint32_t color = 0;
};

// How a setting reaches the window, in the order of the start.
enum class Reach {
    Geometry, // gathered, kept usable, then set as a whole
    Property, // set directly
    Selection, // set on the selection: at the start the whole text, after the recent files
};

// One key of the "Settings" section: the text read when it is missing, how
// a stored text is applied, and the text the close stores. The table is in
// the order in which the close stores the keys.
struct Setting {
    const char *key;
    const char *missing;
    Reach reach;
    HostError (*load)(Loading &, const QString &);
    QString (*store)(const Closing &);
    // What Restore Default Settings applies instead of the missing text;
    // restores false leaves the setting as it is.
    const char *restored = nullptr;
    bool restores = true;
    // The window's state goes first on restoring, so that the geometry
    // reaches a normal window.
    bool restoredFirst = false;
};

// Applies a stored text as a single-precision number or as a boolean.
template <typename Apply> HostError asSingle(const QString &text, Apply apply)
{
    return applyConverted(host::toSingle(text), apply);
}
template <typename Apply> HostError asBoolean(const QString &text, Apply apply)
{
    return applyConverted(host::toBoolean(text), apply);
}

HostError loadBackColor(Loading &l, const QString &text)
{
    const std::optional<std::int32_t> v = host::toLong(text);
    if (!v)
        return HostError::standard(host::ErrTypeMismatch);
    if (*v < 0 || *v > 0xFFFFFF)
        return HostError::standard(host::ErrInvalidPropertyValue);
    l.w.txtNote->SetBackColor(std::uint32_t(*v));
    return {};
}

HostError loadWindowState(Loading &l, const QString &text)
{
    const std::optional<std::int16_t> v = host::toInteger(text);
    return v ? l.w.SetWindowState(*v) : HostError::standard(host::ErrTypeMismatch);
}

// clang-format off
const Setting kSettingTable[] = {
    {.key = "Top", .missing = "420", .reach = Reach::Geometry,
     .load = [](auto &l, auto &t) { return asSingle(t, [&](float v) { l.geometry.moveTop(v); }); },
     .store = [](auto &c) { return host::singleText(c.w.Top()); }},
    {.key = "Left", .missing = "1525", .reach = Reach::Geometry,
     .load = [](auto &l, auto &t) { return asSingle(t, [&](float v) { l.geometry.moveLeft(v); }); },
     .store = [](auto &c) { return host::singleText(c.w.Left()); }},
    {.key = "Height", .missing = "6045", .reach = Reach::Geometry,
     .load = [](auto &l, auto &t) { return asSingle(t, [&](float v) { l.geometry.setHeight(v); }); },
     .store = [](auto &c) { return host::singleText(c.w.Height()); }},
    {.key = "Width", .missing = "7000", .reach = Reach::Geometry,
     .load = [](auto &l, auto &t) { return asSingle(t, [&](float v) { l.geometry.setWidth(v); }); },
     .store = [](auto &c) { return host::singleText(c.w.Width()); }},
    // The empty text names no font, so the editor keeps its design font.
    {.key = "Font", .missing = "", .reach = Reach::Property,
     .load = [](auto &l, auto &t) { return l.w.txtNote->SetFontName(t); },
     .store = [](auto &c) { return c.font.Name; },
     .restored = "Arial"},
    {.key = "Size", .missing = "10", .reach = Reach::Property,
     .load = [](auto &l, auto &t) { return l.w.txtNote->SetFontSize(t); },
     .store = [](auto &c) { return host::currencyText(c.font.Size); }},
    {.key = "BG", .missing = "16777215", .reach = Reach::Property,
     .load = loadBackColor,
     .store = [](auto &c) { return host::longText(std::int32_t(c.w.txtNote->BackColor())); }},
    {.key = "Color", .missing = "1", .reach = Reach::Selection,
     .load = [](auto &l, auto &t) { return l.w.txtNote->SetSelColor(t); },
     .store = [](auto &c) { return host::longText(std::int32_t(c.color)); }},
    // Only written while ticked.
    {.key = "SaveSettings", .missing = "True", .reach = Reach::Property,
     .load = [](auto &l, auto &t) {
         return asBoolean(t, [&](bool v) { l.w.mnuSaveOptions->setChecked(v); });
     },
     .store = [](auto &) { return host::booleanText(true); },
     .restores = false},
    {.key = "Max", .missing = "0", .reach = Reach::Property,
     .load = loadWindowState,
     .store = [](auto &c) { return host::longText(c.w.WindowState()); },
     .restoredFirst = true},
    {.key = "Toolbar", .missing = "True", .reach = Reach::Property,
     .load = [](auto &l, auto &t) { return asBoolean(t, [&](bool v) { l.showToolbar = v; }); },
     .store = [](auto &c) { return host::booleanText(c.w.mnuOptionsToolbar->isChecked()); }},
    {.key = "Bold", .missing = "False", .reach = Reach::Property,
     .load = [](auto &l, auto &t) { return asBoolean(t, [&](bool v) { l.w.txtNote->SetFontBold(v); }); },
     .store = [](auto &c) { return host::booleanText(c.font.Bold); }},
    {.key = "Italic", .missing = "False", .reach = Reach::Property,
     .load = [](auto &l, auto &t) { return asBoolean(t, [&](bool v) { l.w.txtNote->SetFontItalic(v); }); },
     .store = [](auto &c) { return host::booleanText(c.font.Italic); }},
};
// clang-format on

QString key(const Setting &s)
{
    return QString::fromLatin1(s.key);
}

// Applies the stored text of every setting that reaches the window that way,
// in the table's order; each failure is skipped.
void loadSettings(ErrorTrap &trap, Loading &loading, Reach reach)
{
    for (const Setting &s : kSettingTable)
        if (s.reach == reach)
            trap.step(s.load(loading, setting(s.key, QString::fromLatin1(s.missing))));
}

// The geometry that the missing texts give.
QRectF defaultGeometry(FrmSdi &w)
{
    Loading loading { w, {} };
    for (const Setting &s : kSettingTable)
        if (s.reach == Reach::Geometry)
            s.load(loading, QString::fromLatin1(s.missing));
    return loading.geometry;
}

// A stored geometry can leave the window a sliver or put it out of reach (a
// truncated or hand-edited file), and it would be stored back at close. The
// values at fault take the defaults: a size below a usable minimum, or a
// place where the title bar would show on no screen; so does a size beyond
// what any window can have.
void keepUsable(FrmSdi &w, QRectF &g)
{
    constexpr int MinWidth = 200, MinHeight = 100, MinGrip = 100;
    // Beyond the largest window there can be.
    constexpr int MaxSide = QWIDGETSIZE_MAX;
    const QRectF defaults = defaultGeometry(w);
    const int width = host::twipsToPixelsX(g.width(), &w);
    const int height = host::twipsToPixelsY(g.height(), &w);
    if (width < MinWidth || width > MaxSide)
        g.setWidth(defaults.width());
    if (height < MinHeight || height > MaxSide)
        g.setHeight(defaults.height());
    const QRect titleBar(host::twipsToPixelsX(g.left(), &w), host::twipsToPixelsY(g.top(), &w),
        host::twipsToPixelsX(g.width(), &w), std::max(1, host::twipsToPixelsY(300, &w)));
    const auto shows = [&](const QScreen *screen) {
        const QRect seen = titleBar.intersected(screen->geometry());
        return seen.height() == titleBar.height() && seen.width() >= std::min(titleBar.width(), MinGrip);
    };
    const QList<QScreen *> screens = QGuiApplication::screens();
    if (!screens.isEmpty() && std::none_of(screens.begin(), screens.end(), shows))
        g.moveTo(defaults.topLeft());
}

void setGeometry(FrmSdi &w, const QRectF &g)
{
    w.SetTop(float(g.top()));
    w.SetLeft(float(g.left()));
    w.SetHeight(float(g.height()));
    w.SetWidth(float(g.width()));
}

void loadGeometry(ErrorTrap &trap, Loading &loading)
{
    loading.geometry = loading.w.RequestedGeometry();
    loadSettings(trap, loading, Reach::Geometry);
    keepUsable(loading.w, loading.geometry);
    setGeometry(loading.w, loading.geometry);
}

// The whole text, and the text typed afterwards, takes the stored colour.
void loadTextColour(ErrorTrap &trap, Loading &loading)
{
    host::RichTextBox &note = *loading.w.txtNote;
    trap.step(note.SetSelStart(0));
    trap.step(note.SetSelLength(note.TextLength()));
    loadSettings(trap, loading, Reach::Selection);
    trap.step(note.SetSelStart(0));
    trap.step(note.SetSelLength(0));
}

// A damaged settings file that the store moved aside on reading.
void ReportSettingsNotice()
{
    if (const QString notice = host::settings().TakeNotice(); !notice.isEmpty())
        host::MsgBox(notice, host::MsgButtons::OkOnly, host::MsgIcon::Exclamation);
}

void ReadCommandLineFile(FrmSdi &w, const QString &path)
{
    if (path.isEmpty())
        return;
    ReadDocumentFile(w, path);
    NoteRecentFile(w, path);
}

void SetStartValues(FrmSdi &w)
{
    w.state.Modified = false;
    w.FontListLoaded = false;
    w.FileTreeBuilt = false;
    w.FontSizeIndex = 1;
}
} // namespace

QString CommandLineText(const QStringList &arguments)
{
    // "--" first takes what follows as the name, so that a file named
    // "--help" can be opened too.
    const qsizetype first = arguments.size() > 1 && arguments.at(1) == QLatin1String("--") ? 2 : 1;
    return arguments.mid(first).join(QLatin1Char(' '));
}

std::optional<QString> CommandLineReply(const QStringList &arguments)
{
    if (arguments.size() != 2)
        return std::nullopt;
    if (arguments.at(1) == QLatin1String("--version"))
        return QStringLiteral("Scrivlet 1.0\n");
    if (arguments.at(1) == QLatin1String("--help"))
        return QStringLiteral("Usage: scrivlet [FILE]\n"
                              "       scrivlet -- FILE\n"
                              "       scrivlet --help | --version\n"
                              "\n"
                              "Scrivlet, a plain-text editor, opens FILE, or an untitled document.\n"
                              "Everything after the program's name is one path: the words are joined\n"
                              "with single blanks, and a relative path is taken from the current folder.\n"
                              "\n"
                              "  --         take what follows as the file's name (a file named --help)\n"
                              "  --help     show this help and exit\n"
                              "  --version  show the version and exit\n");
    return std::nullopt;
}

void FormLoad(FrmSdi &w, const QString &commandLineText)
{
    ErrorTrap trap;
    Loading loading { w, {} };
    loadGeometry(trap, loading);
    loadSettings(trap, loading, Reach::Property);

    const QString commandLine = host::CommandLinePath(commandLineText, host::currentFolder());
    trap.step(host::ChDir(host::programFolder()));
    LoadRecentFilesMenu(w);
    w.state.SearchDirection = editing::SearchDown;
    loadTextColour(trap, loading);

    w.show();
    ReportSettingsNotice();
    if (!loading.showToolbar)
        ToggleToolbar(w);
    ReportDistrustedFolders();
    ReportInterruptedSaves();
    ReadCommandLineFile(w, commandLine);
    w.txtNote->SetFocus();
    SetStartValues(w);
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
    if (!note.SelColor(&color).failed())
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
    const Closing closing { w, note.Font(), textColour(note) };
    QList<host::SettingEntry> entries;
    for (const Setting &s : kSettingTable)
        entries.append({ key(s), s.store(closing) });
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
        case host::AnswerCancel:
            cancel = true;
            break;
        // A save that did not happen keeps the window and its text, as Cancel does.
        case host::AnswerYes:
            cancel = !SaveDocument(w);
            break;
        default:
            break;
        }
    }
    if (w.mnuSaveOptions->isChecked())
        StoreSettings(w);
    return cancel;
}

void RestoreDefaultSettings(FrmSdi &w)
{
    const bool modified = w.state.Modified;
    Loading loading { w, w.RequestedGeometry() };
    const auto restore = [&](const Setting &s) {
        s.load(loading, QString::fromLatin1(s.restored ? s.restored : s.missing));
    };
    for (const Setting &s : kSettingTable)
        if (s.restoredFirst)
            restore(s);
    for (const Setting &s : kSettingTable)
        if (s.reach == Reach::Geometry)
            restore(s);
    setGeometry(w, loading.geometry);
    for (const Setting &s : kSettingTable) {
        if (!s.restores || s.restoredFirst || s.reach == Reach::Geometry)
            continue;
        if (s.reach == Reach::Selection)
            // Only the selection, or the text typed next at the caret.
            w.txtNote->SetFocus();
        restore(s);
    }
    if (loading.showToolbar && !w.mnuOptionsToolbar->isChecked())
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
