// Find Next and the FindBar toggle on the search state, the surface, the
// find box and the strip they are given, without the main window.

#include "editing/findbar.h"
#include "editing/search.h"
#include "host/controls/richtextbox.h"
#include "host/controls/units.h"
#include "scriptedui.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

using namespace editing;

namespace {

// Compared with the whole prompt in steps(), so a change of wording in the search code has to be
// made here too.
const QString kEndMessage = QStringLiteral("Scrivlet has finished searching the document");

// The surface with the document's text, the find box and the FindBar strip
// in a shown, active client area; the search state, and the Modified flag
// that the surface's Change sets, as the main window keeps them.
struct SearchRig {
    // Declared first, so it is built before the widgets and destroyed after them. Its messages
    // list is what steps() counts.
    ScriptedUi ui;
    QWidget client;
    // The three controls are children of client, which deletes them, so the rig has no delete of
    // its own. client must stay declared above them, since members are initialised in order of
    // declaration.
    host::RichTextBox *txtNote = new host::RichTextBox(&client, host::kMainWindowVerticalUnit);
    QLineEdit *txtFind = new QLineEdit(&client);
    FindBar *Frame1 = new FindBar(&client, host::kMainWindowVerticalUnit);
    // Lives as long as the rig, so each step goes on from what the search before it left, as
    // repeated key presses would.
    SearchState state;
    bool Modified = false;

    explicit SearchRig(const QString &text)
    {
        client.resize(640, 480);
        txtNote->SetGeometry(0, 400, 7575, float(4695 / host::kMainWindowVerticalUnit));
        // Connected before the text goes in, so loading may already set Modified. A test that
        // watches the flag has to clear it first. The lambda keeps this, so a rig must not be
        // copied or moved.
        QObject::connect(txtNote, &host::RichTextBox::Change, &client, [this] { Modified = true; });
        client.show();
        client.activateWindow();
        // QVERIFY returns from the function it stands in. Inside the lambda that ends only the
        // lambda: a failure is recorded and the constructor still goes on to load the text. The
        // wait matters because focusWidget() is null while no window of the application is active.
        [&] { QVERIFY(QTest::qWaitForWindowActive(&client)); }();
        // As bytes: SetText would make every break the document's style.
        txtNote->SetTextBytes(text.toUtf8());
    }
};

} // namespace

// Qt Test runs the private slots in this order, and steps() once for each row of steps_data().
// Each run builds a rig of its own, so no search state passes from one row to the next.
class TestSearch : public QObject {
    Q_OBJECT
private slots:
    void steps_data();
    void steps();
    void emptySearchTextChangesNothing();
    void findBarToggleMovesFocus();
};

