// Listing one path, making a folder and copying a file, through a drive map
// onto a scratch folder.
#include "testenv.h"

#include "host/files/fileops.h"
#include "host/files/names.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace host;

namespace {

// A folder whose name ends in the byte E9, which is not UTF-8, and its
// twin, whose name is the UTF-8 spelling of the text that stands for that
// byte (U+F7E9): Qt's own names would take the one for the other.
const QByteArray kOdd = "B\xe9";
// The bytes EF 9F A9 carry the bits 1111 011111 101001, which is U+F7E9, so both names can look
// alike once they are text.
const QByteArray kTwin = "B\xef\x9f\xa9";
// The odd folder as a drive path names it.
QString odd()
{
    // The checks further down rely on encodeName() turning this text back into the single byte E9.
    return decodeName(kOdd);
}

} // namespace

// Qt Test calls init() before and cleanup() after each data row, so a row works on its own tree
// and must not count on a file or folder that an earlier row made.
class TestFileOps : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void dir_data();
    void dir();
    void mkDir_data();
    void mkDir();
    void fileCopy_data();
    void fileCopy();
    void copyKeepsPermissionsAndLeavesNoTemporaryFile();
    void copyOverReadOnlyFileRefused_data();
    void copyOverReadOnlyFileRefused();
    void linksOfOthersNotFollowed_data();
    void linksOfOthersNotFollowed();

private:
    // Optional so that init() can build a new environment for each row. It has to outlive the row,
    // because cleanup() still takes paths from it.
    std::optional<TestEnv> env_;
};

void TestFileOps::init()
{
    env_.emplace();
    // Names on disk mix capitals and small letters while many rows spell them otherwise, as in
    // "c:\sys\SOFTBTTN.OCX", so a lookup that minds case would fail those rows.
    env_->writeFile("c/Sys/Softbttn.ocx", "control");
    env_->writeFile("c/Sys/.hidden", "h");
    env_->writeFile("c/windows", "a plain file");
    QDir().mkpath(env_->scratch("c/Sys/Sub"));
    // Joined as bytes from here on: a lone E9 would not survive Qt's conversion between UTF-8 and
    // QString.
    const QByteArray c = QFile::encodeName(env_->scratch("c"));
    TestEnv::writeBytesAt(c + '/' + kOdd + "/real.ocx", "the real one");
    TestEnv::writeBytesAt(c + '/' + kTwin + "/real.ocx", "the twin");
    // The odd folder has no file of this name, so finding it there means that the twin was opened
    // instead.
    TestEnv::writeBytesAt(c + '/' + kTwin + "/twin-only.ocx", "the twin");
    // Maps the drive letter c to the folder "c" of this row's scratch tree. It has to be set anew
    // for each row, as the tree is new. No other letter is mapped, which the "q:" row needs.
    qputenv("SCRIVLET_DRIVES", QStringLiteral("c=%1").arg(env_->scratch("c")).toLocal8Bit());
}

// Whatever a row did, the twin of the odd folder holds what it held.
void TestFileOps::cleanup()
{
    qunsetenv("SCRIVLET_DRIVES");
    const QByteArray twin = QFile::encodeName(env_->scratch("c")) + '/' + kTwin;
    QCOMPARE(TestEnv::readBytesAt(twin + "/real.ocx"), QByteArray("the twin"));
    QCOMPARE(TestEnv::readBytesAt(twin + "/twin-only.ocx"), QByteArray("the twin"));
    struct stat st;
    // These are the names that the rows below create in the odd folder. lstat does not follow
    // links, so even a dangling link under one of these names in the twin fails the check.
    for (const char *name : { "/New", "/copy.ocx" })
        QVERIFY(::lstat((twin + name).constData(), &st) != 0);
}

