/*
 * Tests the conversions between a file's bytes and the editor's UTF-8 text: validation, line
 * breaks, code pages, UTF-16 with a byte order mark, and decoding in pieces. Tables fix the known
 * edge cases, while seeded random inputs are compared with a second implementation, either Qt's
 * decoder or the plain loop in referenceLineBreaks(). Several tests fill their output variables
 * with a wrong value first, so that a result left unwritten, or written on refusal, shows up. The
 * system codec is state shared by the whole process, so the test that replaces it holds a
 * SystemCodecGuard.
 */
#include "host/files/linebreaks.h"
#include "host/files/textcodec.h"

#include <QRandomGenerator>
#include <QStringDecoder>
#include <QTest>

#include <memory>

using namespace host;

namespace {

// Byte by byte, the obvious way.
QByteArray referenceLineBreaks(const QByteArray &in)
{
    QByteArray out;
    for (qsizetype i = 0; i < in.size(); ++i) {
        const char c = in[i];
        if (c == '\r') {
            out += "\r\n";
            // Skipping the LF makes CR LF count as one break. For CR CR LF the first CR has no LF
            // after it and gives one break, the second takes the LF with it and gives another, so
            // the result is two. The size check covers a CR as the last byte.
            if (i + 1 < in.size() && in[i + 1] == '\n')
                ++i;
        } else if (c == '\n') {
            out += "\r\n";
        } else {
            out += c;
        }
    }
    return out;
}

// A text of plain ASCII long enough for the word-at-a-time path.
QByteArray asciiText(qsizetype size)
{
    // Just the letters a to z over and over, with no NUL and no break, so whatever a test puts
    // into the text decides the outcome by itself.
    QByteArray text;
    for (qsizetype i = 0; i < size; ++i)
        text += char('a' + i % 26);
    return text;
}

// Restores the system codec however a test ends.
struct SystemCodecGuard {
    // A failing QCOMPARE or QVERIFY returns from the test function at once, which would skip a
    // reset written as its last statement. A destructor still runs.
    ~SystemCodecGuard() { TextCodec::setSystemCodec(nullptr); }
};

} // namespace

class TstTextCodec : public QObject {
    Q_OBJECT

private slots:
    void piecesAgreeWithWholeDecoding_data();
    void piecesAgreeWithWholeDecoding();
    void utf8Validation_data();
    void utf8Validation();
    void utf8FastPath_data();
    void utf8FastPath();
    void utf8AgreesWithQtDecoder();

    void lineBreaks_data();
    void lineBreaks();
    void lineBreaksUntouchedWithoutCopy_data();
    void lineBreaksUntouchedWithoutCopy();
    void lineBreaksAgreeWithReference();

    void systemCodec();
    void utf8ToEditor();
    void latin1ToEditor();
    void fromEditor_data();
    void fromEditor();
    void utf16ToEditor_data();
    void utf16ToEditor();
    void utf16RoundTrip_data();
    void utf16RoundTrip();
};

