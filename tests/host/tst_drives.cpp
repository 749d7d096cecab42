// The drive map, drive paths onto host folders, and the three listers.
#include "testenv.h"

#include "host/files/documentfile.h"
#include "host/files/drives.h"
#include "host/files/listers.h"
#include "host/files/names.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace host;

namespace {
// Two drives onto scratch folders and a third onto a folder that is missing.
struct DriveMap {
    TestEnv env;
    QString c = env.scratch("c");
    QString d = env.scratch("d");
    DriveMap()
    {
        env.writeFile("c/Docs/Notes.txt", "notes\r\n");
        env.writeFile("c/Docs/b.TXT", "b");
        env.writeFile("c/Docs/page.html", "<p>");
        env.writeFile("c/Docs/page.htm", "<p>");
        env.writeFile("c/Docs/long.txte", "x");
        env.writeFile("c/Docs/.hidden.txt", "h");
        env.writeFile("c/root.txt", "r");
        QDir().mkpath(c + "/Docs/Sub");
        QDir().mkpath(c + "/.config");
        QDir().mkpath(c + "/apps");
        QDir().mkpath(d);
        qputenv(
            "SCRIVLET_DRIVES", QStringLiteral("d=%1;c=%2;x=%3").arg(d, c, env.scratch("gone")).toLocal8Bit());
    }
    ~DriveMap() { qunsetenv("SCRIVLET_DRIVES"); }
};

QString mapped(const QString &path)
{
    QString host;
    const HostError e = toHostPath(path, &host);
    return e ? QStringLiteral("error %1").arg(e.number) : host;
}
} // namespace

class TestDrives : public QObject {
    Q_OBJECT
private slots:
    void driveMapText_data();
    void driveMapText();
    void pathMapping();
    void readAndSaveThroughDrivePaths();
    void driveLister();
    void folderLister();
    void fileListerPatterns_data();
    void fileListerPatterns();
    void fileListerReadsOncePerFolderStep();
    void listersCarryEveryName_data();
    void listersCarryEveryName();
    void changeFolder_data();
    void changeFolder();
};

void TestDrives::driveMapText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("entries");
    QTest::newRow("sorted by letter")
        << "d=/media/usb;c=/srv/c" << QStringList { "c: [/srv/c]", "d: [/media/usb]" };
    QTest::newRow("upper-case letter, spaces") << " E = /mnt/e " << QStringList { "e: [/mnt/e]" };
    QTest::newRow("first of a letter wins") << "c=/a;c=/b" << QStringList { "c: [/a]" };
    QTest::newRow("malformed parts left out") << "cc=/a;=/b;d=;e/x;7=/c;f=/f" << QStringList { "f: [/f]" };
}

void TestDrives::driveMapText()
{
    QFETCH(QString, text);
    QFETCH(QStringList, entries);
    QStringList got;
    for (const Drive &d : parseDriveMap(text))
        got << d.entry();
    QCOMPARE(got, entries);
}

void TestDrives::pathMapping()
{
    DriveMap m;
    QCOMPARE(mapped("c:\\"), m.c);
    QCOMPARE(mapped("c:"), m.c);
    QCOMPARE(mapped("C:\\docs\\notes.TXT"), m.c + "/Docs/Notes.txt");
    QCOMPARE(mapped("c:\\Docs\\Sub\\"), m.c + "/Docs/Sub");
    QCOMPARE(mapped("c:/docs/sub"), m.c + "/Docs/Sub");
    // A name that does not exist keeps its spelling; so do the names below it.
    QCOMPARE(mapped("c:\\docs\\New Folder\\x.txt"), m.c + "/Docs/New Folder/x.txt");
    // ".." stays on the drive.
    QCOMPARE(mapped("c:\\docs\\..\\..\\..\\root.txt"), m.c + "/root.txt");
    QCOMPARE(mapped("m:\\x"), "error 68");
    QCOMPARE(mapped("x:\\"), "error 68");
    QCOMPARE(mapped("My Computer"), "My Computer");
    QCOMPARE(mapped(m.c + "/Docs/Notes.txt"), m.c + "/Docs/Notes.txt");
    // A host folder followed by backslashed names, and a path on the current drive.
    QCOMPARE(mapped(m.c + "\\DOCS\\sub"), m.c + "/Docs/Sub");
    const QString before = QDir::currentPath();
    QDir::setCurrent(m.c + "/apps");
    QCOMPARE(currentDrive(), QChar('c'));
    QCOMPARE(mapped("\\docs\\notes.txt"), m.c + "/Docs/Notes.txt");
    QDir::setCurrent(before);
}

