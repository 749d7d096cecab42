/*
 * Checks TextPattern's forward and backward search over UTF-8 bytes, and RichTextBox::FindText on
 * a loaded control. Chosen pairs have their answers written out in a table, while random texts are
 * compared with a plain search that decodes both strings and folds one character at a time. That
 * plain search folds with host::simpleUpper, so the random comparison rests on the mapping that
 * upperCaseKeepsLength pins down. Patterns answer in byte offsets but the tables and the control
 * count UTF-16 units, and utf16At converts from one to the other.
 */
#include "host/controls/richtextbox.h"
#include "host/controls/textsearch.h"

#include <QRandomGenerator>
#include <QTest>

#include <vector>

using host::RichTextBox;
using host::TextPattern;

namespace {

struct Char {
    char32_t c;
    qsizetype byte; // offset of its UTF-8
};

std::vector<Char> decode(const QString &s)
{
    std::vector<Char> out;
    qsizetype byte = 0;
    for (char32_t c : s.toUcs4()) {
        out.push_back({ c, byte });
        // Each character is encoded alone to learn its length, so é, an emoji and x get the
        // offsets 0, 2 and 6.
        byte += QString::fromUcs4(&c, 1).toUtf8().size();
    }
    return out;
}

// Every byte offset at which the text matches, character by character.
std::vector<qsizetype> referenceMatches(const QString &hay, const QString &needle, bool matchCase)
{
    const auto fold = [matchCase](char32_t c) { return matchCase ? c : host::simpleUpper(c); };
    const std::vector<Char> h = decode(hay);
    const std::vector<Char> n = decode(needle);
    std::vector<qsizetype> out;
    // The sum stands on the left because the sizes are unsigned, and h.size() - n.size() would
    // wrap for a needle longer than the text. Stepping by one character keeps overlapping matches:
    // "aa" in "xaaa" gives 1 and 2. The needle must hold at least one character.
    for (std::size_t k = 0; k + n.size() <= h.size(); ++k) {
        bool same = true;
        for (std::size_t j = 0; j < n.size() && same; ++j)
            same = fold(h[k + j].c) == fold(n[j].c);
        if (same)
            out.push_back(h[k].byte);
    }
    return out;
}

// Decodes the bytes before the offset and counts their UTF-16 units, so the 4 bytes of an emoji
// give 2. The offset has to lie on a character's border, as a cut sequence would decode to a
// replacement character.
qsizetype utf16At(const QByteArray &utf8, qsizetype byte)
{
    return byte < 0 ? -1 : QString::fromUtf8(utf8.left(byte)).size();
}

} // namespace

class TestTextSearch : public QObject {
    Q_OBJECT
private slots:
    void upperCaseKeepsLength();
    void cases_data();
    void cases();
    void agreesWithCharacterByCharacterSearch_data();
    void agreesWithCharacterByCharacterSearch();
    void surfaceSearchesAcrossPieces();
    void surfaceLimitsAreInclusive_data();
    void surfaceLimitsAreInclusive();
};

void TestTextSearch::upperCaseKeepsLength()
{
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        const char32_t u = host::simpleUpper(c);
        // A character below 0x10000 takes one UTF-16 unit and any other takes two, so a fold that
        // crossed the line would shift later indices. The length in UTF-8 may still change: U+2C65
        // takes three bytes and its upper case U+023A two.
        if ((u < 0x10000) != (c < 0x10000))
            QFAIL(
                qPrintable(QStringLiteral("U+%1 changes its length").arg(uint(c), 4, 16, QLatin1Char('0'))));
    }
    // The loop would also pass a function that returns its argument, so these fix real mappings.
    QCOMPARE(host::simpleUpper(U'a'), U'A');
    QCOMPARE(host::simpleUpper(U'\u00e9'), U'\u00c9');
    QCOMPARE(host::simpleUpper(U'\u0436'), U'\u0416'); // Cyrillic zhe
    QCOMPARE(host::simpleUpper(U'\U00010428'), U'\U00010400'); // Deseret
    QCOMPARE(host::simpleUpper(U'\u00df'), U'\u00df'); // ß has no one-letter upper case
    QCOMPARE(host::simpleUpper(U'\u0131'), U'I'); // dotless i
    QCOMPARE(host::simpleUpper(U'\u017f'), U'S'); // long s
}

