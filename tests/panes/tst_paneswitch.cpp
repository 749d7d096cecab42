#include "../shell/editorfixture.h"

#include "host/system/busypointer.h"
#include "panes/paneswitch.h"
#include "shell/layout.h"

#include <QAccessible>

#include <cmath>

using namespace shell;
using panes::PaneSwitch;

namespace {
using Toggle = void (*)(PaneSwitch &);
const Toggle kToggles[] = {panes::ToggleSearchPane, panes::ToggleFontPane, panes::ToggleFileViewerPane};

QAction *mark(FrmSdi &w, int pane)
{
    QAction *marks[] = {w.mnuSearchFind, w.mnuFontView, w.mnuFileViewer};
    return marks[pane];
}

void checkOnlyOpen(FrmSdi &w, int open)
{
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(mark(w, i)->isChecked(), i == open);
        QCOMPARE(!w.Frame3[i]->isHidden(), i == open);
    }
}
} // namespace

class TestPaneSwitch : public QObject {
    Q_OBJECT
private slots:
    void switching_data();
    void switching();
    void closeButtons_data();
    void closeButtons();
    void fontListFilledOnceWithoutIndexZero();
    void fileViewerBuildsOnce();
    void findNextWithoutSearchTextToggles();
    void toolbarHiddenMovesOpenPane();
    void narrowEditorStaysInStep();
    void panesStartClosedAndHiddenItemsStayHidden();
    void controlsSayWhatTheyAre_data();
    void controlsSayWhatTheyAre();
};

void TestPaneSwitch::switching_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    const char *names[] = {"search", "font", "files"};
    for (int from = 0; from < 3; ++from)
        for (int to = 0; to < 3; ++to)
            QTest::addRow("%s to %s", names[from], names[to]) << from << to;
}

void TestPaneSwitch::switching()
{
    QFETCH(int, from);
    QFETCH(int, to);
    EditorFixture f;
    FrmSdi &w = f.start();
    const float left = w.txtNote->Left();
    const float width = w.txtNote->Width();
    kToggles[from](*w.panes);
    checkOnlyOpen(w, from);
    QCOMPARE(w.txtNote->Left(), left + panes::PaneShift);
    QCOMPARE(w.txtNote->Width(), width - panes::PaneShift);
    kToggles[to](*w.panes);
    if (from == to) {
        checkOnlyOpen(w, -1);
        QCOMPARE(w.txtNote->Left(), 0.f);
        QCOMPARE(w.txtNote->Width(), width);
    } else {
        checkOnlyOpen(w, to);
        QCOMPARE(w.txtNote->Left(), left + panes::PaneShift);
        QCOMPARE(w.txtNote->Width(), width - panes::PaneShift);
    }
}

void TestPaneSwitch::closeButtons_data()
{
    QTest::addColumn<int>("pane");
    QTest::newRow("search pane, SoftBttn6") << 0;
    QTest::newRow("font viewer, SoftBttn1") << 1;
    QTest::newRow("file viewer, SoftBttn8") << 2;
}

void TestPaneSwitch::closeButtons()
{
    QFETCH(int, pane);
    EditorFixture f;
    FrmSdi &w = f.start();
    kToggles[pane](*w.panes);
    host::SoftButton *close[] = {w.searchPane->SoftBttn6, w.fontPane->SoftBttn1, w.fileViewerPane->SoftBttn8};
    QTest::mouseClick(close[pane], Qt::LeftButton);
    checkOnlyOpen(w, -1);
    QCOMPARE(w.txtNote->Left(), 0.f);
}

void TestPaneSwitch::fontListFilledOnceWithoutIndexZero()
{
    EditorFixture f;
    FrmSdi &w = f.start();
    int calls = 0;
    w.panes->screenFonts = [&calls] {
        ++calls;
        return QStringList{"Zeta Sans", "Beta Serif", "Alpha Mono", "Gamma"};
    };
    QVERIFY(!w.FontListLoaded);
    panes::ToggleFontPane(*w.panes);
    panes::ToggleFontPane(*w.panes);
    panes::ToggleFontPane(*w.panes);
    QCOMPARE(calls, 1);
    QVERIFY(w.FontListLoaded);
    QStringList listed;
    for (int i = 0; i < w.fontPane->TreeView1->count(); ++i)
        listed << w.fontPane->TreeView1->item(i)->text();
    QCOMPARE(listed, QStringList({"Alpha Mono", "Beta Serif", "Gamma"}));
}

