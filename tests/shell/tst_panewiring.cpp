// The pane toggles as the main window wires them: the close buttons, the
// menu items and toolbar buttons, Find Next without a search text, and the
// toolbar band above an open pane.
#include "editorfixture.h"

#include "panes/paneswitch.h"
#include "shell/layout.h"

#include <QAccessible>

#include <cmath>

using namespace shell;
using panes::PaneSwitch;

namespace {
using Toggle = void (*)(PaneSwitch &);
// The index is the pane number used throughout: 0 search, 1 font viewer, 2 file viewer. mark(),
// the window's Frame3 and the close buttons in closeButtons() follow the same order, so they must
// change together.
const Toggle kToggles[] = { panes::ToggleSearchPane, panes::ToggleFontPane, panes::ToggleFileViewerPane };

// Gives the menu item whose tick stands for the pane. The index is not checked, so it must be 0 to
// 2; the -1 that checkOnlyOpen takes for "none" must not come here.
QAction *mark(FrmSdi &w, int pane)
{
    QAction *marks[] = { w.mnuSearchFind, w.mnuFontView, w.mnuFileViewer };
    return marks[pane];
}

// Passing -1 expects no pane open, since no index equals it. Tick and frame are compared
// separately, so one changing without the other fails. QCOMPARE returns only from this helper:
// after a mismatch the calling test is marked as failed but carries on.
void checkOnlyOpen(FrmSdi &w, int open)
{
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(mark(w, i)->isChecked(), i == open);
        QCOMPARE(!w.Frame3[i]->isHidden(), i == open);
    }
}
} // namespace

class TestPaneWiring : public QObject {
    Q_OBJECT
private slots:
    void closeButtons_data();
    void closeButtons();
    void findNextWithoutSearchTextToggles();
    void toolbarHiddenMovesOpenPane();
    void panesStartClosedAndHiddenItemsStayHidden();
    void controlsSayWhatTheyAre_data();
    void controlsSayWhatTheyAre();
    void editorIsNamedAfterItsDocument_data();
    void editorIsNamedAfterItsDocument();
};

void TestPaneWiring::closeButtons_data()
{
    QTest::addColumn<int>("pane");
    QTest::newRow("search pane, SoftBttn6") << 0;
    QTest::newRow("font viewer, SoftBttn1") << 1;
    QTest::newRow("file viewer, SoftBttn8") << 2;
}

void TestPaneWiring::closeButtons()
{
    QFETCH(int, pane);
    EditorFixture f;
    FrmSdi &w = f.start();
    // Opens the pane by calling its toggle directly, so that only the close button is under test.
    kToggles[pane](*w.panes);
    host::SoftButton *close[]
        = { w.searchPane->SoftBttn6, w.fontPane->SoftBttn1, w.fileViewerPane->SoftBttn8 };
    QTest::mouseClick(close[pane], Qt::LeftButton);
    checkOnlyOpen(w, -1);
    // The editor returns to the left edge; beside an open search pane it starts at 2820, as
    // toolbarHiddenMovesOpenPane() shows.
    QCOMPARE(w.txtNote->Left(), 0.f);
}

// With no search text, Find Next acts as a toggle for the search pane. The four steps, F3, the
// menu item, Ctrl+F and the toolbar button, alternately open and close it, so each relies on the
// state the one before left.
void TestPaneWiring::findNextWithoutSearchTextToggles()
{
    EditorFixture f;
    FrmSdi &w = f.start();
    QTest::keyClick(w.txtNote, Qt::Key_F3);
    checkOnlyOpen(w, 0);
    w.mnuSearchFindNext->trigger();
    checkOnlyOpen(w, -1);
    QTest::keyClick(w.txtNote, Qt::Key_F, Qt::ControlModifier);
    checkOnlyOpen(w, 0);
    QTest::mouseClick(w.picToolbar->SoftBttn5, Qt::LeftButton);
    checkOnlyOpen(w, -1);
}

void TestPaneWiring::toolbarHiddenMovesOpenPane()
{
    EditorFixture f;
    FrmSdi &w = f.start();
    panes::ToggleSearchPane(*w.panes);
    ToggleToolbar(w);
    QCOMPARE(w.searchPane->Top(), 30.f);
    // The editor starts at 2820 and is 2940 narrower than the window: a window 9000 wide gives it
    // 6060, ending at 8880, 120 short of the edge. Taking the absolute value keeps the expected
    // width positive for a window narrower than 2940.
    QCOMPARE(w.txtNote->Width(), std::fabs(w.Width() - 2940));
    QCOMPARE(w.txtNote->Left(), 2820.f);
    ToggleToolbar(w);
    // Showing the toolbar again moves the pane down by 400, from 30 to 430.
    QCOMPARE(w.searchPane->Top(), 430.f);
}

