/*
 * Checks how documents are read from and written to disk, by running the real calls on scratch
 * files and on fixture files. The reading tests compare decoded UTF-8 text, the codec that was
 * used and the error number, with readDocumentBytes giving the whole text and readDocument feeding
 * a sink piece by piece. The writing tests call writeFileAtomically and then look at the file's
 * content, mode and links and at the folder around it, so that a failed write shows as old text
 * kept and no stray file. Tests that change process-wide or folder state put it back through scope
 * guards, because later tests run in the same process.
 */
#include "host/files/documentfile.h"
#include "host/files/linebreaks.h"
#include "host/files/readahead.h"

#include "testenv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QStringDecoder>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace host;

namespace {

// Builds the expected description from the same errno text the system gives, so the comparisons
// hold in whatever language strerror answers.
QString platformText(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

// Every name in a folder, hidden ones too: a temporary file left behind shows.
QStringList namesIn(const QString &folder)
{
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Uses lstat, so a symbolic link reports its own mode and not its target's. The mask keeps
// set-user-ID, set-group-ID and sticky bits beside the permissions. The failure value has bits
// outside 07777, so it cannot equal a mode a test expects.
mode_t modeOf(const QString &path)
{
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return mode_t(-1);
    return st.st_mode & 07777;
}

QByteArray linkText(const QString &path)
{
    char buf[4096];
    // readlink adds no terminating NUL, so the count it returns is the only mark of where the text
    // ends. A path that is not a link gives an empty result, which makes a link replaced by a
    // plain file show up as a mismatch.
    const ssize_t n = ::readlink(QFile::encodeName(path).constData(), buf, sizeof buf);
    return n < 0 ? QByteArray() : QByteArray(buf, n);
}

// 14 bytes repeated 50 times, 700 bytes in all: small enough to be stored under the 64 KiB limits
// that some write tests set up.
QByteArray oldText()
{
    return QByteArray("the old text\r\n").repeated(50);
}

} // namespace

class TstDocumentFile : public QObject {
    Q_OBJECT

private slots:
    void read_data();
    void read();
    void readUtf16BeforeTheCodePage_data();
    void readUtf16BeforeTheCodePage();
    void realFiles_data();
    void realFiles();
    void readWholeLargeFile();
    void readInPieces_data();
    void readInPieces();
    void fileChangesWhileRead_data();
    void fileChangesWhileRead();
    void readFileWithoutSize();
    void readTooLarge();
    void readWithoutPermission();

    void writeChunks();
    void writeNewFile_data();
    void writeNewFile();
    void writeKeepsMode_data();
    void writeKeepsMode();
    void writeKeepsOwnerAsRoot();
    void writeThroughSymlink();
    void writeThroughDanglingSymlink();
    void writeIntoMissingFolder();
    void writeOverFolder();
    void writeBeyondFileSizeLimit();
    void writeOnFullDisk();
    void writeIntoReadOnlyFolder();

private:
    // One test object runs all the slots, so files of earlier tests can still lie here. Tests that
    // list a folder therefore use a subfolder of their own or filter the listing by name.
    TestEnv env_;
};

void TstDocumentFile::read_data()
{
    QTest::addColumn<QString>("kind"); // "file", "folder" or "none"
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("error");
    QTest::addColumn<QByteArray>("text");

    // This row and the next both fail with ENOENT. What differs is the number: a missing name in
    // an existing folder is "file not found", a missing folder on the way is "path not found".
    QTest::newRow("missing file") << "none"
                                  << "missing.txt" << QByteArray() << int(ErrFileNotFound) << QByteArray();
    QTest::newRow("missing folder") << "none"
                                    << "nowhere/missing.txt" << QByteArray() << int(ErrPathNotFound)
                                    << QByteArray();
    QTest::newRow("folder") << "folder"
                            << "afolder" << QByteArray() << int(ErrPathFileAccess) << QByteArray();
    QTest::newRow("empty") << "file"
                           << "empty.txt" << QByteArray() << int(ErrNone) << QByteArray();
    QTest::newRow("CR LF text") << "file"
                                << "crlf.txt" << QByteArray("one\r\ntwo\r\n") << int(ErrNone)
                                << QByteArray("one\r\ntwo\r\n");
    QTest::newRow("LF text") << "file"
                             << "lf.txt" << QByteArray("one\ntwo\n\nfour") << int(ErrNone)
                             << QByteArray("one\ntwo\n\nfour");
    QTest::newRow("CR text") << "file"
                             << "cr.txt" << QByteArray("one\rtwo\r") << int(ErrNone)
                             << QByteArray("one\rtwo\r");
    // Holds CR LF, LF, CR and the reversed pair LF CR side by side. The expected text equals the
    // input, so reading must not convert or merge any of them.
    QTest::newRow("mixed breaks") << "file"
                                  << "mixed.txt" << QByteArray("a\r\nb\nc\rd\n\re") << int(ErrNone)
                                  << QByteArray("a\r\nb\nc\rd\n\re");
    // The literal is split after \x9F because a hex escape takes as many hex digits as follow, and
    // the "e" would be read as one of them.
    QTest::newRow("non-ASCII") << "file"
                               << "utf8.txt"
                               << QByteArray("Gr\xC3\xBC\xC3\x9F"
                                             "e \xE2\x82\xAC\n")
                               << int(ErrNone)
                               << QByteArray("Gr\xC3\xBC\xC3\x9F"
                                             "e \xE2\x82\xAC\n");
    QTest::newRow("UTF-8 mark") << "file"
                                << "mark.ini" << QByteArray("\xEF\xBB\xBFkey=\xC3\xA9\n") << int(ErrNone)
                                << QByteArray("key=\xC3\xA9\n");
    // Twenty valid two-byte characters and one byte that is not UTF-8: the file is still taken as
    // UTF-8 and the stray byte comes through unchanged. Compare the "invalid UTF-8" row, where the
    // bad byte is the only non-ASCII one and the file is refused.
    QTest::newRow("UTF-8 with a stray byte")
        << "file"
        << "stray.txt" << QByteArray("\xC3\xA9").repeated(20) + "\xE9\n"
        << int(ErrNone) << QByteArray("\xC3\xA9").repeated(20) + "\xE9\n";
    // The length 9 is given because the constructor would otherwise stop at the NUL and the file
    // would hold just "text".
    QTest::newRow("NUL byte") << "file"
                              << "nul.txt" << QByteArray("text\0more", 9) << int(ErrNotText) << QByteArray();
    QTest::newRow("invalid UTF-8") << "file"
                                   << "latin1.txt" << QByteArray("caf\xE9\r\n") << int(ErrNotText)
                                   << QByteArray();
    // After the mark ff fe the low byte comes first: 52 00 is U+0052 "R" and e9 00 is U+00E9,
    // which is C3 A9 in UTF-8. The mark itself does not appear in the text.
    QTest::newRow("UTF-16 LE") << "file"
                               << "le.reg" << QByteArray::fromHex("fffe 5200 e900 0a00") << int(ErrNone)
                               << QByteArray("R\xC3\xA9\n");
    QTest::newRow("UTF-16 BE") << "file"
                               << "be.txt" << QByteArray::fromHex("feff 0052 00e9 000a") << int(ErrNone)
                               << QByteArray("R\xC3\xA9\n");
    // Three bytes follow the two-byte mark, so the last UTF-16 unit is only half there.
    QTest::newRow("UTF-16 mark, odd length")
        << "file"
        << "odd.txt" << QByteArray::fromHex("fffe 5200 0a") << int(ErrNotText) << QByteArray();
    // 3d d8 is the unit D83D, a high surrogate with no low surrogate after it.
    QTest::newRow("UTF-16 mark, lone surrogate")
        << "file"
        << "lone.txt" << QByteArray::fromHex("fffe 3dd8") << int(ErrNotText) << QByteArray();
}

void TstDocumentFile::read()
{
    QFETCH(QString, kind);
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(int, error);
    QFETCH(QByteArray, text);

    // For the "none" kind nothing is created, so the path stays a name that does not exist.
    QString path = env_.scratch(name);
    if (kind == QLatin1String("file"))
        path = env_.writeFile(name, bytes);
    else if (kind == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(path));

    // A value no row expects as text. It shows below that a failed read leaves the caller's buffer
    // as it was.
    QByteArray got = "untouched";
    const HostError e = readDocumentBytes(path, TextCodec(QStringConverter::Utf8), &got);
    QCOMPARE(e.number, error);
    if (error == ErrNone) {
        QCOMPARE(got, text);
        return;
    }
    QCOMPARE(got, QByteArray("untouched"));
    // Errors that come from the system must carry its exact text. ErrNotText has no errno behind
    // it, so there the description only has to be present.
    if (error == ErrFileNotFound || error == ErrPathNotFound)
        QCOMPARE(e.description, platformText(ENOENT));
    else if (error == ErrPathFileAccess)
        QCOMPARE(e.description, platformText(EISDIR));
    else
        QVERIFY(!e.description.isEmpty());
}

// A UTF-16 mark is looked at before the code page, which takes any bytes
// here; what does not read as UTF-16 is the code page's.
void TstDocumentFile::readUtf16BeforeTheCodePage_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("utf16");
    QTest::newRow("UTF-16 LE") << QByteArray::fromHex("fffe 6100 0d00 0a00") << QByteArray("a\r\n") << true;
    QTest::newRow("UTF-16 BE") << QByteArray::fromHex("feff 0061 000d 000a") << QByteArray("a\r\n") << true;
    // Seven bytes cannot be whole UTF-16 units, so everything is read as Latin1, the mark
    // included: FF becomes C3 BF, FE becomes C3 BE, and E9 becomes C3 A9.
    QTest::newRow("odd length") << QByteArray::fromHex("fffe 63 61 66 e9 21")
                                << QByteArray("\xC3\xBF\xC3\xBE") + "caf\xC3\xA9!" << false;
    // D83D stands alone, so the four bytes are read one by one: FE, FF and D8 become two bytes
    // each, and 3D is "=".
    QTest::newRow("lone surrogate") << QByteArray::fromHex("feff d83d")
                                    << QByteArray("\xC3\xBE\xC3\xBF\xC3\x98=") << false;
}

void TstDocumentFile::readUtf16BeforeTheCodePage()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, text);
    QFETCH(bool, utf16);
    const QString path = env_.writeFile("marked.txt", bytes);
    // Needs a name and must outlive the read, since the reported codec is checked by its address
    // and not by its properties.
    const TextCodec latin1(QStringConverter::Latin1);
    QByteArray got;
    const TextCodec *used = nullptr;
    QVERIFY(!readDocumentBytes(path, latin1, &got, nullptr, &used).failed());
    QCOMPARE(got, text);
    // A file starting with FF carries the little-endian mark, one starting with FE the big-endian
    // mark. The UTF-16 codecs are shared objects, so comparing addresses works for them too.
    if (!utf16)
        QCOMPARE(used, &latin1);
    else
        QCOMPARE(used, bytes.startsWith('\xFF') ? &TextCodec::utf16Le() : &TextCodec::utf16Be());
}

