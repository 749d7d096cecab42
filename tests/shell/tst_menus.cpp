/*
 * Compares the main window's menus, toolbar buttons, editing keys and tab order with expected
 * values written out in the tests. The tests that have a data function run once for each of its
 * rows, and each run builds its own EditorFixture and starts a window from it, so no row works on
 * a window that an earlier row changed. Menu items are looked up by name through the fixture and
 * toolbar buttons by object name, which makes those names part of what is checked. The keyboard
 * tests send keys to real widgets and then read text, selection, pane state or focus, so they must
 * set the focus before the keys go out.
 */
#include "editorfixture.h"

#include "host/controls/softbutton.h"
#include "host/controls/units.h"

#include <QAccessible>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSet>

using namespace shell;

// QtTest runs the private slots in the order declared here. A slot whose name ends in _data is not
// a test itself: it fills the table for the slot of the same name without the ending.
class TestMenus : public QObject {
    Q_OBJECT
private slots:
    void menuBar();
    void items_data();
    void items();
    void popupMenus();
    void toolbarButtons_data();
    void toolbarButtons();
    void editorKeepsNoShortcutOfItsOwn_data();
    void editorKeepsNoShortcutOfItsOwn();
    void findBoxKeepsItsEditingKeys();
    void tabOrder_data();
    void tabOrder();
};

void TestMenus::menuBar()
{
    EditorFixture f;
    FrmSdi &w = f.start();
    QStringList shown;
    for (QAction *a : w.menuBar()->actions())
        if (a->isVisible())
            shown << a->text();
    // Only visible entries are collected, so this fails both when a menu goes missing and when a
    // hidden one starts to show. The Favorites menu is on the bar too but must stay out of this
    // list, which the next check states directly.
    QCOMPARE(shown, QStringList({ "&File", "&Edit", "&View", "&Options", "&Help" }));
    QVERIFY(!w.mnuFav->menuAction()->isVisible());
    // The bar takes an Alt+letter for every menu it holds, hidden or not:
    // two that share one would take turns at it.
    QStringList mnemonics;
    for (QAction *a : w.menuBar()->actions())
        mnemonics << QKeySequence::mnemonic(a->text()).toString();
    // A set drops repeats, so its size equals the list's only if no two mnemonics are the same. A
    // caption without an ampersand gives an empty string, so two such captions would fail here as
    // well.
    QCOMPARE(QSet<QString>(mnemonics.begin(), mnemonics.end()).size(), mnemonics.size());
    QStringList file;
    for (QAction *a : w.mnuFile->actions())
        file << (a->isSeparator() ? "-" : a->text());
    // Hidden actions are not filtered out here, unlike on the bar above: the five recent-file
    // entries belong to the list although items_data expects them invisible. Separators are
    // written as "-", which fixes their places too.
    QCOMPARE(file,
        QStringList({ "&New", "&Open", "&Save", "Save &As", "-", "Print", "Printer Setup",
            "Preview in Browser", "-", "New &Window", "-", "RecentFile1", "RecentFile2", "RecentFile3",
            "RecentFile4", "RecentFile5", "-", "E&xit" }));
}

