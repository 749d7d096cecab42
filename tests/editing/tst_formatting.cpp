// The font and colour commands on the surface, the common dialog and the
// font viewer's menu they are given, without the main window.

#include "editing/formatting.h"
#include "fontchecks.h"
#include "host/controls/richtextbox.h"
#include "host/controls/units.h"
#include "host/dialogs/commondialog.h"
#include "host/dialogs/printer.h"
#include "host/system/screenfonts.h"
#include "scriptedui.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include <optional>

using namespace editing;

namespace {

// The surface as the main window starts it with nothing stored (10 points,
// text colour 1) and the Modified flag its Change sets; another control to
// hold the focus; the dialog, the Toolbar tick and the font viewer's popup
// with its style and size items.
struct FormatRig {
    // Holds the answers queued for the dialogs and records what each dialog was shown. It is
    // declared first, so it exists before the controls and outlives them.
    ScriptedUi ui;
    QWidget client;
    host::RichTextBox *txtNote = new host::RichTextBox(&client, host::kMainWindowVerticalUnit);
    QLineEdit *txtFind = new QLineEdit(&client);
    host::CommonDialog CMDialog1;
    bool Modified = false;
    QAction mnuOptionsToolbar;
    QMenu mnuFontViewer1;
    std::array<QAction *, 5> mnuFontView1 {};
    std::array<QAction *, 11> mnuFontSize {};
    // An index into mnuFontSize, not a size in points: 1 is the item "10". No item is ticked at
    // the start, although the index already names one.
    std::int16_t FontSizeIndex = 1;
    // Refers to the rig's members and does not copy them: the constructor fills both menu arrays
    // after f exists, and the tests read FontSizeIndex back from the rig. It has to be declared
    // after everything it names.
    Formatting f { *txtNote, CMDialog1, Modified, client, mnuOptionsToolbar, mnuFontViewer1, mnuFontView1,
        mnuFontSize, FontSizeIndex };

    FormatRig()
    {
        client.resize(640, 480);
        txtNote->SetGeometry(0, 400, 7575, float(4695 / host::kMainWindowVerticalUnit));
        txtFind->move(0, 0);
        mnuOptionsToolbar.setCheckable(true);
        mnuOptionsToolbar.setChecked(true);
        // The order is the index that FontStyleClick takes: 0 Bold, 1 Italics, 2 Underline.
        const char *styles[] = { "Bold", "Italics", "Underline" };
        for (int i = 0; i < 3; ++i)
            mnuFontView1[std::size_t(i)] = tickable(mnuFontViewer1.addAction(QString::fromLatin1(styles[i])));
        // Entries 3 and 4 are the separator and the submenu's own item, so the array matches the
        // popup row by row. Neither can be ticked.
        mnuFontView1[3] = mnuFontViewer1.addSeparator();
        QMenu *sizes = mnuFontViewer1.addMenu(QStringLiteral("Font Size"));
        mnuFontView1[4] = sizes->menuAction();
        // The "-" only keeps the place of index 9, where the loop adds a separator; without it
        // "Other" would not be 10.
        const char *points[] = { "8", "10", "12", "16", "20", "24", "36", "48", "72", "-", "Other" };
        for (int i = 0; i < 11; ++i)
            mnuFontSize[std::size_t(i)]
                = i == 9 ? sizes->addSeparator() : tickable(sizes->addAction(QString::fromLatin1(points[i])));
        // Size and colour are set before Change is connected, so the setup leaves Modified false.
        txtNote->SetFontSize(host::Currency::fromDouble(10));
        txtNote->SetSelColor(1);
        QObject::connect(txtNote, &host::RichTextBox::Change, &client, [this] { Modified = true; });
        client.show();
    }

    static QAction *tickable(QAction *item)
    {
        item->setCheckable(true);
        return item;
    }
};

// Colours [start, start + length) of the surface.
void paint(host::RichTextBox &note, int start, int length, std::uint32_t color)
{
    note.SetSelStart(start);
    note.SetSelLength(length);
    note.SetSelColor(color);
}

} // namespace

class TestFormatting : public QObject {
    Q_OBJECT
private slots:
    void fontDialog_data();
    void fontDialog();
    void backColor_data();
    void backColor();
    void boldTickAgainstBoldFont();
    void fontSizes_data();
    void fontSizes();
    void popupPlace_data();
    void popupPlace();
};

void TestFormatting::fontDialog_data()
{
    // Each row says how the test starts (Modified, selection), whether the dialog is confirmed,
    // and whether the choice should reach the text.
    QTest::addColumn<bool>("modified");
    QTest::addColumn<bool>("mixedSelection");
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<bool>("applied");
    QTest::newRow("text of several colours gets the one chosen") << false << false << true << true;
    QTest::newRow("Modified set stays set") << true << false << true << true;
    QTest::newRow("a selection of mixed colours applies nothing") << false << true << true << false;
    QTest::newRow("cancel applies nothing") << true << false << false << false;
}