namespace {

// The rows below place their bytes relative to this size. If it stopped matching the reader's own
// piece, they could still pass without anything lying at a border.
constexpr qsizetype kPieceBytes = qsizetype(1) << 20; // the reader's piece

// Records what a reader hands on, and how often it starts over.
struct RecordingSink : TextSink {
    QByteArray text;
    // Counts the first start as well: a plain read gives 1, and a read that changes to the code
    // page midway gives 2.
    int restarts = 0;
    // Called after the piece has been added, with the number of bytes collected since the last
    // restart. May be left empty.
    std::function<void(qsizetype)> onAppend;
    HostError restart(qint64) override
    {
        // Text decoded before a restart used the wrong codec. Dropping it keeps the result from
        // being a mix of two decodings.
        text.clear();
        ++restarts;
        return {};
    }
    HostError append(QByteArrayView utf8) override
    {
        text.append(utf8);
        if (onAppend)
            onAppend(text.size());
        return {};
    }
};

// ASCII filler up to at, then tail: tail starts exactly at byte at.
QByteArray at(qsizetype at, const QByteArray &tail)
{
    QByteArray bytes;
    bytes.reserve(at + tail.size());
    // The filler line is 61 bytes, less than the 64 the loop asks room for, so it cannot run past
    // the wanted offset. For at = 1048575 it adds 17189 lines, 1048529 bytes, and the next line
    // fills the remaining 46 with "x". A line longer than 64 bytes could overshoot and make that
    // count negative.
    while (bytes.size() + 64 <= at)
        bytes += "filler text on a line of its own, with breaks of all kinds:\r\n";
    bytes += QByteArray(at - bytes.size(), 'x');
    return bytes + tail;
}

// Decodes through Qt directly and not through TextCodec, so the expected text does not depend on
// the class being tested.
QByteArray windows1252(const QByteArray &bytes)
{
    QStringDecoder decode("windows-1252");
    return QString(decode(bytes)).toUtf8();
}

} // namespace

