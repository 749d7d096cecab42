/*
 * Checks that the accessibility interface of a host::RichTextBox reports text, selection, caret
 * and boundaries at the same UTF-16 offsets as the control's own members. One test takes a single
 * box through reading, selecting and moving the caret, so its later checks depend on the state
 * left by earlier ones. The other is table driven: a row holds the content, the question, the
 * boundary type and an offset, boundaries() builds a fresh box for it, and ask() turns the
 * question into one of three text calls.
 */
#include "host/controls/richtextbox.h"

#include <QAccessible>
#include <QTest>

class TestSurfaceAccessible : public QObject {
    Q_OBJECT
private slots:
    void textInterfaceCountsLikeTheSurface();
    // Qt Test finds this table by the _data suffix and runs it before boundaries(), so the two
    // names must change together.
    void boundaries_data();
    void boundaries();
};

// Assistive technology sees the same UTF-16 positions as every caller.
void TestSurfaceAccessible::textInterfaceCountsLikeTheSurface()
{
    host::RichTextBox box;
    // The units are c, a, f, é at 0 to 3, CR at 4, LF at 5, the emoji's surrogate pair at 6 and 7,
    // and " end" at 8 to 11. The pair is what tells UTF-16 counting from counting code points.
    box.SetText(QString::fromUtf8("caf\xc3\xa9\r\n\xf0\x9f\x98\x80 end"));
    box.show();
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(&box);
    QVERIFY(iface);
    QCOMPARE(iface->role(), QAccessible::EditableText);
    QAccessibleTextInterface *text = iface->textInterface();
    QVERIFY(text);
    QCOMPARE(text->characterCount(), box.TextLength());
    QCOMPARE(text->text(0, 4), QString::fromUtf8("caf\xc3\xa9"));
    QCOMPARE(text->text(4, 8), QString::fromUtf8("\r\n\xf0\x9f\x98\x80"));
    // The end offset is exclusive while SelLength is a count, so 6 to 8 must read back as start 6
    // and length 2.
    text->setSelection(0, 6, 8);
    QCOMPARE(box.SelStart(), 6);
    QCOMPARE(box.SelLength(), 2);
    QCOMPARE(box.SelText(), QString::fromUtf8("\xf0\x9f\x98\x80"));
    QCOMPARE(text->selectionCount(), 1);
    int start = -1, end = -1;
    text->selection(0, &start, &end);
    QCOMPARE(start, 6);
    QCOMPARE(end, 8);
    // Setting the caret must also drop the selection made above, or the count would stay at 1.
    text->setCursorPosition(9);
    QCOMPARE(text->cursorPosition(), 9);
    QCOMPARE(text->selectionCount(), 0);
    // Going from offset to rectangle and back needs no pixel values, so the check does not depend
    // on the font.
    QCOMPARE(text->offsetAtPoint(text->characterRect(2).center()), 2);
}

namespace {

// Travels through the data table as an int and is cast back in boundaries().
enum class Ask { At, Before, After };

QString ask(QAccessibleTextInterface *text, Ask which, int offset, QAccessible::TextBoundaryType type,
    int *start, int *end)
{
    switch (which) {
    case Ask::At:
        return text->textAtOffset(offset, type, start, end);
    case Ask::Before:
        return text->textBeforeOffset(offset, type, start, end);
    case Ask::After:
        return text->textAfterOffset(offset, type, start, end);
    }
    // Reached only with a value outside the enum, but the function needs a return on that path.
    return QString();
}

} // namespace

