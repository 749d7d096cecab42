/*
 * Drives a real text box through its public calls, key presses, raw engine messages, wheel and
 * menu events, and compares what it then reports. Most cases build a fresh box, load a text, put
 * the selection in place and act, so a case can be run or moved alone; the clipboard and the
 * default locale are what they share. Positions go in and come out in UTF-16 units while the
 * engine underneath counts UTF-8 bytes, which is why many rows mix characters of two, three and
 * four bytes with line breaks. Expected byte positions are worked out from the QString instead of
 * being asked of the box.
 */
#include "host/controls/richtextbox.h"
#include "host/controls/textsearch.h"
#include "host/controls/units.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLocale>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <memory>

using host::LineBreak;
using host::lineBreakBytes;
using host::RichTextBox;
// Lets a line break style be the type of a test column: QTest::addColumn and QFETCH carry their
// values through the meta-type system.
Q_DECLARE_METATYPE(host::LineBreak)

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// Selects the range and reads its colour, so a caller loses the selection and the caret it had. A
// failed read is handed out through error and not asserted here, because some rows expect it.
std::uint32_t selColor(RichTextBox &box, int start, int length, int *error = nullptr)
{
    // The start has to be set first: setting it empties the selection, so a length given before it
    // would be lost.
    box.SetSelStart(start);
    box.SetSelLength(length);
    // Colours in these tests fit in 24 bits, so this start value cannot pass for one if the getter
    // leaves it unwritten.
    std::uint32_t c = 0xDEADBEEF;
    const host::HostError e = box.SelColor(&c);
    if (error)
        *error = e.number;
    return c;
}

// A window with one surface and an action that counts its shortcut.
struct Window {
    // Owns the box, the layout and the action through Qt's parent links. Held by value, so that
    // leaving the test's scope destroys them all; the two pointers below are not to be deleted by
    // hand.
    QWidget top;
    RichTextBox *box;
    QAction *action;
    // Counts how often the window's action fired. The connected lambda holds the address of this
    // struct, so a Window has to stay where it was built.
    int triggered = 0;

    explicit Window(const QKeySequence &shortcut)
    {
        auto *layout = new QVBoxLayout(&top);
        box = new RichTextBox(&top);
        layout->addWidget(box);
        action = new QAction(&top);
        action->setShortcut(shortcut);
        top.addAction(action);
        QObject::connect(action, &QAction::triggered, [this] { ++triggered; });
        top.resize(400, 300);
        top.show();
        // Key presses reach a window shortcut only while its window is active. Both requests may
        // take effect later, so a test has to wait for activation and focus before it sends keys.
        top.activateWindow();
        box->SetFocus();
    }
};

} // namespace

// Runs its private slots through Qt Test. A slot whose name ends in _data fills a table first, and
// the slot of the same name without the ending runs once for each row; initTestCase runs once
// before them all.
class TestRichTextBox : public QObject {
    Q_OBJECT

private slots:
    // Fixes the default locale, so that a conversion that goes through it reads number texts such
    // as "8.25" with a point on any machine.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void positionsCountUtf16_data();
    void positionsCountUtf16();
    void strayBytesAreOneCharacter_data();
    void strayBytesAreOneCharacter();
    void firstPositionCallAfterLoading_data();
    void firstPositionCallAfterLoading();
    void asciiTextTakesOtherCharacters();
    void pendingTextReplacesOnlyWhenShown();
    void wholeTextSelection();
    void selStartBounds();
    void setSelText();
    void setTextConvertsLineBreaks_data();
    void setTextConvertsLineBreaks();
    void pendingTextTakesItsFirstBreak_data();
    void pendingTextTakesItsFirstBreak();
    void change_data();
    void change();
    void undoToggle();
    void loadingIsNoUndoStep();
    void colourRanges_data();
    void colourRanges();
    void colourText_data();
    void colourText();
    void typingColour();
    void insertedTextTakesTypingColour();
    void engineEditsFinishAfterwards();
    void contextMenuUndoToggles();
    void font();
    void fontSizeText_data();
    void fontSizeText();
    void backColour();
    void widgetChangesKeepTheLook();
    void noZoom();
    void geometryInContainerUnits();
    void foreignKeysReachTheWindow_data();
    void foreignKeysReachTheWindow();
    void clipboardKeysWithoutActions();
    void editingKeysStay();
    void readOnlyStillAssignable();
    void tenMegabyteLine();
    void caretStaysLitOnLongLines();
};

namespace {
// The positions of text that fall between characters: not inside a
// surrogate pair, not between the CR and the LF of a CR LF.
QList<int> characterBoundaries(const QString &text)
{
    // Works on the UTF-16 units alone, without asking a box. For "ab\r\ncd" it gives 0, 1, 2, 4,
    // 5, 6, and for x, an emoji, y it gives 0, 1, 3, 4.
    QList<int> at;
    // Runs up to and including the size, since the end of the text is a caret position too. That
    // is why the tests below check i against the size before they read a character.
    for (int i = 0; i <= text.size(); ++i) {
        // A position is inside a pair when the unit after it is a low surrogate; this takes the
        // text to be well formed, with no low surrogate standing alone.
        const bool inPair = i < text.size() && text.at(i).isLowSurrogate();
        const bool inCrLf = i > 0 && i < text.size() && text.at(i) == QLatin1Char('\n')
            && text.at(i - 1) == QLatin1Char('\r');
        if (!inPair && !inCrLf)
            at.append(i);
    }
    return at;
}
} // namespace

// The rows give a requested start and length, the start that must be reported afterwards, and the
// text that must then be selected. The last two differ from the request where a position is
// rounded or cut off.
void TestRichTextBox::positionsCountUtf16_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("startAfter");
    QTest::addColumn<QString>("selected");

    // One character that takes two UTF-16 units and four UTF-8 bytes, so a count in characters,
    // units or bytes gives three different results.
    const QString emoji = QStringLiteral("\U0001F600");
    QTest::newRow("two-byte") << QStringLiteral("h\u00e9llo") << 1 << 2 << 1 << QStringLiteral("\u00e9l");
    QTest::newRow("three-byte") << QStringLiteral("a\u6f22b") << 1 << 1 << 1 << QStringLiteral("\u6f22");
    QTest::newRow("surrogate pair") << (QStringLiteral("x") + emoji + QStringLiteral("y")) << 1 << 2 << 1
                                    << emoji;
    QTest::newRow("after pair") << (QStringLiteral("x") + emoji + QStringLiteral("y")) << 3 << 1 << 3
                                << QStringLiteral("y");
    QTest::newRow("line break") << QStringLiteral("ab\r\ncd") << 2 << 2 << 2 << kCrLf;
    QTest::newRow("second line") << QStringLiteral("ab\r\ncd") << 4 << 2 << 4 << QStringLiteral("cd");
    QTest::newRow("mixed lines") << (QStringLiteral("\u00e9\r\n\u6f22") + emoji + QStringLiteral("\r\nz"))
                                 << 3 << 3 << 3 << (QStringLiteral("\u6f22") + emoji);
    QTest::newRow("across break") << (QStringLiteral("\u00e9\r\n\u6f22") + emoji + QStringLiteral("\r\nz"))
                                  << 6 << 3 << 6 << QStringLiteral("\r\nz");
    QTest::newRow("pair on later line") << (QStringLiteral("line1\r\n") + emoji + emoji + QStringLiteral("x"))
                                        << 9 << 3 << 9 << (emoji + QStringLiteral("x"));
    // Positions inside a pair or a CR LF round down to the character.
    QTest::newRow("inside pair") << (QStringLiteral("x") + emoji + QStringLiteral("y")) << 2 << 2 << 1
                                 << emoji;
    // The length counts from the rounded start, not from the one asked for: 3 becomes 2, and three
    // units from there end at 5, after the c. Counted from 3 they would end at 6 and take the d as
    // well.
    QTest::newRow("inside CR LF") << QStringLiteral("ab\r\ncd") << 3 << 3 << 2 << QStringLiteral("\r\nc");
    // A length that runs over the end is cut to the text and is no error, unlike a start beyond
    // the end, which is refused.
    QTest::newRow("length past end") << QStringLiteral("a\u00e9") << 1 << 50 << 1 << QStringLiteral("\u00e9");
}