// Files of more than one piece, with what matters at the borders between
// pieces: each reads as the whole file would.
void TstDocumentFile::readInPieces_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("error");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("legacy");
    const qsizetype b = kPieceBytes;
    // Returns its argument unchanged. It marks rows whose expected text is the input itself.
    const auto utf8 = [](const QByteArray &bytes) { return bytes; };
    const auto row = [](const char *name, const QByteArray &bytes, int error, const QByteArray &text,
                         bool legacy) { QTest::newRow(name) << bytes << error << text << legacy; };
    for (const QByteArray &character :
        { QByteArray("\xC3\xA9"), QByteArray("\xE6\xBC\xA2"), QByteArray("\xF0\x9F\x98\x80") }) {
        // Tries each way to split a character: with the 4-byte one and cut 3, F0 9F 98 are the
        // last three bytes of the first piece and 80 is the first byte of the second. The reader
        // has to hold the incomplete part back until the rest arrives.
        for (qsizetype cut = 1; cut < character.size(); ++cut) {
            const QByteArray bytes = at(b - cut, character + " after\n");
            QTest::addRow("%d-byte character, %d byte(s) before the border", int(character.size()), int(cut))
                << bytes << 0 << utf8(bytes) << false;
        }
    }
    // CR is the last byte of the first piece and LF the first of the second.
    const QByteArray crlf = at(b - 1, "\r\nnext");
    row("CR LF across the border", crlf, 0, crlf, false);
    // Here the CR at the border is followed by "n", so it is a break by itself. The file also ends
    // in CR, with no further byte to decide whether an LF belongs to it.
    const QByteArray cr = at(b - 1, "\rnext\r");
    row("lone CR before the border", cr, 0, utf8(cr), false);
    // The byte before the border is an "x" of the filler, so this LF has no CR to pair with.
    const QByteArray lf = at(b, "\nnext\n");
    row("lone LF after the border", lf, 0, utf8(lf), false);
    // Breaks a pair at the second border, after one border has been passed without anything
    // special, and puts a 3-byte character right behind it.
    const QByteArray twoBorders = at(2 * b - 1, "\r\n\xE6\xBC\xA2\n");
    row("third piece", twoBorders, 0, utf8(twoBorders), false);
    // More than two pieces are pure ASCII, and only then does E9 followed by a space rule out
    // UTF-8. By that time text may have been handed on already, which is why a restart is
    // expected. The byte 80 is the euro sign in windows-1252 and a control character in Latin1, so
    // it tells the two apart.
    const QByteArray legacy = at(2 * b + 100, "caf\xE9 \x80\r\n");
    row("code page found in the last piece", legacy, 0, windows1252(legacy), true);
    const QByteArray legacyCr = at(b - 1, "\r\ncaf\xE9");
    row("code page after a CR LF across the border", legacyCr, 0, windows1252(legacyCr), true);
    // The empty text is only a filler for the column: the test returns after comparing the error.
    row("NUL in the last piece", at(b + 10, QByteArray("a\0b", 3)), int(ErrNotText), QByteArray(), false);
    // E6 BC opens a 3-byte character that the end of the file cuts off. An unfinished character at
    // the end counts as not UTF-8, so the code page is used for the whole file.
    row("character cut off at the end", at(b + 10, "\xE6\xBC"), 0, windows1252(at(b + 10, "\xE6\xBC")), true);
    // Even without any bytes the sink is expected to be started once.
    row("empty", QByteArray(), 0, QByteArray(), false);
}