void TestMenus::items_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("shortcut");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<bool>("checked");
    // The defaults describe the usual item: no shortcut, visible and unticked. A row spells out
    // only what differs, but to reach a later argument it must also give the ones before it, hence
    // the empty shortcut in the rows for the hidden pane items.
    auto row = [](const char *name, const char *caption, const char *shortcut = "", bool visible = true,
                   bool checked = false) {
        QTest::newRow(name) << QString(name) << QString(caption) << QString(shortcut) << visible << checked;
    };
    row("mnuFileNew", "&New");
    row("mnuFileOpen", "&Open", "Ctrl+O");
    row("mnuFileSave", "&Save", "Ctrl+S");
    row("mnuFileSaveAs", "Save &As");
    row("mnuPrint", "Print", "Ctrl+P");
    row("mnuPrintSetup", "Printer Setup");
    row("mnuBrowser", "Preview in Browser");
    row("mnuOptionsLaunch", "New &Window");
    row("mnuFileExit", "E&xit");
    row("mnuUndo", "Undo");
    row("mnuRedo", "Redo");
    row("mnuEditCut", "Cu&t", "Ctrl+X");
    row("mnuEditCopy", "&Copy", "Ctrl+C");
    row("mnuEditPaste", "&Paste");
    row("mnuEditDelete", "De&lete");
    row("mnuEditSelectAll", "Select &All", "Ctrl+A");
    row("mnuEditTime", "Time / &Date");
    row("mnuOptionsToolbar", "&Toolbar", "Ctrl+T", true, true);
    row("mnuFileViewer", "File Viewer Pane", "", false);
    row("mnuFontView", "Font Viewer Pane", "", false);
    row("mnuSearchFind", "&Search Pane", "Ctrl+F");
    row("mnuSearchFindNext", "Find &Next", "F3");
    row("mnuFontS", "Change Fo&nt", "Ctrl+N");
    row("mnuBackColor", "Change &Background Color", "Ctrl+B");
    row("mnuDefault", "Restore Default Settings");
    row("mnuSaveOptions", "Save Settings on Exit", "", true, true); // ticked by startup
    row("mnuFolder", "Set Default Folder");
    row("mnuAddFav", "Add to Favorites");
    row("mnuOrg", "Organize Favorites");
    row("mnuWWW", "Varnholt Homepage");
    row("mnuMail", "E-Mail Support (Registered Users)");
    row("mnuAbout", "About Scrivlet...");
    // The recent-file entries exist before there is a file to put in them, hidden and with
    // placeholder captions. For k = 3 the row looks up "mnuRecentFile(3)" and expects the caption
    // "RecentFile3".
    for (int k = 1; k <= 5; ++k) {
        const QByteArray name = "mnuRecentFile(" + QByteArray::number(k) + ")";
        const QByteArray caption = "RecentFile" + QByteArray::number(k);
        QTest::newRow(name.constData()) << QString(name) << QString(caption) << QString() << false << false;
    }
}

void TestMenus::items()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QString, shortcut);
    QFETCH(bool, visible);
    QFETCH(bool, checked);
    EditorFixture f;
    f.start();
    QAction *a = f.item(name);
    // Ends the row with the missing name in the message; without it the next line would
    // dereference a null pointer.
    QVERIFY2(a, qPrintable(name));
    QCOMPARE(a->text(), caption);
    // toString() gives the portable form, such as "Ctrl+O", whatever the platform shows in its
    // menus. An action without a shortcut gives an empty string, which matches the default in the
    // table.
    QCOMPARE(a->shortcut().toString(), shortcut);
    QCOMPARE(a->isVisible(), visible);
    QCOMPARE(a->isChecked(), checked);
    // Qt disables an action while it is invisible, so the hidden rows cannot be held to this.
    if (visible)
        QVERIFY(a->isEnabled());
    QVERIFY(a->shortcut() != QKeySequence(Qt::CTRL | Qt::Key_Z));
}

void TestMenus::popupMenus()
{
    EditorFixture f;
    FrmSdi &w = f.start();
    auto captions = [](QMenu *m) {
        QStringList c;
        for (QAction *a : m->actions())
            c << (a->isSeparator() ? "-" : a->text());
        return c;
    };
    QCOMPARE(captions(w.mnuFileViewer1),
        QStringList({ "Text Files (*.txt)", "HTML Files (*.htm, *.html)", "MS-DOS Batch Files (*.bat)",
            "Windows System Files (*.ini *.inf)", "LOG Files (*.log)", "Registry Files (*.reg)", "-",
            "Reset" }));
    QCOMPARE(captions(w.mnuFontViewer1), QStringList({ "Bold", "Italics", "Underline", "-", "Font Size" }));
    QCOMPARE(captions(w.mnuFontSizeMenu),
        QStringList({ "8", "10", "12", "16", "20", "24", "36", "48", "72", "-", "Other" }));
    // These menus open from elsewhere than the bar, so they must not appear among its actions.
    // Nothing is ticked at the start, not even the item for size 10.
    for (QMenu *m : { w.mnuFileViewer1, w.mnuFontViewer1, w.mnuFontSizeMenu }) {
        QVERIFY(!w.menuBar()->actions().contains(m->menuAction()));
        for (QAction *a : m->actions())
            QVERIFY(!a->isChecked());
    }
}