void TestTextSearch::cases_data()
{
    QTest::addColumn<QString>("hay");
    QTest::addColumn<QString>("needle");
    QTest::addColumn<bool>("matchCase");
    QTest::addColumn<int>("first"); // UTF-16 index, -1 for none
    QTest::addColumn<int>("last");

    QTest::newRow("abc in ABC, case ignored") << "xx ABC"
                                              << "abc" << false << 3 << 3;
    QTest::newRow("abc in aBc, case ignored") << "aBc"
                                              << "abc" << false << 0 << 0;
    QTest::newRow("abc in ABC, Match Case") << "ABC aBc"
                                            << "abc" << true << -1 << -1;
    QTest::newRow("overlapping") << "xaaa"
                                 << "aa" << true << 1 << 2;
    // The emoji counts as two UTF-16 units and CR, LF, é and the space as one each, so the match
    // is at 6, though its byte offset is 9.
    QTest::newRow("after an emoji and CR LF") << "\U0001F600\r\n\u00e9 abc"
                                              << "ABC" << false << 6 << 6;
    QTest::newRow("accented letter ignores case") << "caf\u00c9 caf\u00e9"
                                                  << "CAF\u00e9" << false << 0 << 5;
    QTest::newRow("accented letter with Match Case") << "caf\u00c9 caf\u00e9"
                                                     << "caf\u00e9" << true << 5 << 5;
    QTest::newRow("Greek final sigma") << "\u03bb\u03cc\u03b3\u03bf\u03c2"
                                       << "\u039f\u03a3" << false << 3 << 3;
    QTest::newRow("long s is S") << "mi\u017f\u017f"
                                 << "MISS" << false << 0 << 0;
    QTest::newRow("dotless i is I") << "\u0131t"
                                    << "IT" << false << 0 << 0;
    QTest::newRow("sharp s is not SS") << "stra\u00dfe"
                                       << "STRASSE" << false << -1 << -1;
    QTest::newRow("sharp s is itself") << "STRA\u00dfE"
                                       << "stra\u00dfe" << false << 0 << 0;
    // The letter takes three bytes in the text and two in the needle, so a match cannot be
    // measured by the needle's own byte length.
    QTest::newRow("upper case of another byte length") << "\u2c65x"
                                                       << "\u023aX" << false << 0 << 0;
    QTest::newRow("Deseret") << "\U00010428\U00010429"
                             << "\U00010400\U00010401" << false << 0 << 0;
    QTest::newRow("one character at the very end") << "abcd"
                                                   << "D" << false << 3 << 3;
    QTest::newRow("emoji") << "a\U0001F600b\U0001F600"
                           << "\U0001F600" << true << 1 << 4;
    QTest::newRow("longer than the text") << "ab"
                                          << "abc" << false << -1 << -1;
}

void TestTextSearch::cases()
{
    QFETCH(QString, hay);
    QFETCH(QString, needle);
    QFETCH(bool, matchCase);
    QFETCH(int, first);
    QFETCH(int, last);
    const QByteArray bytes = hay.toUtf8();
    const TextPattern pattern(needle, matchCase);
    QCOMPARE(utf16At(bytes, pattern.findForward(bytes, 0, bytes.size())), first);
    QCOMPARE(utf16At(bytes, pattern.findBackward(bytes, 0, bytes.size())), last);
}

void TestTextSearch::agreesWithCharacterByCharacterSearch_data()
{
    QTest::addColumn<bool>("matchCase");
    QTest::newRow("case ignored") << false;
    QTest::newRow("Match Case") << true;
}

// Random texts of letters whose upper cases are tricky, long enough to pass
// through the sixteen-byte filter, against the plain definition.
void TestTextSearch::agreesWithCharacterByCharacterSearch()
{
    QFETCH(bool, matchCase);
    // These take one to four bytes each, and s and ſ, i and ı, or ⱥ and Ⱥ match each other with
    // unequal byte lengths when case is ignored.
    const QStringList alphabet = { "a", "A", "s", "S", "\u017f", "\u00df", "\u0131", "i", "I", "\u00e9",
        "\u00c9", "\u2c65", "\u023a", "\U0001F600", "\r", "\n", "x" };
    // The fixed seed gives the same texts in each run, so a failure can be repeated.
    QRandomGenerator random(42);
    const auto text = [&](int length) {
        QString s;
        for (int k = 0; k < length; ++k)
            s += alphabet.at(int(random.bounded(alphabet.size())));
        return s;
    };
    for (int round = 0; round < 400; ++round) {
        const QString hay = text(int(random.bounded(90)));
        // One to three characters: never empty, as referenceMatches needs, and short enough to
        // occur often.
        const QString needle = text(1 + int(random.bounded(3)));
        const QByteArray bytes = hay.toUtf8();
        const std::vector<qsizetype> all = referenceMatches(hay, needle, matchCase);
        const TextPattern pattern(needle, matchCase);
        // Offsets inside a multi-byte character are tried too, and so is the end, where the
        // forward range is empty.
        for (qsizetype from = 0; from <= bytes.size(); ++from) {
            qsizetype forward = -1, backward = -1;
            // The matches ascend, so the first at or after from answers the forward search and the
            // last before it the backward one. The backward end limits where a match starts, not
            // where it ends: for "aa" in "xaaa" and from 2 the answers are 2 and 1, though the
            // match at 1 reaches past 2.
            for (qsizetype m : all) {
                if (m >= from && forward < 0)
                    forward = m;
                if (m < from)
                    backward = m;
            }
            const QByteArray context = (hay + " / " + needle + " at " + QString::number(from)).toUtf8();
            QVERIFY2(pattern.findForward(bytes, from, bytes.size()) == forward, context.constData());
            QVERIFY2(pattern.findBackward(bytes, 0, from) == backward, context.constData());
        }
    }
}