// A row: the text, what to find, Match Case, then steps run in order.
// "find:D" searches Down for the text from the find box, "F3:U" searches Up
// again for the same; each names the 1-based position it selects, or "end"
// for the end message. "caret:N" puts the caret at N (-1 the end) with
// nothing selected.
void TestSearch::steps_data()
{
    // The values of each row must come in the order of these columns and with exactly these types;
    // steps() fetches them by name.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("find");
    QTest::addColumn<bool>("matchCase");
    QTest::addColumn<QStringList>("steps");

    QTest::newRow("abc finds ABC with case ignored") << "xx ABC"
                                                     << "abc" << false << QStringList { "find:D 4" };
    QTest::newRow("abc finds aBc with case ignored") << "xx aBc"
                                                     << "abc" << false << QStringList { "find:D 4" };
    // Position 3 holds ABC and 7 holds aBc; only the match at 11 has the same case.
    QTest::newRow("abc passes ABC and aBc with Match Case")
        << "x ABC aBc abc"
        << "abc" << true << QStringList { "find:D 11", "F3:D end" };
    // The next search starts one position after the start of the last match, not after its end:
    // from 2 it tries 3 and finds "aa" again, then 4 has a single "a" left.
    QTest::newRow("overlapping matches one after the other")
        << "xaaa"
        << "aa" << false << QStringList { "find:D 2", "F3:D 3", "F3:D end" };
    QTest::newRow("first search from the top begins at position 2")
        << "abcabc"
        << "abc" << false << QStringList { "find:D 4", "F3:D end" };
    // The caret stands at 0 before both searches, yet the first finds 4 and the second 1. What
    // differs is the state: after the first search LastFoundPos is 3, which no longer agrees with
    // the caret.
    QTest::newRow("caret moved to the top finds the first character")
        << "abcabc"
        << "abc" << false << QStringList { "find:D 4", "caret:0", "F3:D 1" };
    QTest::newRow("Up from the end") << "abcabc"
                                     << "abc" << false
                                     << QStringList { "caret:-1", "find:U 4", "F3:U 1", "F3:U end" };
    QTest::newRow("end message repeats and keeps the selection")
        << "abc abc"
        << "abc" << false << QStringList { "find:D 5", "F3:D end", "F3:D end", "F3:D end" };
    // The match starts at offset 1 and the caret is at 2. Two before the caret is offset 0, so the
    // match in between is passed over and the end message comes.
    QTest::newRow("Up first tries two before the caret")
        << "xabc"
        << "abc" << false << QStringList { "caret:2", "find:U end" };
    // A caret moved to 3 finds the match that starts right there, position 4. Each turn of
    // direction then leaves the selected match and takes its neighbour.
    QTest::newRow("direction changed continues from the match")
        << "abcabcabc"
        << "abc" << false << QStringList { "caret:3", "find:D 4", "F3:U 1", "F3:D 4", "F3:D 7" };
    // Positions count UTF-16 units: four letters, CR LF as two (5, 6), the accent 7, the emoji as
    // two (8, 9), a space 10, CR LF again (11, 12), so the match starts at 13.
    QTest::newRow("after CR LF, accents and an emoji")
        << "l\u00edne\r\n\u00e9\U0001F600 \r\nm\u00e4tch"
        << "M\u00c4TCH" << false << QStringList { "find:D 13" };
    QTest::newRow("accented match with Match Case")
        << "\u00c9t\u00e9 \u00e9t\u00e9"
        << "\u00e9t\u00e9" << true << QStringList { "find:D 5", "F3:D end" };
    // Ignoring case never changes a length here; steps() relies on that when it takes the length
    // of the search text as the length of the match.
    QTest::newRow("sharp s is not SS") << "Stra\u00dfe"
                                       << "STRASSE" << false << QStringList { "find:D end" };
    // Lone LFs and CRs are one position each, in ASCII text (where positions
    // are bytes) and beside an accent (where they go through the line index).
    const QStringList twoLines { "find:D 4", "F3:D 11", "F3:D end", "caret:3", "F3:D 4", "caret:-1",
        "F3:U 11", "F3:U 4", "F3:U end" };
    QTest::newRow("a\\n\\n|needle\\n|needle") << "a\n\nneedle\nneedle"
                                              << "NEEDLE" << false << twoLines;
    QTest::newRow("a\\r\\r|needle\\r|needle") << "a\r\rneedle\rneedle"
                                              << "NEEDLE" << false << twoLines;
    QTest::newRow("\\u00e9\\n\\n|needle\\n|needle") << "\u00e9\n\nneedle\nneedle"
                                                    << "NEEDLE" << false << twoLines;
    QTest::newRow("\\u00e9\\r\\r|needle\\r|needle") << "\u00e9\r\rneedle\rneedle"
                                                    << "NEEDLE" << false << twoLines;
    // CR LF still counts as two beside lone breaks: a is 1, LF 2, CR LF 3 and 4, so the first
    // needle is at 5. Two CRs at 11 and 12 put the next at 13, and one LF at 19 the last at 20.
    QTest::newRow("a\\n\\r\\n|needle\\r\\r|needle\\n|needle")
        << "a\n\r\nneedle\r\rneedle\nneedle"
        << "needle" << true
        << QStringList { "find:D 5", "F3:D 13", "F3:D 20", "F3:D end", "F3:U 13", "F3:U 5", "F3:U end",
               "caret:12", "F3:D 13" };
    QTest::newRow("x\\r\\n\\U0001F600\\n\\r|needle\\r\\n|Needle\\r|needle")
        << "x\r\n\U0001F600\n\rneedle\r\nNeedle\rneedle"
        << "needle" << false
        << QStringList { "caret:-1", "find:U 23", "F3:U 16", "F3:U 8", "F3:U end", "F3:D 16", "F3:D 23",
               "F3:D end", "caret:7", "F3:D 8" };
    // 40,000 letters, CR LF at 40001 and 40002 and the emoji at 40003 and 40004 put the match at
    // 40005.
    QStringList deep { "find:D 40005", "F3:D end", "caret:-1", "F3:U 40005", "F3:U end" };
    QTest::newRow("beyond character 40,000")
        << QString(40000, QLatin1Char('x')) + QStringLiteral("\r\n\U0001F600needle") << "Needle" << false
        << deep;
    // Four units repeated 10,000 times make 40,000, and CR LF two more, hence 40003. Every repeat
    // holds a lone CR, an accent and a lone LF.
    QTest::newRow("(x\\r\\u00e9\\n)*10000 \\r\\n|needle")
        << QStringLiteral("x\r\u00e9\n").repeated(10000) + QStringLiteral("\r\nneedle") << "Needle" << false
        << QStringList { "find:D 40003", "F3:D end", "caret:-1", "F3:U 40003", "F3:U end" };
}