void TestDrives::readAndSaveThroughDrivePaths()
{
    DriveMap m;
    QByteArray text;
    QVERIFY(!readDocumentBytes("c:\\DOCS\\notes.txt", TextCodec::system(), &text).failed());
    QCOMPARE(text, QByteArray("notes\r\n"));
    QVERIFY(!readDocumentBytes(m.c + "/Docs/Notes.txt", TextCodec::system(), &text).failed());
    QCOMPARE(text, QByteArray("notes\r\n"));
    QCOMPARE(readDocumentBytes("x:\\a.txt", TextCodec::system(), &text).number, int(ErrDeviceUnavailable));

    // Saving over a differently spelled name replaces that file, and a new
    // name is created as spelled.
    QVERIFY(!writeFileAtomically("c:\\docs\\NOTES.TXT", { QByteArrayView("changed") }).failed());
    QCOMPARE(TestEnv::readFile(m.c + "/Docs/Notes.txt"), QByteArray("changed"));
    QVERIFY(!QFile::exists(m.c + "/Docs/NOTES.TXT"));
    QVERIFY(!writeFileAtomically("c:\\docs\\Fresh.txt", { QByteArrayView("new") }).failed());
    QCOMPARE(TestEnv::readFile(m.c + "/Docs/Fresh.txt"), QByteArray("new"));
    QVERIFY(!writeFileAtomically(m.c + "/host.txt", { QByteArrayView("h") }).failed());
    QCOMPARE(TestEnv::readFile(m.c + "/host.txt"), QByteArray("h"));
    QCOMPARE(writeFileAtomically("x:\\a.txt", { QByteArrayView("h") }).number, int(ErrDeviceUnavailable));
}

void TestDrives::driveLister()
{
    DriveMap m;
    DriveListBox drive1;
    QCOMPARE(drive1.ListCount(), 3);
    QCOMPARE(drive1.List(0), "c: [" + QDir::toNativeSeparators(m.c) + "]");
    QCOMPARE(drive1.List(1).left(3), "d: ");
    QVERIFY(!drive1.SetDrive("d:\\").failed());
    QCOMPARE(drive1.Drive(), drive1.List(1));
    // "My\" names drive m, which is not there; x's folder is missing.
    QCOMPARE(drive1.SetDrive("My\\").number, int(ErrDeviceUnavailable));
    QCOMPARE(drive1.SetDrive("x:\\").number, int(ErrDeviceUnavailable));
    QCOMPARE(drive1.Drive(), drive1.List(1));
    // The count reads the map afresh.
    qputenv("SCRIVLET_DRIVES", ("c=" + m.c).toLocal8Bit());
    QCOMPARE(drive1.ListCount(), 1);
}

void TestDrives::folderLister()
{
    DriveMap m;
    DirListBox dir1;
    QVERIFY(!dir1.SetPath("c:").failed());
    QCOMPARE(dir1.Path(), "c:\\");
    QCOMPARE(dir1.ListCount(), 2); // .config is hidden
    QCOMPARE(dir1.List(0), "c:\\apps");
    QCOMPARE(dir1.List(1), "c:\\Docs");
    QVERIFY(!dir1.SetPath("c:\\DOCS\\").failed());
    QCOMPARE(dir1.Path(), "c:\\DOCS");
    QCOMPARE(dir1.List(0), "c:\\DOCS\\Sub");
    QVERIFY(!dir1.SetPath(dir1.List(0)).failed());
    QVERIFY(!dir1.SetPath("..").failed());
    QCOMPARE(dir1.Path(), "c:\\DOCS");
    QVERIFY(!dir1.SetPath("..").failed());
    QCOMPARE(dir1.Path(), "c:\\");
    QVERIFY(!dir1.SetPath("..").failed());
    QCOMPARE(dir1.Path(), "c:\\");
    // Back up into a folder left by a listed subfolder: the read made then
    // stands; a full path reads afresh.
    QVERIFY(!dir1.SetPath(dir1.List(0)).failed());
    QDir().mkpath(m.c + "/added");
    QVERIFY(!dir1.SetPath("..").failed());
    QCOMPARE(dir1.ListCount(), 2);
    QVERIFY(!dir1.SetPath("c:\\").failed());
    QCOMPARE(dir1.ListCount(), 3);
    // Failures leave the folder where it was.
    QCOMPARE(dir1.SetPath("My Computer").number, int(ErrPathNotFound));
    QCOMPARE(dir1.SetPath("c:\\nowhere").number, int(ErrPathNotFound));
    QCOMPARE(dir1.SetPath("x:\\").number, int(ErrDeviceUnavailable));
    QCOMPARE(dir1.SetPath("c:\\root.txt").number, int(ErrPathFileAccess));
    QCOMPARE(dir1.Path(), "c:\\");
}

void TestDrives::fileListerPatterns_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("txt, any case, not .txte") << "*.txt" << QStringList { "b.TXT", "Notes.txt" };
    QTest::newRow("htm takes .html") << "*.htm" << QStringList { "page.htm", "page.html" };
    QTest::newRow("html alone") << "*.html" << QStringList { "page.html" };
    QTest::newRow("every file") << "*.*"
                                << QStringList { "b.TXT", "long.txte", "Notes.txt", "page.htm", "page.html" };
    QTest::newRow("none") << "*.reg" << QStringList {};
}

void TestDrives::fileListerPatterns()
{
    QFETCH(QString, pattern);
    QFETCH(QStringList, names);
    DriveMap m;
    FileListBox file1;
    QVERIFY(!file1.SetPath("c:\\Docs").failed());
    QVERIFY(!file1.SetFileName(pattern).failed());
    QStringList got;
    for (int i = 0; i < file1.ListCount(); ++i)
        got << file1.List(i);
    QCOMPARE(got, names);
}