// What a screen reader reads at the caret: a line without its line break,
// and each CR and LF a character of its own, at the offsets SelStart uses.
void TestSurfaceAccessible::boundaries_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("ask");
    QTest::addColumn<int>("boundary");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    const int at = int(Ask::At), before = int(Ask::Before), after = int(Ask::After);
    const int line = QAccessible::LineBoundary, word = QAccessible::WordBoundary,
              chr = QAccessible::CharBoundary;
    // CR is at 5, LF at 6, e at 7 and the end of the text at 9. The bar in a row's name marks the
    // offset asked about.
    const QByteArray crlf = "ab cd\r\nef";
    QTest::newRow("line at |ab cd\\r\\nef") << crlf << at << line << 0 << "ab cd" << 0 << 5;
    QTest::newRow("line at ab cd|\\r\\nef") << crlf << at << line << 5 << "ab cd" << 0 << 5;
    // An offset between CR and LF still belongs to the line before the break, whose range stops at
    // 5.
    QTest::newRow("line at ab cd\\r|\\nef") << crlf << at << line << 6 << "ab cd" << 0 << 5;
    QTest::newRow("line at ab cd\\r\\n|ef") << crlf << at << line << 7 << "ef" << 7 << 9;
    QTest::newRow("line at ab cd\\r\\nef|") << crlf << at << line << 9 << "ef" << 7 << 9;
    QTest::newRow("line before ab cd\\r\\ne|f") << crlf << before << line << 8 << "ab cd" << 0 << 5;
    // No line comes before the first, which is told by -1 for both offsets and not by an empty
    // range.
    QTest::newRow("line before ab| cd\\r\\nef") << crlf << before << line << 2 << "" << -1 << -1;
    QTest::newRow("line after ab| cd\\r\\nef") << crlf << after << line << 2 << "ef" << 7 << 9;
    QTest::newRow("line after ab cd\\r\\ne|f") << crlf << after << line << 8 << "" << -1 << -1;
    QTest::newRow("char at ab cd|\\r\\nef") << crlf << at << chr << 5 << "\r" << 5 << 6;
    QTest::newRow("char at ab cd\\r|\\nef") << crlf << at << chr << 6 << "\n" << 6 << 7;
    QTest::newRow("char before ab cd\\r\\n|ef") << crlf << before << chr << 7 << "\n" << 6 << 7;
    QTest::newRow("char after ab c|d\\r\\nef") << crlf << after << chr << 4 << "\r" << 5 << 6;
    QTest::newRow("char after ab cd\\r|\\nef") << crlf << after << chr << 6 << "e" << 7 << 8;
    // The end of the text is a valid offset with no character, so the range is empty at 9 and not
    // -1.
    QTest::newRow("char at ab cd\\r\\nef|") << crlf << at << chr << 9 << "" << 9 << 9;
    QTest::newRow("char before ab cd\\r\\nef|") << crlf << before << chr << 9 << "f" << 8 << 9;
    QTest::newRow("word at a|b cd\\r\\nef") << crlf << at << word << 1 << "ab" << 0 << 2;
    QTest::newRow("word at ab| cd\\r\\nef") << crlf << at << word << 2 << " " << 2 << 3;
    QTest::newRow("word at ab c|d\\r\\nef") << crlf << at << word << 4 << "cd" << 3 << 5;
    // CR and LF are each a word of their own too, so the word after "cd" is the CR alone.
    QTest::newRow("word after ab c|d\\r\\nef") << crlf << after << word << 4 << "\r" << 5 << 6;
    QTest::newRow("word before ab cd\\r\\n|ef") << crlf << before << word << 7 << "\n" << 6 << 7;
    QTest::newRow("word after ab cd\\r|\\nef") << crlf << after << word << 6 << "ef" << 7 << 9;

    QTest::newRow("line at ab|\\ncd") << QByteArray("ab\ncd") << at << line << 2 << "ab" << 0 << 2;
    QTest::newRow("line at ab\\n|cd") << QByteArray("ab\ncd") << at << line << 3 << "cd" << 3 << 5;
    QTest::newRow("char at ab|\\ncd") << QByteArray("ab\ncd") << at << chr << 2 << "\n" << 2 << 3;
    QTest::newRow("line after a|b\\rcd") << QByteArray("ab\rcd") << after << line << 1 << "cd" << 3 << 5;
    QTest::newRow("char at ab|\\rcd") << QByteArray("ab\rcd") << at << chr << 2 << "\r" << 2 << 3;
    // A break at the end opens an empty last line, a real line at 4 to 4, unlike the -1 of a
    // missing one.
    QTest::newRow("line at ab\\r\\n|") << QByteArray("ab\r\n") << at << line << 4 << "" << 4 << 4;
    QTest::newRow("line after a|b\\r\\n") << QByteArray("ab\r\n") << after << line << 1 << "" << 4 << 4;
    QTest::newRow("line before ab\\r\\n|") << QByteArray("ab\r\n") << before << line << 4 << "ab" << 0 << 2;

    // é is at 0, the emoji at 1 and 2, x at 3, CR at 4, LF at 5 and y at 6: seven units from ten
    // bytes.
    const QByteArray wide = "\xc3\xa9\xf0\x9f\x98\x80x\r\ny";
    const QString pair = QString::fromUtf8("\xf0\x9f\x98\x80");
    QTest::newRow("char at \u00e9|\U0001F600x") << wide << at << chr << 1 << pair << 1 << 3;
    QTest::newRow("char after \u00e9|\U0001F600x") << wide << after << chr << 1 << "x" << 3 << 4;
    QTest::newRow("char at \u00e9\U0001F600x\\r|\\ny") << wide << at << chr << 5 << "\n" << 5 << 6;
    QTest::newRow("line at |\u00e9\U0001F600x\\r\\ny")
        << wide << at << line << 0 << QString::fromUtf8("\xc3\xa9") + pair + "x" << 0 << 4;
    QTest::newRow("line at \u00e9\U0001F600x\\r\\n|y") << wide << at << line << 6 << "y" << 6 << 7;

    // The literal is split because b is a hex digit and would be read into the escape. The stray
    // byte shows as U+FFFD and takes one position, which puts c at 5.
    const QByteArray stray = "a\xff"
                             "b\r\nc";
    QTest::newRow("char at a|<stray byte>b\\r\\nc")
        << stray << at << chr << 1 << QString(QChar(0xFFFD)) << 1 << 2;
    QTest::newRow("line at a<stray byte>b\\r\\n|c") << stray << at << line << 5 << "c" << 5 << 6;
    QTest::newRow("line at a<stray byte>b|\\r\\nc")
        << stray << at << line << 3 << QString("a") + QChar(0xFFFD) + "b" << 0 << 3;
}