// The surface hands its bytes over in growing pieces: a match across the
// border of two, or deep in the text, is found from either side.
void TestTextSearch::surfaceSearchesAcrossPieces()
{
    RichTextBox box;
    QString text;
    for (int line = 0; text.size() < 100000; ++line)
        text += QStringLiteral("line %1 \u00e9\U0001F600 lorem ipsum\r\n").arg(line);
    // Placed so that it straddles the first piece's end (16 KiB of UTF-8).
    std::int32_t at = 16384;
    // Bytes never number fewer than UTF-16 units, so the walk down from 16384 starts high enough.
    // It stops where at most 16381 bytes come before and no emoji is split; from a start of 16379
    // to 16381 the six-byte needle ends beyond 16384.
    while (text.left(at).toUtf8().size() > 16381 || text.at(at).isLowSurrogate())
        --at;
    const QString needle = QStringLiteral("Needle");
    box.SetText(text.left(at) + needle + text.mid(at) + needle);
    const TextPattern exact(needle, true);
    const TextPattern folded(QStringLiteral("NEEDLE"), false);
    const std::int32_t second = box.TextLength() - std::int32_t(needle.size());
    // Confirms the straddling first, as the searches could pass without it and leave the border
    // untested.
    QVERIFY(box.bytePosition(at) < 16384 && box.bytePosition(at + 6) > 16384);
    for (const TextPattern *p : { &exact, &folded }) {
        QCOMPARE(box.FindText(*p, 0, true), at);
        QCOMPARE(box.FindText(*p, at + 1, true), second);
        QCOMPARE(box.FindText(*p, box.TextLength(), false), second);
        // Backwards, the limit is itself an allowed start, unlike the exclusive end of
        // TextPattern::findBackward, so second - 1 leaves only the first needle.
        QCOMPARE(box.FindText(*p, second - 1, false), at);
        QCOMPARE(box.FindText(*p, at - 1, false), -1);
        QCOMPARE(box.FindText(*p, second + 1, true), -1);
    }
    QVERIFY(second > 40000);
}

void TestTextSearch::surfaceLimitsAreInclusive_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("match");
    QTest::newRow("after an emoji") << QStringLiteral("\U0001F600ab") << 2;
    QTest::newRow("after CR LF") << QStringLiteral("x\r\nab") << 3;
    QTest::newRow("at the start") << QStringLiteral("ab\U0001F600") << 0;
    // In the row names the bar marks where the match starts.
    QTest::newRow("x\\n\\n|ab") << QStringLiteral("x\n\nab") << 3;
    QTest::newRow("x\\r|ab\\r") << QStringLiteral("x\rab\r") << 2;
    QTest::newRow("\\U0001F600\\n\\r|ab") << QStringLiteral("\U0001F600\n\rab") << 4;
    QTest::newRow("\\u00e9\\r\\r\\n|ab\\n") << QStringLiteral("\u00e9\r\r\nab\n") << 4;
}

void TestTextSearch::surfaceLimitsAreInclusive()
{
    QFETCH(QString, text);
    QFETCH(int, match);
    RichTextBox box;
    // As bytes, so that lone LFs and CRs stay what they are.
    box.SetTextBytes(text.toUtf8());
    const TextPattern pattern(QStringLiteral("ab"), true);
    QCOMPARE(box.FindText(pattern, match, true), match);
    QCOMPARE(box.FindText(pattern, match + 1, true), -1);
    QCOMPARE(box.FindText(pattern, match, false), match);
    // For the match at 0 this passes -1 as the limit, which must find nothing as well.
    QCOMPARE(box.FindText(pattern, match - 1, false), -1);
}

QTEST_MAIN(TestTextSearch)
#include "tst_textsearch.moc"