void TestRichTextBox::positionsCountUtf16()
{
    QFETCH(QString, text);
    QFETCH(int, start);
    QFETCH(int, length);
    QFETCH(int, startAfter);
    QFETCH(QString, selected);

    RichTextBox box;
    box.SetText(text);
    QCOMPARE(box.TextLength(), text.size());
    QVERIFY(!box.SetSelStart(start).failed());
    QVERIFY(!box.SetSelLength(length).failed());
    // Read back only after the length is set, so a start that moved while the selection was
    // extended would show here.
    QCOMPARE(box.SelStart(), startAfter);
    QCOMPARE(box.SelLength(), selected.size());
    QCOMPARE(box.SelText(), selected);
    // Every character boundary maps to a byte and back.
    for (const int i : characterBoundaries(text)) {
        QCOMPARE(box.utf16Position(box.bytePosition(i)), i);
        QCOMPARE(box.bytePosition(i), text.left(i).toUtf8().size());
    }
}

// A byte that starts no UTF-8 character, kept from a file as it was, is one
// character: U+FFFD in the text, one unit in every position.
void TestRichTextBox::strayBytesAreOneCharacter_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    const QChar r(0xFFFD);
    // The literal is split because a hex escape takes every hex digit that follows it: with the b
    // in the same literal, the escape would read E9B.
    QTest::newRow("a|E9|b") << QByteArray("a\xE9"
                                          "b")
                            << (QStringLiteral("a") + r + QStringLiteral("b"));
    QTest::newRow("\u00e9|E9|\u00e9")
        << QByteArray("\xC3\xA9\xE9\xC3\xA9") << (QStringLiteral("\u00e9") + r + QStringLiteral("\u00e9"));
    // The first two bytes of a three-byte character without the third: each counts as a character
    // of its own, so two U+FFFD are expected and not one for the pair.
    QTest::newRow("cut sequence E2 82")
        << QByteArray("x\xE2\x82y") << (QStringLiteral("x") + r + r + QStringLiteral("y"));
    QTest::newRow("pair, then E9") << QByteArray("\xF0\x9F\x98\x80\xE9")
                                   << (QStringLiteral("\U0001F600") + r);
    QTest::newRow("E9 around CR LF") << QByteArray("\xE9\r\n\xE9") << (r + QStringLiteral("\r\n") + r);
    // Loading bytes leaves the line breaks as they came, a lone LF or CR included; it is SetText
    // that converts them.
    QTest::newRow("lone LF and CR, E9") << QByteArray("a\nb\r\xE9") << (QStringLiteral("a\nb\r") + r);
}

void TestRichTextBox::strayBytesAreOneCharacter()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    RichTextBox box;
    // Loads raw bytes, since a QString could not carry a byte that is not UTF-8. Text shows the
    // byte as U+FFFD, and the checks below rely on the stored byte being still the old one.
    box.SetTextBytes(bytes);
    QCOMPARE(box.Text(), text);
    QCOMPARE(box.TextLength(), text.size());
    for (const int i : characterBoundaries(text))
        QCOMPARE(box.utf16Position(box.bytePosition(i)), i);
    // Typed next to a stray byte, a character changes nothing else.
    const int stray = int(text.indexOf(QChar(0xFFFD)));
    QVERIFY(!box.SetSelStart(stray + 1).failed());
    // Taken before the key press, because typing shifts what follows. For a, E9, b the stray unit
    // is 1, the caret goes to 2, and that is byte 2, so the q lands between E9 and b.
    const qint64 at = box.bytePosition(stray + 1);
    QTest::keyClick(&box, Qt::Key_Q);
    // Compared in bytes on purpose: as text, a stray byte and a real U+FFFD, which is three bytes
    // in UTF-8, would look the same.
    QCOMPARE(box.TextBytes(), bytes.left(at) + "q" + bytes.mid(at));
    QVERIFY(!box.SetSelStart(stray).failed());
    QVERIFY(!box.SetSelLength(1).failed());
    QCOMPARE(box.SelText(), QString(QChar(0xFFFD)));
}

// The index of UTF-16 positions is built only when first needed: each way
// of asking for a position must be exact as the first call after a load.
void TestRichTextBox::firstPositionCallAfterLoading_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<bool>("inPieces");
    // Each name makes two rows, one loaded at once and one read in pieces. The names have to match
    // the comparisons in the test below; "accessible caret" has none of its own and is what the
    // final else handles, where any other unmatched name would end up too.
    for (const char *call : { "TextLength", "SelStart", "SetSelStart", "SelLength", "SetSelLength", "SelText",
             "FindText", "utf16Position", "bytePosition", "accessible caret" }) {
        QTest::addRow("%s", call) << QString::fromLatin1(call) << false;
        QTest::addRow("%s, read in pieces", call) << QString::fromLatin1(call) << true;
    }
}

void TestRichTextBox::firstPositionCallAfterLoading()
{
    QFETCH(QString, call);
    QFETCH(bool, inPieces);
    const QString emoji = QStringLiteral("\U0001F600");
    const QString text = QStringLiteral("ab\u00e9\r\n") + emoji + QStringLiteral("x\u6f22\r\nend ") + emoji
        + QStringLiteral(" tail");
    // The unit is 11 and the byte 16: before it lie a two-byte, a four-byte and a three-byte
    // character, five units more cheaply stored as one byte each, and two line breaks' worth of
    // those.
    const int at = text.indexOf(QStringLiteral("end")); // after a pair and a three-byte character
    // Converts a position with Qt alone. Asking the box for it would itself be a first position
    // call, and the call under test would then no longer be the first.
    const auto bytesTo = [&text](int utf16) { return long(text.left(utf16).toUtf8().size()); };

    RichTextBox box;
    // Puts another text in the box, so that the load under test replaces something and anything
    // kept from the old text would give wrong positions.
    box.SetTextBytes("something else before");
    if (inPieces) {
        // Cut inside the pair and inside the three-byte character.
        const QByteArray bytes = text.toUtf8();
        const std::unique_ptr<host::PendingText> pending = box.NewPendingText();
        QVERIFY(!pending->restart(bytes.size()).failed());
        // The text is 29 bytes, so the pieces end at bytes 7, 14, 21 and 28, and the last one
        // holds a single byte; std::min keeps its slice within the array. The ends at 7 and 21
        // fall within the two emoji.
        for (qsizetype from = 0; from < bytes.size(); from += 7)
            QVERIFY(
                !pending
                     ->append(QByteArrayView(bytes).sliced(from, std::min<qsizetype>(7, bytes.size() - from)))
                     .failed());
        box.ShowPendingText(*pending);
    } else {
        box.SetTextBytes(text.toUtf8());
    }
    // Each branch makes one kind of position call on the box, and nothing before it may make
    // another. Where a selection or caret is needed first, it is set through a raw engine message
    // in bytes, which leaves the box's own conversion out of the preparation.
    if (call == QLatin1String("TextLength")) {
        QCOMPARE(box.TextLength(), text.size());
    } else if (call == QLatin1String("SelStart")) {
        box.SendScintilla(QsciScintillaBase::SCI_SETSEL, bytesTo(at), bytesTo(at + 5));
        QCOMPARE(box.SelStart(), at);
    } else if (call == QLatin1String("SetSelStart")) {
        QVERIFY(!box.SetSelStart(at).failed());
        QCOMPARE(box.SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS), bytesTo(at));
    } else if (call == QLatin1String("SelLength")) {
        // Selects from before the first CR, at unit 3, to after the second emoji, at unit 17: 14
        // units, which is at + 3.
        box.SendScintilla(QsciScintillaBase::SCI_SETSEL, bytesTo(3), bytesTo(at + 6));
        QCOMPARE(box.SelLength(), at + 3);
    } else if (call == QLatin1String("SetSelLength")) {
        box.SendScintilla(QsciScintillaBase::SCI_GOTOPOS, bytesTo(2));
        // From unit 2 a length of 13 ends at unit 15, just before the second emoji, so the end
        // must be the byte of at + 4.
        QVERIFY(!box.SetSelLength(at + 2).failed());
        QCOMPARE(box.SendScintilla(QsciScintillaBase::SCI_GETSELECTIONEND), bytesTo(at + 4));
    } else if (call == QLatin1String("SelText")) {
        box.SendScintilla(QsciScintillaBase::SCI_SETSEL, bytesTo(5), bytesTo(at + 6));
        QCOMPARE(box.SelText(), text.mid(5, at + 1));
    } else if (call == QLatin1String("FindText")) {
        QCOMPARE(box.FindText(host::TextPattern(QStringLiteral("tail"), true), 0, true),
            text.indexOf(QStringLiteral("tail")));
    } else if (call == QLatin1String("utf16Position")) {
        QCOMPARE(box.utf16Position(bytesTo(at)), at);
    } else if (call == QLatin1String("bytePosition")) {
        QCOMPARE(box.bytePosition(at), bytesTo(at));
    } else {
        // Assistive tools ask for the caret through this interface. It has to give the UTF-16
        // position, 11, and not the engine's byte, 16.
        box.SendScintilla(QsciScintillaBase::SCI_GOTOPOS, bytesTo(at));
        QAccessibleInterface *surface = QAccessible::queryAccessibleInterface(&box);
        QVERIFY(surface && surface->textInterface());
        QCOMPARE(surface->textInterface()->cursorPosition(), at);
    }
}