// Positions are in twips within the toolbar, and the test gives each button a size of 375 by 375.
// Save starts at 840 and so ends at 1215, while Print starts at 1305, which leaves a gap of 90
// between them. Moving one button therefore means checking the rows after it.
void TestMenus::toolbarButtons_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("tip");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("top");
    QTest::addColumn<bool>("shown");
    auto row = [](const char *name, const char *tip, int left, int top, bool shown = true) {
        QTest::newRow(name) << QString(name) << QString(tip) << left << top << shown;
    };
    row("imgFileNew", "New", 90, 5);
    row("imgFileOpenButton", "Open", 465, 5);
    row("imgSaveButton", "Save", 840, 5);
    row("imgPrintButton", "Print", 1305, 5);
    row("imgBrowseButton", "Preview in Browser", 1680, 5);
    row("SoftBttn2", "Undo", 2145, 5);
    row("imgRedo", "Redo", 2525, 5);
    row("imgCutButton", "Cut", 2985, 5);
    row("imgCopyButton", "Copy", 3360, 5);
    row("imgPasteButton", "Paste", 3735, 5);
    row("SoftBttn3", "Delete", 4110, 5);
    row("imgFontButton", "Change Font", 4575, 5);
    row("imgColorButton", "Change Background Color", 4950, 5);
    row("SoftBttn5", "Toggle Search && Replace Pane", 5415, 0);
    // The buttons for the two hidden panes still have a place, a tooltip and an accessible name,
    // and the test checks these as for the others; only the last column differs.
    row("FileViewBttn", "Toggle File Viewer Pane", 5790, 0, false);
    row("SoftBttn4", "Toggle Font Viewer Pane", 6165, 0, false);
}

void TestMenus::toolbarButtons()
{
    QFETCH(QString, name);
    QFETCH(QString, tip);
    QFETCH(int, left);
    QFETCH(int, top);
    QFETCH(bool, shown);
    EditorFixture f;
    FrmSdi &w = f.start();
    auto *b = w.picToolbar->findChild<host::SoftButton *>(name);
    QVERIFY(b);
    QCOMPARE(b->toolTip(), tip);
    // The expected rectangle goes through the same conversion as the layout, so the table holds at
    // other screen resolutions. At 96 dots per inch a pixel is 15 twips, which makes a button 25
    // pixels square.
    QCOMPARE(b->geometry(),
        QRect(host::twipsToPixelsX(left), host::twipsToPixelsY(top), host::twipsToPixelsX(375),
            host::twipsToPixelsY(375)));
    // isHidden() tells whether the button itself was hidden, without depending on whether its
    // parents are on screen as isVisible() does.
    QCOMPARE(!b->isHidden(), shown);
    // Tab reaches it; a click leaves the focus in the document.
    QCOMPARE(b->focusPolicy(), Qt::TabFocus);
    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(b);
    QVERIFY(a);
    QCOMPARE(a->role(), QAccessible::Button);
    // Said as the tooltip reads: "&&" shows as itself there, and is one "&".
    QCOMPARE(a->text(QAccessible::Name), QString(tip).replace(QLatin1String("&&"), QLatin1String("&")));
    // Nor is the tooltip said again as its description.
    QCOMPARE(a->text(QAccessible::Description), QString());
}

// Keys that the menus own reach their commands, not the editor.
void TestMenus::editorKeepsNoShortcutOfItsOwn_data()
{
    // The column is a plain int, so the keys are cast on the way in and back to Qt::Key in the
    // test. QFETCH needs exactly the type the column was declared with.
    QTest::addColumn<int>("key");
    QTest::newRow("Ctrl+T") << int(Qt::Key_T);
    QTest::newRow("Ctrl+F") << int(Qt::Key_F);
    QTest::newRow("Ctrl+D") << int(Qt::Key_D);
    QTest::newRow("Ctrl+L") << int(Qt::Key_L);
    QTest::newRow("Ctrl+U") << int(Qt::Key_U);
}

void TestMenus::editorKeepsNoShortcutOfItsOwn()
{
    QFETCH(int, key);
    EditorFixture f;
    FrmSdi &w = f.start();
    w.txtNote->SetText("line one\r\nline two");
    QTest::keyClick(w.txtNote, Qt::Key(key), Qt::ControlModifier);
    // This holds for all the rows. Ctrl+D, Ctrl+L and Ctrl+U belong to no item in items_data, so
    // for them the unchanged text is the whole check; Ctrl+T and Ctrl+F must also show their
    // command's effect.
    QCOMPARE(w.txtNote->Text(), QString("line one\r\nline two"));
    if (key == Qt::Key_T)
        QVERIFY(w.picToolbar->isHidden());
    if (key == Qt::Key_F)
        QVERIFY(w.mnuSearchFind->isChecked());
}

