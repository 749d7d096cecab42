/*
 * Checks two judgements made on the bytes of a file: which code page a text that is not UTF-8 is
 * in, and whether the bytes after a UTF-16 mark can really be UTF-16. Most rows read sample files
 * from the fixture folder; the rest are built from code units or short literals. The windows-1252
 * samples serve both halves, as text to be named and as text that must not pass for UTF-16. Inputs
 * over 3 MiB are made by repeating a sample, to test the guess where it judges only a part of the
 * file.
 */
#include "host/files/codepageguess.h"
#include "host/files/textcodec.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QTest>

#include <initializer_list>

using namespace host;

namespace {

// The folder is a string literal the build passes in as a macro. qFatal ends the whole run, so a
// missing sample cannot turn into an empty text that some row would accept.
QByteArray fixture(const QString &name)
{
    QFile file(QDir(QStringLiteral(SCRIVLET_CODEPAGE_FIXTURES)).filePath(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(file.fileName()));
    return file.readAll();
}

// Code units as the bytes of a file in one byte order.
QByteArray utf16Bytes(std::initializer_list<char16_t> units, bool littleEndian)
{
    // No mark is added, since plausibleUtf16() is given what follows it. 0xD83D becomes 3D D8 in
    // little endian and D8 3D in big endian.
    QByteArray bytes;
    for (const char16_t u : units) {
        const char low = char(u & 0xFF);
        const char high = char(u >> 8);
        bytes += littleEndian ? low : high;
        bytes += littleEndian ? high : low;
    }
    return bytes;
}

// A name added here gains one row in codePage_data() and four in utf16_data(), so the file must
// both be guessed as windows-1252 and be refused as UTF-16.
const char *const kWesternFixtures[] = {
    "cp1252-short-fr.txt",
    "cp1252-short-de.txt",
    "cp1252-short-es.txt",
    "cp1252-short-it.txt",
    "cp1252-short-pt.txt",
    "cp1252-short-sv.txt",
    "cp1252-short-mixed.txt",
    "cp1252-de.txt",
    "cp1252-menus.txt",
    // uchardet names windows-1250, which reads it alike.
    "cp1252-menu-es.txt",
    "python-module_iso_8859_1.py",
    "python-sgml_input.html",
};

} // namespace

class TstCodePageGuess : public QObject {
    Q_OBJECT

private slots:
    void codePage_data();
    void codePage();
    void largeFileJudgedOnWholeCharacters_data();
    void largeFileJudgedOnWholeCharacters();
    void utf16_data();
    void utf16();
};

void TstCodePageGuess::codePage_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("codePage");

    for (const char *file : kWesternFixtures)
        QTest::newRow(file) << QString::fromLatin1(file) << QByteArray("windows-1252");

    // The name expected is that of the converter to open the file with, not always that of the
    // encoding it was written in: the GB2312 and GBK samples expect GB18030, which contains both.
    const struct {
        const char *file;
        const char *codePage;
    } others[] = {
        { "python-shift_jis.txt", "Shift_JIS" },
        { "python-euc_jp.txt", "EUC-JP" },
        { "python-big5.txt", "Big5" },
        { "python-gb2312.txt", "GB18030" },
        { "python-gbk.txt", "GB18030" },
        { "python-gb18030.txt", "GB18030" },
        { "python-euc_kr.txt", "EUC-KR" },
        { "python-module_koi8_r.py", "KOI8-R" },
        { "koi8-r-ru.txt", "KOI8-R" },
        { "cp1251-ru.txt", "windows-1251" },
        { "cp1251-bg.txt", "windows-1251" },
        { "cp866-ru.txt", "IBM866" },
        { "cp1253-el.txt", "windows-1253" },
        { "iso8859-7-el.txt", "ISO-8859-7" },
        { "cp737-el.txt", "IBM737" },
        { "cp1250-cs.txt", "windows-1250" },
        { "cp1250-sk.txt", "windows-1250" },
        { "cp1250-hr.txt", "windows-1250" },
        { "cp1250-pl.txt", "windows-1250" },
        { "iso8859-2-cs.txt", "ISO-8859-2" },
        { "iso8859-2-pl.txt", "ISO-8859-2" },
        { "iso8859-2-hu.txt", "ISO-8859-2" },
        // uchardet names Shift_JIS, but Qt has no converter for JIS X 0213,
        // so the file would not open in it.
        { "python-shift_jisx0213.txt", "windows-1252" },
        // Slovene words uchardet takes for Korean, a Hangul syllable
        // alone between Latin letters in each.
        { "iso8859-2-sl-list.txt", "windows-1252" },
    };
    for (const auto &row : others)
        QTest::newRow(row.file) << QString::fromLatin1(row.file) << QByteArray(row.codePage);
}

