// The bytes of a recovery copy, in memory: the encoder writes the layout the
// format names, and the decoder reads back what the encoder wrote, stops at
// the first record it cannot take, and says whether it read to the end.
#include "host/files/recoveryformat.h"

#include <QTest>
#include <QtEndian>

using namespace host::recoveryformat;
Q_DECLARE_METATYPE(host::LineBreak)

namespace {

QByteArray le32(quint32 v)
{
    QByteArray out(4, Qt::Uninitialized);
    qToLittleEndian(v, out.data());
    return out;
}

QByteArray le64(quint64 v)
{
    QByteArray out(8, Qt::Uninitialized);
    qToLittleEndian(v, out.data());
    return out;
}

// FNV-1a of 32 bits, written out again so that the test pins the check.
QByteArray fnv(QByteArrayView bytes)
{
    quint32 h = 2166136261u;
    for (const char c : bytes) {
        h ^= quint8(c);
        h *= 16777619u;
    }
    return le32(h);
}

// The style, the mark and the file's identity as the header holds them.
QByteArray detailsBytes(quint8 style, bool mark, const FileIdentity &id)
{
    return QByteArray(1, char(style)) + char(mark ? 1 : 0) + le64(id.device) + le64(id.inode) + le64(id.size)
        + le64(quint64(id.modifiedNs));
}

// A whole copy written by hand, byte by byte, as the format describes it.
QByteArray handWritten(
    QByteArrayView names, QByteArrayView text, const QByteArray &details = detailsBytes(0, false, {}))
{
    const QByteArray head = le32(quint32(names.size())) + names.toByteArray() + details
        + le64(quint64(text.size())) + text.toByteArray();
    return QByteArray("scrivlet recovery 2\n") + head + fnv(head);
}

// A copy as the first version of the format wrote it.
QByteArray handWrittenVersion1(QByteArrayView names, QByteArrayView text)
{
    const QByteArray head
        = le32(quint32(names.size())) + names.toByteArray() + le64(quint64(text.size())) + text.toByteArray();
    return QByteArray("scrivlet recovery 1\n") + head + fnv(head);
}

// A whole copy written by the encoder.
QByteArray copyOf(QByteArrayView document, QByteArrayView codec, QByteArrayView text,
    host::LineBreak style = host::LineBreak::CrLf, bool mark = false, FileIdentity id = {})
{
    const EncodedHeader h
        = encodeHeader({ document.toByteArray(), codec.toByteArray(), style, mark, id }, text, {});
    return h.opening + text.toByteArray() + h.closing;
}

QByteArray flipped(QByteArray bytes, qsizetype at)
{
    bytes[at] = char(bytes[at] ^ 0x55);
    return bytes;
}

} // namespace

class TstRecoveryFormat : public QObject {
    Q_OBJECT
private slots:
    void headerAsDescribed_data();
    void headerAsDescribed();
    void textInPiecesAsOne();
    void recordsAsDescribed();
    void decode_data();
    void decode();
    void details_data();
    void details();
    void startsCopy_data();
    void startsCopy();
};

void TstRecoveryFormat::headerAsDescribed_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QByteArray>("codec");
    QTest::addColumn<QByteArray>("text");

    QTest::newRow("/docs/a.txt, windows-1252, abc CR LF")
        << QByteArray("/docs/a.txt") << QByteArray("windows-1252") << QByteArray("abc\r\n");
    QTest::newRow("Untitled, system's code page, empty text")
        << QByteArray("Untitled") << QByteArray() << QByteArray();
    QTest::newRow("a name that is not UTF-8")
        << QByteArray("/docs/\xff.txt") << QByteArray("IBM850") << QByteArray("\xc3\xa9");
}

void TstRecoveryFormat::headerAsDescribed()
{
    QFETCH(QByteArray, document);
    QFETCH(QByteArray, codec);
    QFETCH(QByteArray, text);
    QCOMPARE(copyOf(document, codec, text), handWritten(document + '\0' + codec, text));
}

void TstRecoveryFormat::textInPiecesAsOne()
{
    const CopyDetails details { "/docs/a.txt", "", host::LineBreak::Lf, true, {} };
    const EncodedHeader one = encodeHeader(details, "abcdef", {});
    const EncodedHeader two = encodeHeader(details, "abc", "def");
    QCOMPARE(two.opening, one.opening);
    QCOMPARE(two.closing, one.closing);
}