void TstDocumentFile::readInPieces()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, error);
    QFETCH(QByteArray, text);
    QFETCH(bool, legacy);
    const QString path = env_.writeFile("pieces.txt", bytes);
    const TextCodec windows("windows-1252");
    const TextCodec utf8(QStringConverter::Utf8);
    RecordingSink sink;
    const TextCodec *used = nullptr;
    QCOMPARE(readDocument(path, utf8, sink, &windows, &used).number, error);
    // A sink may have received pieces before the error was found, so its content is not checked
    // after a failure.
    if (error)
        return;
    // Compared before the content because a differing size says more than the bare "false" of the
    // QVERIFY below.
    QCOMPARE(sink.text.size(), text.size());
    QVERIFY(sink.text == text);
    QCOMPARE(used, legacy ? &windows : &utf8);
    QCOMPARE(sink.restarts, legacy ? 2 : 1);
    // The whole-file reader gives the same.
    QByteArray whole;
    QVERIFY(!readDocumentBytes(path, TextCodec(QStringConverter::Utf8), &whole, &windows).failed());
    QVERIFY(whole == text);
}

// A file that grows or shrinks while it is read is taken as far as it
// reads, whole characters and line breaks included. The change comes at
// the first piece the sink takes, beyond what is read ahead of it.
void TstDocumentFile::fileChangesWhileRead_data()
{
    QTest::addColumn<qint64>("newSize");
    QTest::newRow("grows") << qint64(10 * kPieceBytes);
    // The cut has to lie beyond everything read before the change. With 6 pieces the check in the
    // test holds as long as kPiecesAhead is at most 3. The file starts out 8 pieces and 5 bytes
    // long.
    QTest::newRow("shrinks") << qint64(6 * kPieceBytes + 1000);
}

void TstDocumentFile::fileChangesWhileRead()
{
    QFETCH(qint64, newSize);
    // The reader is at most the pieces it may hold ahead, one it decodes
    // and one it reads beyond the sink.
    QVERIFY(6 * kPieceBytes > (kPiecesAhead + 2) * kPieceBytes);
    const QByteArray start = at(8 * kPieceBytes, "end\r\n");
    const QString path = env_.writeFile("changing.txt", start);
    RecordingSink sink;
    bool changed = false;
    // Runs inside the reader's call to append, while the read is under way. A QVERIFY that fails
    // in here leaves only the lambda, but the test is still marked as failed.
    sink.onAppend = [&](qsizetype) {
        if (changed)
            return;
        // Set before the file is touched, so the change is made once however many pieces follow.
        changed = true;
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        if (newSize > f.size()) {
            // ReadWrite opens at offset 0, so without the seek the new bytes would overwrite the
            // start. They are flushed when f goes out of scope, before the reader goes on.
            f.seek(f.size());
            f.write(QByteArray(newSize - f.size(), 'g'));
        } else {
            f.resize(newSize);
        }
    };
    const TextCodec *used = nullptr;
    QVERIFY(!readDocument(path, TextCodec(QStringConverter::Utf8), sink, nullptr, &used).failed());
    // The expected text is the file as it stands after the change, not as it was when reading
    // began.
    QByteArray now = TestEnv::readFile(path);
    QCOMPARE(sink.text.size(), now.size());
    QVERIFY(sink.text == now);
}