void TestSurfaceAccessible::boundaries()
{
    QFETCH(QByteArray, content);
    QFETCH(int, ask);
    QFETCH(int, boundary);
    QFETCH(int, offset);
    QFETCH(QString, expected);
    QFETCH(int, start);
    QFETCH(int, end);
    host::RichTextBox box;
    // Raw bytes go in here, since a QString could not carry the stray byte of the last rows.
    box.SetTextBytes(content);
    box.show();
    QAccessibleTextInterface *text = QAccessible::queryAccessibleInterface(&box)->textInterface();
    QVERIFY(text);
    QCOMPARE(text->characterCount(), box.TextLength());
    QCOMPARE(text->text(0, text->characterCount()), box.Text());
    // Starting at -2 exposes a call that never writes its offsets, as rows expect -1 or a real
    // position.
    int gotStart = -2, gotEnd = -2;
    // The leading colons are needed because the fetched int named ask hides the function.
    const QString got
        = ::ask(text, Ask(ask), offset, QAccessible::TextBoundaryType(boundary), &gotStart, &gotEnd);
    // A null and an empty QString compare equal, so the offsets below are what separate a missing
    // line from an empty one.
    QCOMPARE(got, expected);
    QCOMPARE(gotStart, start);
    QCOMPARE(gotEnd, end);
}

// A widget needs a full application object, which this macro creates. The moc include must follow
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestSurfaceAccessible)
#include "tst_surfaceaccessible.moc"