void TstRecoveryFormat::recordsAsDescribed()
{
    const QByteArray insert = 'I' + le64(7) + le64(3) + "xyz";
    QCOMPARE(insertRecord(7, "xyz"), insert + fnv(insert));
    const QByteArray remove = 'D' + le64(2) + le64(5);
    QCOMPARE(removeRecord(2, 5), remove + fnv(remove));
    QCOMPARE(insertRecord(0, "").size(), kRecordHeadBytes + kCheckBytes);
    QCOMPARE(removeRecord(0, 1).size(), kRecordHeadBytes + kCheckBytes);
}

void TstRecoveryFormat::decode_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("named");
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QString>("codec"); // null when the names hold no separator
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("whole");

    const QByteArray doc("/docs/a.txt");
    const QString cp = QStringLiteral("windows-1252");
    const QByteArray head = copyOf(doc, "windows-1252", "abc");
    const QByteArray i3d = insertRecord(3, "d"); // "abcd"
    const QByteArray d01 = removeRecord(0, 1); // "bcd"
    const QByteArray i0x = insertRecord(0, "X"); // "Xbcd"
    // The header up to its text: the first line, the names, the text's size.
    const qsizetype opening
        = kMagicLength + kNamesSizeBytes + doc.size() + 1 + cp.size() + kDetailsBytes + kTextSizeBytes;

    const auto row = [](const char *picture, const QByteArray &bytes, bool named, const QByteArray &document,
                         const QString &codec, const QByteArray &text, bool whole) {
        QTest::newRow(picture) << bytes << named << document << codec << text << whole;
    };

    row("[head abc]", head, true, doc, cp, "abc", true);
    row("[head abc][I 3 d][D 0 1][I 0 X]", head + i3d + d01 + i0x, true, doc, cp, "Xbcd", true);
    row("[head empty text]", copyOf("Untitled", "", ""), true, "Untitled", QStringLiteral(""), "", true);
    row("[head abc, names without NUL]", handWritten(doc, "abc"), true, doc, QString(), "abc", true);

    // A last record cut short is what a kill or a power cut leaves at the
    // end of a journal: the copy holds every edit that reached the file.
    row("[head abc][I 3 d][D 0 1][I 0 X|cut by 1]", head + i3d + d01 + i0x.chopped(1), true, doc, cp, "bcd",
        true);
    row("[head abc][I 3 d][D 0 1][I 0|cut in its head]", head + i3d + d01 + i0x.first(9), true, doc, cp,
        "bcd", true);
    row("[head abc][I 3 d][D 0 1][one byte]", head + i3d + d01 + "I", true, doc, cp, "bcd", true);
    row("[head abc][I 3 d][D 0 1|cut in its check]", head + i3d + d01.chopped(2), true, doc, cp, "abcd",
        true);
    // A record cut short with others after it is damage.
    row("[head abc][I 3 d|cut by 1][D 0 1]", head + i3d.chopped(1) + d01, true, doc, cp, "abc", false);
    row("[head abc][I 3 d][D 0 1|cut in its head][I 0 X]", head + i3d + d01.first(9) + i0x, true, doc, cp,
        "abcd", false);

    // Nothing after a damaged record is taken, though it checks.
    row("[head abc][I 3 d][D 0 1|damaged][I 0 X]", head + i3d + flipped(d01, 5) + i0x, true, doc, cp, "abcd",
        false);
    row("[head abc][I 3 d|kind Z][D 0 1]", head + QByteArray(i3d).replace(0, 1, "Z") + d01, true, doc, cp,
        "abc", false);
    // A record that checks but does not fit the text.
    row("[head abc][I 9 d][D 0 1]", head + insertRecord(9, "d") + d01, true, doc, cp, "abc", false);
    row("[head abc][D 2 5]", head + removeRecord(2, 5), true, doc, cp, "abc", false);

    // Today a header that fails its check still gives its text (unchecked),
    // and no record after it is replayed.
    row("[head abc|check damaged][I 3 d]", flipped(head, head.size() - 1) + i3d, true, doc, cp, "abc", false);
    row("[head abc|text damaged][I 3 d]", flipped(head, opening + 1) + i3d, true, doc, cp, "a7c", false);
    // A text cut short is given as far as it goes.
    row("[head abc|cut in the check]", head.chopped(2), true, doc, cp, "abc", false);
    row("[head abc|cut after ab]", head.first(opening + 2), true, doc, cp, "ab", false);
    row("[head|cut in the text's size]", head.first(opening - 3), true, doc, cp, "", false);

    // Without the names, nothing is known.
    row("[head|cut in the names]", head.first(kMagicLength + kNamesSizeBytes + 3), false, "", QString(), "",
        false);
    row("[first line only]", QByteArray(kMagic), false, "", QString(), "", false);
    row("no header: plain text", "abc\r\ndef\r\n", false, "", QString(), "", false);
    row("another version's first line", QByteArray(head).replace(18, 1, "3"), false, "", QString(), "",
        false);
    row("[head|cut in the details]", head.first(opening - kTextSizeBytes - 3), true, doc, cp, "", false);
    // A copy of the first version still reads.
    row("[version 1 head abc][I 3 d]", handWrittenVersion1(doc + '\0' + cp.toLatin1(), "abc") + i3d, true,
        doc, cp, "abcd", true);
    row("empty input", QByteArray(), false, "", QString(), "", false);
}

