// The menu bar, the popup menus, and what each item and button runs.
#include "frmsdi.h"

#include "document.h"
#include "layout.h"
#include "recentfiles.h"
#include "startup.h"

#include "editing/editcommands.h"
#include "host/system/screenfonts.h"

#include <QMenu>
#include <QMenuBar>
#include <QSignalBlocker>

namespace shell {

// Builds the window's menus and connects their items, the toolbar buttons and the pane buttons to
// the commands. The create methods make named actions through addItem and store them in members;
// the wire methods, here and in the formatting and output code, then connect them, so creation has
// to come first. Menu clicks pass through onClick, which undoes Qt's automatic tick, while buttons
// connect to their Click signal directly. Handlers capture the window and look up its members when
// the click comes.
QAction *FrmSdi::addItem(QMenu *menu, const char *name, const QString &caption, const QKeySequence &shortcut)
{
    // The window is the parent and owns the action; adding it to a menu does not hand over
    // ownership.
    auto *item = new QAction(caption, this);
    item->setObjectName(QString::fromLatin1(name));
    if (!shortcut.isEmpty()) {
        item->setShortcut(shortcut);
        // The keys work whenever this window is active, with the menu closed as well.
        item->setShortcutContext(Qt::WindowShortcut);
    }
    menu->addAction(item);
    return item;
}

QAction *FrmSdi::addSeparator(QMenu *menu, const char *name)
{
    QAction *sep = menu->addSeparator();
    sep->setObjectName(QString::fromLatin1(name));
    return sep;
}

// Connects an item's triggered signal to a handler, which is stored in the connection. With the
// window as context object, the connection ends when the window is destroyed, so a handler that
// captured it cannot run afterwards.
void FrmSdi::onClick(QAction *item, std::function<void()> handler)
{
    connect(item, &QAction::triggered, this, [item, handler = std::move(handler)] {
        // Qt flips a tickable item before the click arrives; the handlers
        // set the tick themselves.
        if (item->isCheckable()) {
            // Without the blocker, putting the tick back would emit toggled for a change that no
            // command made.
            const QSignalBlocker block(item);
            item->setChecked(!item->isChecked());
        }
        // The handler sees the tick as it was before the click. Any setChecked it makes emits
        // toggled, not triggered, so it does not start itself again.
        handler();
    });
}

namespace {
// Gives the menu and its menuAction the same object name, so a search by name finds either,
// depending on the type asked for. The bar owns the menu.
QMenu *topMenu(QMenuBar *bar, const char *name, const QString &caption)
{
    QMenu *menu = bar->addMenu(caption);
    menu->setObjectName(QString::fromLatin1(name));
    menu->menuAction()->setObjectName(QString::fromLatin1(name));
    return menu;
}

// Sets the starting tick in code, which does not emit triggered, so no click handler runs.
void tickable(QAction *item, bool ticked)
{
    item->setCheckable(true);
    item->setChecked(ticked);
}
} // namespace

void FrmSdi::createFileMenu()
{
    mnuFile = topMenu(menuBar(), "mnuFile", tr("&File"));
    mnuFileNew = addItem(mnuFile, "mnuFileNew", tr("&New"));
    mnuFileOpen = addItem(mnuFile, "mnuFileOpen", tr("&Open"), QKeySequence(Qt::CTRL | Qt::Key_O));
    mnuFileSave = addItem(mnuFile, "mnuFileSave", tr("&Save"), QKeySequence(Qt::CTRL | Qt::Key_S));
    mnuFileSaveAs = addItem(mnuFile, "mnuFileSaveAs", tr("Save &As"));
    addSeparator(mnuFile, "anothersep");
    mnuPrint = addItem(mnuFile, "mnuPrint", tr("Print"), QKeySequence(Qt::CTRL | Qt::Key_P));
    mnuPrintSetup = addItem(mnuFile, "mnuPrintSetup", tr("Printer Setup"));
    mnuBrowser = addItem(mnuFile, "mnuBrowser", tr("Preview in Browser"));
    addSeparator(mnuFile, "separator");
    mnuOptionsLaunch = addItem(mnuFile, "mnuOptionsLaunch", tr("New &Window"));
    // Slot 0 is the separator above the recent files. It stays hidden until LoadRecentFilesMenu
    // has at least one entry to show.
    mnuRecentFile[0] = addSeparator(mnuFile, "mnuRecentFile(0)");
    mnuRecentFile[0]->setVisible(false);
    // Slots 1 to 5 start hidden with placeholder captions: k = 3 gives the name "mnuRecentFile(3)"
    // and the text "RecentFile3". LoadRecentFilesMenu later puts a path in and shows the slot.
    for (int k = 1; k <= 5; ++k) {
        const QByteArray name = "mnuRecentFile(" + QByteArray::number(k) + ")";
        // A path as caption: no mnemonics.
        mnuRecentFile[k] = addItem(mnuFile, name.constData(), QStringLiteral("RecentFile%1").arg(k));
        mnuRecentFile[k]->setVisible(false);
        // Captures the slot number and not a path, so a click opens whatever the slot holds at
        // that moment.
        onClick(mnuRecentFile[k], [this, k] { OpenRecentFile(*this, k); });
    }
    mnuFSep1 = addSeparator(mnuFile, "mnuFSep1");
    mnuFileExit = addItem(mnuFile, "mnuFileExit", tr("E&xit"));

    onClick(mnuFileNew, [this] { NewCommand(*this); });
    onClick(mnuFileOpen, [this] { OpenCommand(*this); });
    onClick(mnuFileSave, [this] { SaveDocument(*this); });
    onClick(mnuFileSaveAs, [this] { SaveDocumentAs(*this); });
    onClick(mnuOptionsLaunch, [this] { NewWindow(*this); });
    // Goes through the widget's close event, as closing the window by its frame does, so a handler
    // that ignores the event keeps the window open.
    onClick(mnuFileExit, [this] { close(); });
}

void FrmSdi::createEditMenu()
{
    mnuEdit = topMenu(menuBar(), "mnuEdit", tr("&Edit"));
    mnuUndo = addItem(mnuEdit, "mnuUndo", tr("Undo"));
    mnuRedo = addItem(mnuEdit, "mnuRedo", tr("Redo"));
    addSeparator(mnuEdit, "editsep");
    // Ctrl+X, Ctrl+C and Ctrl+A act on the document from anywhere in the
    // window but the find box: a line edit claims its own editing keys
    // first, as every line edit does, because a user who selects a word in
    // the find box and presses Ctrl+C means that word.
    mnuEditCut = addItem(mnuEdit, "mnuEditCut", tr("Cu&t"), QKeySequence(Qt::CTRL | Qt::Key_X));
    mnuEditCopy = addItem(mnuEdit, "mnuEditCopy", tr("&Copy"), QKeySequence(Qt::CTRL | Qt::Key_C));
    mnuEditPaste = addItem(mnuEdit, "mnuEditPaste", tr("&Paste"));
    mnuEditDelete = addItem(mnuEdit, "mnuEditDelete", tr("De&lete"));
    addSeparator(mnuEdit, "mnuEditSep1");
    mnuEditSelectAll
        = addItem(mnuEdit, "mnuEditSelectAll", tr("Select &All"), QKeySequence(Qt::CTRL | Qt::Key_A));
    mnuEditTime = addItem(mnuEdit, "mnuEditTime", tr("Time / &Date"));

    using namespace editing;
    onClick(mnuUndo, [this] { SendUndoKey(*txtNote); });
    // Clicks the toolbar button instead of calling a command, so the item runs whatever
    // wireToolbar connected to that button.
    onClick(mnuRedo, [this] { picToolbar->imgRedo->click(); });
    onClick(mnuEditCut, [this] { CutToClipboard(*txtNote); });
    onClick(mnuEditCopy, [this] { CopyToClipboard(*txtNote); });
    onClick(mnuEditPaste, [this] { PasteFromClipboard(*txtNote); });
    onClick(mnuEditDelete, [this] { DeleteAtCaret(*txtNote); });
    onClick(mnuEditSelectAll, [this] { SelectAll(*txtNote); });
    onClick(mnuEditTime, [this] { InsertTimeDate(*txtNote); });
}

// Sets the starting ticks and visibility. Just the toolbar item gets its handler here; the three
// pane items are connected in wirePanes, once the PaneSwitch they need exists.
void FrmSdi::createViewMenu()
{
    mnuView = topMenu(menuBar(), "mnuView", tr("&View"));
    mnuOptionsToolbar
        = addItem(mnuView, "mnuOptionsToolbar", tr("&Toolbar"), QKeySequence(Qt::CTRL | Qt::Key_T));
    tickable(mnuOptionsToolbar, true);
    addSeparator(mnuView, "mnuspace");
    mnuFileViewer = addItem(mnuView, "mnuFileViewer", tr("File Viewer Pane"));
    tickable(mnuFileViewer, false);
    mnuFileViewer->setVisible(false);
    mnuFontView = addItem(mnuView, "mnuFontView", tr("Font Viewer Pane"));
    tickable(mnuFontView, false);
    mnuFontView->setVisible(false);
    mnuSearchFind = addItem(mnuView, "mnuSearchFind", tr("&Search Pane"), QKeySequence(Qt::CTRL | Qt::Key_F));
    tickable(mnuSearchFind, false);
    mnuSearchFindNext = addItem(mnuView, "mnuSearchFindNext", tr("Find &Next"), QKeySequence(Qt::Key_F3));

    // Since onClick has put the old tick back, a new tick has to come from code that runs in or
    // after ToggleToolbar.
    onClick(mnuOptionsToolbar, [this] { ToggleToolbar(*this); });
}

void FrmSdi::createOptionsMenu()
{
    mnuOptions = topMenu(menuBar(), "mnuOptions", tr("&Options"));
    mnuFontS = addItem(mnuOptions, "mnuFontS", tr("Change Fo&nt"), QKeySequence(Qt::CTRL | Qt::Key_N));
    mnuBackColor = addItem(
        mnuOptions, "mnuBackColor", tr("Change &Background Color"), QKeySequence(Qt::CTRL | Qt::Key_B));
    mnuDefault = addItem(mnuOptions, "mnuDefault", tr("Restore Default Settings"));
    addSeparator(mnuOptions, "d");
    mnuSaveOptions = addItem(mnuOptions, "mnuSaveOptions", tr("Save Settings on Exit"));
    tickable(mnuSaveOptions, false);
    mnuFolder = addItem(mnuOptions, "mnuFolder", tr("Set Default Folder"));

    // aboutToShow comes before the menu appears.
    connect(mnuOptions, &QMenu::aboutToShow, this, [this] { SyncToolbarTick(*this); });
    onClick(mnuDefault, [this] { RestoreDefaultSettings(*this); });
    // This handler has to flip the tick itself. From unticked, Qt ticks the item, onClick unticks
    // it and this line ticks it again: one change for one click.
    onClick(mnuSaveOptions, [this] { mnuSaveOptions->setChecked(!mnuSaveOptions->isChecked()); });
    onClick(mnuFolder, [this] { SetDefaultFolder(*this); });
}

void FrmSdi::createFavoritesMenu()
{
    // Hidden for good, and kept out of the menu bar: there its hidden
    // "&Favorites" would still claim Alt+F beside "&File", and every other
    // Alt+F would go to it and leave the bar taking the keys typed next.
    mnuFav = new QMenu(tr("&Favorites"), this);
    mnuFav->setObjectName(QStringLiteral("mnuFav"));
    mnuFav->menuAction()->setObjectName(QStringLiteral("mnuFav"));
    mnuAddFav = addItem(mnuFav, "mnuAddFav", tr("Add to Favorites"));
    mnuOrg = addItem(mnuFav, "mnuOrg", tr("Organize Favorites"));
    mnuFav->menuAction()->setVisible(false);
}

void FrmSdi::createHelpMenu()
{
    help = topMenu(menuBar(), "help", tr("&Help"));
    mnuWWW = addItem(help, "mnuWWW", tr("Varnholt Homepage"));
    mnuMail = addItem(help, "mnuMail", tr("E-Mail Support (Registered Users)"));
    addSeparator(help, "helpsep");
    mnuAbout = addItem(help, "mnuAbout", tr("About Scrivlet..."));
}

// Builds the file type and font popups. Array positions match the numbers in the object names, and
// separators take up a position too, so code that indexes these arrays must step over them.
void FrmSdi::createPopupMenus()
{
    // Shown only as popups, never in the menu bar.
    mnuFileViewer1 = new QMenu(this);
    mnuFileViewer1->setObjectName(QStringLiteral("mnuFileViewer1"));
    const char *viewCaptions[] = { "Text Files (*.txt)", "HTML Files (*.htm, *.html)",
        "MS-DOS Batch Files (*.bat)", "Windows System Files (*.ini *.inf)", "LOG Files (*.log)",
        "Registry Files (*.reg)", "-", "Reset" };
    for (int i = 0; i < 8; ++i) {
        const QByteArray name = "mnuFileView(" + QByteArray::number(i) + ")";
        // The "-" at position 6 only marks the place of a separator; its text is not used as a
        // caption.
        if (i == 6) {
            mnuFileView[i] = addSeparator(mnuFileViewer1, name.constData());
            continue;
        }
        mnuFileView[i] = addItem(mnuFileViewer1, name.constData(), QString::fromLatin1(viewCaptions[i]));
        // The six file types can carry a tick; "Reset" at position 7 is a plain command.
        if (i < 6)
            tickable(mnuFileView[i], false);
    }

    mnuFontViewer1 = new QMenu(this);
    mnuFontViewer1->setObjectName(QStringLiteral("mnuFontViewer1"));
    const char *styleCaptions[] = { "Bold", "Italics", "Underline" };
    for (int i = 0; i < 3; ++i) {
        const QByteArray name = "mnuFontView1(" + QByteArray::number(i) + ")";
        mnuFontView1[i] = addItem(mnuFontViewer1, name.constData(), QString::fromLatin1(styleCaptions[i]));
        tickable(mnuFontView1[i], false);
    }
    mnuFontView1[3] = addSeparator(mnuFontViewer1, "mnuFontView1(3)");
    mnuFontSizeMenu = mnuFontViewer1->addMenu(tr("Font Size"));
    mnuFontSizeMenu->setObjectName(QStringLiteral("mnuFontView1(4)"));
    // A submenu is represented in its parent by its menuAction, and that action fills slot 4 after
    // the separator in slot 3.
    mnuFontView1[4] = mnuFontSizeMenu->menuAction();
    mnuFontView1[4]->setObjectName(QStringLiteral("mnuFontView1(4)"));
    const char *sizes[] = { "8", "10", "12", "16", "20", "24", "36", "48", "72", "-", "Other" };
    // The index is a position, not a size: i = 3 creates "mnuFontSize(3)" with the caption "16",
    // and wireFormatting passes 3 to FontSizeClick. Changing the order here therefore changes what
    // that function is told.
    for (int i = 0; i < 11; ++i) {
        const QByteArray name = "mnuFontSize(" + QByteArray::number(i) + ")";
        if (i == 9) {
            mnuFontSize[i] = addSeparator(mnuFontSizeMenu, name.constData());
            continue;
        }
        mnuFontSize[i] = addItem(mnuFontSizeMenu, name.constData(), QString::fromLatin1(sizes[i]));
        tickable(mnuFontSize[i], false);
    }
}

// Connects the toolbar buttons. Several handlers move the focus to the editor, so that typing
// continues in the document after a click.
void FrmSdi::wireToolbar()
{
    ToolbarBand *t = picToolbar;
    connect(t, &ToolbarBand::Click, this, [this] { txtNote->SetFocus(); });
    connect(t->imgFileNew, &host::SoftButton::Click, this, [this] {
        NewCommand(*this);
        // Runs however NewCommand ended, as its outcome is not checked here.
        txtNote->SetFocus();
    });
    connect(t->imgFileOpenButton, &host::SoftButton::Click, this, [this] {
        OpenCommand(*this);
        txtNote->SetFocus();
    });
    connect(t->imgSaveButton, &host::SoftButton::Click, this, [this] { SaveDocument(*this); });

    using namespace editing;
    connect(t->SoftBttn2, &host::SoftButton::Click, this, [this] { SendUndoKey(*txtNote); });
    connect(t->imgRedo, &host::SoftButton::Click, this, [this] { SendUndoKey(*txtNote); });
    connect(t->imgCutButton, &host::SoftButton::Click, this, [this] {
        // Here the focus moves before the command, so the editor already has it when the text is
        // cut; copy and paste below keep the same order.
        txtNote->SetFocus();
        CutToClipboard(*txtNote);
    });
    connect(t->imgCopyButton, &host::SoftButton::Click, this, [this] {
        txtNote->SetFocus();
        CopyToClipboard(*txtNote);
    });
    connect(t->imgPasteButton, &host::SoftButton::Click, this, [this] {
        txtNote->SetFocus();
        PasteFromClipboard(*txtNote);
    });
    connect(t->SoftBttn3, &host::SoftButton::Click, this, [this] { DeleteAtCaret(*txtNote); });
}

// Builds the PaneSwitch and gives it to every control that shows or hides a pane. Panes and menu
// items must exist by then, because their pointers are dereferenced while it is built.
void FrmSdi::wirePanes()
{
    // The font list is passed as a function, so the screen fonts are not fetched here but when
    // that function is called.
    panes = std::make_unique<panes::PaneSwitch>(
        panes::PaneSwitch { *txtNote, *searchPane, *fontPane, *fileViewerPane, *mnuSearchFind, *mnuFontView,
            *mnuFileViewer, FontListLoaded, FileTreeBuilt, {}, [] { return host::screenFonts(); } });
    // Before "::" the name panes can only mean the namespace, while *panes is the window's member,
    // so the two do not clash.
    onClick(mnuSearchFind, [this] { panes::ToggleSearchPane(*panes); });
    onClick(mnuFontView, [this] { panes::ToggleFontPane(*panes); });
    onClick(mnuFileViewer, [this] { panes::ToggleFileViewerPane(*panes); });
    connect(
        picToolbar->SoftBttn5, &host::SoftButton::Click, this, [this] { panes::ToggleSearchPane(*panes); });
    connect(picToolbar->SoftBttn4, &host::SoftButton::Click, this, [this] { panes::ToggleFontPane(*panes); });
    connect(picToolbar->FileViewBttn, &host::SoftButton::Click, this,
        [this] { panes::ToggleFileViewerPane(*panes); });
    // The button inside each pane runs the same toggle as its menu item and toolbar button, so all
    // three act on one shared PaneSwitch.
    connect(
        searchPane->SoftBttn6, &host::SoftButton::Click, this, [this] { panes::ToggleSearchPane(*panes); });
    connect(fontPane->SoftBttn1, &host::SoftButton::Click, this, [this] { panes::ToggleFontPane(*panes); });
    connect(fileViewerPane->SoftBttn8, &host::SoftButton::Click, this,
        [this] { panes::ToggleFileViewerPane(*panes); });
}

} // namespace shell