void TstTextCodec::utf8Validation_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("valid");

    // A literal becomes a QByteArray that ends at its first NUL, so the rows with a NUL must build
    // theirs with an explicit size.
    const auto row
        = [](const char *name, QByteArray bytes, bool valid) { QTest::newRow(name) << bytes << valid; };
    row("empty", "", true);
    row("ASCII", "Hello, world.\r\n", true);
    row("2-byte U+00E9", "caf\xC3\xA9", true);
    row("2-byte lowest U+0080", "\xC2\x80", true);
    row("2-byte highest U+07FF", "\xDF\xBF", true);
    row("3-byte U+20AC", "\xE2\x82\xAC", true);
    row("3-byte lowest U+0800", "\xE0\xA0\x80", true);
    row("3-byte before surrogates U+D7FF", "\xED\x9F\xBF", true);
    row("3-byte after surrogates U+E000", "\xEE\x80\x80", true);
    row("3-byte highest U+FFFF", "\xEF\xBF\xBF", true);
    row("4-byte U+1F600", "\xF0\x9F\x98\x80", true);
    row("4-byte lowest U+10000", "\xF0\x90\x80\x80", true);
    row("4-byte highest U+10FFFF", "\xF4\x8F\xBF\xBF", true);
    row("byte order mark", "\xEF\xBB\xBFtext", true);

    // The lead byte announces more bytes than remain, so the check has to stop at the end of the
    // data instead of reading on.
    row("truncated 2-byte at end", "abc\xC3", false);
    row("truncated 3-byte at end", "abc\xE2\x82", false);
    row("truncated 4-byte at end", "abc\xF0\x9F\x98", false);
    // The literal is split because a, b and c are hex digits and would be taken into the escape
    // before them. The same holds for the other split literals here.
    row("truncated sequence before ASCII",
        "\xE2\x82"
        "abc",
        false);
    row("lone continuation byte",
        "a\x80"
        "b",
        false);
    row("bad second byte", "\xC3\x28", false);
    row("bad third byte", "\xE2\x82\x28", false);
    row("bad fourth byte", "\xF0\x9F\x98\x28", false);
    // Decodes to U+002F, which fits in one byte. UTF-8 allows only the shortest form, and no
    // two-byte sequence led by C0 or C1 can be the shortest.
    row("overlong 2-byte C0", "\xC0\xAF", false);
    row("overlong 2-byte C1", "\xC1\xBF", false);
    row("overlong 3-byte", "\xE0\x80\xAF", false);
    // Decodes to U+07FF, the last code point that two bytes can hold. One step further, E0 A0 80,
    // is the lowest valid form above.
    row("overlong 3-byte highest", "\xE0\x9F\xBF", false);
    // Decodes to U+FFFF, which three bytes hold, so a second byte below 90 after F0 is refused.
    row("overlong 4-byte", "\xF0\x8F\xBF\xBF", false);
    row("surrogate lowest U+D800", "\xED\xA0\x80", false);
    row("surrogate highest U+DFFF", "\xED\xBF\xBF", false);
    // These are D83D and DE00, the UTF-16 pair for U+1F600, each encoded in three bytes. UTF-8 has
    // to encode the code point itself, as the four-byte row above does.
    row("encoded surrogate pair", "\xED\xA0\xBD\xED\xB8\x80", false);
    // Decodes to U+110000, one past the last code point, so after F4 the second byte may go no
    // higher than 8F.
    row("above U+10FFFF", "\xF4\x90\x80\x80", false);
    row("lead F5", "\xF5\x80\x80\x80", false);
    row("byte FE",
        "a\xFE"
        "b",
        false);
    row("byte FF",
        "a\xFF"
        "b",
        false);
    // U+0000 is well-formed UTF-8, but isUtf8Text() answers whether the bytes are text, and a NUL
    // rules that out.
    row("NUL", QByteArray("a\0b", 3), false);
    row("NUL alone", QByteArray(1, '\0'), false);
}

void TstTextCodec::utf8Validation()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, valid);
    QCOMPARE(isUtf8Text(bytes), valid);
}