void TestFormatting::fontDialog()
{
    QFETCH(bool, modified);
    QFETCH(bool, mixedSelection);
    QFETCH(bool, confirm);
    QFETCH(bool, applied);

    FormatRig w;
    host::RichTextBox &note = *w.txtNote;
    note.SetText(QStringLiteral("red green\r\nblue"));
    // Red is in the low byte: "red" at 0 to 2 gets 0x0000FF and "blue" at 11 to 14 gets 0xFF0000,
    // since CR LF takes 9 and 10. "green" keeps colour 1.
    paint(note, 0, 3, 0x0000FF);
    paint(note, 11, 4, 0xFF0000);
    if (mixedSelection) {
        // Selects "ed g", which is partly red and partly colour 1, so the selection has no single
        // colour.
        note.SetSelStart(1);
        note.SetSelLength(4);
    } else {
        // Selects "re" inside "green", all of it colour 1, although the whole text has three
        // colours.
        note.SetSelStart(5);
        note.SetSelLength(2);
    }
    // Set after the text and colours, whose changes could have raised the flag.
    w.Modified = modified;
    host::printer().SetForeColor(0x123456);
    const host::ControlFont before = note.Font();
    // An empty optional stands for Cancel.
    w.ui.fontAnswers.enqueue(confirm ? std::optional(chosenFont()) : std::nullopt);
    // Focus starts elsewhere, so the later check can tell that the command gave it to the surface.
    w.txtFind->setFocus();

    ChooseFont(w.f);

    QCOMPARE(w.CMDialog1.Flags, 257);
    QCOMPARE(w.ui.fontsShown.size(), 1);
    const host::FontChoice shown = w.ui.fontsShown.first();
    QCOMPARE(shown.name, QStringLiteral("Arial"));
    QCOMPARE(shown.size, 10.0);
    QVERIFY(!shown.bold && !shown.italic);
    if (!mixedSelection)
        QCOMPARE(shown.color, 1u); // the stored colour of the text at the selection
    // Holds even when the text was recoloured: the command has to leave the flag as it found it,
    // set or clear.
    QCOMPARE(w.Modified, modified);
    // The rig does not wait for its window to become active; in an inactive one Qt reports no
    // focus widget, which is accepted too.
    QVERIFY(note.hasFocus() || !QApplication::focusWidget());
    if (applied) {
        QCOMPARE(note.Font().Name, QStringLiteral("Liberation Serif"));
        QCOMPARE(note.Font().Size, host::Currency::fromDouble(14.5));
        QVERIFY(note.Font().Bold && note.Font().Italic);
        QCOMPARE(note.Font().Underline, before.Underline);
        QCOMPARE(host::printer().ForeColor(), 0x008000u);
        // The selection was 5 and 2 long; after applying, the caret is at the top with nothing
        // selected, and the colour covers the whole text.
        QCOMPARE(note.SelStart(), 0);
        QCOMPARE(note.SelLength(), 0);
        QCOMPARE(wholeColour(note), std::optional<std::uint32_t>(0x008000));
    } else {
        QCOMPARE(note.Font().Name, before.Name);
        QCOMPARE(note.Font().Bold, before.Bold);
        QCOMPARE(host::printer().ForeColor(), 0x123456u);
        // No single colour means that the red and blue parts are still apart, so nothing was
        // painted.
        QCOMPARE(wholeColour(note), std::nullopt);
    }
}

void TestFormatting::backColor_data()
{
    QTest::addColumn<bool>("confirm");
    QTest::newRow("chosen") << true;
    QTest::newRow("cancel keeps the colour") << false;
}

void TestFormatting::backColor()
{
    QFETCH(bool, confirm);
    FormatRig w;
    w.txtNote->SetBackColor(0xE0E0E0);
    // A value from another dialog has to survive, because choosing a colour leaves Flags alone.
    w.CMDialog1.Flags = 64; // left by the printer dialog
    w.ui.colorAnswers.enqueue(confirm ? std::optional<std::uint32_t>(0x00FFFF00) : std::nullopt);
    w.txtFind->setFocus();
    ChooseBackColor(w.f);
    // The dialog opens exactly once and starts from the surface's present background.
    QCOMPARE(w.ui.colorsShown, QList<std::uint32_t> { 0xE0E0E0u });
    QCOMPARE(w.CMDialog1.Flags, 64);
    QCOMPARE(w.txtNote->BackColor(), confirm ? 0xFFFF00u : 0xE0E0E0u);
    // The background is a setting of the view and not part of the document, so even a confirmed
    // choice is no change.
    QVERIFY(!w.Modified);
    QVERIFY(w.txtNote->hasFocus() || !QApplication::focusWidget());
}