// An empty name with error 0 means that nothing matched: a missing file, and even a missing folder
// on the way, is an answer and not an error. The attributes add kinds to the ordinary files, which
// match whatever is asked for.
void TestFileOps::dir_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("attributes");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("error");
    // The answer carries the spelling on disk, "Softbttn.ocx", and not the one in the path.
    QTest::newRow("a file, as spelled on disk")
        << "c:\\sys\\SOFTBTTN.OCX" << int(AttrNormal) << "Softbttn.ocx" << 0;
    QTest::newRow("a file, folders asked for too")
        << "c:\\Sys\\Softbttn.ocx" << int(AttrDirectory) << "Softbttn.ocx" << 0;
    QTest::newRow("a folder, ordinary files only") << "c:\\Sys\\Sub" << int(AttrNormal) << "" << 0;
    QTest::newRow("a folder, folders asked for") << "c:\\sys\\sub" << int(AttrDirectory) << "Sub" << 0;
    // Asking for folders does not shut out plain files, so a name in the answer is no proof that
    // it is a folder.
    QTest::newRow("a plain file where a folder is asked for")
        << "c:\\windows" << int(AttrDirectory) << "windows" << 0;
    // The leading dot is what hides this file; without AttrHidden it is reported like a missing
    // one.
    QTest::newRow("a hidden file, ordinary files only") << "c:\\Sys\\.hidden" << int(AttrNormal) << "" << 0;
    QTest::newRow("a hidden file, hidden asked for")
        << "c:\\Sys\\.hidden" << int(AttrHidden) << ".hidden" << 0;
    QTest::newRow("nothing there") << "c:\\Sys\\none.ocx" << int(AttrDirectory) << "" << 0;
    QTest::newRow("under a missing folder") << "c:\\gone\\none.ocx" << int(AttrDirectory) << "" << 0;
    // An unmapped drive is the one case here that gives an error, 68, where a missing folder on a
    // mapped drive gives 0.
    QTest::newRow("a drive with no folder") << "q:\\x" << int(AttrDirectory) << "" << 68;
    // Both folders hold a "real.ocx", so this row shows that the case is ignored below the odd
    // folder but cannot tell the two folders apart; the next row does that.
    QTest::newRow("a file in a folder whose name is not UTF-8")
        << "c:\\" + odd() + "\\REAL.ocx" << int(AttrNormal) << "real.ocx" << 0;
    QTest::newRow("a file only that folder's twin holds")
        << "c:\\" + odd() + "\\twin-only.ocx" << int(AttrNormal) << "" << 0;
    QTest::newRow("a folder whose name is not UTF-8") << "c:\\" + odd() << int(AttrDirectory) << odd() << 0;
}

void TestFileOps::dir()
{
    QFETCH(QString, path);
    QFETCH(int, attributes);
    QFETCH(QString, name);
    QFETCH(int, error);
    // A start value that no row expects: Dir has to set the name itself, to empty when nothing
    // matches and also when it fails with 68.
    QString got = "unset";
    QCOMPARE(Dir(path, attributes, &got).number, error);
    QCOMPARE(got, name);
}

// "made" is the folder expected below the scratch folder, with its spelling on disk, and is empty
// where the call is refused.
void TestFileOps::mkDir_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("made");
    // The parent is found as "Sys" although the path says "sys", while the new folder takes its
    // name as typed. A second folder "sys" beside the first would leave c/Sys/New missing.
    QTest::newRow("a new folder") << "c:\\sys\\New" << 0 << "c/Sys/New";
    QTest::newRow("already there") << "c:\\SYS\\sub" << 75 << "";
    // A plain file blocks the name just as a folder does, with the same error 75.
    QTest::newRow("a file of that name") << "c:\\windows" << 75 << "";
    // Only the last part of a path is made. A missing parent gives 76 and is not created on the
    // way.
    QTest::newRow("its parent missing") << "c:\\program files\\Varnholt" << 76 << "";
    QTest::newRow("in a folder whose name is not UTF-8")
        << "c:\\" + odd() + "\\New" << 0 << "c/" + odd() + "/New";
}

void TestFileOps::mkDir()
{
    QFETCH(QString, path);
    QFETCH(int, error);
    QFETCH(QString, made);
    QCOMPARE(MkDir(path).number, error);
    struct stat st;
    // The path goes through encodeName() and not through QFile::encodeName, because "made" may
    // hold the odd folder's name. S_ISDIR rejects a plain file left under that name.
    if (!made.isEmpty())
        QVERIFY(::stat(encodeName(env_->scratch(made)).constData(), &st) == 0 && S_ISDIR(st.st_mode));
}