// In the find box Ctrl+A, Ctrl+C and Ctrl+X act on the find box; the
// document keeps its text and its selection.
void TestMenus::findBoxKeepsItsEditingKeys()
{
    EditorFixture f;
    FrmSdi &w = f.start();
    w.txtNote->SetText("document text");
    w.txtNote->SetSelStart(0);
    // Selects "document". If a key went to the menu's command instead of the find box, the
    // clipboard would hold that word or the text would lose it, and the checks below would notice.
    w.txtNote->SetSelLength(8);
    // The pane has to be open first, because a hidden line edit cannot take the focus.
    w.mnuSearchFind->trigger();
    QLineEdit *find = w.txtFind();
    find->setText("a word");
    find->setFocus();
    QVERIFY(find->hasFocus());
    QTest::keyClick(find, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(find->selectedText(), QString("a word"));
    QTest::keyClick(find, Qt::Key_C, Qt::ControlModifier);
    // Read before Ctrl+X is sent, since cutting puts the same words on the clipboard and would
    // hide a copy that did nothing.
    QCOMPARE(QApplication::clipboard()->text(), QString("a word"));
    QTest::keyClick(find, Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(find->text(), QString());
    QCOMPARE(w.txtNote->Text(), QString("document text"));
    QCOMPARE(w.txtNote->SelStart(), 0);
    QCOMPARE(w.txtNote->SelLength(), 8);
}

// Tab and Shift+Tab go round the showing controls: the toolbar from left to
// right, the open pane, the document. The direction buttons are one stop,
// as a group of option buttons is. The document types Tab, so Ctrl+Tab
// leaves it forward and Shift+Tab backward.
void TestMenus::tabOrder_data()
{
    QTest::addColumn<QString>("pane");
    QTest::addColumn<bool>("toolbar");
    QTest::addColumn<QStringList>("order");
    // Left to right as in toolbarButtons_data, without FileViewBttn and SoftBttn4, which are
    // hidden and so no tab stops. Each expected order ends with txtNote, because the round starts
    // by leaving the document.
    const QStringList toolbar = { "imgFileNew", "imgFileOpenButton", "imgSaveButton", "imgPrintButton",
        "imgBrowseButton", "SoftBttn2", "imgRedo", "imgCutButton", "imgCopyButton", "imgPasteButton",
        "SoftBttn3", "imgFontButton", "imgColorButton", "SoftBttn5" };
    const QStringList search = { "SoftBttn6", "txtFind", "cmdFind", "chkCase", "optDirection(0)" };
    const QStringList fonts = { "FontViewBttn", "SoftBttn1", "TreeView1" };
    QTest::newRow("no pane") << QString() << true << toolbar + QStringList { "txtNote" };
    QTest::newRow("search pane") << "mnuSearchFind" << true << toolbar + search + QStringList { "txtNote" };
    QTest::newRow("font viewer pane") << "mnuFontView" << true << toolbar + fonts + QStringList { "txtNote" };
    QTest::newRow("search pane, no toolbar")
        << "mnuSearchFind" << false << search + QStringList { "txtNote" };
}

void TestMenus::tabOrder()
{
    QFETCH(QString, pane);
    QFETCH(bool, toolbar);
    QFETCH(QStringList, order);
    EditorFixture f;
    FrmSdi &w = f.start();
    // Keyboard focus is only given inside an active window, so the focus checks below would fail
    // without this wait.
    QVERIFY(QTest::qWaitForWindowActive(&w));
    if (!pane.isEmpty())
        f.item(pane)->trigger();
    if (!toolbar)
        w.mnuOptionsToolbar->trigger();
    w.txtNote->SetText("a\tb");
    w.txtNote->SetFocus();
    QVERIFY(w.txtNote->hasFocus());

    auto name
        = [] { return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(); };
    QStringList forward;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
    forward << name();
    // Stops when the focus is back in the document, or once one name more than expected is
    // recorded, so a chain that never returns ends in a failed comparison rather than an endless
    // loop. With the 15 names of the "no pane" row, at most 16 are collected.
    while (forward.size() <= order.size() && forward.last() != QLatin1String("txtNote")) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        forward << name();
    }
    QCOMPARE(forward, order);

    QStringList backward;
    // The first round ended in the document, so this one starts there. Prepending turns the names
    // round into forward order, with the document, reached last, at the front.
    do {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        backward.prepend(name());
    } while (backward.size() <= order.size() && backward.first() != QLatin1String("txtNote"));
    // Moves the leading txtNote to the end to match the table: txtNote, SoftBttn6, txtFind becomes
    // SoftBttn6, txtFind, txtNote.
    QCOMPARE(backward.mid(1) + backward.mid(0, 1), order);
    // Going round typed nothing into the document.
    QCOMPARE(w.txtNote->Text(), QString("a\tb"));
}

QTEST_MAIN(TestMenus)
#include "tst_menus.moc"