namespace {
// Gives an empty array when the file cannot be opened. The caller checks for that, so a missing
// fixture fails the test instead of passing as an empty document.
QByteArray fixture(const char *folder, const QString &name)
{
    QFile file(QDir(QStringLiteral(SCRIVLET_FIXTURES)).filePath(QLatin1String(folder) + u'/' + name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

// Real files as the editor reads them: the code page chosen, the first
// line break, and the bytes a save without edits writes back.
void TstDocumentFile::realFiles_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("codec");
    QTest::addColumn<bool>("mark");
    QTest::addColumn<QString>("firstText"); // what the text starts with
    const auto row
        = [](const char *folder, const char *name, const char *codec, bool mark, const char *first) {
              QTest::newRow(name) << folder << name << codec << mark << QString::fromUtf8(first);
          };
    row("realfiles", "libtool-changelog-excerpt.txt", "UTF-8", false, "2021-11-30  V\u00e1clav Haisman");
    // An empty first text matches any start, so such rows check the codec, the mark and the round
    // trip but not the decoded words.
    row("realfiles", "libsnmp-changelog-excerpt.txt", "windows-1252", false, "");
    row("realfiles", "python-tokenize-utf8-bom.txt", "UTF-8", true, "# -*- coding: utf-8 -*-");
    row("realfiles", "python-shift_jis-utf8.txt", "UTF-8", false, "Python \u306e\u958b\u767a\u306f");
    row("codepages", "cp1252-menus.txt", "windows-1252", false, "");
    row("codepages", "cp1252-short-fr.txt", "windows-1252", false, "");
    // The file is named for ISO 8859-1 but expected as windows-1252, which has the same printable
    // characters and adds others in the range 80 to 9F.
    row("codepages", "python-module_iso_8859_1.py", "windows-1252", false, "# test iso-8859-1 encoding");
    row("codepages", "cp1250-sk.txt", "windows-1250", false, "");
    row("codepages", "koi8-r-ru.txt", "KOI8-R", false, "");
    row("codepages", "cp1251-ru.txt", "windows-1251", false, "");
    row("codepages", "python-shift_jis.txt", "Shift_JIS", false, "Python \u306e\u958b\u767a\u306f");
    row("codepages", "python-euc_jp.txt", "EUC-JP", false, "Python \u306e\u958b\u767a\u306f");
    row("codepages", "python-big5.txt", "Big5", false, "");
    // GB18030 contains GB2312, so the larger code page is the one reported for this file.
    row("codepages", "python-gb2312.txt", "GB18030", false, "Python\uff08\u6d3e\u68ee\uff09");
    row("codepages", "python-euc_kr.txt", "EUC-KR", false, "");
    row("codepages", "utf16le-ja.txt", "UTF-16LE", true, "Python \u306e\u958b\u767a\u306f");
    row("codepages", "utf16be-ru.txt", "UTF-16BE", true, "");
}

void TstDocumentFile::realFiles()
{
    QFETCH(QString, folder);
    QFETCH(QString, name);
    QFETCH(QString, codec);
    QFETCH(bool, mark);
    QFETCH(QString, firstText);
    const QByteArray bytes = fixture(folder.toLatin1().constData(), name);
    QVERIFY(!bytes.isEmpty());
    const QString path = env_.writeFile(name, bytes);

    QByteArray utf8;
    const TextCodec *used = nullptr;
    const TextCodec systems(QStringConverter::Utf8);
    // UTF-8 is offered as the main codec and legacy() as the fallback. The codec that comes back
    // in used is the one actually chosen, and the rest of the test works through it.
    const HostError e = readDocumentBytes(path, systems, &utf8, &TextCodec::legacy(), &used);
    QVERIFY2(!e.failed(), qPrintable(e.description));
    QVERIFY(used);
    QCOMPARE(used->name().toUpper(), codec.toUpper());
    QCOMPARE(!used->byteOrderMark().isEmpty(), mark);
    const QString text = QString::fromUtf8(utf8);
    QVERIFY2(text.startsWith(firstText), qPrintable(text.left(40)));
    // The line breaks are the file's, the first one sets the style.
    const std::optional<LineBreak> first = firstLineBreak(utf8);
    QVERIFY(first);
    // Saved without edits: byte for byte what was read.
    bool lossy = true;
    // The reader strips the mark and fromEditor does not add it, so it is put in front again here
    // before comparing with the file's bytes.
    QCOMPARE(used->byteOrderMark().toByteArray() + used->fromEditor(utf8, &lossy), bytes);
    QVERIFY(!lossy || used->isUtf8());
}

void TstDocumentFile::readWholeLargeFile()
{
    // Several megabytes, so the read cannot come back in one short piece
    // unnoticed; a Latin1 code page checks the decoding path on the way.
    QByteArray bytes;
    for (int i = 0; bytes.size() < 6 * 1024 * 1024; ++i)
        bytes += "line " + QByteArray::number(i) + " caf\xE9\n";
    const QString path = env_.writeFile("large.txt", bytes);

    QByteArray got;
    QVERIFY(!readDocumentBytes(path, TextCodec(QStringConverter::Latin1), &got).failed());
    QByteArray want = bytes;
    // Each E9 in the input stands right before a line feed, so this replacement covers them all.
    // The text grows by one byte per line.
    want.replace("\xE9\n", "\xC3\xA9\n");
    QCOMPARE(got.size(), want.size());
    QVERIFY(got == want);
}

void TstDocumentFile::readFileWithoutSize()
{
    // Files under /proc show a size of 0 but have text up to their end.
    const QString path = QStringLiteral("/proc/self/maps");
    if (!QFileInfo(path).isFile() || QFileInfo(path).size() != 0)
        QSKIP("needs a /proc file system");
    QByteArray got;
    QVERIFY(!readDocumentBytes(path, TextCodec(QStringConverter::Utf8), &got).failed());
    QVERIFY(got.size() > 4096); // more than one piece of the reading loop
    // The file lists what is mapped into this process and changes as it runs, so it is not
    // compared with a second read. The name of a library the test has loaded and a complete last
    // line show that the text is really there to its end.
    QVERIFY(got.contains("Qt6Core"));
    QVERIFY(got.endsWith("\n"));
}

void TstDocumentFile::readTooLarge()
{
    // A sparse file: were it read, its NUL bytes would give ErrNotText.
    const QString path = env_.writeFile("huge.txt", "x");
    // One byte over the limit, without writing the data: truncate only moves the end of the file.
    QVERIFY(::truncate(QFile::encodeName(path).constData(), kMaxDocumentBytes + 1) == 0);
    QByteArray got;
    QCOMPARE(readDocumentBytes(path, TextCodec(QStringConverter::Utf8), &got).number, int(ErrTooLarge));
}

void TstDocumentFile::readWithoutPermission()
{
    if (::geteuid() == 0)
        QSKIP("root reads any file; the tst_documentfile_as_nobody test runs this as user nobody");
    const QString path = env_.writeFile("secret.txt", "hidden\r\n");
    // Leaves the owner write permission only, so the file can be found but not opened for reading.
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0200) == 0);
    QByteArray got;
    const HostError e = readDocumentBytes(path, TextCodec(QStringConverter::Utf8), &got);
    QCOMPARE(e.number, int(ErrPermissionDenied));
    QCOMPARE(e.description, platformText(EACCES));
}

void TstDocumentFile::writeChunks()
{
    const QString path = env_.scratch("chunks.txt");
    // The odd 3 bytes keep the chunk from being a multiple of a block size, and the empty chunk
    // before it must add nothing and not end the write.
    const QByteArray big(5 * 1024 * 1024 + 3, 'b');
    QVERIFY(!writeFileAtomically(
        path, { QByteArrayView("abc"), QByteArrayView(), QByteArrayView(big), QByteArrayView("\r\n") })
                 .failed());
    QVERIFY(TestEnv::readFile(path) == "abc" + big + "\r\n");

    // Writing again replaces the whole file, also with something shorter.
    QVERIFY(!writeFileAtomically(path, { QByteArrayView("short") }).failed());
    QCOMPARE(TestEnv::readFile(path), QByteArray("short"));
    // The scratch folder also holds files of other tests, hence the filter. A temporary file would
    // be seen here if its name contains "chunks".
    QCOMPARE(namesIn(env_.scratch()).filter(QStringLiteral("chunks")), QStringList { "chunks.txt" });
}

void TstDocumentFile::writeNewFile_data()
{
    QTest::addColumn<int>("mask");
    QTest::newRow("022") << 022;
    QTest::newRow("077") << 077;
    QTest::newRow("002") << 002;
    QTest::newRow("000") << 000;
}

void TstDocumentFile::writeNewFile()
{
    QFETCH(int, mask);
    // The mask belongs to the whole process. The guard restores it even when a failed check
    // returns early.
    const mode_t saved = ::umask(mode_t(mask));
    const auto restore = qScopeGuard([saved] { ::umask(saved); });

    // The mask is written in decimal, so 022 gives the folder "new18". Each row gets its own
    // folder and doc.txt is really new in it.
    const QString folder = env_.scratch(QStringLiteral("new%1").arg(mask));
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + "/doc.txt";
    QVERIFY(!writeFileAtomically(path, { QByteArrayView("new\r\n") }).failed());
    QCOMPARE(TestEnv::readFile(path), QByteArray("new\r\n"));
    // A new file must get the mode an ordinary open would give: 0644 for mask 022, 0600 for 077,
    // 0664 for 002. A temporary file's private mode must not remain.
    QCOMPARE(modeOf(path), mode_t(0666 & ~mask));
    QCOMPARE(namesIn(folder), QStringList { "doc.txt" });
}

void TstDocumentFile::writeKeepsMode_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("0640") << 0640;
    QTest::newRow("0755") << 0755;
    QTest::newRow("0600") << 0600;
    QTest::newRow("0604") << 0604;
}