// Failing rows give the whole description and leave "copy" empty; rows that succeed leave the
// description empty and name the file to read back.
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
    // The message repeats the path as the caller typed it, not the folder on the host that it maps
    // to.
    QTest::newRow("a missing source, named")
        << "c:\\Sys\\scrivlet.lnk"
        << "c:\\Sys\\Sub\\x" << 53 << "File not found: c:\\Sys\\scrivlet.lnk"
        << "";
    // A folder is no file to copy, so it counts as not found (53), although it exists.
    QTest::newRow("a folder as source") << "c:\\Sys\\Sub"
                                        << "c:\\Sys\\x" << 53 << "File not found: c:\\Sys\\Sub"
                                        << "";
    // Here the source exists, so the error is 76 and the message names the destination.
    QTest::newRow("a missing destination folder")
        << "c:\\Sys\\Softbttn.ocx"
        << "c:\\gone\\system\\x.ocx" << 76 << "Path not found: c:\\gone\\system\\x.ocx"
        << "";
    // The existing folder is spelled "Sub" on disk, yet the message keeps the caller's "sub".
    QTest::newRow("a folder as destination") << "c:\\Sys\\Softbttn.ocx"
                                             << "c:\\Sys\\sub" << 75 << "Path/File access error: c:\\Sys\\sub"
                                             << "";
    // The text after '=' matters here: the twin's file of the same name holds "the twin", so
    // reading from the wrong folder would show.
    QTest::newRow("from a folder whose name is not UTF-8") << "c:\\" + odd() + "\\real.ocx"
                                                           << "c:\\Sys\\Sub\\Copy.ocx" << 0 << ""
                                                           << "c/Sys/Sub/Copy.ocx=the real one";
    // Were the copy to land in the twin, cleanup() would find its "/copy.ocx".
    QTest::newRow("into a folder whose name is not UTF-8") << "c:\\Sys\\Softbttn.ocx"
                                                           << "c:\\" + odd() + "\\copy.ocx" << 0 << ""
                                                           << "c/" + odd() + "/copy.ocx";
    QTest::newRow("over a file in a folder whose name is not UTF-8")
        << "c:\\Sys\\Softbttn.ocx"
        << "c:\\" + odd() + "\\real.ocx" << 0 << ""
        << "c/" + odd() + "/real.ocx";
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
    // Nothing was copied in a failing row, so there is no file to read and the row ends here.
    if (error) {
        QCOMPARE(e.description, description);
        return;
    }
    // "path" holds "control", "path=text" the text.
    const QString path = copy.section('=', 0, 0);
    // From "c/Sys/Sub/Copy.ocx=the real one" section 0 is the path, and section 1 to the end is
    // the text, which may itself hold '='.
    const QByteArray text = copy.contains('=') ? copy.section('=', 1).toUtf8() : QByteArray("control");
    QCOMPARE(TestEnv::readBytesAt(encodeName(env_->scratch(path))), text);
}

