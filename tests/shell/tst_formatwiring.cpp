// The font and colour commands as the main window wires them: that the
// menu items and toolbar buttons reach them, the font viewer's ticks, list
// and popup, the stored font at start and the switch that shows the hidden
// panes. What each command does is tested on the editing library
// (tst_formatting).
#include "editorfixture.h"
#include "fontchecks.h"

#include "editing/formatting.h"
#include "shell/hiddenpanes.h"
#include "shell/layout.h"

#include <QListWidget>
#include <QMenu>

using namespace editing;

class TestFormatWiring : public QObject {
    Q_OBJECT
private slots:
    void fontDialog_data();
    void fontDialog();
    void backColor_data();
    void backColor();
    void boldTickAgainstBoldStoredFont();
    void fontSizes_data();
    void fontSizes();
    void popupPlace_data();
    void popupPlace();
    void hiddenPanesSwitch_data();
    void hiddenPanesSwitch();
    void fontListAppliesOnEveryChange();
};

void TestFormatWiring::fontDialog_data()
{
    QTest::addColumn<bool>("fromToolbar");
    QTest::addColumn<bool>("modified");
    QTest::newRow("from the menu") << false << false;
    QTest::newRow("from the toolbar, Modified set stays set") << true << true;
}

void TestFormatWiring::fontDialog()
{
    QFETCH(bool, fromToolbar);
    QFETCH(bool, modified);
    EditorFixture f;
    shell::FrmSdi &w = f.start();
    host::RichTextBox &note = *w.txtNote;
    note.SetText(QStringLiteral("red green\r\nblue"));
    note.SetSelStart(5);
    note.SetSelLength(2);
    w.state.Modified = modified;
    f.ui.fontAnswers.enqueue(chosenFont());
    w.searchPane->txtFind->setFocus();

    if (fromToolbar)
        w.picToolbar->imgFontButton->click();
    else
        w.mnuFontS->trigger();

    // The dialog opens on the font and colour the window starts with.
    QCOMPARE(f.ui.fontsShown.size(), 1);
    const host::FontChoice shown = f.ui.fontsShown.first();
    QCOMPARE(shown.name, QStringLiteral("Arial"));
    QCOMPARE(shown.size, 10.0);
    QVERIFY(!shown.bold && !shown.italic);
    QCOMPARE(shown.color, 1u);
    QCOMPARE(w.state.Modified, modified);
    QVERIFY(note.hasFocus() || !QApplication::focusWidget());
    QCOMPARE(note.Font().Name, QStringLiteral("Liberation Serif"));
    QCOMPARE(wholeColour(note), std::optional<std::uint32_t>(0x008000));
}

void TestFormatWiring::backColor_data()
{
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<bool>("fromToolbar");
    QTest::newRow("chosen from the menu") << true << false;
    QTest::newRow("cancel from the toolbar keeps the colour") << false << true;
}

void TestFormatWiring::backColor()
{
    QFETCH(bool, confirm);
    QFETCH(bool, fromToolbar);
    EditorFixture f;
    shell::FrmSdi &w = f.start();
    w.txtNote->SetBackColor(0xE0E0E0);
    f.ui.colorAnswers.enqueue(confirm ? std::optional<std::uint32_t>(0x00FFFF00) : std::nullopt);
    w.searchPane->txtFind->setFocus();
    if (fromToolbar)
        w.picToolbar->imgColorButton->click();
    else
        w.mnuBackColor->trigger();
    QCOMPARE(f.ui.colorsShown, QList<std::uint32_t> { 0xE0E0E0u });
    QCOMPARE(w.txtNote->BackColor(), confirm ? 0xFFFF00u : 0xE0E0E0u);
    QVERIFY(w.txtNote->hasFocus() || !QApplication::focusWidget());
}

// A stored bold font starts bold with Bold unticked, so a first click on
// Bold leaves the text plain under a tick; each style item takes its tick.
void TestFormatWiring::boldTickAgainstBoldStoredFont()
{
    EditorFixture f;
    QVERIFY(!f.store.SaveSetting("Settings", "Bold", "True").failed());
    shell::FrmSdi &w = f.start();
    QVERIFY(w.txtNote->Font().Bold);
    w.mnuFontView1[0]->trigger();
    QVERIFY(w.mnuFontView1[0]->isChecked());
    QVERIFY(!w.txtNote->Font().Bold);
    w.mnuFontView1[2]->trigger();
    QVERIFY(w.mnuFontView1[2]->isChecked());
    QVERIFY(w.txtNote->Font().Underline);
    w.mnuFontView1[1]->trigger();
    QVERIFY(w.mnuFontView1[1]->isChecked());
    QVERIFY(w.txtNote->Font().Italic);
}