void TstDocumentFile::writeKeepsMode()
{
    QFETCH(int, mode);
    const QString path = env_.writeFile(QStringLiteral("mode%1.txt").arg(mode, 0, 8), oldText());
    // chmod is not subject to the umask, so the file has exactly the mode of the row before it is
    // written over.
    QVERIFY(::chmod(QFile::encodeName(path).constData(), mode_t(mode)) == 0);
    QVERIFY(!writeFileAtomically(path, { QByteArrayView("replaced") }).failed());
    QCOMPARE(TestEnv::readFile(path), QByteArray("replaced"));
    QCOMPARE(modeOf(path), mode_t(mode));
}

void TstDocumentFile::writeKeepsOwnerAsRoot()
{
    if (::geteuid() != 0)
        QSKIP("only root can give a file to another owner");
    const QString path = env_.writeFile("owned.txt", oldText());
    const QByteArray native = QFile::encodeName(path);
    QVERIFY(::chown(native.constData(), 65534, 65534) == 0);
    QVERIFY(::chmod(native.constData(), 04755) == 0); // chown would clear set-user-ID
    QVERIFY(!writeFileAtomically(path, { QByteArrayView("root wrote this") }).failed());
    struct stat st;
    QVERIFY(::stat(native.constData(), &st) == 0);
    QCOMPARE(st.st_uid, uid_t(65534));
    QCOMPARE(st.st_gid, gid_t(65534));
    // Since a change of owner clears set-user-ID, the bit only survives if the writer sets the
    // owner first and the mode afterwards, as the setup above does.
    QCOMPARE(st.st_mode & 07777, mode_t(04755));
    QCOMPARE(TestEnv::readFile(path), QByteArray("root wrote this"));
}