void TstTextCodec::utf8FastPath_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("valid");

    // Eighty bytes are ten words of eight or five blocks of sixteen, enough to have whole ones
    // before and after most insertion points.
    const QByteArray text = asciiText(80);
    const struct {
        const char *name;
        QByteArray bytes;
        bool valid;
    } inserts[] = {
        { "NUL", QByteArray(1, '\0'), false },
        { "FF", "\xFF", false },
        { "continuation", "\x80", false },
        { "truncated lead", "\xE2\x82", false },
        { "surrogate", "\xED\xA0\x80", false },
        { "4-byte", "\xF0\x9F\x98\x80", true },
        { "2-byte", "\xC3\xA9", true },
    };
    // The offsets lie at and beside multiples of 8 and 16, where a scan by words changes from one
    // to the next. Offset 80 appends, so there the truncated lead has nothing behind it.
    for (const qsizetype offset : { 0, 1, 7, 8, 14, 15, 16, 17, 31, 32, 63, 79, 80 }) {
        for (const auto &insert : inserts) {
            QByteArray bytes = text;
            bytes.insert(offset, insert.bytes);
            // The cast fits the %lld in the format, as the width of qsizetype depends on the
            // platform.
            QTest::addRow("%s at %lld", insert.name, qlonglong(offset)) << bytes << insert.valid;
        }
    }
    // A bad byte in the last word of a text whose size is a multiple of 16.
    QByteArray last = asciiText(64);
    // The inserts above change the length, so this row overwrites instead. The size stays 64 and
    // no tail is left over for a byte-wise check to catch the NUL.
    last[63] = '\0';
    QTest::newRow("NUL as the 64th of 64 bytes") << last << false;
}

void TstTextCodec::utf8FastPath()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, valid);
    QCOMPARE(isUtf8Text(bytes), valid);
}

