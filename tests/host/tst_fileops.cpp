// Listing one path, making a folder and copying a file, through a drive map
// onto a scratch folder.
#include "testenv.h"

#include "host/files/fileops.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace host;

class TestFileOps : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup() { qunsetenv("SCRIVLET_DRIVES"); }
    void dir_data();
    void dir();
    void mkDir_data();
    void mkDir();
    void fileCopy_data();
    void fileCopy();
    void copyKeepsPermissionsAndLeavesNoTemporaryFile();
    void copyOverReadOnlyFileRefused_data();
    void copyOverReadOnlyFileRefused();

private:
    std::optional<TestEnv> env_;
};

void TestFileOps::init()
{
    env_.emplace();
    env_->writeFile("c/Sys/Softbttn.ocx", "control");
    env_->writeFile("c/Sys/.hidden", "h");
    env_->writeFile("c/windows", "a plain file");
    QDir().mkpath(env_->scratch("c/Sys/Sub"));
    qputenv("SCRIVLET_DRIVES", QStringLiteral("c=%1").arg(env_->scratch("c")).toLocal8Bit());
}

void TestFileOps::dir_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("attributes");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("error");
    QTest::newRow("a file, as spelled on disk")
        << "c:\\sys\\SOFTBTTN.OCX" << int(AttrNormal) << "Softbttn.ocx" << 0;
    QTest::newRow("a file, folders asked for too")
        << "c:\\Sys\\Softbttn.ocx" << int(AttrDirectory) << "Softbttn.ocx" << 0;
    QTest::newRow("a folder, ordinary files only") << "c:\\Sys\\Sub" << int(AttrNormal) << "" << 0;
    QTest::newRow("a folder, folders asked for") << "c:\\sys\\sub" << int(AttrDirectory) << "Sub" << 0;
    QTest::newRow("a plain file where a folder is asked for")
        << "c:\\windows" << int(AttrDirectory) << "windows" << 0;
    QTest::newRow("a hidden file, ordinary files only") << "c:\\Sys\\.hidden" << int(AttrNormal) << "" << 0;
    QTest::newRow("a hidden file, hidden asked for")
        << "c:\\Sys\\.hidden" << int(AttrHidden) << ".hidden" << 0;
    QTest::newRow("nothing there") << "c:\\Sys\\none.ocx" << int(AttrDirectory) << "" << 0;
    QTest::newRow("under a missing folder") << "c:\\gone\\none.ocx" << int(AttrDirectory) << "" << 0;
    QTest::newRow("a drive with no folder") << "q:\\x" << int(AttrDirectory) << "" << 68;
}

void TestFileOps::dir()
{
    QFETCH(QString, path);
    QFETCH(int, attributes);
    QFETCH(QString, name);
    QFETCH(int, error);
    QString got = "unset";
    QCOMPARE(Dir(path, attributes, &got).number, error);
    QCOMPARE(got, name);
}

void TestFileOps::mkDir_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("made");
    QTest::newRow("a new folder") << "c:\\sys\\New" << 0 << "c/Sys/New";
    QTest::newRow("already there") << "c:\\SYS\\sub" << 75 << "";
    QTest::newRow("a file of that name") << "c:\\windows" << 75 << "";
    QTest::newRow("its parent missing") << "c:\\program files\\Varnholt" << 76 << "";
}

void TestFileOps::mkDir()
{
    QFETCH(QString, path);
    QFETCH(int, error);
    QFETCH(QString, made);
    QCOMPARE(MkDir(path).number, error);
    if (!made.isEmpty())
        QVERIFY(QFileInfo(env_->scratch(made)).isDir());
}