void TstRecoveryFormat::decode()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, named);
    QFETCH(QByteArray, document);
    QFETCH(QString, codec);
    QFETCH(QByteArray, text);
    QFETCH(bool, whole);

    const DecodedCopy d = decodeCopy(bytes);
    QCOMPARE(d.named, named);
    QCOMPARE(d.document, document);
    QCOMPARE(d.codec, codec);
    QCOMPARE(d.codec.isNull(), codec.isNull());
    QCOMPARE(d.text, text);
    QCOMPARE(d.whole, whole);
}

// The document's style, mark and file identity come back as written; a
// copy of the first version has CR LF, no mark and no file.
void TstRecoveryFormat::details_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<host::LineBreak>("style");
    QTest::addColumn<bool>("mark");
    QTest::addColumn<quint64>("inode");
    const FileIdentity id { 2049, 1234567, 42, 1700000000123456789 };
    QTest::newRow("LF, marked, a file")
        << copyOf("/a", "", "x\n", host::LineBreak::Lf, true, id) << host::LineBreak::Lf << true << id.inode;
    QTest::newRow("CR, no mark, untitled") << copyOf("Untitled", "", "x\r", host::LineBreak::Cr, false, {})
                                           << host::LineBreak::Cr << false << quint64(0);
    QTest::newRow("written by hand: LF, marked")
        << handWritten(QByteArray("/a\0", 3), "x\n", detailsBytes(1, true, id)) << host::LineBreak::Lf << true
        << id.inode;
    QTest::newRow("version 1") << handWrittenVersion1(QByteArray("/a\0", 3), "x\n") << host::LineBreak::CrLf
                               << false << quint64(0);
}

void TstRecoveryFormat::details()
{
    QFETCH(QByteArray, bytes);
    QFETCH(host::LineBreak, style);
    QFETCH(bool, mark);
    QFETCH(quint64, inode);
    const DecodedCopy d = decodeCopy(bytes);
    QVERIFY(d.whole);
    QCOMPARE(d.lineBreak, style);
    QCOMPARE(d.mark, mark);
    QCOMPARE(d.identity.inode, inode);
    if (inode)
        QCOMPARE(d.identity, (FileIdentity { 2049, 1234567, 42, 1700000000123456789 }));
}

void TstRecoveryFormat::startsCopy_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("copy");
    QTest::newRow("a whole copy") << copyOf("/a", "", "x") << true;
    QTest::newRow("version 1") << handWrittenVersion1("/a", "x") << true;
    QTest::newRow("the first line only") << QByteArray(kMagic) << true;
    QTest::newRow("the first line cut short") << QByteArray(kMagic).chopped(1) << false;
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("plain text") << QByteArray("scrivlet recovery notes\n") << false;
    QTest::newRow("random bytes") << QByteArray("\x8f\x01\xfe\x00\x13\x37\xc0\xde", 8) << false;
    QTest::newRow("version 3") << QByteArray("scrivlet recovery 3\n") << false;
}

void TstRecoveryFormat::startsCopy()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, copy);
    QCOMPARE(host::recoveryformat::startsCopy(bytes), copy);
}

QTEST_GUILESS_MAIN(TstRecoveryFormat)
#include "tst_recoveryformat.moc"