void TstTextCodec::utf8AgreesWithQtDecoder()
{
    // Short random runs drawn from bytes near every boundary of the format.
    static const unsigned char pool[] = {
        0x00,
        0x0A,
        0x41,
        0x7F,
        0x80,
        0x8F,
        0x90,
        0x9F,
        0xA0,
        0xBF,
        0xC0,
        0xC1,
        0xC2,
        0xDF,
        0xE0,
        0xE1,
        0xEC,
        0xED,
        0xEE,
        0xEF,
        0xF0,
        0xF1,
        0xF3,
        0xF4,
        0xF5,
        0xFF,
    };
    // A fixed seed draws the same inputs on each run, so a disagreement can be reproduced.
    QRandomGenerator random(20240611);
    for (int round = 0; round < 20000; ++round) {
        QByteArray bytes;
        // The upper bound is exclusive, giving 1 to 7 bytes: room for a whole four-byte sequence
        // with neighbours, or for one cut off by the end.
        const int size = random.bounded(1, 8);
        for (int i = 0; i < size; ++i)
            bytes += char(pool[random.bounded(int(sizeof pool))]);
        // Stateless makes an incomplete sequence at the end an error. Otherwise the decoder would
        // keep it for a next call and report nothing.
        QStringDecoder decoder(QStringConverter::Utf8,
            QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
        // decode() converts only when its result is turned into a QString, so this must come
        // before hasError() is read.
        const QString text = decoder.decode(bytes);
        // Qt accepts a NUL as valid UTF-8, so that rule of isUtf8Text() is added to the
        // expectation by hand.
        const bool expected = !decoder.hasError() && !text.contains(QChar(0));
        if (isUtf8Text(bytes) != expected)
            QFAIL(
                qPrintable(QStringLiteral("disagreement on %1").arg(QString::fromLatin1(bytes.toHex(' ')))));
    }
}

void TstTextCodec::lineBreaks_data()
{
    QTest::addColumn<QByteArray>("in");
    QTest::addColumn<QByteArray>("out");

    QTest::newRow("empty") << QByteArray() << QByteArray();
    QTest::newRow("no breaks") << QByteArray("abc") << QByteArray("abc");
    QTest::newRow("CR LF") << QByteArray("a\r\nb\r\n") << QByteArray("a\r\nb\r\n");
    QTest::newRow("LF") << QByteArray("a\nb\n") << QByteArray("a\r\nb\r\n");
    QTest::newRow("CR") << QByteArray("a\rb\r") << QByteArray("a\r\nb\r\n");
    QTest::newRow("LF first") << QByteArray("\nb") << QByteArray("\r\nb");
    QTest::newRow("CR at end") << QByteArray("a\r\nb\r") << QByteArray("a\r\nb\r\n");
    QTest::newRow("CR alone") << QByteArray("\r") << QByteArray("\r\n");
    // In this order the two bytes are separate breaks, as only CR followed by LF forms a pair.
    QTest::newRow("LF CR") << QByteArray("\n\r") << QByteArray("\r\n\r\n");
    QTest::newRow("CR CR LF") << QByteArray("\r\r\n") << QByteArray("\r\n\r\n");
    QTest::newRow("CR LF LF") << QByteArray("\r\n\n") << QByteArray("\r\n\r\n");
    QTest::newRow("mixed") << QByteArray("a\r\nb\nc\rd\r\n\ne") << QByteArray("a\r\nb\r\nc\r\nd\r\n\r\ne");
    // Two CRs and two LFs, yet just one pair. Comparing the two counts would wrongly find nothing
    // to convert.
    QTest::newRow("as many CRs as LFs, unpaired")
        << QByteArray("a\rb\nc\r\n") << QByteArray("a\r\nb\r\nc\r\n");
}

void TstTextCodec::lineBreaks()
{
    QFETCH(QByteArray, in);
    QFETCH(QByteArray, out);
    QCOMPARE(convertLineBreaks(in, LineBreak::CrLf), out);
}

void TstTextCodec::lineBreaksUntouchedWithoutCopy_data()
{
    QTest::addColumn<QByteArray>("in");
    QTest::newRow("no breaks") << QByteArray("abc");
    QTest::newRow("CR LF") << QByteArray("a\r\nb\r\n\r\n");
    QTest::newRow("CR LF first") << QByteArray("\r\nb");
}

void TstTextCodec::lineBreaksUntouchedWithoutCopy()
{
    QFETCH(QByteArray, in);
    // The fetched value shares its data with the table. Copying from pointer and size gives a
    // buffer with one owner, which can be handed on by the move below.
    QByteArray bytes(in.constData(), in.size()); // an unshared buffer
    const char *data = bytes.constData();
    const QByteArray out = convertLineBreaks(std::move(bytes), LineBreak::CrLf);
    QCOMPARE(out, in);
    // As char pointers the two would be compared as strings and pass for equal text at different
    // addresses. The casts make it a comparison of addresses.
    QCOMPARE(static_cast<const void *>(out.constData()), static_cast<const void *>(data));
}

void TstTextCodec::lineBreaksAgreeWithReference()
{
    // Long enough to cross several blocks of the scan, with breaks at every
    // place in them; the UTF-8 codec's fused scan sees non-ASCII between too.
    static const QByteArray pool[]
        = { "a", "b", "\r", "\n", "\r\n", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80" };
    const TextCodec utf8(QStringConverter::Utf8);
    QRandomGenerator random(7);
    for (int round = 0; round < 5000; ++round) {
        QByteArray in;
        // Gives 0 to 69 parts, so the empty text is drawn too. A CR part followed by an LF part
        // forms a pair that no single entry planned.
        const int parts = random.bounded(0, 70);
        // The first five entries of the pool are the ASCII ones, so their order matters: a new
        // ASCII entry must go among them and the 5 must grow with it.
        const int kinds = round % 2 ? 8 : 5; // every other text ASCII only
        for (int i = 0; i < parts; ++i)
            in += pool[random.bounded(kinds)];
        const QByteArray want = referenceLineBreaks(in);
        const QByteArray got = convertLineBreaks(in, LineBreak::CrLf);
        // Reading keeps every break as it is.
        QByteArray viaCodec;
        QVERIFY(!utf8.toEditor(in, &viaCodec).failed());
        // Two rules are checked on one input: convertLineBreaks() must agree with the reference,
        // and the codec must return the bytes unchanged.
        if (got != want || viaCodec != in)
            QFAIL(qPrintable(QStringLiteral("for %1 got %2 and %3")
                                 .arg(QString::fromLatin1(in.toHex(' ')), QString::fromLatin1(got.toHex(' ')),
                                     QString::fromLatin1(viaCodec.toHex(' ')))));
    }
}

void TstTextCodec::systemCodec()
{
    // Declared before the codec is replaced, so each later exit from this test puts the default
    // back.
    SystemCodecGuard guard;
    // Qt uses UTF-8 for the system code page on this platform.
    QVERIFY(TextCodec::system().isUtf8());
    QVERIFY(TextCodec(QStringConverter::System).isUtf8());
    QCOMPARE(TextCodec::system().name(), QStringLiteral("UTF-8"));

    const TextCodec latin1(QStringConverter::Latin1);
    TextCodec::setSystemCodec(&latin1);
    // The addresses are compared because setSystemCodec() takes a pointer, and system() must give
    // back that very object and not an equal one.
    QCOMPARE(&TextCodec::system(), &latin1);
    QVERIFY(!TextCodec::system().isUtf8());

    // A null pointer selects the default codec again, which is what SystemCodecGuard relies on.
    TextCodec::setSystemCodec(nullptr);
    QVERIFY(TextCodec::system().isUtf8());
}

void TstTextCodec::utf8ToEditor()
{
    const TextCodec utf8(QStringConverter::Utf8);

    // Valid text with CR LF breaks passes through in its own buffer.
    QByteArray bytes("Gr\xC3\xBC\xC3\x9F"
                     "e\r\nzwei\r\n");
    // The address has to be noted before the move, since bytes may no longer hold the buffer
    // afterwards.
    const char *data = bytes.constData();
    QByteArray text;
    QVERIFY(!utf8.toEditor(std::move(bytes), &text).failed());
    QCOMPARE(text,
        QByteArray("Gr\xC3\xBC\xC3\x9F"
                   "e\r\nzwei\r\n"));
    QCOMPARE(static_cast<const void *>(text.constData()), static_cast<const void *>(data));

    // Line breaks stay as the file has them.
    QVERIFY(!utf8.toEditor("eins\nzwei\rdrei", &text).failed());
    QCOMPARE(text, QByteArray("eins\nzwei\rdrei"));

    // A stray byte among four characters and more stays as it is.
    const QByteArray stray = QByteArray("\xC3\xA9").repeated(4) + "\xE9\r\n";
    QVERIFY(!utf8.toEditor(stray, &text).failed());
    QCOMPARE(text, stray);

    // Shared by all the refused rows, so a single write to the output on failure would be seen.
    text = "untouched";
    const struct {
        QByteArray bytes;
        const char *why;
    } refused[] = {
        { QByteArray("a\xFF"), "it holds bytes that are not UTF-8" },
        { QByteArray("a\0b", 3), "it holds NUL bytes" },
        { QByteArray("\xC0\xAF"), "it holds bytes that are not UTF-8" },
        { QByteArray("\xC3\xA9").repeated(3) + "\xE9", "it holds bytes that are not UTF-8" },
        { QByteArray("\xC3\xA9").repeated(40) + "\xE9" + QByteArray("\0", 1), "it holds NUL bytes" },
    };
    // The last row has forty good characters, enough to let its stray byte pass, but the NUL still
    // refuses it and is the reason given.
    for (const auto &bad : refused) {
        const HostError e = utf8.toEditor(bad.bytes, &text);
        QCOMPARE(e.number, int(ErrNotText));
        QCOMPARE(e.description, QString::fromLatin1(bad.why));
        QCOMPARE(text, QByteArray("untouched"));
    }
}

void TstTextCodec::latin1ToEditor()
{
    const TextCodec latin1(QStringConverter::Latin1);
    QByteArray text;
    QVERIFY(!latin1.toEditor("caf\xE9\n\xFF\xA0\x80", &text).failed());
    // Each byte from 80 up becomes two: E9 gives C3 for its top two bits and A9 for the lower six.
    // 80 is the control character U+0080 in Latin1, not the euro sign of windows-1252, and the
    // lone LF is kept.
    QCOMPARE(text, QByteArray("caf\xC3\xA9\n\xC3\xBF\xC2\xA0\xC2\x80"));

    // Bytes that are not UTF-8 are text in Latin1; a NUL never is.
    const HostError e = latin1.toEditor(QByteArray("caf\xE9\0", 5), &text);
    QCOMPARE(e.number, int(ErrNotText));
    QCOMPARE(e.description, QStringLiteral("it holds NUL bytes"));
}

void TstTextCodec::fromEditor_data()
{
    QTest::addColumn<int>("encoding");
    QTest::addColumn<QByteArray>("utf8");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("lossy");

    const int latin1 = QStringConverter::Latin1;
    const int utf8 = QStringConverter::Utf8;
    QTest::newRow("Latin1 ASCII") << latin1 << QByteArray("abc\r\n") << QByteArray("abc\r\n") << false;
    QTest::newRow("Latin1 e acute") << latin1 << QByteArray("caf\xC3\xA9") << QByteArray("caf\xE9") << false;
    QTest::newRow("Latin1 U+00FF") << latin1 << QByteArray("\xC3\xBF") << QByteArray("\xFF") << false;
    // Latin1 has no euro sign, so a question mark takes its place and the loss is reported.
    QTest::newRow("Latin1 euro sign") << latin1 << QByteArray("5 \xE2\x82\xAC") << QByteArray("5 ?") << true;
    // The empty bytes column tells fromEditor() to check just the lossy flag and leave open what
    // replaces the emoji.
    QTest::newRow("Latin1 emoji") << latin1 << QByteArray("x\xF0\x9F\x98\x80") << QByteArray() << true;
    QTest::newRow("UTF-8 emoji") << utf8 << QByteArray("x\xF0\x9F\x98\x80") << QByteArray("x\xF0\x9F\x98\x80")
                                 << false;
}

void TstTextCodec::fromEditor()
{
    QFETCH(int, encoding);
    QFETCH(QByteArray, utf8);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, lossy);

    const TextCodec codec(static_cast<QStringConverter::Encoding>(encoding));
    // Starts as the opposite of what is expected, so the comparison fails if fromEditor() does not
    // set it.
    bool lost = !lossy;
    const QByteArray got = codec.fromEditor(utf8, &lost);
    QCOMPARE(lost, lossy);
    if (!bytes.isEmpty())
        QCOMPARE(got, bytes);
}

// Byte order marks and the text after them, read as UTF-16 or left for the
// code pages.
void TstTextCodec::utf16ToEditor_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("utf8"); // null: not taken as UTF-16
    QTest::addColumn<bool>("little");

    // The file's bytes in hex, by code unit.
    auto row = [](const char *name, const char *hex, const QByteArray &utf8, bool little = true) {
        QTest::newRow(name) << QByteArray::fromHex(hex) << utf8 << little;
    };
    row("LE", "fffe 6300 6100 6600 e900 0d00 0a00", "caf\xC3\xA9\r\n");
    row("BE", "feff 0063 0061 0066 00e9 000d 000a", "caf\xC3\xA9\r\n", false);
    // The empty literal makes an empty but not null array, so a file holding just the mark is
    // accepted as an empty text. QByteArray() would mean refused.
    row("mark only", "fffe", "");
    // In little-endian order 3dd8 00de is D83D DE00, which combines to U+1F600, four bytes in
    // UTF-8.
    row("LE euro sign and a pair", "fffe ac20 3dd8 00de", "\xE2\x82\xAC\xF0\x9F\x98\x80");
    row("BE pair", "feff d83d de00", "\xF0\x9F\x98\x80", false);
    row("lone LF and CR stay", "fffe 6100 0a00 6200 0d00", "a\nb\r");
    row("TAB and FF kept", "fffe 0900 0c00", "\t\f");
    // Only the first mark is taken off. The second is the character U+FEFF, EF BB BF in UTF-8, and
    // the 6100 after it supplies the NUL byte that the rows below lack.
    row("a second mark is text", "fffe fffe 6100",
        "\xEF\xBB\xBF"
        "a");
    // Without a NUL the bytes are text in a code page too, and must look
    // like UTF-16 text as well.
    row("two marks and nothing else", "fffe fffe", QByteArray());
    // These bytes spell Hello! in a code page, though as UTF-16 they also form three whole units,
    // starting with U+6548.
    row("windows-1252 text after the mark", "fffe 4865 6c6c 6f21", QByteArray());
    row("private use", "fffe 00e0 6100", QByteArray());
    row("unassigned", "fffe 7803 6100", QByteArray());
    row("odd length", "fffe 6100 62", QByteArray());
    row("odd length, code page text", "fffe 63 61 66 e9 21", QByteArray());
    // D83D must be followed by a low surrogate, but the next unit is U+0062.
    row("lone high surrogate", "fffe 6100 3dd8 6200", QByteArray());
    row("high surrogate at the end", "fffe 6100 3dd8", QByteArray());
    row("lone low surrogate", "feff de00 0061", QByteArray(), false);
    row("pair in the wrong order", "fffe 00de 3dd8", QByteArray());
    row("NUL", "fffe 6100 0000", QByteArray());
    row("control character", "fffe 6100 1b00", QByteArray());
    row("C1 control character", "feff 0085", QByteArray(), false);
    row("no mark", "6100 6200", QByteArray());
    row("half a mark", "ff", QByteArray());
    row("UTF-8 mark", "efbbbf 616263", QByteArray());
}