// A text read beside the shown one changes nothing until it is shown; then
// it is the text, as SetTextBytes would have made it.
void TestRichTextBox::pendingTextReplacesOnlyWhenShown()
{
    // The box gets a text, a caret away from the start and an edit, so that a later change to any
    // of them, or an undo step left over, could be seen.
    RichTextBox box;
    box.SetTextBytes("shown");
    QVERIFY(!box.SetSelStart(5).failed());
    box.SetSelText(QStringLiteral(" and edited"));
    // Attached after the preparation, so the count starts at zero for the steps that matter.
    QSignalSpy changes(&box, &RichTextBox::Change);
    {
        // The inner scope destroys this pending text without showing it; the box must keep its
        // text and report no change.
        const std::unique_ptr<host::PendingText> dropped = box.NewPendingText();
        QVERIFY(!dropped->restart(100).failed());
        QVERIFY(!dropped->append("never shown").failed());
    }
    QCOMPARE(box.Text(), QStringLiteral("shown and edited"));
    QCOMPARE(changes.size(), 0);

    const std::unique_ptr<host::PendingText> read = box.NewPendingText();
    // The size given is no limit: 4 is announced here, while more bytes are appended both before
    // and after the second restart.
    QVERIFY(!read->restart(4).failed());
    QVERIFY(!read->append("first try").failed());
    QVERIFY(!read->restart(4).failed()); // started over: only what follows counts
    QVERIFY(!read->append("r\u00e9ad\r\n").failed());
    QVERIFY(!read->append("text").failed());
    QCOMPARE(box.Text(), QStringLiteral("shown and edited"));
    box.ShowPendingText(*read);
    QCOMPARE(box.Text(), QStringLiteral("r\u00e9ad\r\ntext"));
    QCOMPARE(changes.size(), 1);
    // Showing a text puts the caret at its start, away from the end of the edit made above. The z
    // typed further down relies on this and lands in front.
    QCOMPARE(box.SelStart(), 0);
    QCOMPARE(box.TextLength(), 10);
    // No undo step back to the old text, and the new one takes edits.
    box.UndoToggle();
    QCOMPARE(box.Text(), QStringLiteral("r\u00e9ad\r\ntext"));
    QTest::keyClicks(&box, QStringLiteral("z"));
    QCOMPARE(box.Text(), QStringLiteral("zr\u00e9ad\r\ntext"));
    // The literal is split after A9 because the a that follows is a hex digit and would be read as
    // part of the escape.
    QCOMPARE(box.TextBytes().toByteArray(),
        QByteArray("zr\xC3\xA9"
                   "ad\r\ntext"));
}

// Pure ASCII text needs no index until other characters come in.
void TestRichTextBox::asciiTextTakesOtherCharacters()
{
    RichTextBox box;
    box.SetTextBytes("plain\r\nascii");
    QCOMPARE(box.TextLength(), 12);
    QVERIFY(!box.SetSelStart(6).failed()); // inside the CR LF: before it
    QCOMPARE(box.SelStart(), 5);
    box.SetSelText(QStringLiteral("\U0001F600\u00e9"));
    QCOMPARE(box.TextLength(), 15);
    QCOMPARE(box.SelStart(), 8);
    QVERIFY(!box.SetSelStart(10).failed());
    QCOMPARE(box.SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS), 5L + 4 + 2 + 2);
    QTest::keyClicks(&box, QStringLiteral("z"));
    QCOMPARE(box.Text(), QStringLiteral("plain\U0001F600\u00e9\r\nzascii"));
    QCOMPARE(box.SelStart(), 11);
}

void TestRichTextBox::wholeTextSelection()
{
    RichTextBox box;
    const QString text = QStringLiteral("\u00e9t\u00e9\r\n\u6f22\U0001F600\r\n");
    box.SetText(text);
    QVERIFY(!box.SetSelStart(0).failed());
    // TextLength and SetSelLength have to count in the same unit: the text is 10 units but 16
    // bytes, and a length taken as bytes would stop short of the end.
    QVERIFY(!box.SetSelLength(box.TextLength()).failed());
    QCOMPARE(box.SelText(), text);
    QCOMPARE(box.SelLength(), text.size());
    // Anchor at the start, caret at the end.
    QCOMPARE(box.SendScintilla(QsciScintillaBase::SCI_GETANCHOR), 0L);
    QCOMPARE(box.SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS), long(text.toUtf8().size()));
}

void TestRichTextBox::selStartBounds()
{
    RichTextBox box;
    box.SetText(QStringLiteral("ab\u00e9"));
    // The text has three units, so 3, its end, is the last start allowed. Anything beyond it, or
    // below zero, is refused with an error instead of being cut to fit.
    QCOMPARE(box.SetSelStart(4).number, int(host::ErrInvalidCall));
    QCOMPARE(box.SetSelStart(-1).number, int(host::ErrInvalidCall));
    // Makes a selection of one character, so that the next move of the start has something to
    // empty.
    QVERIFY(!box.SetSelStart(1).failed());
    QVERIFY(!box.SetSelLength(1).failed());
    // Moving the start empties the selection.
    QVERIFY(!box.SetSelStart(3).failed());
    QCOMPARE(box.SelStart(), 3);
    QCOMPARE(box.SelLength(), 0);
    QCOMPARE(box.SelText(), QString());
}

void TestRichTextBox::setSelText()
{
    RichTextBox box;
    box.SetText(QStringLiteral("abc\r\n"));
    box.SetSelStart(box.TextLength());
    // Both lone breaks come out as CR LF, the style of a new box: the caret ends at 11, five units
    // of old text and six of new.
    box.SetSelText(QStringLiteral("x\ny\r"));
    QCOMPARE(box.Text(), QStringLiteral("abc\r\nx\r\ny\r\n"));
    QCOMPARE(box.SelStart(), box.TextLength());
    QCOMPARE(box.SelLength(), 0);

    // Replacing a selection leaves the caret after the new text.
    box.SetSelStart(1);
    box.SetSelLength(2);
    box.SetSelText(QStringLiteral("\u6f22\U0001F600"));
    QCOMPARE(box.Text(), QStringLiteral("a\u6f22\U0001F600\r\nx\r\ny\r\n"));
    // The caret counts the stored units of the new text: 1 for the a, 1 for the three-byte
    // character, 2 for the emoji.
    QCOMPARE(box.SelStart(), 4);
    QCOMPARE(box.SelLength(), 0);

    // The empty text deletes the selection.
    box.SetSelStart(0);
    box.SetSelLength(4);
    box.SetSelText(QString());
    QCOMPARE(box.Text(), QStringLiteral("\r\nx\r\ny\r\n"));
    QCOMPARE(box.SelStart(), 0);
}