void TestFormatWiring::fontSizes_data()
{
    QTest::addColumn<int>("click");
    QTest::addColumn<int>("ticked"); // -1: none
    QTest::addColumn<double>("points");
    // The window starts at 10 points with the 10 item taken as ticked.
    QTest::newRow("10 first does nothing at all") << 1 << -1 << 10.0;
    QTest::newRow("any other size works at once") << 0 << 0 << 8.0;
}

void TestFormatWiring::fontSizes()
{
    QFETCH(int, click);
    QFETCH(int, ticked);
    QFETCH(double, points);
    EditorFixture f;
    shell::FrmSdi &w = f.start();
    w.mnuFontSize[std::size_t(click)]->trigger();
    for (int i = 0; i < 11; ++i) {
        if (i != 9)
            QCOMPARE(w.mnuFontSize[std::size_t(i)]->isChecked(), i == ticked);
    }
    QCOMPARE(w.txtNote->Font().Size, host::Currency::fromDouble(points));
    QCOMPARE(int(w.FontSizeIndex), ticked < 0 ? 1 : ticked);
}

void TestFormatWiring::popupPlace_data()
{
    QTest::addColumn<bool>("toolbar"); // as started, or hidden from the View menu
    QTest::addColumn<double>("down"); // window units
    QTest::newRow("with the toolbar") << true << 735.0;
    QTest::newRow("without the toolbar, 400 units higher") << false << 335.0;
}

void TestFormatWiring::popupPlace()
{
    QFETCH(bool, toolbar);
    QFETCH(double, down);
    EditorFixture f;
    shell::FrmSdi &w = f.start();
    if (!toolbar)
        w.mnuOptionsToolbar->trigger();
    QCOMPARE(w.mnuOptionsToolbar->isChecked(), toolbar);
    w.mnuFontView->trigger();
    const QPoint expected(host::twipsToPixelsX(60, w.client),
        host::twipsToPixelsY(down * host::kMainWindowVerticalUnit, w.client));
    w.fontPane->FontViewBttn->click();
    QTRY_VERIFY(w.mnuFontViewer1->isVisible());
    QCOMPARE(w.mnuFontViewer1->pos(), w.client->mapToGlobal(expected));
    w.mnuFontViewer1->close();
}

void TestFormatWiring::hiddenPanesSwitch_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("shown");
    QTest::newRow("unset") << QByteArray() << false;
    QTest::newRow("0") << QByteArray("0") << false;
    QTest::newRow("1") << QByteArray("1") << true;
}

void TestFormatWiring::hiddenPanesSwitch()
{
    QFETCH(QByteArray, value);
    QFETCH(bool, shown);
    if (value.isNull())
        qunsetenv("SCRIVLET_SHOW_HIDDEN_PANES");
    else
        qputenv("SCRIVLET_SHOW_HIDDEN_PANES", value);
    EditorFixture f;
    shell::FrmSdi &w = f.start();
    qunsetenv("SCRIVLET_SHOW_HIDDEN_PANES");
    QCOMPARE(w.mnuFontView->isVisible(), shown);
    QCOMPARE(w.mnuFileViewer->isVisible(), shown);
    QCOMPARE(w.picToolbar->SoftBttn4->isVisible(), shown);
    QCOMPARE(w.picToolbar->FileViewBttn->isVisible(), shown);
}

// Arrow keys in the list change its item, and each change applies a font;
// the panes are reached with the test-only switch.
void TestFormatWiring::fontListAppliesOnEveryChange()
{
    EditorFixture f;
    shell::FrmSdi &w = f.start();
    shell::ShowHiddenPanes(w);
    w.picToolbar->SoftBttn4->click();
    QVERIFY(w.mnuFontView->isChecked());
    QListWidget *list = w.fontPane->TreeView1;
    QVERIFY(list->count() >= 2);
    w.mnuFontView1[1]->trigger(); // Italics ticked
    list->setFocus();
    list->setCurrentRow(0);
    QCOMPARE(w.txtNote->Font().Name, list->item(0)->text());
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(list->currentRow(), 1);
    QCOMPARE(w.txtNote->Font().Name, list->item(1)->text());
    QVERIFY(w.txtNote->Font().Italic);
}

QTEST_MAIN(TestFormatWiring)
#include "tst_formatwiring.moc"
