// File names carried as their exact bytes, from a folder read to a file
// written, and back from the settings store.
#include "host/files/documentfile.h"
#include "host/files/drives.h"
#include "host/files/names.h"
#include "host/files/settingsstore.h"
#include "host/files/textcodec.h"
#include "testenv.h"

#include <QTest>

#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace host;

namespace {

// Bytes 0xff 0xfe, and the name Qt decodes them as: each byte as U+FFFD.
const QByteArray kBadName = "bad\xff\xfename.txt";
// Valid UTF-8 in which U+FFFD itself stands twice, as the bytes ef bf bd. Qt decodes this name and
// kBadName to the same text, so a path that passed through Qt's decoding could no longer say which
// of the two files it meant.
const QByteArray kTwinName = "bad\xef\xbf\xbd\xef\xbf\xbdname.txt";

QByteArray native(const TestEnv &env)
{
    return env.nativeScratch();
}

// The path stays in bytes here, so neither the setup nor the later check leans on the decodeName
// and encodeName under test.
void writeRaw(const QByteArray &path, const QByteArray &bytes)
{
    TestEnv::writeBytesAt(path, bytes);
}

QByteArray readRaw(const QByteArray &path)
{
    return TestEnv::readBytesAt(path);
}

} // namespace

// Qt Test runs each _data slot first, then the slot of the same name once per row. The first slots
// check the mapping between bytes and text alone; the later ones check that file operations,
// dialog names and the settings store keep to it.
class TestNames : public QObject {
    Q_OBJECT
private slots:
    void bytesRoundTrip_data();
    void bytesRoundTrip();
    void textsThatCarryNoName_data();
    void textsThatCarryNoName();
    void shownReadably();
    void writtenAndReadBesideItsTwin_data();
    void writtenAndReadBesideItsTwin();
    void refusedNameWritesNothing();
    void namesFromQtDialogsFoundOnDisk_data();
    void namesFromQtDialogsFoundOnDisk();
    void settingsKeepEscapes();
};

// Each byte that is not part of valid UTF-8 becomes one code point, U+F700 plus the byte: 0xff
// gives U+F7FF, 0x80 gives U+F780. Such bytes are 0x80 or above, so the escapes lie in U+F780 to
// U+F7FF.
void TestNames::bytesRoundTrip_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");

    QTest::newRow("ascii") << QByteArray("notes.txt") << QStringLiteral("notes.txt");
    QTest::newRow("utf-8") << QByteArray("caf\xc3\xa9") << QStringLiteral("caf\u00e9");
    QTest::newRow("outside the BMP") << QByteArray("\xf0\x9f\x93\x9d") << QStringLiteral("\U0001F4DD");
    QTest::newRow("U+FFFD itself") << QByteArray("\xef\xbf\xbd") << QStringLiteral("\uFFFD");
    QTest::newRow("0xff 0xfe") << kBadName << QStringLiteral("bad\uF7FF\uF7FEname.txt");
    QTest::newRow("latin-1 e acute") << QByteArray("caf\xe9") << QStringLiteral("caf\uF7E9");
    QTest::newRow("stray continuation") << QByteArray("a\x80z") << QStringLiteral("a\uF780z");
    // e2 82 would begin a three-byte sequence. With the third byte absent, both bytes are escaped
    // one by one rather than merged into a single mark.
    QTest::newRow("cut sequence at the end") << QByteArray("a\xe2\x82") << QStringLiteral("a\uF7E2\uF782");
    // A lax decoder would read c0 af as '/', which would split the name into two path parts. As
    // two escapes it stays one name.
    QTest::newRow("overlong slash") << QByteArray("\xc0\xaf") << QStringLiteral("\uF7C0\uF7AF");
    // These three bytes would spell U+D800, a surrogate, which UTF-8 does not allow.
    QTest::newRow("encoded surrogate") << QByteArray("\xed\xa0\x80") << QStringLiteral("\uF7ED\uF7A0\uF780");
    // Would be U+110000, one past the last code point.
    QTest::newRow("beyond U+10FFFF") << QByteArray("\xf4\x90\x80\x80")
                                     << QStringLiteral("\uF7F4\uF790\uF780\uF780");
    // Valid UTF-8 for a code point of the escape range is escaped too, so
    // that it cannot be mistaken for the single byte that code point stands for.
    QTest::newRow("UTF-8 of an escape") << QByteArray("\xef\x9f\xbf") << QStringLiteral("\uF7EF\uF79F\uF7BF");
    // U+F77F and U+F800 lie just outside the escape range on either side, so their UTF-8 decodes
    // in the ordinary way.
    QTest::newRow("next to the escapes")
        << QByteArray("\xef\x9d\xbf\xef\xa0\x80") << QStringLiteral("\uF77F\uF800");
}