void TestSearch::steps()
{
    QFETCH(QString, text);
    QFETCH(QString, find);
    QFETCH(bool, matchCase);
    QFETCH(QStringList, steps);
    SearchRig w(text);
    w.state.MatchCase = matchCase ? 1 : 0;

    // The selection expected after the step, counted from 0. Both outlive the step, so an "end"
    // step checks that the earlier selection is still there.
    std::int32_t selStart = 0, selLength = 0;
    for (const QString &step : steps) {
        // "find:D 4" splits into "find:D" and "4"; a caret step has no second part.
        const QString action = step.section(QLatin1Char(' '), 0, 0);
        const QString where = step.section(QLatin1Char(' '), 1);
        if (action.startsWith(QLatin1String("caret:"))) {
            const int at = action.mid(6).toInt();
            w.txtNote->SetSelStart(at < 0 ? w.txtNote->TextLength() : at);
            // Read back instead of taken from the row, because -1 stands for the text's length.
            // The checks below are skipped: no search ran, so LastFoundPos may still hold the last
            // match.
            selStart = w.txtNote->SelStart();
            selLength = 0;
            continue;
        }
        w.state.SearchDirection = action.endsWith(QLatin1Char('D')) ? SearchDown : SearchUp;
        // Counted before the search, so that exactly one new message, or none, can be told from
        // those of earlier steps.
        const qsizetype messages = w.ui.messages.size();
        if (action.startsWith(QLatin1String("find:"))) {
            // Find is clicked beside the find box.
            w.state.SearchText = find;
            w.txtFind->setFocus();
        } else {
            // An F3 step leaves SearchText alone and so repeats the text of the last "find:" step,
            // or searches for nothing if there was none.
            w.txtNote->SetFocus();
        }
        FindNextMatch(w.state, *w.txtNote);
        if (where == QLatin1String("end")) {
            QCOMPARE(w.ui.messages.size(), messages + 1);
            QCOMPARE(w.ui.messages.last().prompt, kEndMessage);
            QCOMPARE(w.ui.messages.last().buttons, host::MsgButtons::OkOnly);
            QCOMPARE(w.ui.messages.last().icon, host::MsgIcon::None);
            QCOMPARE(w.ui.messages.last().title, QStringLiteral("Scrivlet"));
        } else {
            QCOMPARE(w.ui.messages.size(), messages);
            // Rows count from 1, SelStart from 0.
            selStart = where.toInt() - 1;
            selLength = std::int32_t(find.size());
        }
        // The position printed on a failure is the one from 0, one less than a row would give.
        QVERIFY2(w.txtNote->SelStart() == selStart,
            qPrintable(QStringLiteral("%1: at %2").arg(step).arg(w.txtNote->SelStart())));
        QCOMPARE(w.txtNote->SelLength(), selLength);
        // Case is dropped on both sides, so with Match Case it is the position above that shows
        // the right match was taken.
        if (selLength > 0)
            QCOMPARE(w.txtNote->SelText().toUpper(), find.toUpper());
        // Holds after "end" as well: with nothing found, LastFoundPos is the start of the
        // selection as it stands.
        QCOMPARE(w.state.LastFoundPos, selStart);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w.txtNote));
    }
    QCOMPARE(w.txtNote->Text(), text);
}

void TestSearch::emptySearchTextChangesNothing()
{
    SearchRig w(QStringLiteral("abc abc"));
    w.txtNote->SetSelStart(2);
    // Set after the start, because setting the start leaves nothing selected.
    w.txtNote->SetSelLength(3);
    w.Modified = false;
    w.txtFind->setFocus();
    for (int k = 0; k < 2; ++k) {
        w.state.SearchDirection = k == 0 ? SearchDown : SearchUp;
        w.state.SearchText = QString();
        FindNextMatch(w.state, *w.txtNote);
        QCOMPARE(w.txtNote->SelStart(), 2);
        QCOMPARE(w.txtNote->SelLength(), 3);
        QCOMPARE(w.txtNote->Text(), QStringLiteral("abc abc"));
        QVERIFY(!w.Modified);
        QVERIFY(w.ui.messages.isEmpty());
        // Only the first pass starts in the find box and shows the focus being moved; in the
        // second it is already in the text.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w.txtNote));
    }
}

void TestSearch::findBarToggleMovesFocus()
{
    SearchRig w(QStringLiteral("text"));
    FindBar &bar = *w.Frame1;
    QCOMPARE(bar.Left(), 6720.0f);
    // isHidden() tells whether the widget itself was hidden. isVisible() would be false for Frame2
    // whenever the bar around it is hidden, and so could not tell its two states apart.
    QVERIFY(bar.isHidden() && bar.Frame2->isHidden());
    QCOMPARE(bar.Label1->text(), QStringLiteral("FindBar"));
    struct Expect {
        QWidget *focus;
        float left;
        bool frame2;
    };
    // The bar starts at 6720, which is neither of the two places it toggles between. The first
    // toggle takes it to 5580 with the focus in the text, the second to 310 with the focus in the
    // find box; the second pair shows that the cycle repeats.
    const Expect sequence[] = { { w.txtNote, 5580, false }, { w.txtFind, 310, true },
        { w.txtNote, 5580, false }, { w.txtFind, 310, true } };
    for (const Expect &expect : sequence) {
        ToggleFindBar(bar, *w.txtFind, *w.txtNote);
        QCOMPARE(QApplication::focusWidget(), expect.focus);
        QCOMPARE(bar.Left(), expect.left);
        QCOMPARE(!bar.Frame2->isHidden(), expect.frame2);
        // Toggling moves the bar and shows or hides Frame2, but leaves the bar's own hidden state
        // alone.
        QVERIFY(bar.isHidden());
    }
}

QTEST_MAIN(TestSearch)
#include "tst_search.moc"