void TstTextCodec::utf16ToEditor()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, utf8);
    QFETCH(bool, little);

    QByteArray text = "untouched";
    const TextCodec *codec = nullptr;
    const HostError e = host::utf16ToEditor(bytes, &text, &codec);
    // isNull() and not isEmpty(), because the row with just the mark expects an empty text and
    // must take the path below.
    if (utf8.isNull()) {
        QCOMPARE(e.number, int(ErrNotText));
        QVERIFY(!e.description.isEmpty());
        QCOMPARE(text, QByteArray("untouched"));
        // A refused file must not name a codec either, or a caller could go on to save with it.
        QVERIFY(!codec);
        return;
    }
    QVERIFY2(!e.failed(), qPrintable(e.description));
    QCOMPARE(text, utf8);
    // Compared by address: the codec handed out is one of the two shared objects, so the caller
    // does not own it.
    QCOMPARE(codec, little ? &TextCodec::utf16Le() : &TextCodec::utf16Be());
    QCOMPARE(codec->byteOrderMark(), bytes.left(2));
}

// What a document read as UTF-16 is saved as: its mark, its text in the same
// byte order, the CR LF every save appends in that order too.
void TstTextCodec::utf16RoundTrip_data()
{
    QTest::addColumn<bool>("little");
    QTest::addColumn<QByteArray>("file");
    QTest::newRow("LE") << true << QByteArray::fromHex("fffe 6100 e900 ac20 3dd8 00de 0d00 0a00");
    QTest::newRow("BE") << false << QByteArray::fromHex("feff 0061 00e9 20ac d83d de00 000d 000a");
}