void TestDrives::fileListerReadsOncePerFolderStep()
{
    DriveMap m;
    DirListBox dir1;
    FileListBox file1(&dir1);
    QVERIFY(!dir1.SetPath("c:\\Docs").failed());
    QVERIFY(!file1.SetPath(dir1.Path()).failed());
    QVERIFY(!file1.SetFileName("*.log").failed());
    QCOMPARE(file1.ListCount(), 0);
    m.env.writeFile("c/Docs/new.log", "l");
    // Several patterns over one folder step share its read...
    QVERIFY(!file1.SetPath(dir1.Path()).failed());
    QVERIFY(!file1.SetFileName("*.log").failed());
    QCOMPARE(file1.ListCount(), 0);
    // ...and the next step reads it again.
    QVERIFY(!dir1.SetPath("c:\\Docs").failed());
    QVERIFY(!file1.SetPath(dir1.Path()).failed());
    QCOMPARE(file1.ListCount(), 1);
    // A file list that follows no folder list reads every time.
    FileListBox alone;
    QVERIFY(!alone.SetPath("c:\\Docs").failed());
    QVERIFY(!alone.SetFileName("*.log").failed());
    m.env.writeFile("c/Docs/second.log", "l");
    QVERIFY(!alone.SetPath("c:\\Docs").failed());
    QCOMPARE(alone.ListCount(), 2);
}

// The two kinds of name a drive path alone would lose: a "\\" inside a
// name, and bytes that are not UTF-8 (beside the name Qt decodes them as).
void TestDrives::listersCarryEveryName_data()
{
    QTest::addColumn<QByteArray>("folder");
    QTest::addColumn<QByteArray>("file");
    QTest::newRow("backslash") << QByteArray("x\\y") << QByteArray("a\\b.txt");
    QTest::newRow("not UTF-8") << QByteArray("dir\xff") << QByteArray("caf\xe9.txt");
    QTest::newRow("U+FFFD") << QByteArray("dir\xef\xbf\xbd") << QByteArray("caf\xef\xbf\xbd.txt");
}

void TestDrives::listersCarryEveryName()
{
    QFETCH(QByteArray, folder);
    QFETCH(QByteArray, file);
    DriveMap m;
    const QByteArray odd = QFile::encodeName(m.c) + "/Odd/";
    TestEnv::writeBytesAt(odd + folder + '/' + file, "x");
    // The lossy twin of the folder, so that a lossy lister would mix them up.
    TestEnv::writeBytesAt(odd + "dir\xef\xbf\xbd/twin.log", "t");
    TestEnv::writeBytesAt(odd + "dir\xff/twin.log", "t");

    DirListBox dir1;
    FileListBox file1(&dir1);
    QVERIFY(!dir1.SetPath("c:\\Odd").failed());
    const QString name = decodeName(folder);
    int i = 0;
    while (i < dir1.ListCount() && dir1.List(i) != "c:\\Odd\\" + name)
        ++i;
    QVERIFY(i < dir1.ListCount());
    QCOMPARE(encodeName(dir1.HostPathOf(i)), odd + folder);
    QVERIFY(!dir1.SetPath(dir1.List(i)).failed());
    QVERIFY(!file1.SetPath(dir1.Path()).failed());
    QVERIFY(!file1.SetFileName("*.txt").failed());
    QCOMPARE(file1.ListCount(), 1);
    QCOMPARE(file1.List(0), decodeName(file));
    QCOMPARE(encodeName(file1.HostPathOf(0)), odd + folder + '/' + file);
    QVERIFY(!dir1.SetPath("..").failed());
    QCOMPARE(dir1.Path(), "c:\\Odd");

    // Entered by its host folder, as the tree does for a node whose key the
    // drive layer would read otherwise.
    QVERIFY(!dir1.SetPathAt("c:\\Odd\\" + name, decodeName(odd + folder)).failed());
    QVERIFY(!file1.SetPath(dir1.Path()).failed());
    QCOMPARE(encodeName(file1.HostPathOf(0)), odd + folder + '/' + file);
}

// A folder that cannot become the current one leaves the current folder.
void TestDrives::changeFolder_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("error");
    QTest::newRow("a folder becomes the current one") << "there" << 0;
    QTest::newRow("a missing folder gives 76") << "missing" << int(ErrPathNotFound);
    QTest::newRow("a file gives 76") << "file.txt" << int(ErrPathNotFound);
}

void TestDrives::changeFolder()
{
    QFETCH(QString, name);
    QFETCH(int, error);
    TestEnv env;
    QVERIFY(QDir().mkpath(env.scratch("there")));
    env.writeFile("file.txt", "text");
    const QString before = QDir::currentPath();
    const HostError e = ChDir(env.scratch(name));
    QCOMPARE(e.number, error);
    QCOMPARE(QDir::currentPath(), error ? before : QDir(env.scratch(name)).canonicalPath());
    QDir::setCurrent(before);
}

QTEST_GUILESS_MAIN(TestDrives)
#include "tst_drives.moc"