void TestFileOps::copyKeepsPermissionsAndLeavesNoTemporaryFile()
{
    // The source lies outside the folder mapped to c and is passed as a host path, so FileCopy has
    // to take such paths beside drive paths.
    const QString tool = env_->writeFile("kit/regsvr32", "#!/bin/sh\n");
    QFile::setPermissions(tool, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString old = env_->writeFile("c/Sys/regsvr32", "old");
    // The old file has no execute bit. If it is executable after the copy, the permissions came
    // from the source and not from the file that was replaced.
    QFile::setPermissions(old, QFile::ReadOwner | QFile::WriteOwner);
    QVERIFY(!FileCopy(tool, "c:\\sys\\regsvr32").failed());
    QCOMPARE(TestEnv::readFile(old), QByteArray("#!/bin/sh\n"));
    QVERIFY(QFileInfo(old).isExecutable());
    // Hidden files are listed too, so a temporary file would show even with a leading dot.
    // Ignoring case puts "regsvr32" before "Softbttn.ocx"; by character code the capital S would
    // come first.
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
    // In 0446 the owner has read only and others have read and write. The system applies just the
    // owner's digit to the owner, so the last digit does not help the user who runs the test.
    QTest::newRow("writable by others only") << 0446 << false;
}

void TestFileOps::copyOverReadOnlyFileRefused()
{
    QFETCH(int, mode);
    QFETCH(bool, rootToo);
    if (::geteuid() == 0 && !rootToo)
        QSKIP("root writes this file; the tst_fileops_as_nobody test runs this as user nobody");
    const QString old = env_->writeFile("c/Sys/comdlg32.ocx", "old");
    // Set after the file is written, since these modes could keep the test itself from writing it.
    QVERIFY(::chmod(QFile::encodeName(old).constData(), mode_t(mode)) == 0);
    const HostError e = FileCopy("c:\\Sys\\Softbttn.ocx", "c:\\sys\\comdlg32.ocx");
    QCOMPARE(e.number, int(ErrPermissionDenied));
    QCOMPARE(e.description, QString("Permission denied: c:\\sys\\comdlg32.ocx"));
    struct stat st { };
    QVERIFY(::stat(QFile::encodeName(old).constData(), &st) == 0);
    // The mask keeps the setuid, setgid and sticky bits as well, so a refused copy must leave the
    // whole mode as it was.
    QCOMPARE(int(st.st_mode & 07777), mode);
    // With mode 0000 an ordinary user could not read the file back, so the rights return here,
    // after the mode has been compared.
    QVERIFY(::chmod(QFile::encodeName(old).constData(), 0600) == 0);
    QCOMPARE(TestEnv::readFile(old), QByteArray("old"));
    // The three are .hidden, Softbttn.ocx and comdlg32.ocx; Sub is a folder and not counted. A
    // fourth would be something the refused copy left behind.
    QCOMPARE(QDir(env_->scratch("c/Sys")).entryList(QDir::Files | QDir::Hidden).size(), 3);
}

// A folder or a copy is never made through another user's link in a folder
// others may write; the destination's own name, a link, is replaced by the
// copy and never written through.
void TestFileOps::linksOfOthersNotFollowed_data()
{
    QTest::addColumn<QString>("operation"); // "copy" or "folder"
    // below the shared folder, where "link" is nobody's link to a folder of
    // mine and "filelink" one to a file in it
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("error");
    // Here the link is a folder on the way to the new name, which is refused with 70. In the
    // "filelink" row the link is the last part of the path, which is replaced.
    QTest::newRow("a copy into the folder the link leads to") << "copy"
                                                              << "link/x.ocx" << 70;
    QTest::newRow("a folder in the folder the link leads to") << "folder"
                                                              << "link/New" << 70;
    QTest::newRow("a copy over a link to a file, which it replaces") << "copy"
                                                                     << "filelink" << 0;
}

void TestFileOps::linksOfOthersNotFollowed()
{
    QFETCH(QString, operation);
    QFETCH(QString, name);
    QFETCH(int, error);
    if (::geteuid() != 0 || !::getpwnam("nobody"))
        QSKIP("a link of another user needs root and user nobody");
    QTemporaryDir base(QStringLiteral("/tmp/scrivlet-fileops.XXXXXX"));
    const QString shared = base.path() + "/shared";
    const QString mine = base.path() + "/mine";
    // QTemporaryDir gives its folder to the owner alone. User nobody must be able to pass through
    // it to create the links in "shared".
    QVERIFY(::chmod(QFile::encodeName(base.path()).constData(), 0755) == 0);
    // The umask may take bits away from mkdir's mode, so chmod sets them: writable by everyone,
    // with the sticky bit, as is usual for /tmp.
    QVERIFY(::mkdir(QFile::encodeName(shared).constData(), 0777) == 0
        && ::chmod(QFile::encodeName(shared).constData(), 01777) == 0);
    QVERIFY(::mkdir(QFile::encodeName(mine).constData(), 0700) == 0);
    TestEnv::writeBytesAt(QFile::encodeName(mine + "/secret.txt"), "my secret");
    // Creating a link does not check the target, so nobody can point at "mine" without having any
    // right to enter it.
    for (const auto &[to, at] : { std::pair { mine, "/link" }, { mine + "/secret.txt", "/filelink" } }) {
        QProcess ln;
        // Run as nobody so that the links belong to that user; made directly by this process they
        // would be root's own.
        ln.start(QStringLiteral("setpriv"),
            { "--reuid=nobody", "--regid=nogroup", "--clear-groups", "ln", "-s", to, shared + at });
        QVERIFY(ln.waitForFinished() && ln.exitCode() == 0);
    }

    const QString target = shared + '/' + name;
    const HostError e = operation == "copy" ? FileCopy("c:\\Sys\\Softbttn.ocx", target) : MkDir(target);
    QCOMPARE(e.number, error);
    if (error)
        QCOMPARE(e.description, QStringLiteral("Permission denied: ") + target);
    // Holds for each row: neither "x.ocx" nor "New" may turn up behind the link.
    QCOMPARE(QDir(mine).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList { "secret.txt" });
    QCOMPARE(TestEnv::readFile(mine + "/secret.txt"), QByteArray("my secret"));
    // After the "filelink" row a plain file stands where the link was. In the refused rows nothing
    // exists at the target, which also counts as no link.
    QCOMPARE(QFileInfo(target).isSymLink(), false);
    if (!error)
        QCOMPARE(TestEnv::readFile(target), QByteArray("control"));
}

QTEST_MAIN(TestFileOps)
#include "tst_fileops.moc"