void TestNames::bytesRoundTrip()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    // Both directions are compared with the row's own values, so two errors that cancel each other
    // out in a round trip still show.
    QCOMPARE(decodeName(bytes), text);
    QCOMPARE(encodeName(text), bytes);
    QVERIFY(carriesName(text));
}

void TestNames::textsThatCarryNoName_data()
{
    QTest::addColumn<QString>("text");
    // A string literal cannot spell a lone surrogate, so it is put in as a QChar.
    QTest::newRow("lone high surrogate") << QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b");
    QTest::newRow("lone low surrogate") << QString(QChar(0xDC00));
    // Encoding these escapes would give c3 a9, which decodes as U+00E9 and not as the two escapes:
    // the text does not survive the way there and back.
    QTest::newRow("escapes of bytes that form UTF-8") << QStringLiteral("caf\uF7C3\uF7A9");
    // A settings file's \x00 escape could give one; the system would stop at it.
    QTest::newRow("NUL") << QStringLiteral("n.txt") + QChar(0) + QStringLiteral(".bak");
}

// Such a text would name a file other than the one it reads as, so every
// file operation refuses it.
void TestNames::textsThatCarryNoName()
{
    QFETCH(QString, text);
    QVERIFY(!carriesName(text));
    QString mapped;
    QCOMPARE(toHostPath(QStringLiteral("/tmp/") + text, &mapped).number, int(ErrBadFileName));
}

void TestNames::shownReadably()
{
    // Each escape is shown as one U+FFFD, the same text Qt would show. That form is for reading
    // only, since the byte is lost in it.
    QCOMPARE(displayName(decodeName(kBadName)), QStringLiteral("bad\uFFFD\uFFFDname.txt"));
    QCOMPARE(
        displayName(QStringLiteral("c:\\docs\\caf\u00e9.txt")), QStringLiteral("c:\\docs\\caf\u00e9.txt"));
}

void TestNames::writtenAndReadBesideItsTwin_data()
{
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QByteArray>("other");
    // Each twin is the target once and the bystander once, so a mix-up in either direction is
    // caught.
    QTest::newRow("bytes 0xff 0xfe") << kBadName << kTwinName;
    QTest::newRow("its U+FFFD twin") << kTwinName << kBadName;
}

void TestNames::writtenAndReadBesideItsTwin()
{
    QFETCH(QByteArray, target);
    QFETCH(QByteArray, other);
    TestEnv env;
    const QByteArray folder = native(env) + '/';
    writeRaw(folder + target, "old target");
    writeRaw(folder + other, "other");

    // The whole path is decoded, folder included, and from here on the host functions get text
    // only.
    const QString path = decodeName(folder + target);
    QVERIFY(!writeDocumentFile(path, { QByteArrayView("new text\r\n") }).failed());
    QCOMPARE(readRaw(folder + target), QByteArray("new text\r\n"));
    // A write that went through U+FFFD would have landed on the twin and changed these bytes.
    QCOMPARE(readRaw(folder + other), QByteArray("other"));

    QByteArray utf8;
    QVERIFY(!readDocumentBytes(path, TextCodec::system(), &utf8).failed());
    QCOMPARE(utf8, QByteArray("new text\r\n"));
    // Nothing else appeared beside them.
    FolderEntries entries;
    QVERIFY(!readFolder(decodeName(native(env)), &entries).failed());
    QCOMPARE(entries.files.size(), 2);
}

void TestNames::refusedNameWritesNothing()
{
    TestEnv env;
    // The two escapes spell c3 a9, valid UTF-8, so the name is refused. The refusal has to come
    // before a file is created, as the empty folder below shows.
    const QString path = env.scratch() + QStringLiteral("/caf\uF7C3\uF7A9.txt");
    const HostError e = writeDocumentFile(path, { QByteArrayView("text") });
    QCOMPARE(e.number, int(ErrBadFileName));
    FolderEntries entries;
    QVERIFY(!readFolder(env.scratch(), &entries).failed());
    QVERIFY(entries.files.isEmpty());
}