void TestPaneSwitch::fileViewerBuildsOnce()
{
    EditorFixture f;
    FrmSdi &w = f.start();
    int builds = 0;
    bool busyDuringBuild = false;
    w.panes->buildFileTree = [&] {
        ++builds;
        busyDuringBuild = host::busyPointerShown();
    };
    panes::ToggleFileViewerPane(*w.panes);
    QVERIFY(w.FileTreeBuilt);
    panes::ToggleSearchPane(*w.panes); // closes the file viewer, opens search
    panes::ToggleFileViewerPane(*w.panes);
    QCOMPARE(builds, 1);
    QVERIFY(busyDuringBuild);
    QVERIFY(!host::busyPointerShown());
    checkOnlyOpen(w, 2);
}

void TestPaneSwitch::findNextWithoutSearchTextToggles()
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

void TestPaneSwitch::toolbarHiddenMovesOpenPane()
{
    EditorFixture f;
    FrmSdi &w = f.start();
    panes::ToggleSearchPane(*w.panes);
    ToggleToolbar(w);
    QCOMPARE(w.searchPane->Top(), 30.f);
    QCOMPARE(w.txtNote->Width(), std::fabs(w.Width() - 2940));
    QCOMPARE(w.txtNote->Left(), 2820.f);
    ToggleToolbar(w);
    QCOMPARE(w.searchPane->Top(), 430.f);
}

void TestPaneSwitch::narrowEditorStaysInStep()
{
    EditorFixture f;
    FrmSdi &w = f.start();
    w.txtNote->SetWidth(1000);
    panes::ToggleFontPane(*w.panes);
    QCOMPARE(w.txtNote->Width(), 1000.f - 2820.f);
    QCOMPARE(w.txtNote->width(), 0);
    QCOMPARE(w.txtNote->Left(), 2820.f);
    QVERIFY(w.mnuFontView->isChecked());
    QVERIFY(!w.fontPane->isHidden());
    panes::ToggleFontPane(*w.panes);
    QCOMPARE(w.txtNote->Width(), 1000.f);
    QCOMPARE(w.txtNote->Left(), 0.f);
}

void TestPaneSwitch::panesStartClosedAndHiddenItemsStayHidden()
{
    EditorFixture f;
    FrmSdi &w = f.start();
    checkOnlyOpen(w, -1);
    panes::ToggleFileViewerPane(*w.panes);
    panes::ToggleFontPane(*w.panes);
    QVERIFY(!w.mnuFileViewer->isVisible());
    QVERIFY(!w.mnuFontView->isVisible());
    QVERIFY(w.picToolbar->FileViewBttn->isHidden());
    QVERIFY(w.picToolbar->SoftBttn4->isHidden());
    // Hidden or not, their handlers are wired.
    w.picToolbar->SoftBttn4->click();
    checkOnlyOpen(w, -1);
    w.picToolbar->FileViewBttn->click();
    checkOnlyOpen(w, 2);
    w.mnuFontView->setVisible(true); // a hidden item cannot be chosen at all
    w.mnuFontView->trigger();
    w.mnuFontView->setVisible(false);
    checkOnlyOpen(w, 1);
}

// What assistive technology hears of the panes' controls and the document.
void TestPaneSwitch::controlsSayWhatTheyAre_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("role");
    QTest::addColumn<QString>("name");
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
    row("txtNote", QAccessible::EditableText, "Text");
}

void TestPaneSwitch::controlsSayWhatTheyAre()
{
    QFETCH(QString, control);
    QFETCH(int, role);
    QFETCH(QString, name);
    EditorFixture f;
    FrmSdi &w = f.start();
    auto *widget = w.findChild<QWidget *>(control);
    QVERIFY(widget);
    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(widget);
    QVERIFY(a);
    QCOMPARE(int(a->role()), role);
    QCOMPARE(a->text(QAccessible::Name), name);
}

QTEST_MAIN(TestPaneSwitch)
#include "tst_paneswitch.moc"