void TstCodePageGuess::codePage()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, codePage);
    const QByteArray bytes = fixture(file);
    // Guards the sample itself: a code page is only of interest for bytes that are not UTF-8
    // already.
    QVERIFY(!isUtf8Text(bytes));

    const QByteArray guess = guessCodePage(bytes);
    // Converter names are compared without regard to case.
    QCOMPARE(guess.toLower(), codePage.toLower());
    QStringDecoder decoder(guess.constData(), QStringConverter::Flag::Stateless);
    // False if Qt has no converter of that name, in which case the guess could not be used to open
    // the file.
    QVERIFY(decoder.isValid());
    decoder.decode(bytes);
    QVERIFY(!decoder.hasError());
}

void TstCodePageGuess::largeFileJudgedOnWholeCharacters_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("shift");
    QTest::addColumn<QByteArray>("codePage");

    // Shifting the text by a byte moves every character boundary, so one of
    // the two lays a character across wherever the sample is cut.
    for (int shift : { 0, 1 }) {
        const QByteArray tag = "shifted by " + QByteArray::number(shift);
        QTest::newRow("Shift_JIS, " + tag)
            << QStringLiteral("python-shift_jis.txt") << shift << QByteArray("Shift_JIS");
        QTest::newRow("Big5, " + tag) << QStringLiteral("python-big5.txt") << shift << QByteArray("Big5");
    }
}

void TstCodePageGuess::largeFileJudgedOnWholeCharacters()
{
    QFETCH(QString, file);
    QFETCH(int, shift);
    QFETCH(QByteArray, codePage);
    const QByteArray text = fixture(file);
    // With shift 0 this is empty, with shift 1 a single space.
    QByteArray bytes(shift, ' ');
    // Whole copies are appended until the size reaches 3,145,728 bytes, so the text ends where the
    // sample ends and only the cut made by the guess can split a character. The sample must not be
    // empty, or the loop would not end.
    while (bytes.size() < 3 * 1024 * 1024)
        bytes += text;

    QCOMPARE(guessCodePage(bytes).toLower(), codePage.toLower());
}