void TstDocumentFile::writeThroughSymlink()
{
    // link2 -> link1 -> real/doc.txt, both relative.
    const QString folder = env_.scratch("links");
    const QString real = env_.writeFile("links/real/doc.txt", oldText());
    QVERIFY(::chmod(QFile::encodeName(real).constData(), 0640) == 0);
    // The first argument is stored as text and resolved from the folder the link lies in, not from
    // the current folder.
    QVERIFY(::symlink("real/doc.txt", QFile::encodeName(folder + "/link1").constData()) == 0);
    QVERIFY(::symlink("link1", QFile::encodeName(folder + "/link2").constData()) == 0);

    QVERIFY(!writeFileAtomically(folder + "/link2", { QByteArrayView("through the links") }).failed());
    QCOMPARE(TestEnv::readFile(real), QByteArray("through the links"));
    QCOMPARE(modeOf(real), mode_t(0640));
    // Both links must still hold their old text. Replacing the name that was passed in would have
    // turned link2 into a plain file and left the real one unchanged.
    QCOMPARE(linkText(folder + "/link1"), QByteArray("real/doc.txt"));
    QCOMPARE(linkText(folder + "/link2"), QByteArray("link1"));
    QCOMPARE(namesIn(folder), (QStringList { "link1", "link2", "real" }));
    QCOMPARE(namesIn(folder + "/real"), QStringList { "doc.txt" });
}

void TstDocumentFile::writeThroughDanglingSymlink()
{
    const QString folder = env_.scratch("dangling");
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(::symlink("target.txt", QFile::encodeName(folder + "/link").constData()) == 0);
    QVERIFY(!writeFileAtomically(folder + "/link", { QByteArrayView("created") }).failed());
    // The link stays, and the file it names is created beside it.
    QCOMPARE(linkText(folder + "/link"), QByteArray("target.txt"));
    QCOMPARE(TestEnv::readFile(folder + "/target.txt"), QByteArray("created"));
}

void TstDocumentFile::writeIntoMissingFolder()
{
    const QString path = env_.scratch("absent/doc.txt");
    const HostError e = writeFileAtomically(path, { QByteArrayView("text") });
    QCOMPARE(e.number, int(ErrPathNotFound));
    QCOMPARE(e.description, platformText(ENOENT));
    // The writer reports the missing folder and does not create it.
    QVERIFY(!QFileInfo::exists(env_.scratch("absent")));
    QVERIFY(namesIn(env_.scratch()).filter(QStringLiteral("doc.txt")).isEmpty());
}

void TstDocumentFile::writeOverFolder()
{
    const QString folder = env_.scratch("overfolder");
    // mkpath makes doc.txt itself a folder, so the name to be written is taken by something that
    // is not a file.
    QVERIFY(QDir().mkpath(folder + "/doc.txt"));
    const HostError e = writeFileAtomically(folder + "/doc.txt", { QByteArrayView("text") });
    QCOMPARE(e.number, int(ErrPathFileAccess));
    QVERIFY(QFileInfo(folder + "/doc.txt").isDir());
    QCOMPARE(namesIn(folder), QStringList { "doc.txt" });
}

