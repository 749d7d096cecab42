/*
 * Starts a window for each case and checks where the layout puts the editor, the pane frames and
 * the toolbar band. The state is set with the toolbar and search pane switches, then the window is
 * resized or sent a key or click, and the controls' positions are read back. The expected values
 * repeat the layout's arithmetic in window units: 400 for the band and 2820 for an open pane, with
 * absolute values where a subtraction can go below zero.
 */
#include "editorfixture.h"

#include "host/controls/units.h"
#include "panes/paneswitch.h"
#include "shell/layout.h"

#include <QMenuBar>

#include <cmath>

using namespace shell;

class TestLayout : public QObject {
    Q_OBJECT
private slots:
    void layout_data();
    void layout();
    void toolbarToggleReverses();
    void lowWindowKeepsHeightsPositive();
    void optionsMenuFollowsTheBand();
    void clickOnBandFocusesTheDocument();
};

void TestLayout::layout_data()
{
    QTest::addColumn<bool>("toolbar");
    QTest::addColumn<bool>("pane");
    QTest::addColumn<int>("widthTwips");
    QTest::newRow("toolbar, no pane") << true << false << 7000;
    QTest::newRow("toolbar, pane open, resized") << true << true << 9000;
    QTest::newRow("no toolbar, no pane") << false << false << 7000;
    QTest::newRow("no toolbar, pane open") << false << true << 8000;
}

void TestLayout::layout()
{
    QFETCH(bool, toolbar);
    QFETCH(bool, pane);
    QFETCH(int, widthTwips);
    EditorFixture f;
    FrmSdi &w = f.start();
    if (!toolbar)
        ToggleToolbar(w);
    if (pane)
        panes::ToggleSearchPane(*w.panes);
    w.SetWidth(widthTwips);
    // Lets the resize reach the layout before anything is measured.
    QApplication::processEvents();

    const float top = toolbar ? 400 : 0;
    QCOMPARE(w.txtNote->Top(), top);
    QCOMPARE(w.txtNote->Height(), toolbar ? std::fabs(w.ScaleHeight() - 400) : w.ScaleHeight());
    // An open pane takes 2820 units on the left and 120 more are kept free, so a window 9000 wide
    // leaves the editor 6060.
    QCOMPARE(w.txtNote->Width(), std::fabs(w.Width() - (pane ? 2940 : 120)));
    QCOMPARE(w.txtNote->Left(), pane ? 2820.f : 0.f);
    // The editor reaches the bottom of the client area.
    QVERIFY(std::abs(w.txtNote->geometry().bottom() + 1 - w.client->height()) <= 1);
    for (panes::PaneFrame *frame : w.Frame3) {
        QCOMPARE(frame->Top(), toolbar ? 430.f : 30.f);
        QCOMPARE(frame->listHeight(), std::fabs(w.Height() - (toolbar ? 1560 : 1100)));
    }
    QCOMPARE(w.Image2_3->isHidden(), !toolbar);
}

void TestLayout::toolbarToggleReverses()
{
    EditorFixture f;
    FrmSdi &w = f.start();
    const float listShown = w.fontPane->listHeight();
    QTest::keyClick(w.txtNote, Qt::Key_T, Qt::ControlModifier);
    QVERIFY(w.picToolbar->isHidden());
    QVERIFY(!w.mnuOptionsToolbar->isChecked());
    // The list gains 460 units, not the band's 400: its height is the window's less 1560 with the
    // toolbar and less 1100 without.
    QCOMPARE(w.fontPane->listHeight(), listShown + 460);
    QCOMPARE(w.txtNote->Top(), 0.f);
    QTest::keyClick(w.txtNote, Qt::Key_T, Qt::ControlModifier);
    QVERIFY(!w.picToolbar->isHidden());
    QVERIFY(w.mnuOptionsToolbar->isChecked());
    QCOMPARE(w.fontPane->listHeight(), listShown);
    QCOMPARE(w.txtNote->Top(), 400.f);
    QCOMPARE(w.txtNote->Text(), QString()); // Ctrl+T typed nothing into the document
}

void TestLayout::lowWindowKeepsHeightsPositive()
{
    EditorFixture f;
    FrmSdi &w = f.start();
    // Leaves about 10 pixels below the menu bar, less than the band needs. The editor's height is
    // then the size of the shortfall, so 150 units of client area would give 250, never a negative
    // height.
    w.resize(w.width(), w.menuBar()->sizeHint().height() + 10);
    QApplication::processEvents();
    QVERIFY(w.ScaleHeight() < 400);
    QCOMPARE(w.txtNote->Height(), 400 - w.ScaleHeight());
    QVERIFY(w.txtNote->height() >= 0);
}

void TestLayout::optionsMenuFollowsTheBand()
{
    EditorFixture f;
    FrmSdi &w = f.start();
    w.picToolbar->hide(); // the band hidden behind the tick's back
    QVERIFY(w.mnuOptionsToolbar->isChecked());
    // The tick is brought in line with the band as the menu is about to open, so the signal alone
    // is enough here.
    emit w.mnuOptions->aboutToShow();
    QVERIFY(!w.mnuOptionsToolbar->isChecked());
}

void TestLayout::clickOnBandFocusesTheDocument()
{
    EditorFixture f;
    FrmSdi &w = f.start();
    w.activateWindow();
    w.searchPane->txtFind->setFocus();
    panes::ToggleSearchPane(*w.panes);
    w.searchPane->txtFind->setFocus();
    // Aims near the right end, clear of the buttons, so that the band itself gets the click.
    QTest::mouseClick(w.picToolbar, Qt::LeftButton, {}, QPoint(w.picToolbar->width() - 5, 5));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w.txtNote));
}

QTEST_MAIN(TestLayout)
#include "tst_layout.moc"