void TstTextCodec::utf16RoundTrip()
{
    QFETCH(bool, little);
    QFETCH(QByteArray, file);

    QByteArray text;
    const TextCodec *codec = nullptr;
    QVERIFY(!host::utf16ToEditor(file, &text, &codec).failed());
    QCOMPARE(codec, little ? &TextCodec::utf16Le() : &TextCodec::utf16Be());
    QVERIFY(!codec->isUtf8());
    QCOMPARE(text, QByteArray("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\r\n"));

    // Set to true so that fromEditor() has to clear it for the check to pass.
    bool lossy = true;
    const QByteArray body = codec->fromEditor(text, &lossy);
    QVERIFY(!lossy);
    // fromEditor() gives the text without a mark, so whoever writes the file must put the mark in
    // front once.
    QCOMPARE(codec->byteOrderMark().toByteArray() + body, file);
    // A second call on the same codec must again give plain units with no mark, or each piece
    // appended to a file would carry one.
    QCOMPARE(codec->fromEditor("\r\n", &lossy), QByteArray::fromHex(little ? "0d00 0a00" : "000d 000a"));
    QVERIFY(TextCodec::legacy().byteOrderMark().isEmpty());
    QVERIFY(TextCodec::utf8WithMark().isUtf8());
    QCOMPARE(TextCodec::utf8WithMark().byteOrderMark(), QByteArrayView("\xEF\xBB\xBF"));
}