void TestPaneWiring::panesStartClosedAndHiddenItemsStayHidden()
{
    EditorFixture f;
    FrmSdi &w = f.start();
    checkOnlyOpen(w, -1);
    // Opening panes must not bring their hidden menu items and buttons into view. The font pane is
    // toggled last and is the one left open for the next step.
    panes::ToggleFileViewerPane(*w.panes);
    panes::ToggleFontPane(*w.panes);
    QVERIFY(!w.mnuFileViewer->isVisible());
    QVERIFY(!w.mnuFontView->isVisible());
    QVERIFY(w.picToolbar->FileViewBttn->isHidden());
    QVERIFY(w.picToolbar->SoftBttn4->isHidden());
    // Hidden or not, their handlers are wired.
    w.picToolbar->SoftBttn4->click();
    // The font pane was open, so the click closed it.
    checkOnlyOpen(w, -1);
    w.picToolbar->FileViewBttn->click();
    checkOnlyOpen(w, 2);
    w.mnuFontView->setVisible(true); // a hidden item cannot be chosen at all
    w.mnuFontView->trigger();
    w.mnuFontView->setVisible(false);
    // Opening the font pane also closed the file viewer, as only one pane is open at a time.
    checkOnlyOpen(w, 1);
}

void TestPaneWiring::controlsSayWhatTheyAre_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("role");
    QTest::addColumn<QString>("name");
    // The role is stored as an int, and the test casts the reported role the same way before
    // comparing.
    auto row = [](const char *control, QAccessible::Role role, const char *name) {
        QTest::newRow(control) << QString(control) << int(role) << QString(name);
    };
    row("SoftBttn6", QAccessible::Button, "Close Search Pane");
    row("SoftBttn1", QAccessible::Button, "Close Font Viewer Pane");
    row("SoftBttn8", QAccessible::Button, "Close File Viewer Pane");
    row("SearchPaneBttn", QAccessible::StaticText, "Search");
    row("FontViewBttn", QAccessible::ButtonMenu, "Fonts");
    row("SoftBttn7", QAccessible::ButtonMenu, "Files");
    row("TreeView2", QAccessible::Tree, "Search Pane");
    row("TreeView1", QAccessible::List, "Font Viewer Pane");
    row("TreeView3", QAccessible::Tree, "File Viewer Pane");
    row("txtNote", QAccessible::EditableText, "Untitled");
    row("Picture1", QAccessible::Graphic, "Scrivlet Search");
}

void TestPaneWiring::controlsSayWhatTheyAre()
{
    QFETCH(QString, control);
    QFETCH(int, role);
    QFETCH(QString, name);
    EditorFixture f;
    FrmSdi &w = f.start();
    // Searches the whole window by object name while the panes are still closed, so controls
    // inside a hidden pane must already have their role and name.
    auto *widget = w.findChild<QWidget *>(control);
    QVERIFY(widget);
    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(widget);
    QVERIFY(a);
    QCOMPARE(int(a->role()), role);
    QCOMPARE(a->text(QAccessible::Name), name);
}

// A screen reader says the editor's name at every focus: the document's
// file name as the caption gives it, without its folder.
void TestPaneWiring::editorIsNamedAfterItsDocument_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("name");
    QTest::newRow("untitled") << "Scrivlet - Untitled"
                              << "Untitled";
    QTest::newRow("drive path") << "Scrivlet - C:\\docs\\notes.txt"
                                << "notes.txt";
    QTest::newRow("folder path") << "Scrivlet - /home/ann/todo list.txt"
                                 << "todo list.txt";
    // Only the folder is cut off, at either kind of slash; dots inside the file name stay.
    QTest::newRow("file name only") << "Scrivlet - a.b.txt"
                                    << "a.b.txt";
}

void TestPaneWiring::editorIsNamedAfterItsDocument()
{
    QFETCH(QString, caption);
    QFETCH(QString, name);
    EditorFixture f;
    FrmSdi &w = f.start();
    // Sets just the caption and opens no file, so the name has to follow the caption alone.
    w.SetCaption(caption);
    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(w.txtNote);
    QVERIFY(a);
    QCOMPARE(a->text(QAccessible::Name), name);
}

QTEST_MAIN(TestPaneWiring)
#include "tst_panewiring.moc"