void TstCodePageGuess::utf16_data()
{
    QTest::addColumn<QByteArray>("afterMark");
    QTest::addColumn<bool>("littleEndian");
    QTest::addColumn<bool>("plausible");

    // Written as Windows writes UTF-16: mark first, CR LF breaks.
    for (const char *language : { "en", "de", "ru", "ja", "zh" }) {
        for (const bool le : { true, false }) {
            // Gives names such as "utf16le-en.txt" and "utf16be-ja.txt".
            const QString file = QStringLiteral("utf16%1-%2.txt").arg(le ? "le" : "be", language);
            const QByteArray bytes = fixture(file);
            // Checks the sample before its first two bytes are dropped; a file without the right
            // mark would otherwise lose text.
            QCOMPARE(bytes.first(2), QByteArray(le ? "\xFF\xFE" : "\xFE\xFF"));
            const QByteArray afterMark = bytes.sliced(2);
            QTest::newRow(qPrintable(file)) << afterMark << le << true;
            // UTF-16 comes in units of two bytes, so an odd length is refused whatever the text.
            QTest::newRow(qPrintable(file + QStringLiteral(", a byte short")))
                << afterMark.chopped(1) << le << false;
        }
    }

    // windows-1252 files that start with "ÿþ" or "þÿ", of even and odd length.
    for (const char *file : kWesternFixtures) {
        const QByteArray text = fixture(QString::fromLatin1(file));
        // Of the text and the text less one byte, one is even and one odd. The odd one fails by
        // its length alone, the even one has to be refused for what it holds.
        for (const QByteArray &afterMark : { text, text.chopped(1) }) {
            for (const bool le : { true, false }) {
                // FF FE reads as "ÿþ" in windows-1252 and is the little endian mark, FE FF reads
                // as "þÿ" and is the big endian one. The parity keeps the row names apart.
                QTest::addRow("%s, %s, %s", file, afterMark.size() % 2 ? "odd" : "even", le ? "ÿþ" : "þÿ")
                    << afterMark << le << false;
            }
        }
    }
    // Western text that UTF-16 would read as assigned characters only, most
    // of them Han.
    QTest::newRow("ÿþHello!") << QByteArray("Hello!") << true << false;
    // In this order the bytes 48 65 6C 6C 6F 21 read as U+4865, U+6C6C and U+6F21, all Han; in the
    // row above they begin with U+6548.
    QTest::newRow("þÿHello!") << QByteArray("Hello!") << false << false;
    // The literal is split because a hex escape takes every hex digit that follows, and would
    // swallow the "e" of "en".
    QTest::newRow("ÿþMit freundlichen Grüßen") << QByteArray("Mit freundlichen Gr\xFC\xDF"
                                                             "en")
                                               << true << false;
    QTest::newRow("ÿþOlá a todos!!") << QByteArray("Ol\xE1 a todos!!") << true << false;
    QTest::newRow("þÿGrand Café du Nord") << QByteArray("Grand Caf\xE9 du Nord") << false << false;
    QTest::newRow("þÿDear Sir or Madam") << QByteArray("Dear Sir or Madam") << false << false;

    // No bytes at all count as plausible, so a file with nothing but its mark is taken as UTF-16.
    QTest::newRow("mark alone") << QByteArray() << true << true;
    // The two units are the halves of U+1F600, in the right order. The next three rows break the
    // pair: a high half followed by a letter, a high half at the end, and a low half with no high
    // half before it.
    QTest::newRow("surrogate pair") << utf16Bytes({ 0xD83D, 0xDE00, u' ', u'o', u'k', u'\r', u'\n' }, true)
                                    << true << true;
    QTest::newRow("lone high surrogate")
        << utf16Bytes({ u'a', 0xD83D, u'b', u'\r', u'\n' }, true) << true << false;
    QTest::newRow("high surrogate last") << utf16Bytes({ u'a', u'b', 0xD83D }, false) << false << false;
    QTest::newRow("lone low surrogate")
        << utf16Bytes({ u'a', 0xDE00, u'b', u'\r', u'\n' }, false) << false << false;
    // One control unit is enough for a refusal, although the CR and LF in the same text are
    // accepted.
    QTest::newRow("control") << utf16Bytes({ u'a', 0x0001, u'b', u'\r', u'\n' }, true) << true << false;
    QTest::newRow("C1 control") << utf16Bytes({ u'a', 0x0085, u'b', u'\r', u'\n' }, true) << true << false;
    QTest::newRow("tab and form feed")
        << utf16Bytes({ u'a', u'\t', u'b', u'\f', u'\r', u'\n' }, true) << true << true;
    QTest::newRow("private use") << utf16Bytes({ u'a', 0xE000, u'b', u'\r', u'\n' }, true) << true << false;
    // U+0378 lies among the Greek letters but has no character assigned.
    QTest::newRow("unassigned") << utf16Bytes({ u'a', 0x0378, u'b', u'\r', u'\n' }, false) << false << false;
    // One line, no space: no unit below U+0100.
    QTest::newRow("one Japanese line")
        << utf16Bytes({ 0x65E5, 0x672C, 0x8A9E, 0x306E, 0x30C6, 0x30AD, 0x30B9, 0x30C8 }, false) << false
        << true;
    // Like the Japanese line it has no space or break to go by, and is accepted for its letters
    // alone.
    QTest::newRow("one Russian word")
        << utf16Bytes({ 0x041F, 0x0440, 0x0438, 0x0432, 0x0435, 0x0442 }, true) << true << true;
}

void TstCodePageGuess::utf16()
{
    QFETCH(QByteArray, afterMark);
    QFETCH(bool, littleEndian);
    QFETCH(bool, plausible);

    QCOMPARE(plausibleUtf16(afterMark, littleEndian), plausible);
}

// Needs no display: only a QCoreApplication is made.
QTEST_GUILESS_MAIN(TstCodePageGuess)
#include "tst_codepageguess.moc"