namespace {
// Gathers what a PieceDecoder delivers. Both methods return an empty error, so a failure seen by
// the test comes from the decoder and not from the sink.
struct Collect : host::TextSink {
    QByteArray text;
    host::HostError restart(qint64) override
    {
        // After a restart the text is delivered anew from the beginning, so keeping the earlier
        // part would double it.
        text.clear();
        return {};
    }
    host::HostError append(QByteArrayView utf8) override
    {
        text.append(utf8);
        return {};
    }
};
} // namespace

// Decoding in pieces takes and refuses exactly what decoding the whole
// bytes does: every byte, at every place in a run of printable ASCII, and
// with the piece cut anywhere.
void TstTextCodec::piecesAgreeWithWholeDecoding_data()
{
    QTest::addColumn<QByteArray>("codec");
    QTest::newRow("windows-1252") << QByteArray("windows-1252");
    QTest::newRow("ISO-8859-5") << QByteArray("ISO-8859-5");
    QTest::newRow("KOI8-R") << QByteArray("KOI8-R");
    QTest::newRow("windows-1253, which leaves bytes unassigned") << QByteArray("windows-1253");
}

void TstTextCodec::piecesAgreeWithWholeDecoding()
{
    QFETCH(QByteArray, codec);
    const host::TextCodec code(codec);
    QVERIFY(code.isValid());
    // One decoder serves all 3072 inputs of a row. It must be ready for a new text after a last
    // piece and also after a refusal, when the second call below is skipped.
    const std::unique_ptr<host::PieceDecoder> decoder = code.pieceDecoder();
    QVERIFY(decoder);
    const QByteArray ascii = "printable ascii text, twenty-four bytes";
    // An int counter, because a char could not go past 255 to end the loop.
    for (int b = 0; b < 256; ++b) {
        for (int at = 0; at < 12; ++at) {
            const QByteArray bytes = ascii.left(at) + char(b) + ascii.mid(at) + "\r";
            QByteArray whole;
            const bool wholeOk = !code.toEditor(bytes, &whole).failed();
            // Each input has 41 bytes, so the cut runs from 0 to 40: byte 200 at place 3 gives 203
            // % 41 = 39. At 0 the first piece is empty, and the last piece has at least one byte.
            const int cut = (b + at) % bytes.size();
            Collect sink;
            QByteArray piece = bytes.left(cut);
            bool ok = !decoder->decode(piece, false, sink).failed();
            // Whatever the first call left in piece stays in front of the rest, so bytes held back
            // at the cut are decoded in order. The flag then tells the decoder that no more will
            // follow.
            piece += bytes.mid(cut);
            ok = ok && !decoder->decode(piece, true, sink).failed();
            // Agreement is what counts: a byte the code page leaves unassigned may be refused, but
            // then by both ways. The texts are compared only if both succeeded.
            QVERIFY2(ok == wholeOk,
                qPrintable(QStringLiteral("byte %1 at %2: pieces %3, whole %4")
                               .arg(b)
                               .arg(at)
                               .arg(ok)
                               .arg(wholeOk)));
            if (ok)
                QVERIFY2(sink.text == whole, qPrintable(QStringLiteral("byte %1 at %2").arg(b).arg(at)));
        }
    }
    // Shift_JIS has two bytes a character: decoded whole.
    QVERIFY(!host::TextCodec(QByteArray("Shift_JIS")).pieceDecoder());
}

// Nothing here needs a window, so a core application without a display is enough.
QTEST_GUILESS_MAIN(TstTextCodec)
#include "tst_textcodec.moc"