// The ticks do not follow the font: with a bold font, a first click on
// Bold leaves the text plain under a tick, and a font of the list makes it
// bold.
void TestFormatting::boldTickAgainstBoldFont()
{
    FormatRig w;
    w.txtNote->SetFontBold(true);
    // The click sets the tick from off to on and the font from bold to plain, so from here on the
    // two disagree.
    FontStyleClick(w.f, 0);
    QVERIFY(w.mnuFontView1[0]->isChecked());
    QVERIFY(!w.txtNote->Font().Bold);
    FontStyleClick(w.f, 2);
    QVERIFY(w.mnuFontView1[2]->isChecked());
    QVERIFY(w.txtNote->Font().Underline);
    // Two clicks tick and untick Italics, leaving both the item and the font as they began.
    FontStyleClick(w.f, 1);
    FontStyleClick(w.f, 1);
    QVERIFY(!w.mnuFontView1[1]->isChecked());
    QVERIFY(!w.txtNote->Font().Italic);

    // Taken from the system, since no fixed font name can be relied on to be installed.
    const QStringList fonts = host::screenFonts();
    QVERIFY(fonts.size() > 0);
    // Choosing a name takes the styles from the ticks: Bold is ticked, so the plain text turns
    // bold, while Italics stays off and Underline on.
    FontListClick(w.f, fonts.first());
    QCOMPARE(w.txtNote->Font().Name, fonts.first());
    QVERIFY(w.txtNote->Font().Bold);
    QVERIFY(!w.txtNote->Font().Italic);
    QVERIFY(w.txtNote->Font().Underline);
}

void TestFormatting::fontSizes_data()
{
    QTest::addColumn<QList<int>>("clicks");
    QTest::addColumn<bool>("dialogBetween"); // the font dialog sets 30 points after the first click
    QTest::addColumn<int>("ticked"); // -1: none
    QTest::addColumn<double>("points");
    // A click on the item that FontSizeIndex already names changes nothing. The index starts at 1,
    // so "10" does not even get its tick.
    QTest::newRow("10 first does nothing at all") << QList<int> { 1 } << false << -1 << 10.0;
    QTest::newRow("any other size works at once") << QList<int> { 0 } << false << 0 << 8.0;
    QTest::newRow("10 after another size") << QList<int> { 8, 1 } << false << 1 << 10.0;
    // Item 5 gives 24 points and the dialog then sets 30. The second click finds index 5
    // unchanged, so 30 stays although "24" is ticked.
    QTest::newRow("the ticked size again does nothing, after the dialog too")
        << QList<int> { 5, 5 } << true << 5 << 30.0;
    // Item 2 gives 12 points; item 10 moves the tick and the index but leaves the size at 12.
    QTest::newRow("Other takes the tick only") << QList<int> { 2, 10 } << false << 10 << 12.0;
    QTest::newRow("Other twice does nothing more") << QList<int> { 3, 10, 10 } << false << 10 << 16.0;
}

void TestFormatting::fontSizes()
{
    QFETCH(QList<int>, clicks);
    QFETCH(bool, dialogBetween);
    QFETCH(int, ticked);
    QFETCH(double, points);
    FormatRig w;
    for (qsizetype k = 0; k < clicks.size(); ++k) {
        FontSizeClick(w.f, clicks.at(k));
        if (k == 0 && dialogBetween) {
            host::FontChoice c = chosenFont();
            c.size = 30;
            w.ui.fontAnswers.enqueue(c);
            ChooseFont(w.f);
        }
    }
    // At most one item may be ticked; with -1 none matches. Index 9 is the separator and is passed
    // over.
    for (int i = 0; i < 11; ++i) {
        if (i != 9)
            QCOMPARE(w.mnuFontSize[std::size_t(i)]->isChecked(), i == ticked);
    }
    QCOMPARE(w.txtNote->Font().Size, host::Currency::fromDouble(points));
    // With nothing ticked the index still has its starting value of 1.
    QCOMPARE(int(w.FontSizeIndex), ticked < 0 ? 1 : ticked);
}

void TestFormatting::popupPlace_data()
{
    QTest::addColumn<bool>("toolbar");
    QTest::addColumn<double>("down"); // window units
    // The rig has no toolbar of its own, so the 400 units between the rows can come only from the
    // tick of the Toolbar item.
    QTest::newRow("with the toolbar") << true << 735.0;
    QTest::newRow("without the toolbar, 400 units higher") << false << 335.0;
}

void TestFormatting::popupPlace()
{
    QFETCH(bool, toolbar);
    QFETCH(double, down);
    FormatRig w;
    w.mnuOptionsToolbar.setChecked(toolbar);
    // Window units times the vertical unit give twips, which then become pixels; the expected
    // place therefore follows the screen's resolution.
    const QPoint expected(host::twipsToPixelsX(60, &w.client),
        host::twipsToPixelsY(down * host::kMainWindowVerticalUnit, &w.client));
    QCOMPARE(FontViewerPopupPlace(w.f), expected);
    ShowFontViewerPopup(w.f);
    // Waits for the popup, as it need not be visible as soon as the call returns.
    QTRY_VERIFY(w.mnuFontViewer1.isVisible());
    // A menu's position is in screen coordinates, while the computed place is relative to the
    // client area.
    QCOMPARE(w.mnuFontViewer1.pos(), w.client.mapToGlobal(expected));
    w.mnuFontViewer1.close();
}

QTEST_MAIN(TestFormatting)
#include "tst_formatting.moc"