void TestFileOps::fileCopy_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("destination");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("copy");
    QTest::newRow("a new file") << "c:\\sys\\softbttn.ocx"
                                << "c:\\Sys\\Sub\\Copy.ocx" << 0 << ""
                                << "c/Sys/Sub/Copy.ocx";
    QTest::newRow("over a file of another case") << "c:\\Sys\\Softbttn.ocx"
                                                 << "c:\\windows" << 0 << ""
                                                 << "c/windows";
    QTest::newRow("a missing source, named")
        << "c:\\Sys\\scrivlet.lnk"
        << "c:\\Sys\\Sub\\x" << 53 << "File not found: c:\\Sys\\scrivlet.lnk"
        << "";
    QTest::newRow("a folder as source") << "c:\\Sys\\Sub"
                                        << "c:\\Sys\\x" << 53 << "File not found: c:\\Sys\\Sub"
                                        << "";
    QTest::newRow("a missing destination folder")
        << "c:\\Sys\\Softbttn.ocx"
        << "c:\\gone\\system\\x.ocx" << 76 << "Path not found: c:\\gone\\system\\x.ocx"
        << "";
    QTest::newRow("a folder as destination") << "c:\\Sys\\Softbttn.ocx"
                                             << "c:\\Sys\\sub" << 75 << "Path/File access error: c:\\Sys\\sub"
                                             << "";
}

void TestFileOps::fileCopy()
{
    QFETCH(QString, source);
    QFETCH(QString, destination);
    QFETCH(int, error);
    QFETCH(QString, description);
    QFETCH(QString, copy);
    const HostError e = FileCopy(source, destination);
    QCOMPARE(e.number, error);
    if (error)
        QCOMPARE(e.description, description);
    else
        QCOMPARE(TestEnv::readFile(env_->scratch(copy)), QByteArray("control"));
}

void TestFileOps::copyKeepsPermissionsAndLeavesNoTemporaryFile()
{
    const QString tool = env_->writeFile("kit/regsvr32", "#!/bin/sh\n");
    QFile::setPermissions(tool, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString old = env_->writeFile("c/Sys/regsvr32", "old");
    QFile::setPermissions(old, QFile::ReadOwner | QFile::WriteOwner);
    QVERIFY(!FileCopy(tool, "c:\\sys\\regsvr32").failed());
    QCOMPARE(TestEnv::readFile(old), QByteArray("#!/bin/sh\n"));
    QVERIFY(QFileInfo(old).isExecutable());
    QCOMPARE(
        QDir(env_->scratch("c/Sys")).entryList(QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase),
        QStringList({ ".hidden", "regsvr32", "Softbttn.ocx" }));
}

// A read-only destination stops the copy even where the folder would let a
// new file replace it.
// A file without any write bit is read-only for everyone, root too; one
// whose only write bit is another's is refused by the rights themselves
// (root passes those, so that row runs as nobody).
void TestFileOps::copyOverReadOnlyFileRefused_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("rootToo");
    QTest::newRow("read-only for all") << 0444 << true;
    QTest::newRow("read-only for its owner only") << 0400 << true;
    QTest::newRow("no rights at all") << 0000 << true;
    QTest::newRow("writable by others only") << 0446 << false;
}

void TestFileOps::copyOverReadOnlyFileRefused()
{
    QFETCH(int, mode);
    QFETCH(bool, rootToo);
    if (::geteuid() == 0 && !rootToo)
        QSKIP("root writes this file; the tst_fileops_as_nobody test runs this as user nobody");
    const QString old = env_->writeFile("c/Sys/comdlg32.ocx", "old");
    QVERIFY(::chmod(QFile::encodeName(old).constData(), mode_t(mode)) == 0);
    const HostError e = FileCopy("c:\\Sys\\Softbttn.ocx", "c:\\sys\\comdlg32.ocx");
    QCOMPARE(e.number, int(ErrPermissionDenied));
    QCOMPARE(e.description, QString("Permission denied: c:\\sys\\comdlg32.ocx"));
    struct stat st { };
    QVERIFY(::stat(QFile::encodeName(old).constData(), &st) == 0);
    QCOMPARE(int(st.st_mode & 07777), mode);
    QVERIFY(::chmod(QFile::encodeName(old).constData(), 0600) == 0);
    QCOMPARE(TestEnv::readFile(old), QByteArray("old"));
    QCOMPARE(QDir(env_->scratch("c/Sys")).entryList(QDir::Files | QDir::Hidden).size(), 3);
}

QTEST_MAIN(TestFileOps)
#include "tst_fileops.moc"