void TestNames::namesFromQtDialogsFoundOnDisk_data()
{
    QTest::addColumn<QList<QByteArray>>("onDisk"); // under the scratch folder
    QTest::addColumn<QString>("shown"); // as Qt's dialog gives it back
    QTest::addColumn<QByteArray>("exact"); // empty: refused
    // Both kBadName and kTwinName look like this in a dialog; what is on disk decides which one is
    // meant.
    const QString shownBad = QStringLiteral("/bad\uFFFD\uFFFDname.txt");

    QTest::newRow("plain name") << QList<QByteArray> { "plain.txt" } << QStringLiteral("/plain.txt")
                                << QByteArray("/plain.txt");
    QTest::newRow("the one name Qt shows so")
        << QList<QByteArray> { kBadName } << shownBad << QByteArray("/" + kBadName);
    QTest::newRow("a real U+FFFD alone")
        << QList<QByteArray> { kTwinName } << shownBad << QByteArray("/" + kTwinName);
    // Two entries fit the shown text. Picking one could open or overwrite the wrong file, so an
    // error is expected instead.
    QTest::newRow("twins cannot be told apart")
        << QList<QByteArray> { kBadName, kTwinName } << shownBad << QByteArray();
    // Nothing on disk fits, so the text is encoded as it stands and each U+FFFD becomes ef bf bd,
    // which is kTwinName.
    QTest::newRow("a new name stays as typed")
        << QList<QByteArray> {} << shownBad << QByteArray("/" + kTwinName);
    // The lost byte is in the folder's name, so the search has to cover the parent parts of the
    // path as well as the last one.
    QTest::newRow("in a folder Qt shows so")
        << QList<QByteArray> { "dir\xff/in.txt" } << QStringLiteral("/dir\uFFFD/in.txt")
        << QByteArray("/dir\xff/in.txt");
}

void TestNames::namesFromQtDialogsFoundOnDisk()
{
    QFETCH(QList<QByteArray>, onDisk);
    QFETCH(QString, shown);
    QFETCH(QByteArray, exact);
    TestEnv env;
    for (const QByteArray &name : onDisk) {
        writeRaw(native(env) + '/' + name, "x");
    }
    QString found;
    // QFile::decodeName turns the scratch path into text as Qt does, so the whole argument looks
    // like a dialog's answer.
    const HostError e = exactHostPath(QFile::decodeName(native(env)) + shown, &found);
    if (exact.isEmpty()) {
        QCOMPARE(e.number, int(ErrBadFileName));
        QVERIFY2(
            e.description.contains(QStringLiteral("bad\uFFFD\uFFFDname.txt")), qPrintable(e.description));
    } else {
        QVERIFY(!e.failed());
        // Compared as bytes, since the twins differ there even where their shown texts are equal.
        QCOMPARE(encodeName(found), native(env) + exact);
    }
}

// The store is a text file: the escapes go there as UTF-8 and come back.
void TestNames::settingsKeepEscapes()
{
    TestEnv env;
    const QString folder = decodeName("/srv/dir\xff\xfe");
    const QString recent = decodeName("c:\\docs\\" + kBadName);
    {
        // This store is gone before the next one opens the same path, so nothing held in the first
        // object can answer the reads below.
        SettingsStore store = SettingsStore::atPath(env.settingsFile());
        QVERIFY(!store.SaveSetting(QStringLiteral("Settings"), QStringLiteral("Folder"), folder).failed());
        QVERIFY(!store.SaveSetting(QStringLiteral("Recent Files"), QStringLiteral("RecentFile1"), recent)
                     .failed());
    }
    SettingsStore again = SettingsStore::atPath(env.settingsFile());
    QCOMPARE(encodeName(again.GetSetting(QStringLiteral("Settings"), QStringLiteral("Folder"))),
        QByteArray("/srv/dir\xff\xfe"));
    QCOMPARE(encodeName(again.GetSetting(QStringLiteral("Recent Files"), QStringLiteral("RecentFile1"))),
        "c:\\docs\\" + kBadName);
}

QTEST_MAIN(TestNames)
#include "tst_names.moc"