void TstDocumentFile::writeBeyondFileSizeLimit()
{
    // A write that fails halfway: the process may not grow files past 64 KiB,
    // and is not killed for trying.
    const QString folder = env_.scratch("limited");
    const QString path = env_.writeFile("limited/doc.txt", oldText());
    rlimit saved;
    QVERIFY(::getrlimit(RLIMIT_FSIZE, &saved) == 0);
    // Set up before the limit is lowered, so every way out of the test restores it.
    const auto restore = qScopeGuard([&] { ::setrlimit(RLIMIT_FSIZE, &saved); });
    rlimit limit = saved;
    // Only the soft limit is lowered. The hard one stays, so the guard can raise the soft limit
    // again without privileges.
    limit.rlim_cur = 64 * 1024;
    QVERIFY(::setrlimit(RLIMIT_FSIZE, &limit) == 0);

    const QByteArray big(200 * 1024, 'x');
    const HostError e = writeFileAtomically(path, { QByteArrayView(big) });
    QVERIFY(e.failed());
    // EFBIG is only seen if SIGXFSZ does not end the process, which is its default effect. The 200
    // KiB cannot fit under the 64 KiB limit, so the write is sure to break off.
    QCOMPARE(e.description, platformText(EFBIG));
    QVERIFY(TestEnv::readFile(path) == oldText());
    QCOMPARE(namesIn(folder), QStringList { "doc.txt" });
}

void TstDocumentFile::writeOnFullDisk()
{
    if (::geteuid() != 0)
        QSKIP("mounting a small file system to fill needs root");
    const QString disk = env_.scratch("disk");
    QVERIFY(QDir().mkpath(disk));
    const QByteArray mountPoint = QFile::encodeName(disk);
    if (::mount("scrivlet-test", mountPoint.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k,mode=0755")
        != 0)
        QSKIP(qPrintable(QStringLiteral("cannot mount a tmpfs: %1").arg(platformText(errno))));
    const auto unmount = qScopeGuard([&] {
        // A plain umount fails while something still uses the mount. The lazy detach then takes it
        // out of the folder tree at once, so it does not stay behind in the scratch folder.
        if (::umount(mountPoint.constData()) != 0)
            ::umount2(mountPoint.constData(), MNT_DETACH);
    });

    // Written after mounting, so the old text lies on the small disk and not in the folder hidden
    // beneath it.
    const QString path = env_.writeFile("disk/doc.txt", oldText());
    const QByteArray big(256 * 1024, 'x');
    // The first chunk fits and the second, 256 KiB for a 64 KiB disk, does not: the failure comes
    // after part of the new text has been accepted.
    const HostError e = writeFileAtomically(path, { QByteArrayView("head\r\n"), QByteArrayView(big) });
    QCOMPARE(e.number, int(ErrDiskFull));
    QCOMPARE(e.description, platformText(ENOSPC));
    QVERIFY(TestEnv::readFile(path) == oldText());
    QCOMPARE(namesIn(disk), QStringList { "doc.txt" });

    // The space given back, a write that fits goes through.
    QVERIFY(!writeFileAtomically(path, { QByteArrayView("fits") }).failed());
    QCOMPARE(TestEnv::readFile(path), QByteArray("fits"));
    QCOMPARE(namesIn(disk), QStringList { "doc.txt" });
}

void TstDocumentFile::writeIntoReadOnlyFolder()
{
    if (::geteuid() == 0)
        QSKIP("root writes into any folder; the tst_documentfile_as_nobody test runs this as user nobody");
    const QString folder = env_.scratch("readonly");
    const QString path = env_.writeFile("readonly/doc.txt", oldText());
    const QByteArray nativeFolder = QFile::encodeName(folder);
    // The file itself stays writable, and only adding or removing names in the folder is
    // forbidden. The failure expected below therefore means that the writer needs the folder and
    // does not fall back to overwriting doc.txt in place.
    QVERIFY(::chmod(nativeFolder.constData(), 0555) == 0);
    // Gives the owner write access again, without which the folder's content could not be removed.
    const auto restore = qScopeGuard([&] { ::chmod(nativeFolder.constData(), 0755); });

    const HostError e = writeFileAtomically(path, { QByteArrayView("new text") });
    QCOMPARE(e.number, int(ErrPermissionDenied));
    QCOMPARE(e.description, platformText(EACCES));
    QVERIFY(TestEnv::readFile(path) == oldText());
    QCOMPARE(namesIn(folder), QStringList { "doc.txt" });
}

// Runs the slots with a QCoreApplication, so no display is needed. The moc output is included
// after it because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_GUILESS_MAIN(TstDocumentFile)
#include "tst_documentfile.moc"