void TestRichTextBox::setTextConvertsLineBreaks_data()
{
    QTest::addColumn<LineBreak>("style");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("stored");
    QTest::newRow("LF") << LineBreak::CrLf << QStringLiteral("a\nb\n") << QStringLiteral("a\r\nb\r\n");
    QTest::newRow("CR") << LineBreak::CrLf << QStringLiteral("a\rb") << QStringLiteral("a\r\nb");
    QTest::newRow("CR LF kept") << LineBreak::CrLf << QStringLiteral("a\r\nb") << QStringLiteral("a\r\nb");
    // The first CR is followed by another CR and is a break of its own; only the second joins the
    // LF. Two breaks result, where taking CR, CR, LF each alone would give three.
    QTest::newRow("CR then CR LF") << LineBreak::CrLf << QStringLiteral("a\r\r\nb")
                                   << QStringLiteral("a\r\n\r\nb");
    // LF before CR is no pair, so it makes two breaks; only CR followed by LF counts as one.
    QTest::newRow("LF CR") << LineBreak::CrLf << QStringLiteral("\n\r") << QStringLiteral("\r\n\r\n");
    QTest::newRow("lone CR") << LineBreak::CrLf << QStringLiteral("\r") << QStringLiteral("\r\n");
    // A document of another style makes its breaks in that style.
    QTest::newRow("CR LF into LF") << LineBreak::Lf << QStringLiteral("a\r\nb\rc")
                                   << QStringLiteral("a\nb\nc");
    QTest::newRow("LF kept in LF") << LineBreak::Lf << QStringLiteral("a\nb\n") << QStringLiteral("a\nb\n");
    QTest::newRow("CR LF into CR") << LineBreak::Cr << QStringLiteral("a\r\nb\n") << QStringLiteral("a\rb\r");
}

void TestRichTextBox::setTextConvertsLineBreaks()
{
    QFETCH(LineBreak, style);
    QFETCH(QString, text);
    QFETCH(QString, stored);
    RichTextBox box;
    // The style comes before the text, since the conversion happens when the text is set.
    box.SetLineBreakStyle(style);
    box.SetText(text);
    QCOMPARE(box.Text(), stored);
    QCOMPARE(box.TextBytes(), stored.toUtf8());
    QCOMPARE(box.TextLength(), stored.size());

    // A paste and Enter make the same breaks.
    box.SetText(QString());
    // The emptied box takes the same text through SetSelText, which must convert as SetText does.
    // It leaves the caret at the end, where the Enter below adds its break.
    box.SetSelText(text);
    QCOMPARE(box.Text(), stored);
    QTest::keyClick(&box, Qt::Key_Return);
    QCOMPARE(box.Text(), stored + QString::fromLatin1(lineBreakBytes(style)));
}

// A read text takes the style of its first line break, also when a piece
// of the read ends between its CR and its LF.
void TestRichTextBox::pendingTextTakesItsFirstBreak_data()
{
    QTest::addColumn<QByteArrayList>("pieces");
    QTest::addColumn<LineBreak>("style");
    // A text without a break gives CR LF, not the style the box had: the test sets CR first.
    QTest::newRow("none: CR LF") << QByteArrayList { "abc" } << LineBreak::CrLf;
    QTest::newRow("LF") << QByteArrayList { "a\nb\r\n" } << LineBreak::Lf;
    QTest::newRow("CR") << QByteArrayList { "a\rb\n" } << LineBreak::Cr;
    QTest::newRow("CR LF") << QByteArrayList { "a\r\nb\n" } << LineBreak::CrLf;
    // A piece that ends in CR does not settle the style. Only the next byte tells: LF here makes
    // it CR LF, while the b in the next row makes it CR.
    QTest::newRow("CR | LF") << QByteArrayList { "a\r", "\nb\n" } << LineBreak::CrLf;
    QTest::newRow("CR | b") << QByteArrayList { "a\r", "b\n" } << LineBreak::Cr;
    QTest::newRow("ab | LF") << QByteArrayList { "ab", "\n" } << LineBreak::Lf;
}

void TestRichTextBox::pendingTextTakesItsFirstBreak()
{
    QFETCH(QByteArrayList, pieces);
    QFETCH(LineBreak, style);
    RichTextBox box;
    // Starts from a style that the rows expecting LF or CR LF would catch, if showing the text
    // left it in place.
    box.SetLineBreakStyle(LineBreak::Cr);
    const std::unique_ptr<host::PendingText> read = box.NewPendingText();
    // A new pending text takes bytes at once; restart is not needed before the first append.
    for (const QByteArray &piece : pieces)
        QVERIFY(!read->append(piece).failed());
    QVERIFY(!box.ShowPendingText(*read).failed());
    QCOMPARE(box.LineBreakStyle(), style);
    // Only the style is taken from the first break. The other breaks stay as read, so "a\nb\r\n"
    // keeps its CR LF in a document whose style is LF.
    QCOMPARE(box.TextBytes(), pieces.join());
    // The caret has to be sent to the end first, since a shown text starts with it at the
    // beginning; the new break can then be compared as a plain suffix.
    QTest::keyClick(&box, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(&box, Qt::Key_Return);
    QCOMPARE(box.TextBytes(), pieces.join() + lineBreakBytes(style).toByteArray());
}

// What a row of the change test does to the box. A new value needs its own case in the switch
// there, or the row would do nothing and count no change.
enum class Action {
    Type,
    SetText,
    SetSameText,
    SetEmptyText,
    SetSelText,
    Backspace,
    Colour,
    Font,
    Back,
    Move
};
// Needed for the enum to be a column type of the table below.
Q_DECLARE_METATYPE(Action)

void TestRichTextBox::change_data()
{
    QTest::addColumn<Action>("action");
    QTest::addColumn<int>("changes");
    QTest::newRow("typing") << Action::Type << 1;
    // The test has three characters selected, so typing removes text and inserts text and still
    // has to report one change, not two.
    QTest::newRow("backspace") << Action::Backspace << 1;
    QTest::newRow("SetText") << Action::SetText << 1;
    QTest::newRow("SetText empty") << Action::SetEmptyText << 1;
    // Assigning the text that is already there is no change, so a handler that writes the same
    // text back starts no further round.
    QTest::newRow("SetText same") << Action::SetSameText << 0;
    QTest::newRow("SetSelText") << Action::SetSelText << 1;
    QTest::newRow("SetSelColor") << Action::Colour << 0;
    QTest::newRow("font") << Action::Font << 0;
    QTest::newRow("SetBackColor") << Action::Back << 0;
    QTest::newRow("caret move") << Action::Move << 0;
}

void TestRichTextBox::change()
{
    QFETCH(Action, action);
    QFETCH(int, changes);
    RichTextBox box;
    box.SetText(QStringLiteral("some text"));
    box.SetSelStart(2);
    box.SetSelLength(3);
    // Attached once the text and the selection are in place, so that setting them up is not
    // counted.
    QSignalSpy spy(&box, &RichTextBox::Change);
    // Records what a listener reads during the signal itself. Comparing it with the final text
    // below shows whether the signal came before the edit was complete.
    QString textSeen;
    connect(&box, &RichTextBox::Change, &box, [&] { textSeen = box.Text(); });

    switch (action) {
    case Action::Type:
        QTest::keyClick(&box, Qt::Key_X);
        break;
    case Action::Backspace:
        QTest::keyClick(&box, Qt::Key_Backspace);
        break;
    case Action::SetText:
        box.SetText(QStringLiteral("other"));
        break;
    case Action::SetSameText:
        box.SetText(QStringLiteral("some text"));
        break;
    case Action::SetEmptyText:
        box.SetText(QString());
        break;
    case Action::SetSelText:
        box.SetSelText(QStringLiteral("new"));
        break;
    case Action::Colour:
        box.SetSelColor(0x0000FF);
        break;
    case Action::Font:
        box.SetFontName(QStringLiteral("Courier New"));
        // The value is scaled by 10000, so this is 14 points.
        box.SetFontSize(host::Currency { 140000 });
        box.SetFontBold(true);
        break;
    case Action::Back:
        box.SetBackColor(0x00FFFF);
        break;
    case Action::Move:
        QTest::keyClick(&box, Qt::Key_Right);
        break;
    }
    QCOMPARE(spy.count(), changes);
    // Change comes when the new text is in place, not half way.
    if (changes)
        QCOMPARE(textSeen, box.Text());
}

// Undo has two states here, not a long history: one Ctrl+Z takes the last change back and the next
// one puts it in again. The three letters typed in a row count as one change.
void TestRichTextBox::undoToggle()
{
    RichTextBox box;
    QTest::keyClicks(&box, QStringLiteral("abc"));
    QCOMPARE(box.Text(), QStringLiteral("abc"));
    QTest::keyClick(&box, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(box.Text(), QString());
    QTest::keyClick(&box, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(box.Text(), QStringLiteral("abc"));
    QTest::keyClick(&box, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(box.Text(), QString());

    // A change after an undo makes the next Ctrl+Z undo that change.
    QTest::keyClicks(&box, QStringLiteral("x"));
    QTest::keyClick(&box, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(box.Text(), QString());
    QTest::keyClick(&box, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(box.Text(), QStringLiteral("x"));

    // SelText is an ordinary change.
    box.SetSelStart(1);
    box.SetSelText(QStringLiteral("yz"));
    QSignalSpy spy(&box, &RichTextBox::Change);
    box.UndoToggle();
    // Only "yz" goes, though the x was typed as well: the insertion through SelText is a step of
    // its own and does not join the typing before it.
    QCOMPARE(box.Text(), QStringLiteral("x"));
    QCOMPARE(spy.count(), 1);
    box.UndoToggle();
    QCOMPARE(box.Text(), QStringLiteral("xyz"));
}

void TestRichTextBox::loadingIsNoUndoStep()
{
    RichTextBox box;
    // Typing first leaves a step that could be undone, so the test shows that loading drops it.
    QTest::keyClicks(&box, QStringLiteral("typed"));
    box.SetText(QStringLiteral("loaded"));
    QTest::keyClick(&box, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(box.Text(), QStringLiteral("loaded"));
    // Pressed a second time because undo is a toggle: a step kept for either direction would
    // change the text on one of the two presses.
    QTest::keyClick(&box, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(box.Text(), QStringLiteral("loaded"));

    // The other way of loading, by bytes, must clear the history of the text before it as well.
    box.SetTextBytes(QByteArrayLiteral("bytes\r\n"));
    box.UndoToggle();
    QCOMPARE(box.Text(), QStringLiteral("bytes\r\n"));
}

void TestRichTextBox::colourRanges_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("error");
    QTest::addColumn<uint>("colour");
    // Text "a\u00e9\U0001F600d\r\nef": red over [1, 4), green over [4, 7).
    QTest::newRow("red") << 1 << 3 << 0 << 0x0000FFu;
    QTest::newRow("inside red") << 2 << 2 << 0 << 0x0000FFu;
    // The green range is the d and the CR LF after it: line breaks carry a colour too, and a
    // selection that includes them still has one colour.
    QTest::newRow("green") << 4 << 3 << 0 << 0x00FF00u;
    QTest::newRow("black head") << 0 << 1 << 0 << 0u;
    QTest::newRow("black tail") << 7 << 2 << 0 << 0u;
    // Takes the emoji, which is red, and the d, which is green. A selection of more than one
    // colour has none to report, and the getter answers with an error; the colour column is then
    // not compared.
    QTest::newRow("red and green") << 2 << 3 << int(host::ErrInvalidUseOfNull) << 0u;
    QTest::newRow("black and red") << 0 << 2 << int(host::ErrInvalidUseOfNull) << 0u;
    QTest::newRow("everything") << 0 << 9 << int(host::ErrInvalidUseOfNull) << 0u;
}

void TestRichTextBox::colourRanges()
{
    QFETCH(int, start);
    QFETCH(int, length);
    QFETCH(int, error);
    QFETCH(uint, colour);
    RichTextBox box;
    box.SetText(QStringLiteral("a\u00e9\U0001F600d\r\nef"));
    box.SetSelStart(1);
    box.SetSelLength(3);
    // Colours hold red in the lowest byte, so 0x0000FF is red and 0xFF0000 blue.
    QVERIFY(!box.SetSelColor(0x0000FF).failed());
    box.SetSelStart(4);
    box.SetSelLength(3);
    QVERIFY(!box.SetSelColor(0x00FF00).failed());

    // The first pass reads the colours as set; the font and the background are changed at its end,
    // and the second pass must read the same again.
    for (int pass = 0; pass < 2; ++pass) {
        int e = -1;
        const std::uint32_t c = selColor(box, start, length, &e);
        QCOMPARE(e, error);
        if (!error)
            QCOMPARE(c, std::uint32_t(colour));
        // Restyling the font keeps the colours.
        box.SetFontBold(true);
        box.SetBackColor(0x808080);
    }
}

void TestRichTextBox::colourText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("error");
    QTest::newRow("decimal") << QStringLiteral("255") << 0;
    // 16777215 is 0xFFFFFF, the largest 24-bit colour; one more is refused in the next row.
    QTest::newRow("white") << QStringLiteral("16777215") << 0;
    QTest::newRow("too large") << QStringLiteral("16777216") << int(host::ErrInvalidPropertyValue);
    QTest::newRow("negative") << QStringLiteral("-1") << int(host::ErrInvalidPropertyValue);
    // This is a number, only far out of range, so it gives the error for a bad value. Text that is
    // no number, the empty one included, gives a type mismatch.
    QTest::newRow("huge") << QStringLiteral("1e20") << int(host::ErrInvalidPropertyValue);
    QTest::newRow("junk") << QStringLiteral("red") << int(host::ErrTypeMismatch);
    QTest::newRow("empty") << QString() << int(host::ErrTypeMismatch);
}

void TestRichTextBox::colourText()
{
    QFETCH(QString, text);
    QFETCH(int, error);
    RichTextBox box;
    box.SetText(QStringLiteral("abc"));
    box.SetSelStart(0);
    box.SetSelLength(3);
    // A known colour is set first, so that after a refused text the test can tell that the old one
    // is still there.
    box.SetSelColor(0x123456);
    QCOMPARE(box.SetSelColor(text).number, error);
    std::uint32_t c = 0;
    QVERIFY(!box.SelColor(&c).failed());
    QCOMPARE(c, error ? 0x123456u : text.toUInt());
}

void TestRichTextBox::typingColour()
{
    RichTextBox box;
    // Starts at 1 because black is 0, and a getter that wrote nothing would otherwise pass.
    std::uint32_t c = 1;
    QVERIFY(!box.SelColor(&c).failed());
    QCOMPARE(c, 0u);

    // An empty document keeps the colour set for it.
    QVERIFY(!box.SetSelColor(0x0000FF).failed());
    QTest::keyClicks(&box, QStringLiteral("ab"));
    QCOMPARE(selColor(box, 0, 2), 0x0000FFu);

    // Set at the caret, it colours what is typed next there.
    box.SetSelStart(1);
    // With nothing selected this colours no existing text; it is kept for what is typed at this
    // caret.
    box.SetSelColor(0x00FF00);
    QVERIFY(!box.SelColor(&c).failed());
    QCOMPARE(c, 0x00FF00u);
    QTest::keyClicks(&box, QStringLiteral("xy"));
    QCOMPARE(box.Text(), QStringLiteral("axyb"));
    QCOMPARE(selColor(box, 1, 2), 0x00FF00u);
    QCOMPARE(selColor(box, 3, 1), 0x0000FFu);

    // After the caret moves the colour is that of the character before it,
    // at the start that of the character after it.
    struct {
        int caret;
        std::uint32_t colour;
    } const moves[] = { { 3, 0x00FF00 }, { 4, 0x0000FF }, { 2, 0x00FF00 }, { 0, 0x0000FF } };
    // The text is a red, x and y green, b red. At 3 the caret follows y and reads green, at 4 it
    // follows b and reads red, and at 0 there is only the a after it.
    for (const auto &m : moves) {
        box.SetSelStart(m.caret);
        QVERIFY(!box.SelColor(&c).failed());
        QCOMPARE(c, m.colour);
    }

    // A colour set at the caret is lost once the caret moves away and back.
    box.SetSelStart(2);
    box.SetSelColor(0xFF0000);
    QTest::keyClick(&box, Qt::Key_Right);
    QTest::keyClick(&box, Qt::Key_Left);
    // The caret is back at 2, behind the green x, so the z becomes green and the blue set there is
    // gone.
    QTest::keyClicks(&box, QStringLiteral("z"));
    QCOMPARE(box.Text(), QStringLiteral("axzyb"));
    QCOMPARE(selColor(box, 2, 1), 0x00FF00u);
}

// Edits made by the engine itself (drag and drop, its own context menu)
// are coloured and reported once the engine is done.
void TestRichTextBox::engineEditsFinishAfterwards()
{
    RichTextBox box;
    box.SetSelColor(0xFF0000);
    box.SetText(QStringLiteral("ab"));
    QSignalSpy changes(&box, &RichTextBox::Change);
    // Raw messages go round the box's own calls, as the engine's own edits do. "ab" becomes
    // "aXYb", then "XYb".
    box.SendScintilla(QsciScintillaBase::SCI_INSERTTEXT, 1, "XY");
    box.SendScintilla(QsciScintillaBase::SCI_DELETERANGE, 0, 1);
    // Waits with the event loop running, since the report comes later. Both edits together have to
    // give a single Change.
    QTRY_COMPARE(changes.count(), 1);
    QCOMPARE(box.Text(), QStringLiteral("XYb"));
    QCOMPARE(selColor(box, 0, 3), 0xFF0000u);
}

// The right-click menu's Undo is the same toggle as Ctrl+Z.
void TestRichTextBox::contextMenuUndoToggles()
{
    RichTextBox box;
    box.show();
    QTest::keyClicks(&box, QStringLiteral("typed"));
    auto chooseFromMenu = [&box](const QString &caption) {
        // Queued before the right click is sent. The text is checked straight after sendEvent,
        // with no other event processing between, so the choice has to be made while the menu runs
        // its events inside that call.
        QTimer::singleShot(0, [caption] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            // A failed QVERIFY returns from this lambda only; the test records the failure and
            // goes on.
            QVERIFY(menu);
            for (QAction *a : menu->actions())
                if (a->text().remove(QLatin1Char('&')) == caption)
                    a->trigger();
            // Closes the menu even if no caption matched, so that it does not stay open and hold
            // up the test.
            menu->close();
        });
        // A right click reaches the viewport, which hands it to the surface.
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), box.mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(box.viewport(), &event);
    };
    chooseFromMenu(QStringLiteral("Undo"));
    QCOMPARE(box.Text(), QString());
    chooseFromMenu(QStringLiteral("Undo"));
    QCOMPARE(box.Text(), QStringLiteral("typed"));
    // The key continues where the menu stopped: the menu's second Undo restored the text, so this
    // press removes it again.
    QTest::keyClick(&box, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(box.Text(), QString());
}

void TestRichTextBox::insertedTextTakesTypingColour()
{
    RichTextBox box;
    // Set while the box is empty, and then taken by the whole text that SetText loads.
    box.SetSelColor(0xFF0000);
    box.SetText(QStringLiteral("loaded\r\n"));
    QCOMPARE(selColor(box, 0, 8), 0xFF0000u);

    box.SetSelStart(8);
    box.SetSelColor(0x00FF00);
    box.SetSelText(QStringLiteral("more"));
    QCOMPARE(selColor(box, 8, 4), 0x00FF00u);

    // Pasted text as well.
    QApplication::clipboard()->setText(QStringLiteral("pp"));
    box.SetSelStart(0);
    box.SetSelColor(0x0000FF);
    box.paste();
    QCOMPARE(box.Text(), QStringLiteral("pploaded\r\nmore"));
    QCOMPARE(selColor(box, 0, 2), 0x0000FFu);
    // The pasted text moved the loaded line from 0 to 2, and its colour has to move with it.
    QCOMPARE(selColor(box, 2, 8), 0xFF0000u);
}

void TestRichTextBox::font()
{
    RichTextBox box;
    using QSB = QsciScintillaBase;
    QCOMPARE(box.Font().Name, QStringLiteral("Arial"));
    // Sizes hold ten-thousandths of a point and the engine hundredths, so 9.75 points are 97500
    // here and 975 in the next line.
    QCOMPARE(box.Font().Size, host::Currency { 97500 });
    QCOMPARE(box.SendScintilla(QSB::SCI_STYLEGETSIZEFRACTIONAL, 0UL), 975L);

    QCOMPARE(box.SetFontName(QString()).number, int(host::ErrInvalidPropertyValue));
    QCOMPARE(box.Font().Name, QStringLiteral("Arial"));
    QVERIFY(!box.SetFontName(QStringLiteral("Courier New")).failed());
    QVERIFY(!box.SetFontSize(host::Currency { 105000 }).failed());
    box.SetFontBold(true);
    box.SetFontItalic(true);
    box.SetFontUnderline(true);

    QString name;
    float size = 0;
    bool bold = false, italic = false;
    QVERIFY(!box.SelFontName(&name).failed());
    QVERIFY(!box.SelFontSize(&size).failed());
    QVERIFY(!box.SelBold(&bold).failed());
    QVERIFY(!box.SelItalic(&italic).failed());
    QCOMPARE(name, QStringLiteral("Courier New"));
    // Exact comparison is fine here, since 10.5 has an exact float form.
    QCOMPARE(size, 10.5f);
    QVERIFY(bold && italic && box.Font().Underline);

    // The whole surface, every style, carries the font.
    for (unsigned long style : { 0UL, static_cast<unsigned long>(QSB::STYLE_DEFAULT) }) {
        QCOMPARE(box.SendScintilla(QSB::SCI_STYLEGETSIZEFRACTIONAL, style), 1050L);
        QCOMPARE(box.SendScintilla(QSB::SCI_STYLEGETWEIGHT, style), long(QSB::SC_WEIGHT_BOLD));
        QCOMPARE(box.SendScintilla(QSB::SCI_STYLEGETITALIC, style), 1L);
        QCOMPARE(box.SendScintilla(QSB::SCI_STYLEGETUNDERLINE, style), 1L);
        // Zeroed, so that the name ends in a null byte when it is read back as a string.
        char face[64] = {};
        box.SendScintilla(QSB::SCI_STYLEGETFONT, style, face);
        QCOMPARE(QByteArray(face), QByteArrayLiteral("Courier New"));
    }
    box.SetFontBold(false);
    QCOMPARE(box.SendScintilla(QSB::SCI_STYLEGETWEIGHT, 0UL), long(QSB::SC_WEIGHT_NORMAL));
}

void TestRichTextBox::fontSizeText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("error");
    QTest::addColumn<qint64>("scaled");
    QTest::newRow("whole") << QStringLiteral("12") << 0 << qint64(120000);
    QTest::newRow("fraction") << QStringLiteral("8.25") << 0 << qint64(82500);
    // 1638 points is the largest size taken, and half a point more is refused. In the refused rows
    // the scaled column is 97500, the size a new box starts with.
    QTest::newRow("largest") << QStringLiteral("1638") << 0 << qint64(16380000);
    QTest::newRow("too large") << QStringLiteral("1638.5") << int(host::ErrInvalidPropertyValue)
                               << qint64(97500);
    QTest::newRow("zero") << QStringLiteral("0") << int(host::ErrInvalidPropertyValue) << qint64(97500);
    QTest::newRow("negative") << QStringLiteral("-3") << int(host::ErrInvalidPropertyValue) << qint64(97500);
    QTest::newRow("junk") << QStringLiteral("abc") << int(host::ErrTypeMismatch) << qint64(97500);
}

void TestRichTextBox::fontSizeText()
{
    QFETCH(QString, text);
    QFETCH(int, error);
    QFETCH(qint64, scaled);
    RichTextBox box;
    QCOMPARE(box.SetFontSize(text).number, error);
    QCOMPARE(box.Font().Size.scaled, scaled);
    // Checks that the engine has the size as well as the property: 8.25 points are 82500 in the
    // box and 825 in the engine.
    QCOMPARE(box.SendScintilla(QsciScintillaBase::SCI_STYLEGETSIZEFRACTIONAL, 0UL), long(scaled / 100));
}

void TestRichTextBox::backColour()
{
    RichTextBox box;
    using QSB = QsciScintillaBase;
    QCOMPARE(box.BackColor(), 0xFFFFFFu);
    QCOMPARE(box.SendScintilla(QSB::SCI_STYLEGETBACK, 0UL), 0xFFFFFFL);
    box.SetBackColor(0x00FFFF);
    QCOMPARE(box.BackColor(), 0x00FFFFu);
    for (unsigned long style : { 0UL, 1UL, static_cast<unsigned long>(QSB::STYLE_DEFAULT) })
        QCOMPARE(box.SendScintilla(QSB::SCI_STYLEGETBACK, style), 0x00FFFFL);
    // A font change keeps it.
    box.SetFontSize(host::Currency { 200000 });
    QCOMPARE(box.SendScintilla(QSB::SCI_STYLEGETBACK, 0UL), 0x00FFFFL);
}

void TestRichTextBox::widgetChangesKeepTheLook()
{
    RichTextBox box;
    using QSB = QsciScintillaBase;
    // A dark background, for the caret check at the end, which expects a white caret; the colours
    // and size set here must outlast everything done to the widget below.
    box.SetBackColor(0x203040);
    box.SetFontName(QStringLiteral("Courier New"));
    box.SetFontSize(host::Currency { 120000 });
    QPalette palette;
    palette.setColor(QPalette::Base, Qt::red);
    palette.setColor(QPalette::Text, Qt::green);
    box.setPalette(palette);
    // Turning the widget off and on sends it change events, another occasion on which it could
    // take its colours from the red and green palette.
    box.setEnabled(false);
    box.setEnabled(true);
    // Named with its class so that QWidget's own version is called, as other Qt code would do
    // through a QWidget pointer.
    box.QWidget::setFont(QFont(QStringLiteral("Serif"), 20));
    for (unsigned long style : { 0UL, static_cast<unsigned long>(QSB::STYLE_DEFAULT) }) {
        QCOMPARE(box.SendScintilla(QSB::SCI_STYLEGETBACK, style), 0x203040L);
        QCOMPARE(box.SendScintilla(QSB::SCI_STYLEGETFORE, style), 0L);
        QCOMPARE(box.SendScintilla(QSB::SCI_STYLEGETSIZEFRACTIONAL, style), 1200L);
    }
    // The caret stays visible on the dark background.
    QCOMPARE(box.SendScintilla(QSB::SCI_GETCARETFORE), 0xFFFFFFL);
}

void TestRichTextBox::noZoom()
{
    RichTextBox box;
    box.resize(300, 200);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    const QPointF at(20, 20);
    // Up, down, up, with a check after each one: a single check after an up and a down could miss
    // two zooms that cancel out. 120 is one notch of an ordinary wheel.
    for (int delta : { 120, -120, 120 }) {
        QWheelEvent wheel(at, box.viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
            Qt::ControlModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(box.viewport(), &wheel);
        QCOMPARE(box.SendScintilla(QsciScintillaBase::SCI_GETZOOM), 0L);
    }
    // The direct call must have no effect either, not only the wheel.
    box.zoomIn(3);
    QCOMPARE(box.SendScintilla(QsciScintillaBase::SCI_GETZOOM), 0L);
}

void TestRichTextBox::geometryInContainerUnits()
{
    const double unit = 1.5;
    QWidget container;
    auto *box = new RichTextBox(&container, unit);
    // Only the vertical values are measured in the container's unit: a top of 960 times 1.5 is
    // 1440 twips, while left and width are twips as given. The negative height becomes a widget
    // height of 0.
    box->SetGeometry(1440, 960, 2880, -30);
    QCOMPARE(box->geometry(),
        QRect(host::twipsToPixelsX(1440, box), host::twipsToPixelsY(960 * unit, box),
            host::twipsToPixelsX(2880, box), 0));
    // The property still gives -30, though the widget cannot have such a height: what was assigned
    // is kept apart from the pixels.
    QCOMPARE(box->Height(), -30.0f);
    // Values come back as assigned, so relative moves are exact.
    box->SetLeft(box->Left() + 7.5f);
    box->SetTop(box->Top() - 0.25f);
    // Read back from whole pixels, the quarter and half units would be lost, and repeated relative
    // moves would drift.
    QCOMPARE(box->Left(), 1447.5f);
    QCOMPARE(box->Top(), 959.75f);
    box->SetWidth(box->Width() - 2880);
    QCOMPARE(box->geometry().width(), 0);
}

void TestRichTextBox::foreignKeysReachTheWindow_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    const int ctrl = Qt::ControlModifier;
    const int shift = Qt::ShiftModifier;
    const int alt = Qt::AltModifier;
    QTest::newRow("Ctrl+T") << int(Qt::Key_T) << ctrl;
    QTest::newRow("Ctrl+D") << int(Qt::Key_D) << ctrl;
    QTest::newRow("Ctrl+L") << int(Qt::Key_L) << ctrl;
    QTest::newRow("Ctrl+Shift+L") << int(Qt::Key_L) << (ctrl | shift);
    QTest::newRow("Ctrl+U") << int(Qt::Key_U) << ctrl;
    QTest::newRow("Ctrl+Shift+U") << int(Qt::Key_U) << (ctrl | shift);
    QTest::newRow("Ctrl+Shift+T") << int(Qt::Key_T) << (ctrl | shift);
    QTest::newRow("Ctrl+Y") << int(Qt::Key_Y) << ctrl;
    QTest::newRow("Ctrl+Shift+Z") << int(Qt::Key_Z) << (ctrl | shift);
    QTest::newRow("Ctrl++") << int(Qt::Key_Plus) << ctrl;
    QTest::newRow("Ctrl+-") << int(Qt::Key_Minus) << ctrl;
    QTest::newRow("Ctrl+/") << int(Qt::Key_Slash) << ctrl;
    QTest::newRow("Ctrl+[") << int(Qt::Key_BracketLeft) << ctrl;
    QTest::newRow("Ctrl+]") << int(Qt::Key_BracketRight) << ctrl;
    QTest::newRow("Ctrl+Shift+Backspace") << int(Qt::Key_Backspace) << (ctrl | shift);
    QTest::newRow("Ctrl+Shift+Delete") << int(Qt::Key_Delete) << (ctrl | shift);
    QTest::newRow("Alt+Shift+Down") << int(Qt::Key_Down) << (alt | shift);
    QTest::newRow("Ctrl+Alt+Right") << int(Qt::Key_Right) << (ctrl | alt);
    QTest::newRow("Alt+Backspace") << int(Qt::Key_Backspace) << alt;
    // Qt reports Shift+Tab as a key of its own, Backtab. The test does not ask for a triggered
    // action on this row, only that text and selection stay.
    QTest::newRow("Shift+Tab") << int(Qt::Key_Backtab) << shift;
    // From here on the keys are ones the box would handle itself; an action of the window with the
    // same shortcut has to win over it.
    QTest::newRow("Ctrl+X") << int(Qt::Key_X) << ctrl;
    QTest::newRow("Ctrl+C") << int(Qt::Key_C) << ctrl;
    QTest::newRow("Ctrl+V") << int(Qt::Key_V) << ctrl;
    QTest::newRow("Ctrl+A") << int(Qt::Key_A) << ctrl;
    QTest::newRow("Ctrl+Z") << int(Qt::Key_Z) << ctrl;
}

void TestRichTextBox::foreignKeysReachTheWindow()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    const auto mods = Qt::KeyboardModifiers(modifiers);
    const QKeySequence sequence(QKeyCombination(mods, Qt::Key(key)));

    // Gives the clipboard known contents, so that a Ctrl+V the box took for itself would change
    // the text and be seen.
    QApplication::clipboard()->setText(QStringLiteral("clip"));
    Window w(sequence);
    // Without an active window and a focused box, the shortcut would not fire and the row would
    // fail for a reason that has nothing to do with the box.
    QVERIFY(QTest::qWaitForWindowActive(&w.top));
    QTRY_VERIFY(w.box->hasFocus());
    const QString text = QStringLiteral("first line\r\nsecond line\r\n");
    w.box->SetText(text);
    // The second line starts at 12, so this selects "con" within "second": a key that copied,
    // moved, deleted or changed case would show in the text or the selection.
    w.box->SetSelStart(14);
    w.box->SetSelLength(3);
    QTest::keyClick(w.box, Qt::Key(key), mods);
    QCOMPARE(w.box->Text(), text);
    QCOMPARE(w.box->SelStart(), 14);
    QCOMPARE(w.box->SelLength(), 3);
    QCOMPARE(w.box->SendScintilla(QsciScintillaBase::SCI_GETZOOM), 0L);
    if (key != Qt::Key_Backtab)
        QCOMPARE(w.triggered, 1);

    // Without a window action they still leave the text alone.
    w.action->setEnabled(false);
    // With the action off, the box may act on undo, cut, paste and select all, so these are left
    // out. The test looks at the key alone, so Ctrl+Shift+Z is left out with Ctrl+Z; Ctrl+C stays
    // in, as copying alters neither text nor selection.
    if (key != Qt::Key_Z && key != Qt::Key_X && key != Qt::Key_V && key != Qt::Key_A) {
        QTest::keyClick(w.box, Qt::Key(key), mods);
        QCOMPARE(w.box->Text(), text);
        QCOMPARE(w.box->SelLength(), 3);
    }
}

void TestRichTextBox::clipboardKeysWithoutActions()
{
    RichTextBox box;
    box.SetText(QStringLiteral("one two"));
    box.SetSelStart(4);
    box.SetSelLength(3);
    QTest::keyClick(&box, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("two"));
    QTest::keyClick(&box, Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(box.Text(), QStringLiteral("one "));
    // Pasted twice: the first paste has to leave the caret behind its text for the second to
    // follow on.
    QTest::keyClick(&box, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(&box, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(box.Text(), QStringLiteral("one twotwo"));
    QTest::keyClick(&box, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(box.SelText(), box.Text());
}

void TestRichTextBox::editingKeysStay()
{
    RichTextBox box;
    box.SetText(QStringLiteral("one two\r\nthree"));
    box.SetSelStart(0);
    QTest::keyClick(&box, Qt::Key_Right, Qt::ControlModifier);
    QCOMPARE(box.SelStart(), 4);
    // Selects to the end of the line without its CR LF, so the Delete below does not join the two
    // lines.
    QTest::keyClick(&box, Qt::Key_End, Qt::ShiftModifier);
    QCOMPARE(box.SelText(), QStringLiteral("two"));
    QTest::keyClick(&box, Qt::Key_Delete);
    QCOMPARE(box.Text(), QStringLiteral("one \r\nthree"));
    QTest::keyClick(&box, Qt::Key_Return);
    QTest::keyClick(&box, Qt::Key_Tab);
    QCOMPARE(box.Text(), QStringLiteral("one \r\n\t\r\nthree"));
    QTest::keyClick(&box, Qt::Key_End, Qt::ControlModifier);
    // Deletes the whole word "three" back to the start of its line, and leaves the break before
    // it.
    QTest::keyClick(&box, Qt::Key_Backspace, Qt::ControlModifier);
    QCOMPARE(box.Text(), QStringLiteral("one \r\n\t\r\n"));
    QTest::keyClick(&box, Qt::Key_Home, Qt::ControlModifier | Qt::ShiftModifier);
    // The selection covers several lines, and Tab still replaces it with one tab character instead
    // of indenting the lines.
    QTest::keyClick(&box, Qt::Key_Tab);
    QCOMPARE(box.Text(), QStringLiteral("\t"));
}

void TestRichTextBox::readOnlyStillAssignable()
{
    RichTextBox box;
    box.setReadOnly(true);
    // Read-only stops the user's keys, not the program: SetText and SetSelText still work, and the
    // flag has to be set afterwards as before.
    box.SetText(QStringLiteral("readme\n"));
    QCOMPARE(box.Text(), QStringLiteral("readme\r\n"));
    QTest::keyClicks(&box, QStringLiteral("x"));
    QTest::keyClick(&box, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(box.Text(), QStringLiteral("readme\r\n"));
    box.SetSelStart(6);
    box.SetSelText(QStringLiteral("!"));
    QCOMPARE(box.Text(), QStringLiteral("readme!\r\n"));
    QVERIFY(box.isReadOnly());
}

void TestRichTextBox::tenMegabyteLine()
{
    // The engine lays the whole line out for each key: seconds of work, so
    // this case runs on its own as tst_richtextbox_slow.
    if (qEnvironmentVariableIsEmpty("SCRIVLET_SLOW_TESTS"))
        QSKIP("a slow case: run by tst_richtextbox_slow");
    QByteArray line;
    // A chunk is 18 bytes, so the loop ends at most 17 bytes over ten megabytes, and the 64 extra
    // bytes cover that without another allocation.
    line.reserve(10 * 1024 * 1024 + 64);
    const QByteArray chunk = QStringLiteral("abc d\u00e9f \u6f22 \U0001F600 ").toUtf8();
    while (line.size() < 10 * 1024 * 1024)
        line += chunk;
    const QString asText = QString::fromUtf8(line);

    RichTextBox box;
    box.resize(600, 400);
    box.SetTextBytes(line);
    QCOMPARE(box.TextLength(), asText.size());
    QVERIFY(!box.SetSelStart(box.TextLength()).failed());
    QCOMPARE(box.SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS), long(line.size()));
    QTest::keyClick(&box, Qt::Key_Z);
    QTest::sendKeyEvent(QTest::Click, &box, Qt::Key_Eacute, QStringLiteral("\u00e9"), Qt::NoModifier);
    QCoreApplication::processEvents();
    // A view owns no bytes, so it is used up here, before anything could edit the text again.
    const QByteArrayView bytes = box.TextBytes();
    QCOMPARE(bytes.size(), line.size() + 3);
    QCOMPARE(bytes.last(5).toByteArray(), (line.right(2) + QStringLiteral("z\u00e9").toUtf8()));
    QVERIFY(bytes.first(line.size()) == line);
    QCOMPARE(box.SelStart(), asText.size() + 2);

    // A position deep in the line maps exactly.
    const int middle = asText.size() / 2 / 14 * 14;
    box.SetSelStart(middle);
    box.SetSelLength(6);
    // The expected text starts at the reported SelStart and not at middle, so it follows the box
    // if the position was rounded down.
    QCOMPARE(box.SelText(), asText.mid(box.SelStart(), 6));
}

// A blink repaints the caret's line whole; on a very long line the caret
// stays lit, so an idle window costs nothing.
void TestRichTextBox::caretStaysLitOnLongLines()
{
    RichTextBox box;
    box.resize(400, 200);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    // Paints and lets events run before it reads the period, so that the value is the one in force
    // after the box has settled. A period of 0 means that the caret does not blink.
    const auto period = [&box] {
        box.repaint();
        QCoreApplication::processEvents();
        return box.SendScintilla(QsciScintillaBase::SCI_GETCARETPERIOD);
    };
    const long blink = period();
    QVERIFY(blink > 0);

    box.SetTextBytes("short\r\n" + QByteArray(200000, 'x') + "\r\nshort");
    // The caret is on the short first line. What counts is the caret's own line, not the longest
    // in the document.
    QCOMPARE(period(), blink);
    // The first line and its break take 7 units, so 10 lies in the long line.
    QVERIFY(!box.SetSelStart(10).failed());
    QCOMPARE(period(), 0L);
    QVERIFY(!box.SetSelStart(box.TextLength()).failed());
    QCOMPARE(period(), blink);
    // A document loaded with the caret on a long line.
    box.SetTextBytes(QByteArray(70000, 'y'));
    QCOMPARE(period(), 0L);
    // The short text must bring the blink back: the steady caret belongs to the line, not to the
    // box for good.
    box.SetTextBytes("y");
    QCOMPARE(period(), blink);
}

// Makes a full QApplication, which widgets, the clipboard and the popup menus need. The include
// below brings in the meta-object code for the test class, which is needed because a class with
// Q_OBJECT is defined in a source file.
QTEST_MAIN(TestRichTextBox)
#include "tst_richtextbox.moc"
