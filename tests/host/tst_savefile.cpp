// Saving documents against real faults: other owners and refused rights,
// hard and symbolic links, killed and signalled saving processes, a file size
// limit and a full disk. The saving process is save_tool, run as it is or,
// for the rights, as user nobody.
#include "host/files/documentfile.h"
#include "host/files/textcodec.h"

#include "testenv.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace host;

namespace {

// Holds what a save must leave unchanged about a file. rights(), failedWrites(),
// linksKeepTheirShape() and readOnlyFiles() take one before the save and compare it with one taken
// after. The inode number is left out on purpose: a replacing save puts a new file under the name,
// and that is fine as long as owner, group, mode and link count match.
struct FileState {
    uid_t uid = 0;
    gid_t gid = 0;
    mode_t mode = 0;
    nlink_t links = 0;
    bool operator==(const FileState &) const = default;
};

// Uses stat, which follows symbolic links, so the path of a link gives the state of the file it
// leads to. The mask 07777 drops the file type and keeps the permission, sticky and set-ID bits:
// st_mode 0100640 becomes 0640.
FileState stateOf(const QString &path)
{
    struct stat st { };
    // A failed stat gives the all-zero state. Its link count of 0 tells it from a file that still
    // has a name, so a vanished file does not compare equal to its earlier state.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return { st.st_uid, st.st_gid, mode_t(st.st_mode & 07777), st.st_nlink };
}

// QCOMPARE finds this by argument-dependent lookup when two states differ, so it has to stay in
// the same namespace as FileState. The test library frees the result with delete[], which is why
// it comes from qstrdup. The mode is printed in base 8, so 0640 reads as 640 and not 416.
char *toString(const FileState &s)
{
    return qstrdup(QStringLiteral("uid %1 gid %2 mode %3 links %4")
                       .arg(s.uid)
                       .arg(s.gid)
                       .arg(s.mode, 0, 8)
                       .arg(s.links)
                       .toLatin1()
                       .constData());
}

// Names of our temporary files in folder.
QStringList leftovers(const QString &folder)
{
    // The temporaries begin with a dot, so QDir::Hidden is needed to list them. The filter matches
    // anywhere in the name, because the document's name stands in front of the mark, as in
    // .doc.txt.scrivlet-1-abcdef. A folder that does not exist gives an empty list.
    return QDir(folder)
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
        .filter(QStringLiteral(".scrivlet-"));
}

// Sorted by name, so a test can compare the result with a literal list. QDir::System adds links
// that lead nowhere, which would otherwise go unseen. A folder that does not exist also gives an
// empty list, so comparing with QStringList() means "empty or not made".
QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Backups lie beside the records: a records folder X/Scrivlet/saves gives X/Scrivlet/backups. It
// is worked out anew at each call, so it follows a state folder that FolderHome has changed.
QString backupsFolder()
{
    return QFileInfo(saveRecordsFolder()).path() + QStringLiteral("/backups");
}

// The whole of one of the texts save_tool writes: COUNT times 'a' or 'b'.
bool isWhole(const QByteArray &bytes, qsizetype count)
{
    // The emptiness test also guards front(), which must not be called on an empty array. With a
    // count of 3, "aaa" passes, "aa" fails on its size, and "aab" fails because only two of its
    // bytes equal the first.
    if (bytes.size() != count || bytes.isEmpty())
        return false;
    const char c = bytes.front();
    return (c == 'a' || c == 'b') && bytes.count(c) == count;
}

// The path of save_tool comes from the environment, so SAVE_TOOL must be set when the tests run.
// The value is decoded as a local 8-bit path.
QString saveTool()
{
    return QString::fromLocal8Bit(qgetenv("SAVE_TOOL"));
}

// Runs save_tool's churn command on one file, as the saving process that the tests signal or kill.
// The constructor blocks until the tool reports, so a test can go on at once after checking
// started(). The destructor kills whatever still runs: a failed check leaves the test function
// early, and no saver may go on writing into folders that later tests use.
class Churn {
public:
    // ignored: a signal the process starts with ignored, as under nohup;
    // folder: the folder it runs in, for a relative path.
    Churn(const QString &path, qsizetype count, int ignored = 0, const QString &folder = QString())
    {
        if (!folder.isEmpty())
            process_.setWorkingDirectory(folder);
        // The modifier runs in the child between fork and exec. A signal set to be ignored stays
        // ignored across exec, while the test process keeps its own setting. The :: is needed
        // because this class has a member called signal. The value 0 stands for "none", as it is
        // no signal's number.
        if (ignored)
            process_.setChildProcessModifier([ignored] { ::signal(ignored, SIG_IGN); });
        process_.setProgram(saveTool());
        process_.setArguments({ QStringLiteral("churn"), path, QString::number(count) });
        // The tool's errors go straight to the test's own error output, which leaves its standard
        // output for the sign of life awaited below.
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start();
        // Waiting for the first output makes sure the tool is up. A signal sent right after the
        // fork could otherwise end the process before it had got as far as saving.
        started_ = process_.waitForStarted() && process_.waitForReadyRead(30000);
    }
    ~Churn()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished();
        }
    }
    bool started() const { return started_; }
    bool running() const { return process_.state() == QProcess::Running; }
    // Call it only while the process runs: processId() is 0 otherwise, and kill() with process
    // number 0 signals the caller's whole process group.
    void signal(int sig) { ::kill(pid_t(process_.processId()), sig); }
    // Sends sig and waits for the process to end of it.
    bool endWith(int sig)
    {
        ::kill(pid_t(process_.processId()), sig);
        // CrashExit means that the process died of a signal. A tool that caught the signal,
        // cleaned up and then left through a normal exit would fail here, so this also checks that
        // the signal still ends the process after the cleaning up. The wait is long because a save
        // in place finishes first.
        return process_.waitForFinished(60000) && process_.exitStatus() == QProcess::CrashExit;
    }

private:
    QProcess process_;
    bool started_ = false;
};

// Waits until test() holds, or the churning process ends, or a minute passes.
template <typename Test> bool waitFor(const Churn &churn, Test test)
{
    const QDeadlineTimer deadline(60000);
    while (churn.running() && !deadline.hasExpired()) {
        // The condition is tested before the first sleep and then about every 100 microseconds,
        // because what the tests look for, a temporary file or a record in its writing state,
        // lasts no longer than one save.
        if (test())
            return true;
        QThread::usleep(100);
    }
    // Reached on timeout or when the process is no longer running. Callers either fail on false
    // or, as interruptedSaveInPlace() does, try again with a new process.
    return false;
}

// Tells from outside whether a save in place has begun to write over its file. The record's last
// byte is then 'W', the trailer that recordBytes() can add; without a trailer a record ends in the
// zero byte that closes its last field. Records of replacing saves therefore do not match.
bool anyRecordWriting()
{
    const QDir dir(saveRecordsFolder());
    for (const QString &name : dir.entryList({ QStringLiteral("*.save") }, QDir::Files)) {
        if (TestEnv::readFile(dir.filePath(name)).endsWith('W'))
            return true;
    }
    return false;
}

// Runs a shell command as user nobody; true when it succeeded.
bool asNobody(const QString &command)
{
    // setpriv changes user and group and drops the supplementary groups before the shell starts,
    // which needs root. A missing setpriv, a timeout, a signal and a non-zero exit code all give
    // false. Callers put paths between single quotes in the command, so those paths must not
    // contain one.
    QProcess sh;
    sh.start(QStringLiteral("setpriv"),
        { "--reuid=nobody", "--regid=nogroup", "--clear-groups", "sh", "-c", command });
    return sh.waitForFinished(60000) && sh.exitStatus() == QProcess::NormalExit && sh.exitCode() == 0;
}

// True only for root, since both chown and running a command as nobody need it. A true result also
// promises that the two lookups succeed, so tests that checked it use getpwnam("nobody")->pw_uid
// without testing the pointer again.
bool haveNobody()
{
    return ::geteuid() == 0 && ::getpwnam("nobody") && ::getgrnam("nogroup");
}

// A folder under /tmp that user nobody may enter, removed at the end.
class SharedBase {
public:
    // QTemporaryDir makes its folder for the owner alone. Mode 0755 lets nobody pass through to
    // the folders below and read what is there, but not make files in the base folder itself.
    SharedBase()
        : dir_(QStringLiteral("/tmp/scrivlet-shared.XXXXXX"))
    {
        ::chmod(QFile::encodeName(dir_.path()).constData(), 0755);
    }
    QString path() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
};

// The umask cuts the mode given to mkdir, so chmod sets it again exactly: with umask 022, a wanted
// 0777 would come out as 0755. The result is false when the folder exists already, because mkdir
// fails then.
bool makeFolder(const QString &path, mode_t mode)
{
    const QByteArray native = QFile::encodeName(path);
    return ::mkdir(native.constData(), mode) == 0 && ::chmod(native.constData(), mode) == 0;
}

// The records and backups folders, made as a save makes them.
void makeSaveFolders()
{
    // The parent comes first, as mkdir makes one level at a time. Folders that exist are skipped,
    // since makeFolder() fails on them. Mode 0700 matters: a save folder that others may write is
    // not used, as untrustedCacheFolder() shows.
    const QString records = saveRecordsFolder();
    for (const QString &folder : { QFileInfo(records).path(), records, backupsFolder() }) {
        if (!QFileInfo(folder).isDir())
            QVERIFY(makeFolder(folder, 0700));
    }
}

// Builds a record as the saves write them: a header line, then kind, target and other, each closed
// by a zero byte, then the trailer. A path cannot hold a zero byte, so the fields need no
// escaping. Kind "I" is a save in place and other is its backup; kind "R" is a replacing save and
// other is its temporary file. The '\0' is added as a character; a "\0" string would add nothing.
QByteArray recordBytes(const QByteArray &kind, const QByteArray &target, const QByteArray &other,
    const QByteArray &trailer = QByteArray())
{
    return "scrivlet save 1\n" + kind + '\0' + target + '\0' + other + '\0' + trailer;
}

// Replaces what the file held before. The file is closed, and so flushed, when f goes out of
// scope, so the bytes can be read through another handle once this returns.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size(), qPrintable(path));
}

// Sets an environment variable (XDG_STATE_HOME, where records and backups
// live, or XDG_CACHE_HOME, where older starts kept them) for as long as it lives.
class FolderHome {
public:
    FolderHome(const char *variable, const QString &folder)
        : variable_(variable)
        , saved_(qgetenv(variable))
    {
        // The old value comes back in the destructor, so a check that fails and leaves the test
        // early does not pass the changed folder on to the next test.
        qputenv(variable, QFile::encodeName(folder));
    }
    ~FolderHome() { qputenv(variable_, saved_); }
    FolderHome(const FolderHome &) = delete;
    FolderHome &operator=(const FolderHome &) = delete;

private:
    // Only the pointer is kept, so the name must outlive this object. Callers pass string literals
    // or the data of a QByteArray declared before it.
    const char *variable_;
    QByteArray saved_;
};

} // namespace

// Qt Test runs the slots in the order they are declared here, and a test with a _data partner once
// for each row of its table. The order matters in one place: interruptedSaveInOldCacheFolder()
// makes folders that must not exist yet, and records() later uses the same ones.
class TstSaveFile : public QObject {
    Q_OBJECT

private slots:
    void rights_data();
    void rights();
    void killedSaves_data();
    void killedSaves();
    void endingSignals_data();
    void endingSignals();
    void ignoredSignalLeavesSavesAlone();
    void interruptedSaveInPlace_data();
    void interruptedSaveInPlace();
    void interruptedSaveInOldCacheFolder();
    void failedWrites_data();
    void failedWrites();
    void linksKeepTheirShape();
    void records_data();
    void records();
    void untrustedCacheFolder_data();
    void untrustedCacheFolder();
    void linksInSharedFolders_data();
    void linksInSharedFolders();
    void sweptTemporaries_data();
    void sweptTemporaries();
    void saveInOtherPidNamespace();
    void readOnlyFiles_data();
    void readOnlyFiles();
    void longPaths_data();
    void longPaths();
    void relativeFoldersIgnored_data();
    void relativeFoldersIgnored();

private:
    // Shared by the tests, so each works in subfolders of its own. The records and backups folders
    // are shared too, and many tests end by checking that they are empty: a test that leaves a
    // record or a backup there makes later ones fail, hence the removals at the end of some.
    TestEnv env_;
};

// Files made by root, saved by user nobody.
void TstSaveFile::rights_data()
{
    QTest::addColumn<QString>("folderOwner"); // of the folder the file is in
    QTest::addColumn<QString>("fileOwner"); // "nobody", "root" or "root:nogroup"
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("shape"); // "", "hardlink" or "symlink" (from nobody's folder)
    QTest::addColumn<int>("error");

    QTest::newRow("own file, replaced") << "nobody"
                                        << "nobody" << 0640 << "" << int(ErrNone);
    QTest::newRow("read-only own file refused") << "nobody"
                                                << "nobody" << 0444 << "" << int(ErrPermissionDenied);
    // The folder's owner could put a new file in the place of this one, but the file would then
    // belong to nobody instead of root. The file's own rights deny the writing, so the save has to
    // be refused.
    QTest::newRow("root's file in own folder refused") << "nobody"
                                                       << "root" << 0644 << "" << int(ErrPermissionDenied);
    // User nobody cannot make a temporary file in root's folder but may write the file itself,
    // which leaves saving in place.
    QTest::newRow("own file in root's folder, in place") << "root"
                                                         << "nobody" << 0644 << "" << int(ErrNone);
    // Group nogroup may write here. Replacing the file would make nobody its owner, so it has to
    // be written in place to stay root's.
    QTest::newRow("group-writable file of root, in place") << "nobody"
                                                           << "root:nogroup" << 0664 << "" << int(ErrNone);
    QTest::newRow("hard link, in place") << "nobody"
                                         << "nobody" << 0600 << "hardlink" << int(ErrNone);
    QTest::newRow("symbolic link into root's folder") << "root"
                                                      << "nobody" << 0600 << "symlink" << int(ErrNone);
}

// Builds a small tree as root, runs a copy of save_tool as user nobody on it, and then compares
// the error, the text, the owner and mode, and the folder's names with those from before. The
// saver gets a process of its own because the test keeps its root rights.
void TstSaveFile::rights()
{
    if (::geteuid() != 0)
        QSKIP("making files of other owners needs root");
    const passwd *nobody = ::getpwnam("nobody");
    const group *nogroup = ::getgrnam("nogroup");
    if (!nobody || !nogroup)
        QSKIP("needs user nobody and group nogroup");
    QFETCH(QString, folderOwner);
    QFETCH(QString, fileOwner);
    QFETCH(int, mode);
    QFETCH(QString, shape);
    QFETCH(int, error);

    QTemporaryDir base(QStringLiteral("/tmp/scrivlet-rights.XXXXXX"));
    const QString root = base.path();
    ::chmod(QFile::encodeName(root).constData(), 0755);
    const auto own = [&](const QString &path) {
        QVERIFY(::chown(QFile::encodeName(path).constData(), nobody->pw_uid, nogroup->gr_gid) == 0);
    };
    // "mine" and "cache" are given to nobody below. "roots" and "tool" stay root's, so the saver
    // can read and run things there but not make files.
    for (const char *name : { "mine", "roots", "cache", "tool" })
        QVERIFY(QDir(root).mkdir(QString::fromLatin1(name)));
    own(root + "/mine");
    own(root + "/cache");
    // The saver runs from a copy in this tree, so it does not depend on nobody having the right to
    // enter the folders that lead to the built tool.
    const QString tool = root + "/tool/save_tool";
    QVERIFY(QFile::copy(saveTool(), tool));
    ::chmod(QFile::encodeName(tool).constData(), 0755);

    const QString folder = root + (folderOwner == "root" ? "/roots" : "/mine");
    const QString path = folder + "/doc.txt";
    const QByteArray old = QByteArray("the old text\r\n").repeated(100);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(old) == old.size());
    file.close();
    const QByteArray native = QFile::encodeName(path);
    // A row with "root" needs no step here, as the file was just made by root.
    if (fileOwner == "nobody")
        QVERIFY(::chown(native.constData(), nobody->pw_uid, nogroup->gr_gid) == 0);
    else if (fileOwner == "root:nogroup")
        QVERIFY(::chown(native.constData(), 0, nogroup->gr_gid) == 0);
    QVERIFY(::chmod(native.constData(), mode_t(mode)) == 0);
    QString savedAs = path;
    if (shape == "hardlink") {
        QVERIFY(::link(native.constData(), QFile::encodeName(folder + "/other-name.txt").constData()) == 0);
    } else if (shape == "symlink") {
        // The save goes through a link in nobody's folder to a file in root's folder. lchown gives
        // the link itself to nobody; chown would follow it and change the file instead. path still
        // names the real file, so the checks below look at that.
        savedAs = root + "/mine/link.txt";
        QVERIFY(::symlink(native.constData(), QFile::encodeName(savedAs).constData()) == 0);
        ::lchown(QFile::encodeName(savedAs).constData(), nobody->pw_uid, nogroup->gr_gid);
    }
    const FileState before = stateOf(path);
    const QStringList namesBefore = entriesOf(folder);

    QProcess saver;
    // The three variables point at a folder that nobody may write, so the saver's records and
    // backups land there and not in the folders of the test process, which run under another user.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), root + "/cache");
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), root + "/cache");
    environment.insert(QStringLiteral("XDG_STATE_HOME"), root + "/cache");
    saver.setProcessEnvironment(environment);
    saver.setWorkingDirectory(root + "/cache");
    saver.start(QStringLiteral("setpriv"),
        { "--reuid=nobody", "--regid=nogroup", "--clear-groups", tool, "save", savedAs, "n",
            QString::number(3000) });
    QVERIFY(saver.waitForFinished(60000));
    // The exit code is 0 for a refused save too. The result is in the output: the error number on
    // the first line and its description on the second.
    QCOMPARE(saver.exitCode(), 0);
    const QList<QByteArray> answer = saver.readAllStandardOutput().split('\n');
    QCOMPARE(answer.value(0).toInt(), error);

    const QByteArray now = TestEnv::readFile(path);
    if (error) {
        QCOMPARE(QString::fromUtf8(answer.value(1)), QString::fromLocal8Bit(std::strerror(EACCES)));
        QVERIFY(now == old);
    } else {
        QVERIFY(now == QByteArray(3000, 'n'));
    }
    // Holds for refused and successful saves alike: same owner, group, mode and link count, and no
    // new name beside the file. For the hard link row the count stays 2, which a replacing save
    // would have brought down to 1.
    QCOMPARE(stateOf(path), before);
    QCOMPARE(entriesOf(folder), namesBefore);
    if (shape == "hardlink")
        QVERIFY(TestEnv::readFile(folder + "/other-name.txt") == now);
    if (shape == "symlink")
        QCOMPARE(QFileInfo(savedAs).symLinkTarget(), path);
    // Both folders belong to the saver, not to this process, so the paths are spelled out from its
    // XDG_STATE_HOME. Either no record or backup was made, or it was removed once the save ended.
    QCOMPARE(entriesOf(root + "/cache/Scrivlet/backups"), QStringList());
    QCOMPARE(entriesOf(root + "/cache/Scrivlet/saves"), QStringList());
}

// A saving process killed at random moments leaves the file whole, old or
// new; what it left beside the file is gone after the next save into that
// folder, or after the next start. So is what a save killed at a chosen
// moment left: as the record is locked, before the temporary file exists,
// or as the temporary file is locked, after its record names it.
void TstSaveFile::killedSaves_data()
{
    QTest::addColumn<bool>("cleanedBySave");
    QTest::addColumn<int>("killedAtLock"); // 0: at random; n: at the save's nth lock
    QTest::newRow("the next save cleans up") << true << 0;
    QTest::newRow("the next start cleans up") << false << 0;
    QTest::newRow("killed as its record is locked, the next start cleans up") << false << 1;
    QTest::newRow("killed as its temporary file is locked, the next start cleans up") << false << 2;
    QTest::newRow("killed as its temporary file is locked, the next save cleans up") << true << 2;
}

// With killedAtLock 0, a churning process is killed 24 times at random moments; otherwise strace
// kills one save at its first or second flock call. Both ways end in the same cleaning checks, by
// a save first when cleanedBySave is set, and then by a start.
void TstSaveFile::killedSaves()
{
    QFETCH(bool, cleanedBySave);
    QFETCH(int, killedAtLock);
    const QString name
        = QStringLiteral("killed-%1-%2").arg(cleanedBySave ? "save" : "start").arg(killedAtLock);
    const QString folder = env_.scratch(name);
    // At 10 MiB a save takes long enough for a random delay of 1 to 60 milliseconds to fall inside
    // one fairly often.
    const qsizetype size = 10 * 1024 * 1024;
    const QString path = env_.writeFile(name + "/big.txt", QByteArray(size, 'a'));
    if (killedAtLock) {
        if (QStandardPaths::findExecutable(QStringLiteral("strace")).isEmpty())
            QSKIP("killing a save at a chosen system call needs strace");
        QProcess saver;
        saver.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // strace makes the nth flock call deliver SIGKILL. The first lock is on the record and the
        // second on the temporary file, so the number picks the stage at which the save dies. -f
        // follows the tool's threads and children, and the trace itself is thrown away.
        saver.start(QStringLiteral("strace"),
            { "-f", "-qq", "-o", "/dev/null", "-e", "trace=flock", "-e",
                QStringLiteral("inject=flock:signal=KILL:when=%1").arg(killedAtLock), saveTool(), "save",
                path, "b", QString::number(size) });
        QVERIFY(saver.waitForFinished(60000));
        // strace ends by the same signal as the program it traced, so anything but a crash means
        // that the kill was not delivered. The test is then skipped, as tracing is often forbidden
        // in containers.
        if (saver.exitStatus() != QProcess::CrashExit)
            QSKIP("strace cannot trace the saving process here");
        QVERIFY2(isWhole(TestEnv::readFile(path), size), "the file is neither the old nor the new text");
        // At the first lock there is a record but no temporary file yet; at the second there are
        // both. This makes sure that the cleaning checks below have something to clean.
        QCOMPARE(leftovers(folder).size(), killedAtLock == 2 ? 1 : 0);
        QCOMPARE(entriesOf(saveRecordsFolder()).size(), 1);
    }
    auto *random = QRandomGenerator::global();
    int leftBehind = 0;
    // No rounds run when strace has already done the killing. Each round starts a new process on
    // whatever the last one left, and the text is checked before anything is cleaned up by hand,
    // so a half-written file would show at once.
    for (int round = 0; round < (killedAtLock ? 0 : 24); ++round) {
        Churn churn(path, size);
        QVERIFY(churn.started());
        QThread::usleep(random->bounded(1000, 60000));
        QVERIFY(churn.endWith(SIGKILL));
        QVERIFY2(isWhole(TestEnv::readFile(path), size), "the file is neither the old nor the new text");
        leftBehind += leftovers(folder).isEmpty() ? 0 : 1;
    }
    // Only reported, not checked, because chance decides how many kills hit a save while its
    // temporary file exists.
    if (!killedAtLock)
        qInfo("%d of 24 kills left a temporary file behind", leftBehind);

    // The leftovers are checked before recoverInterruptedSaves() runs; otherwise the start could
    // do the cleaning and hide a save that had not.
    if (cleanedBySave) {
        QVERIFY(!writeDocumentFile(path, { QByteArrayView("clean") }).failed());
        QCOMPARE(TestEnv::readFile(path), QByteArray("clean"));
        QCOMPARE(leftovers(folder), QStringList());
    }
    // The list is empty even when there was something to clean: a replacing save that was killed
    // has not touched the document, so there is no backup to point the user to.
    QCOMPARE(recoverInterruptedSaves().size(), 0);
    QCOMPARE(leftovers(folder), QStringList());
    QCOMPARE(entriesOf(folder), QStringList { "big.txt" });
    QCOMPARE(entriesOf(saveRecordsFolder()), QStringList());
}

// SIGTERM, SIGINT and SIGHUP during a save: a replacing save removes its
// temporary file before the process ends; a save in place finishes first.
void TstSaveFile::endingSignals_data()
{
    QTest::addColumn<int>("sig");
    QTest::addColumn<bool>("inPlace");
    // The first pair is written out with its type so that the list has one; the other two are
    // plain braces that take it over.
    for (const auto &[sig, name] :
        { std::pair { SIGTERM, "SIGTERM" }, { SIGINT, "SIGINT" }, { SIGHUP, "SIGHUP" } }) {
        QTest::addRow("%s, replacing", name) << sig << false;
        QTest::addRow("%s, in place", name) << sig << true;
    }
}

// Waits until the churning process is in the middle of a save of the wanted kind, signals it, and
// then checks that it died of the signal, that the text is whole and that nothing is left in the
// three folders.
void TstSaveFile::endingSignals()
{
    QFETCH(int, sig);
    QFETCH(bool, inPlace);
    const QString folder = env_.scratch(QStringLiteral("signal-%1-%2").arg(sig).arg(inPlace));
    // At 20 MiB the writing lasts long enough for the polling in waitFor() to see it and for the
    // signal to arrive before it ends.
    const qsizetype size = 20 * 1024 * 1024;
    const QString path = env_.writeFile(QFileInfo(folder).fileName() + "/big.txt", QByteArray(size, 'a'));
    // A second hard link is how these tests force a save in place. Putting a new file under one
    // name would leave the other name with the old text.
    if (inPlace)
        QVERIFY(::link(QFile::encodeName(path).constData(), QFile::encodeName(folder + "/second").constData())
            == 0);

    Churn churn(path, size);
    QVERIFY(churn.started());
    // Signalled once the file itself is being written, or its temporary file.
    const bool caught = inPlace ? waitFor(churn, anyRecordWriting)
                                : waitFor(churn, [&] { return !leftovers(folder).isEmpty(); });
    QVERIFY(caught);
    // Checks the kind of ending as well: after removing its temporary file or finishing its
    // writing, the process must still end by the signal and not by a normal exit.
    QVERIFY(churn.endWith(sig));
    QVERIFY(isWhole(TestEnv::readFile(path), size));
    QCOMPARE(leftovers(folder), QStringList());
    QCOMPARE(entriesOf(folder), inPlace ? (QStringList { "big.txt", "second" }) : QStringList { "big.txt" });
    QCOMPARE(entriesOf(saveRecordsFolder()), QStringList());
    QCOMPARE(entriesOf(backupsFolder()), QStringList());
}

// A save in place killed while it writes: the backup holds the old text and
// the next start names both, once; the backup stays.
// A program started with SIGHUP ignored (nohup) keeps saving through it.
void TstSaveFile::ignoredSignalLeavesSavesAlone()
{
    const QString folder = env_.scratch(QStringLiteral("signal-ignored"));
    const qsizetype size = 20 * 1024 * 1024;
    const QString path = env_.writeFile(QStringLiteral("signal-ignored/big.txt"), QByteArray(size, 'a'));

    Churn churn(path, size, SIGHUP);
    QVERIFY(churn.started());
    // One signal could fall between two saves and prove nothing, so there are 20, each sent after
    // a temporary file was seen. The pause gives the signal time to act before the next look at
    // the folder.
    for (int i = 0; i < 20; ++i) {
        QVERIFY(waitFor(churn, [&] { return !leftovers(folder).isEmpty(); }));
        churn.signal(SIGHUP);
        QThread::msleep(20);
    }
    QVERIFY2(churn.running(), "a save failed after an ignored SIGHUP");
    // SIGHUP alone was ignored. SIGTERM still ends the process, and cleanly, as the checks after
    // it show.
    QVERIFY(churn.endWith(SIGTERM));
    QVERIFY(isWhole(TestEnv::readFile(path), size));
    QCOMPARE(leftovers(folder), QStringList());
}

void TstSaveFile::interruptedSaveInPlace_data()
{
    QTest::addColumn<bool>("relative");
    QTest::newRow("absolute path") << false;
    // The start that finds the record runs in another folder.
    QTest::newRow("path relative to the saving process's folder") << true;
}

// Kills a save in place while its record says that it is writing, then plays the next start in
// this process. That start must name the document by its full path and give a backup with the old
// text, a second start must name nothing, and the backup must still be there.
void TstSaveFile::interruptedSaveInPlace()
{
    QFETCH(bool, relative);
    const qsizetype size = 20 * 1024 * 1024;
    const QString path = env_.writeFile("inplace/big.txt", QByteArray(size, 'a'));
    QVERIFY(::link(QFile::encodeName(path).constData(),
                QFile::encodeName(env_.scratch("inplace/second")).constData())
        == 0);
    QList<InterruptedSave> found;
    // The save may end between the moment it is seen writing and the kill. No record is left then,
    // and another attempt is made, up to 20 of them.
    for (int attempt = 0; attempt < 20 && found.isEmpty(); ++attempt) {
        // Read anew for each attempt, because an earlier attempt may have left the file with the
        // other letter.
        const QByteArray before = TestEnv::readFile(path);
        // In the relative row the saver is given just "big.txt" and runs in the file's folder,
        // while the recovery runs in the test's own current folder. The record must therefore hold
        // a path that does not depend on either.
        Churn churn(relative ? QStringLiteral("big.txt") : path, size, 0,
            relative ? env_.scratch("inplace") : QString());
        QVERIFY(churn.started());
        // On continue, the destructor of churn kills the process before the next one starts.
        if (!waitFor(churn, anyRecordWriting))
            continue;
        QVERIFY(churn.endWith(SIGKILL));
        found = recoverInterruptedSaves();
        if (found.isEmpty())
            QVERIFY(isWhole(TestEnv::readFile(path), size)); // the save had ended
        else
            QVERIFY(TestEnv::readFile(found.first().backup) == before);
    }
    QCOMPARE(found.size(), 1);
    QCOMPARE(found.first().file, path);
    QVERIFY(isWhole(TestEnv::readFile(found.first().backup), size));
    QVERIFY(found.first().backup.startsWith(backupsFolder() + '/'));
    // A start names an interrupted save once. Its record is gone after that, but the backup stays
    // for the user.
    QCOMPARE(recoverInterruptedSaves().size(), 0);
    QVERIFY(QFile::exists(found.first().backup));
    QCOMPARE(entriesOf(env_.scratch("inplace")), (QStringList { "big.txt", "second" }));
    // Removed by hand because nothing else removes a backup that was named, and later tests expect
    // the backups folder to be empty. The document may be half written, so it goes too.
    QFile::remove(found.first().backup);
    QFile::remove(path);
    QFile::remove(env_.scratch("inplace/second"));
}

// A save in place that an older start left unfinished in the cache folder:
// its backup moves where no cache cleaner reaches it, and it is named.
void TstSaveFile::interruptedSaveInOldCacheFolder()
{
    makeSaveFolders();
    const QString oldFolder = env_.cacheHome() + "/Scrivlet";
    // The empty string makes the folder itself, before the two below it. makeFolder() fails on a
    // folder that exists, so nothing may have made these in the shared cache home before;
    // records() comes later and copes with finding them.
    for (const char *f : { "", "/saves", "/backups" })
        QVERIFY(makeFolder(oldFolder + QLatin1String(f), 0700));
    const QString doc = env_.writeFile("older/doc.txt", "half of the new");
    const QString name = "doc.txt.20240101-120000.1-1.backup";
    writeBytes(oldFolder + "/backups/" + name, "the whole old text");
    // The trailer "W" says that writing over the document had begun, so the backup may be the one
    // whole copy and has to be kept and named. Without it, the backup is simply removed, as a row
    // of records_data() shows.
    writeBytes(oldFolder + "/saves/1-1.save",
        recordBytes("I", QFile::encodeName(doc), QFile::encodeName(oldFolder + "/backups/" + name), "W"));

    const QList<InterruptedSave> found = recoverInterruptedSaves();
    QCOMPARE(found.size(), 1);
    QCOMPARE(found.first().file, doc);
    // The backup keeps its name and moves from the cache home to the backups folder of the state
    // home.
    QCOMPARE(found.first().backup, backupsFolder() + '/' + name);
    QCOMPARE(TestEnv::readFile(found.first().backup), QByteArray("the whole old text"));
    QCOMPARE(entriesOf(oldFolder + "/backups"), QStringList());
    QCOMPARE(entriesOf(oldFolder + "/saves"), QStringList());
    // The start does not put the old text back by itself; it names the backup and leaves the
    // document as it found it.
    QCOMPARE(TestEnv::readFile(doc), QByteArray("half of the new"));
    QCOMPARE(recoverInterruptedSaves().size(), 0);
    QFile::remove(found.first().backup);
}

// A write that fails part way keeps the old text, whichever way the file is
// saved, and leaves nothing behind.
void TstSaveFile::failedWrites_data()
{
    QTest::addColumn<QString>("fault"); // "limit" or "full disk"
    QTest::addColumn<bool>("inPlace");
    for (const char *fault : { "limit", "full disk" }) {
        QTest::addRow("%s, replacing", fault) << fault << false;
        QTest::addRow("%s, in place", fault) << fault << true;
    }
}

// Makes a write fail part way, by a file size limit or by a tiny full file system, and checks that
// the error, the old text, the file's state and the folders are right. A small save afterwards
// must succeed, which shows that the failed one left nothing in the way.
void TstSaveFile::failedWrites()
{
    QFETCH(QString, fault);
    QFETCH(bool, inPlace);
    const QString folder = env_.scratch(QStringLiteral("%1-%2").arg(fault.left(4)).arg(inPlace));
    QVERIFY(QDir().mkpath(folder));
    const QByteArray mountPoint = QFile::encodeName(folder);
    bool mounted = false;
    // Runs on each way out of the function, a skip or a failed check included, so no mount is left
    // behind. If the folder is still busy, MNT_DETACH takes it out of the tree at once and
    // finishes later. The mounted flag keeps the guard from unmounting when mount() was not called
    // or failed.
    const auto unmount = qScopeGuard([&] {
        if (mounted && ::umount(mountPoint.constData()) != 0)
            ::umount2(mountPoint.constData(), MNT_DETACH);
    });
    if (fault == "full disk") {
        if (::geteuid() != 0)
            QSKIP("mounting a small file system to fill needs root");
        // The size is chosen between the two texts: the old one, 28 000 bytes, fits into 256 KiB,
        // and the new one, 512 KiB and 6 bytes, cannot.
        if (::mount(
                "scrivlet-test", mountPoint.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=256k,mode=0755")
            != 0)
            QSKIP(qPrintable(QStringLiteral("cannot mount a tmpfs: %1").arg(std::strerror(errno))));
        mounted = true;
    }
    const QByteArray old = QByteArray("the old text\r\n").repeated(2000); // 28 000 bytes
    const QString path = env_.writeFile(QFileInfo(folder).fileName() + "/doc.txt", old);
    if (inPlace)
        QVERIFY(::link(QFile::encodeName(path).constData(), QFile::encodeName(folder + "/second").constData())
            == 0);
    const FileState before = stateOf(path);

    rlimit saved;
    QVERIFY(::getrlimit(RLIMIT_FSIZE, &saved) == 0);
    // A second restore for the early ways out. The limit holds for the whole process, so later
    // tests would fail on their large files if it stayed.
    const auto restore = qScopeGuard([&] { ::setrlimit(RLIMIT_FSIZE, &saved); });
    if (fault == "limit") {
        // Past the limit a write fails; the process must not be killed for it.
        rlimit limit = saved;
        // 65 536 bytes leave room for the old text and for a backup of it, 28 000 bytes each, so
        // it is the new text of 524 294 bytes that fails. Lowering the soft limit alone is what
        // lets the process raise it again afterwards.
        limit.rlim_cur = 64 * 1024;
        QVERIFY(::setrlimit(RLIMIT_FSIZE, &limit) == 0);
    }
    const QByteArray big(512 * 1024, 'x');
    // The text is passed in two pieces that are written one after the other. The first is 6 bytes,
    // so the failure comes in the second, when part of the new text has already been taken.
    const HostError e = writeDocumentFile(path, { QByteArrayView("head\r\n"), QByteArrayView(big) });
    ::setrlimit(RLIMIT_FSIZE, &saved);
    // Passing the size limit gives EFBIG, reported as a device error; a full file system gives
    // ENOSPC, reported as a full disk. The description is the system's own text for that error
    // number.
    QCOMPARE(e.number, int(fault == "limit" ? ErrDeviceIo : ErrDiskFull));
    QCOMPARE(e.description, QString::fromLocal8Bit(std::strerror(fault == "limit" ? EFBIG : ENOSPC)));
    QVERIFY(TestEnv::readFile(path) == old);
    QCOMPARE(stateOf(path), before);
    QCOMPARE(entriesOf(folder), inPlace ? (QStringList { "doc.txt", "second" }) : QStringList { "doc.txt" });
    // The document still holds its old text, so the backup of a failed save in place is of no more
    // use and must be gone, together with the record.
    QCOMPARE(entriesOf(backupsFolder()), QStringList());
    QCOMPARE(entriesOf(saveRecordsFolder()), QStringList());

    // A text that fits goes through.
    QVERIFY(!writeDocumentFile(path, { QByteArrayView("fits") }).failed());
    QCOMPARE(TestEnv::readFile(path), QByteArray("fits"));
    if (inPlace)
        QCOMPARE(TestEnv::readFile(folder + "/second"), QByteArray("fits"));
}

// Symbolic links stay links and hard links stay linked, and a file's mode
// with them, however the save went.
void TstSaveFile::linksKeepTheirShape()
{
    // One file with a second hard name and a symbolic link to it is saved through the symbolic
    // link. That name must still be a link, the hard name must show the new text, and mode and
    // link count must be as before.
    const QString folder = env_.scratch("shapes");
    const QString real = env_.writeFile("shapes/real/doc.txt", "old");
    // 0604 is a mode that the usual umasks do not give to a new file, so a save that made a new
    // file and forgot the mode would be noticed.
    QVERIFY(::chmod(QFile::encodeName(real).constData(), 0604) == 0);
    QVERIFY(
        ::link(QFile::encodeName(real).constData(), QFile::encodeName(folder + "/hard").constData()) == 0);
    // The link's text is relative to the folder the link is in, not to the current folder, so the
    // save has to resolve it from there.
    QVERIFY(::symlink("real/doc.txt", QFile::encodeName(folder + "/soft").constData()) == 0);
    const FileState before = stateOf(real);

    QVERIFY(!writeDocumentFile(folder + "/soft", { QByteArrayView("through the link") }).failed());
    QCOMPARE(TestEnv::readFile(folder + "/hard"), QByteArray("through the link"));
    // symLinkTarget() gives an absolute path even for a relative link, hence the comparison with
    // real.
    QCOMPARE(QFileInfo(folder + "/soft").symLinkTarget(), real);
    QCOMPARE(stateOf(real), before);
    QCOMPARE(entriesOf(folder), (QStringList { "hard", "real", "soft" }));
    QCOMPARE(entriesOf(folder + "/real"), QStringList { "doc.txt" });
}

// Records the start must not act on: each is moved aside as NAME.damaged,
// nothing it names is removed, and later starts leave it alone. Records of
// the right shape still have what they name removed. In the templates %d
// is the document's folder, %b the backups folder, %v the victim file.
void TstSaveFile::records_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("other");
    QTest::addColumn<QStringList>("files"); // made before the start, each holding its own name
    QTest::addColumn<QStringList>("removed");
    QTest::addColumn<bool>("damaged");
    QTest::addColumn<bool>("older"); // the record in the cache folder of an older start

    // The whole table is laid out twice, once for the records folder in use and once for the one
    // in the cache folder, since a start reads both and must judge them alike.
    for (const bool older : { false, true }) {
        const char *where = older ? ", in the old cache folder" : "";
        const auto row
            = [where](const char *name) -> QTestData & { return QTest::addRow("%s%s", name, where); };

        // Thirty steps up are more than enough to reach the root folder, where further ones change
        // nothing. The victim's absolute path then follows, so the text begins with the backups
        // folder but leads to the victim. Comparing the beginning of the path is therefore not
        // enough to accept a backup.
        const QString climb = QStringLiteral("/..").repeated(30);
        row("in place, a backup that climbs out of the backups folder")
            << "I"
            << "%d/doc.txt"
            << "%b" + climb + "%v" << QStringList() << QStringList() << true << older;
        row("in place, a backup outside the backups folder")
            << "I"
            << "%d/doc.txt"
            << "%v" << QStringList() << QStringList() << true << older;
        // The name has the right form and lies in the right folder but begins with diary.txt,
        // while the record's target is doc.txt. The file exists and must survive.
        row("in place, another document's backup")
            << "I"
            << "%d/doc.txt"
            << "%b/diary.txt.20240101-120000.1-1.backup"
            << QStringList { "%b/diary.txt.20240101-120000.1-1.backup" } << QStringList() << true << older;
        // The date part is "2024" where a backup's name has eight digits, as in 20240101.
        row("in place, a backup name of another form")
            << "I"
            << "%d/doc.txt"
            << "%b/doc.txt.2024-120000.1-1.backup" << QStringList { "%b/doc.txt.2024-120000.1-1.backup" }
            << QStringList() << true << older;
        row("in place, the target as its own backup")
            << "I"
            << "%d/doc.txt"
            << "%d/doc.txt" << QStringList() << QStringList() << true << older;
        row("replacing, a temporary in another folder")
            << "R"
            << "%d/doc.txt"
            << "%d/sub/.doc.txt.scrivlet-1-abcdef" << QStringList { "%d/sub/.doc.txt.scrivlet-1-abcdef" }
            << QStringList() << true << older;
        // The file lies beside the document and has a temporary's form, but it carries the name of
        // another document, so it must stay.
        row("replacing, a temporary of another document")
            << "R"
            << "%d/doc.txt"
            << "%d/.diary.txt.scrivlet-1-abcdef" << QStringList { "%d/.diary.txt.scrivlet-1-abcdef" }
            << QStringList() << true << older;
        row("replacing, any file beside the target")
            << "R"
            << "%d/doc.txt"
            << "%v" << QStringList() << QStringList() << true << older;
        row("replacing, the target itself")
            << "R"
            << "%d/doc.txt"
            << "%d/doc.txt" << QStringList() << QStringList() << true << older;
        row("replacing, a relative target")
            << "R"
            << "doc.txt"
            << ".doc.txt.scrivlet-1-abcdef" << QStringList() << QStringList() << true << older;
        // Target and other are as a replacing save would write them; the kind alone is wrong.
        row("a kind no save makes") << "X"
                                    << "%d/doc.txt"
                                    << "%d/.doc.txt.scrivlet-1-abcdef"
                                    << QStringList { "%d/.doc.txt.scrivlet-1-abcdef" } << QStringList()
                                    << true << older;
        // An empty kind makes records() write the header line followed by plain text without the
        // zero bytes that close the fields.
        row("not a record at all") << ""
                                   << ""
                                   << "" << QStringList() << QStringList() << true << older;

        // The record has no "W", so the document was not yet written over and the backup is just a
        // spare copy: it is removed and the save is not named. The backup of diary.txt in the same
        // folder is not in the record and stays.
        row("in place, its own backup of a file never written over")
            << "I"
            << "%d/doc.txt"
            << "%b/doc.txt.20240101-120000.1-1.backup"
            << QStringList { "%b/doc.txt.20240101-120000.1-1.backup",
                   "%b/diary.txt.20240101-120000.1-2.backup" }
            << QStringList { "%b/doc.txt.20240101-120000.1-1.backup" } << false << older;
        // Files of a temporary's form that no record names may be the user's.
        row("replacing, its own temporary, and nothing else of that form")
            << "R"
            << "%d/doc.txt"
            << "%d/.doc.txt.scrivlet-1-abcdef"
            << QStringList { "%d/.doc.txt.scrivlet-1-abcdef", "%d/.doc.txt.scrivlet-2-ghijkl",
                   "%d/.doc.txt.scrivlet-99999-XXXXXX", "%d/.doc.txt.scrivlet-99999-backup",
                   "%d/.diary.txt.scrivlet-99999-backup" }
            << QStringList { "%d/.doc.txt.scrivlet-1-abcdef" } << false << older;
    }
}

// Writes one record by hand, runs a start, and checks each file made for the row: it is either
// gone, if the row lists it as removed, or still holds what it held. A damaged record must be
// moved aside, byte for byte the same, and a second start must change nothing.
void TstSaveFile::records()
{
    QFETCH(QString, kind);
    QFETCH(QString, target);
    QFETCH(QString, other);
    QFETCH(QStringList, files);
    QFETCH(QStringList, removed);
    QFETCH(bool, damaged);
    QFETCH(bool, older);

    makeSaveFolders();
    // An older start kept its records and backups in the cache folder.
    const QString oldFolder = env_.cacheHome() + "/Scrivlet";
    const QString recordsHere = older ? oldFolder + "/saves" : saveRecordsFolder();
    const QString backupsHere = older ? oldFolder + "/backups" : backupsFolder();
    // mkpath is used because the folders may be there from an earlier row or test. It leaves the
    // mode to the umask, so chmod then closes them to others; a folder others may write would be
    // passed over and its record not read at all.
    if (older) {
        QVERIFY(QDir().mkpath(recordsHere));
        QVERIFY(QDir().mkpath(backupsHere));
        for (const QString &f : { oldFolder, recordsHere, backupsHere })
            QVERIFY(::chmod(QFile::encodeName(f).constData(), 0700) == 0);
    }
    // Cut to 20 characters, some row names become the same: both rows that start "replacing, a
    // temporary" share the folder "replacing, a tempora". This is why the files are removed at the
    // end of each run.
    const QString docs = env_.scratch("records/" + QString::fromLatin1(QTest::currentDataTag()).left(20));
    QVERIFY(QDir().mkpath(docs + "/sub"));
    const QString victim = env_.writeFile("records/victim.txt", "the victim");
    const auto expand = [&](QString text) {
        return text.replace("%d", docs).replace("%b", backupsHere).replace("%v", victim);
    };
    const QString doc
        = env_.writeFile(QFileInfo(docs).fileName().prepend("records/") + "/doc.txt", "the document");
    QStringList made { doc, victim };
    // Each file holds its own name from the template, so the check below can work out the text it
    // expects from the path alone.
    for (const QString &f : std::as_const(files)) {
        writeBytes(expand(f), QFileInfo(f).fileName().toUtf8());
        made << expand(f);
    }
    const QByteArray bytes = kind.isEmpty()
        ? QByteArray("scrivlet save 1\nnothing of a record")
        : recordBytes(kind.toLatin1(), QFile::encodeName(expand(target)), QFile::encodeName(expand(other)));
    const QString record = recordsHere + "/99999-0.save";
    writeBytes(record, bytes);

    QCOMPARE(recoverInterruptedSaves().size(), 0);
    for (const QString &path : std::as_const(made)) {
        // Turns the real path back into the form of the table, so that docs +
        // "/.doc.txt.scrivlet-1-abcdef" is looked up as "%d/.doc.txt.scrivlet-1-abcdef". The
        // victim is in no row's removed list.
        const bool gone = removed.contains(QString(path).replace(docs, "%d").replace(backupsHere, "%b"));
        QVERIFY2(QFileInfo::exists(path) != gone, qPrintable(path));
        if (!gone) {
            const QByteArray expected = path == doc ? "the document"
                : path == victim                    ? "the victim"
                                                    : QFileInfo(path).fileName().toUtf8();
            QCOMPARE(TestEnv::readFile(path), expected);
        }
    }
    // An accepted record is removed once it has been dealt with. A damaged one stays under its new
    // name, which no longer ends in .save.
    QCOMPARE(entriesOf(recordsHere), damaged ? QStringList { "99999-0.save.damaged" } : QStringList());
    // Not taken again.
    QCOMPARE(recoverInterruptedSaves().size(), 0);
    if (damaged)
        QVERIFY(TestEnv::readFile(record + ".damaged") == bytes);
    // Rows share folders and the name of the record, so a file or a .damaged record left here
    // would count against the next row.
    for (const QString &path : std::as_const(made))
        QFile::remove(path);
    QFile::remove(record + ".damaged");
}

// A save folder that another user owns or may write holds records that
// prove nothing: the start leaves them alone, replacing saves go on without
// a record, and a save in place is refused before anything is written. The
// same folder in the cache, where older starts kept records, is left alone
// as well.
void TstSaveFile::untrustedCacheFolder_data()
{
    // Four forms, told apart in the test: "nobody" has that user make the whole tree; a folder and
    // an octal mode, such as "Scrivlet/saves 0777", changes one folder of mine; "link" makes
    // Scrivlet itself a link; "link above" makes the folder that Scrivlet lies in a link.
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("distrusted"); // below the folder's home
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("older"); // in the cache folder of an older start
    for (const bool older : { false, true }) {
        const char *where = older ? ", in the old cache folder" : "";
        QTest::addRow("made by another user%s", where) << "nobody"
                                                       << "Scrivlet"
                                                       << "it belongs to another user" << older;
        QTest::addRow("records folder writable by others%s", where) << "Scrivlet/saves 0777"
                                                                    << "Scrivlet/saves"
                                                                    << "other users may write to it" << older;
        QTest::addRow("backups folder writable by its group%s", where)
            << "Scrivlet/backups 0770"
            << "Scrivlet/backups"
            << "other users may write to it" << older;
        // The sticky bit keeps others from removing my files but not from adding their own, so a
        // record found there may still come from anybody.
        QTest::addRow("folder writable by others, sticky%s", where) << "Scrivlet 1777"
                                                                    << "Scrivlet"
                                                                    << "other users may write to it" << older;
    }
    // Another user's link to a folder of mine, which is not followed: the
    // saves would make their folders in mine.
    QTest::newRow("the state folder a link to my folder") << "link"
                                                          << "Scrivlet"
                                                          << "it is a symbolic link" << false;
    QTest::newRow("a link to my folder above the state folder")
        << "link above"
        << "state/Scrivlet"
        << "another user's symbolic link leads to it" << false;
}

// Sets up a save folder that must not be used, with a record in it where the row allows, and
// checks three things: a start does not act on the record, a replacing save still works, and a
// save in place is refused with the folder and the reason in its message.
void TstSaveFile::untrustedCacheFolder()
{
    QFETCH(QString, how);
    QFETCH(QString, distrusted);
    QFETCH(QString, reason);
    QFETCH(bool, older);
    const bool linked = how.startsWith("link");
    if ((how == "nobody" || linked) && !haveNobody())
        QSKIP("making a folder or link of another user needs root and user nobody");

    // As in an attack: the cache home is a folder others may write, and the
    // victim lies in the folder above it.
    SharedBase base;
    const QString cache = base.path() + "/cache";
    QVERIFY(makeFolder(cache, 0777));
    const QString mine = base.path() + "/mine";
    QVERIFY(makeFolder(mine, 0700));
    writeBytes(mine + "/notes.txt", "my notes");
    // Where the state folder's home is.
    const QString stateHome = how == "link above" ? cache + "/state" : cache;
    const QString victim = base.path() + "/victim.txt";
    writeBytes(victim, "the victim");
    const QString plantedFrom = base.path() + "/planted";
    // From backups, the three steps up pass Scrivlet and cache and end in the base folder, where
    // victim.txt lies. A start that acted on this record would take the victim for a backup.
    const QByteArray planted
        = recordBytes("I", "/x", QFile::encodeName(cache + "/Scrivlet/backups/../../../victim.txt"));
    writeBytes(plantedFrom, planted);
    ::chmod(QFile::encodeName(plantedFrom).constData(), 0644);
    const QString records = stateHome + "/Scrivlet/saves";
    if (linked) {
        // In both cases the link leads to the folder "mine". For "link above" it stands where the
        // state home should be, so a save that followed it would make Scrivlet inside "mine".
        QVERIFY(asNobody(
            QStringLiteral("ln -s '%1' '%2'").arg(mine, how == "link" ? cache + "/Scrivlet" : stateHome)));
    } else if (how == "nobody") {
        // The folders are made and the record is copied by nobody, so they belong to that user.
        // This is why the planted file was made readable for others above.
        QVERIFY(asNobody(QStringLiteral("mkdir -p '%1' '%2/Scrivlet/backups' && cp '%3' '%1/99999-0.save'")
                             .arg(records, cache, plantedFrom)));
    } else {
        for (const char *f : { "/Scrivlet", "/Scrivlet/saves", "/Scrivlet/backups" })
            QVERIFY(makeFolder(cache + QLatin1String(f), 0700));
        const QStringList parts = how.split(' ');
        // The row's text is split at the space, and the second part is read as octal: "Scrivlet
        // 1777" gives the folder mode 01777.
        QVERIFY(
            ::chmod(QFile::encodeName(cache + '/' + parts[0]).constData(), parts[1].toUInt(nullptr, 8)) == 0);
        QVERIFY(QFile::copy(plantedFrom, records + "/99999-0.save"));
    }
    const FolderHome home(older ? "XDG_CACHE_HOME" : "XDG_STATE_HOME", stateHome);
    // New saves do not write to the old cache folder, so these rows end after the start. The
    // folder is left as it was, and it is not reported as distrusted, because that report is about
    // the state folder in use.
    if (older) {
        QCOMPARE(recoverInterruptedSaves().size(), 0);
        QCOMPARE(TestEnv::readFile(victim), QByteArray("the victim"));
        QCOMPARE(entriesOf(records), QStringList { "99999-0.save" });
        QVERIFY(TestEnv::readFile(records + "/99999-0.save") == planted);
        QCOMPARE(distrustedSaveFolder().folder, QString());
        return;
    }
    QCOMPARE(saveRecordsFolder(), records);

    const DistrustedFolder found = distrustedSaveFolder();
    QCOMPARE(found.folder, cache + '/' + distrusted);
    QCOMPARE(found.reason, reason);

    // In the linked rows no record was planted, and the records path leads through the link into
    // "mine". A list that stays empty there shows that no save made its folders through the link.
    const QStringList recordsBefore = linked ? QStringList() : QStringList { "99999-0.save" };
    QCOMPARE(recoverInterruptedSaves().size(), 0);
    QCOMPARE(TestEnv::readFile(victim), QByteArray("the victim"));
    QCOMPARE(entriesOf(records), recordsBefore);
    if (!linked)
        QVERIFY(TestEnv::readFile(records + "/99999-0.save") == planted);

    const QString doc = base.path() + "/doc.txt";
    writeBytes(doc, "old text");
    // The document has one name, so it can be replaced without a backup. The save must succeed
    // although it cannot write a record.
    QVERIFY(!writeDocumentFile(doc, { QByteArrayView("new text") }).failed());
    QCOMPARE(TestEnv::readFile(doc), QByteArray("new text"));
    QCOMPARE(entriesOf(records), recordsBefore);

    // A hard link needs a save in place, which needs its backup.
    QVERIFY(::link(QFile::encodeName(doc).constData(), QFile::encodeName(base.path() + "/second").constData())
        == 0);
    // The second name makes this a save in place, which would put the old text at risk without a
    // backup. With no usable folder for one, the save has to fail before it touches the file.
    const HostError e = writeDocumentFile(doc, { QByteArrayView("newer text") });
    QCOMPARE(e.number, int(ErrPermissionDenied));
    QVERIFY2(e.description.contains(cache + '/' + distrusted) && e.description.contains(reason),
        qPrintable(e.description));
    QCOMPARE(TestEnv::readFile(doc), QByteArray("new text"));
    QCOMPARE(stateOf(doc).links, nlink_t(2));
    QCOMPARE(entriesOf(stateHome + "/Scrivlet/backups"), QStringList());
    QCOMPARE(entriesOf(records), recordsBefore);
    // Checks the whole base folder, so a temporary file left beside the document by either save
    // would show here.
    QCOMPARE(entriesOf(base.path()),
        (QStringList { "cache", "doc.txt", "mine", "planted", "second", "victim.txt" }));
    QCOMPARE(entriesOf(mine), QStringList { "notes.txt" });
    QCOMPARE(TestEnv::readFile(mine + "/notes.txt"), QByteArray("my notes"));
}

// Links in a folder that anyone but the user and its owner may write (a
// sticky folder everyone may write, one that is not sticky, one of a group):
// one planted by another user is not followed, whatever the kernel's own
// rule is set to, wherever it lies on the way to the file; and a link there
// that leads nowhere never becomes a new file.
void TstSaveFile::linksInSharedFolders_data()
{
    // "sticky" (1777), "sticky of nobody's", "open" (0777), "group" (2770,
    // of the group nobody is in)
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("linkOwner"); // "me" or "nobody"
    QTest::addColumn<QString>("leadsTo"); // "secret", "missing", "planted" (a chain), "my folder"
    QTest::addColumn<QString>("saved"); // below the shared folder; the link is its first name
    QTest::addColumn<bool>("refused");

    QTest::newRow("another user's link to my file") << "sticky"
                                                    << "nobody"
                                                    << "secret"
                                                    << "notes.txt" << true;
    QTest::newRow("another user's link to my missing file") << "sticky"
                                                            << "nobody"
                                                            << "missing"
                                                            << "notes.txt" << true;
    // The first link is mine and may be followed, but it leads to one that nobody made in the same
    // folder. The check has to be repeated for each link of the chain, not just for the first.
    QTest::newRow("my link into another user's link") << "sticky"
                                                      << "me"
                                                      << "planted"
                                                      << "notes.txt" << true;
    QTest::newRow("my own link") << "sticky"
                                 << "me"
                                 << "secret"
                                 << "notes.txt" << false;
    // The link is my own, yet the file it names does not exist. Saving through it would make a new
    // file somewhere else, so it is refused all the same.
    QTest::newRow("my own link to a missing file") << "sticky"
                                                   << "me"
                                                   << "missing"
                                                   << "notes.txt" << true;
    // A link that belongs to the owner of the sticky folder is followed, as the Linux kernel's own
    // rule for such folders does too.
    QTest::newRow("a link of the folder's owner") << "sticky of nobody's"
                                                  << "nobody"
                                                  << "secret"
                                                  << "notes.txt" << false;
    // The kernel's rule covers sticky folders that everyone may write and not this one, so the
    // refusal here has to come from the saving code.
    QTest::newRow("another user's link in a folder that is not sticky") << "open"
                                                                        << "nobody"
                                                                        << "secret"
                                                                        << "notes.txt" << true;
    // In the rows with "work/..." the link is a folder on the way and not the last name of the
    // path, so looking at the last name alone would miss it.
    QTest::newRow("another user's link to my folder, a file in it") << "sticky"
                                                                    << "nobody"
                                                                    << "my folder"
                                                                    << "work/secret.txt" << true;
    QTest::newRow("another user's link to my folder, a new file in it") << "sticky"
                                                                        << "nobody"
                                                                        << "my folder"
                                                                        << "work/new.txt" << true;
    QTest::newRow("my own link to my folder") << "sticky"
                                              << "me"
                                              << "my folder"
                                              << "work/secret.txt" << false;
    QTest::newRow("a link of the folder's owner to my folder") << "sticky of nobody's"
                                                               << "nobody"
                                                               << "my folder"
                                                               << "work/secret.txt" << false;
    QTest::newRow("another user's link to my folder, not sticky") << "open"
                                                                  << "nobody"
                                                                  << "my folder"
                                                                  << "work/new.txt" << true;
    QTest::newRow("another user's link to my file in a group's folder") << "group"
                                                                        << "nobody"
                                                                        << "secret"
                                                                        << "notes.txt" << true;
    QTest::newRow("another user's link to my folder in a group's folder") << "group"
                                                                          << "nobody"
                                                                          << "my folder"
                                                                          << "work/secret.txt" << true;
    QTest::newRow("another user's link to my folder in a group's folder, a new file")
        << "group"
        << "nobody"
        << "my folder"
        << "work/new.txt" << true;
}

// Builds a shared folder of the wanted kind with a link in it and saves through that link. A
// refused save must leave my home folder as it was; an accepted one must change secret.txt and
// nothing else. The link itself has to stay a link in both cases.
void TstSaveFile::linksInSharedFolders()
{
    QFETCH(QString, folder);
    QFETCH(QString, linkOwner);
    QFETCH(QString, leadsTo);
    QFETCH(QString, saved);
    QFETCH(bool, refused);
    if (!haveNobody())
        QSKIP("links of another user need root and user nobody");

    SharedBase base;
    const QString shared = base.path() + "/st";
    const mode_t mode = folder == "open" ? 0777 : folder == "group" ? 02770 : 01777;
    QVERIFY(makeFolder(shared, mode));
    const QByteArray sharedNative = QFile::encodeName(shared);
    // The -1 leaves the folder's group as it is.
    if (folder == "sticky of nobody's")
        QVERIFY(::chown(sharedNative.constData(), ::getpwnam("nobody")->pw_uid, uid_t(-1)) == 0);
    // chown can clear the set-group-ID bit, so the mode is set once more after it. User nobody is
    // in this group through asNobody() and can therefore make a link in a folder of mode 02770.
    if (folder == "group")
        QVERIFY(::chown(sharedNative.constData(), 0, ::getgrnam("nogroup")->gr_gid) == 0
            && ::chmod(sharedNative.constData(), mode) == 0);
    const QString home = base.path() + "/home";
    QVERIFY(makeFolder(home, 0700));
    const QString secret = home + "/secret.txt";
    writeBytes(secret, "my secret");
    const QString missing = home + "/.bash_login";

    const QString planted = shared + "/planted.txt";
    // The link is the first name of saved: "notes.txt" gives a link to a file, and
    // "work/secret.txt" gives a link called work that leads to the home folder.
    const QString linkPath = shared + '/' + saved.section('/', 0, 0);
    // Who runs the command decides who owns the link. Nobody cannot enter the home folder with its
    // mode 0700, but a link can be made without reaching what it names.
    const auto link = [&](const QString &to, const QString &at, const QString &owner) {
        if (owner == "nobody")
            QVERIFY(asNobody(QStringLiteral("ln -s '%1' '%2'").arg(to, at)));
        else
            QVERIFY(::symlink(QFile::encodeName(to).constData(), QFile::encodeName(at).constData()) == 0);
    };
    // Two links in a row: notes.txt leads to planted.txt, and planted.txt, made by nobody, leads
    // to the secret file.
    if (leadsTo == "planted") {
        link(secret, planted, "nobody");
        link(planted, linkPath, linkOwner);
    } else {
        link(leadsTo == "secret" ? secret : leadsTo == "missing" ? missing : home, linkPath, linkOwner);
    }
    const QStringList sharedBefore = entriesOf(shared);

    const HostError e = writeDocumentFile(shared + '/' + saved, { QByteArrayView("the document") });
    if (refused) {
        QCOMPARE(e.number, int(ErrPermissionDenied));
        QCOMPARE(e.description, QString::fromLocal8Bit(std::strerror(EACCES)));
        QCOMPARE(TestEnv::readFile(secret), QByteArray("my secret"));
    } else {
        QCOMPARE(e.number, int(ErrNone));
        // In each row that is not refused the path ends at secret.txt, so this one check serves
        // them all.
        QCOMPARE(TestEnv::readFile(secret), QByteArray("the document"));
    }
    // Listing the home folder also catches a new.txt made through the folder link, and a temporary
    // file left there.
    QVERIFY(!QFileInfo::exists(missing));
    QCOMPARE(entriesOf(home), QStringList { "secret.txt" });
    QCOMPARE(entriesOf(shared), sharedBefore);
    QVERIFY(QFileInfo(linkPath).isSymLink());
}

// Only a temporary file that the record of an ended save names, of exactly
// the form a save of this document makes, a plain file of the user's that
// no running save holds locked, is swept by a save of the document; a file
// of that form that no record names may be the user's own and stays. A
// record that names a file of another form is damaged.
void TstSaveFile::sweptTemporaries_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shape"); // "file", "locked", "nobody's", "link", "folder"
    QTest::addColumn<bool>("recorded"); // the record of an ended save names it
    QTest::addColumn<bool>("swept");

    const QString own = QStringLiteral(".doc.txt.scrivlet-99999-abc123");
    QTest::newRow("one an ended save's record names") << own << "file" << true << true;
    QTest::newRow("a long process number") << ".doc.txt.scrivlet-4194304-abc123"
                                           << "file" << true << true;
    QTest::newRow("one a running save holds") << own << "locked" << true << false;
    QTest::newRow("one of that form no record names") << own << "file" << false << false;
    QTest::newRow("the user's look-alike .doc.txt.scrivlet-99999-XXXXXX") << ".doc.txt.scrivlet-99999-XXXXXX"
                                                                          << "file" << false << false;
    QTest::newRow("the user's look-alike .doc.txt.scrivlet-99999-backup") << ".doc.txt.scrivlet-99999-backup"
                                                                          << "file" << false << false;
    QTest::newRow("another document's look-alike") << ".diary.scrivlet-99999-backup"
                                                   << "file" << false << false;
    // This is a temporary of a document called doc.txt.old. It begins with the same ".doc.txt." as
    // ours, so comparing just the beginning of the name would sweep it.
    QTest::newRow("another document's temporary") << ".doc.txt.old.scrivlet-99999-abc123"
                                                  << "file" << true << false;
    // From here on each of five rows breaks one part of the form: the random part must be six
    // characters long and made of letters or digits, and the process number must be there and be
    // made of digits.
    QTest::newRow("random part too short") << ".doc.txt.scrivlet-99999-abc12"
                                           << "file" << true << false;
    QTest::newRow("random part too long") << ".doc.txt.scrivlet-99999-abc1234"
                                          << "file" << true << false;
    QTest::newRow("random part not letters or digits") << ".doc.txt.scrivlet-99999-abc_12"
                                                       << "file" << true << false;
    QTest::newRow("no process number") << ".doc.txt.scrivlet--abc123"
                                       << "file" << true << false;
    QTest::newRow("process number not digits") << ".doc.txt.scrivlet-9x999-abc123"
                                               << "file" << true << false;
    // In the last three rows the name is right, but what bears it is not a plain file of the
    // user's, so it stays.
    QTest::newRow("a link of that name") << own << "link" << true << false;
    QTest::newRow("a folder of that name") << own << "folder" << true << false;
    QTest::newRow("another user's file of that name") << own << "nobody's" << true << false;
}

// Puts one candidate beside the document, with or without a record that names it, and runs a
// single save without any start. What goes and what stays is therefore the work of the save's own
// sweep.
void TstSaveFile::sweptTemporaries()
{
    QFETCH(QString, name);
    QFETCH(QString, shape);
    QFETCH(bool, recorded);
    QFETCH(bool, swept);
    if (shape == "nobody's" && !haveNobody())
        QSKIP("a file of another user needs root and user nobody");

    const QString folder = env_.scratch("swept/" + QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(QDir().mkpath(folder));
    const QString doc = folder + "/doc.txt";
    writeBytes(doc, "old");
    const QString victim = folder + "/victim.txt";
    writeBytes(victim, "the victim");
    const QString path = folder + '/' + name;
    int held = -1;
    const auto release = qScopeGuard([&] {
        if (held >= 0)
            ::close(held);
    });
    if (shape == "link") {
        QVERIFY(::symlink("victim.txt", QFile::encodeName(path).constData()) == 0);
    } else if (shape == "folder") {
        QVERIFY(QDir().mkdir(path));
    } else {
        writeBytes(path, "looks like a temporary");
        if (shape == "nobody's")
            QVERIFY(
                ::chown(QFile::encodeName(path).constData(), ::getpwnam("nobody")->pw_uid, uid_t(-1)) == 0);
        if (shape == "locked") {
            // A flock lock belongs to the open file and not to the process, so the lock taken here
            // also holds against the save below, which opens the file again in this same process.
            // Opening for reading is enough to take an exclusive lock.
            held = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
            QVERIFY(held >= 0 && ::flock(held, LOCK_EX) == 0);
        }
    }
    makeSaveFolders();
    const QString record = saveRecordsFolder() + "/99999-0.save";
    if (recorded)
        writeBytes(record, recordBytes("R", QFile::encodeName(doc), QFile::encodeName(path)));
    // A plain file of the user's that its record does not get removed is of
    // another form than a save gives: the record is damaged.
    const bool damaged = recorded && !swept && shape == "file";

    QVERIFY(!writeDocumentFile(doc, { QByteArrayView("new") }).failed());
    QCOMPARE(TestEnv::readFile(doc), QByteArray("new"));
    QCOMPARE(TestEnv::readFile(victim), QByteArray("the victim"));
    // exists() follows a link and is false for one that leads nowhere, so isSymLink() is asked as
    // well.
    QCOMPARE(QFileInfo(path).exists() || QFileInfo(path).isSymLink(), !swept);
    if (!swept && (shape == "file" || shape == "locked" || shape == "nobody's"))
        QCOMPARE(TestEnv::readFile(path), QByteArray("looks like a temporary"));
    QStringList expected { "doc.txt", "victim.txt" };
    if (!swept)
        expected << name;
    // The name starts with a dot and sorts before doc.txt, while it was added at the end.
    expected.sort();
    QCOMPARE(entriesOf(folder), expected);
    // A record with a name of the wrong form is kept as damaged. In the locked, link, folder and
    // other user's rows the form is right, so the record is gone although what it names stays.
    QCOMPARE(
        entriesOf(saveRecordsFolder()), damaged ? QStringList { "99999-0.save.damaged" } : QStringList());
    QFile::remove(record + ".damaged");
}

// A save running in another process namespace, whose process number means
// nothing here, keeps its temporary file while saves of the same document
// run here.
void TstSaveFile::saveInOtherPidNamespace()
{
    if (::geteuid() != 0)
        QSKIP("a new process namespace needs root");
    const QString folder = env_.scratch("namespace");
    const qsizetype size = 4 * 1024 * 1024;
    const QString path = env_.writeFile("namespace/doc.txt", QByteArray(size, 'a'));

    // Its process number inside is one that runs nowhere out here.
    pid_t unused = 30000;
    // kill with signal 0 sends nothing and just tells whether the process exists; ESRCH means that
    // it does not. The search goes down from 30000 to a number that is free here, with the one
    // below it free as well.
    while (unused > 2 && !(::kill(unused, 0) != 0 && errno == ESRCH && ::kill(unused - 1, 0) != 0))
        --unused;
    QProcess churn;
    churn.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Writing N - 1 to ns_last_pid makes N the number of the next process in that namespace. The
    // path of the tool and that of the document are passed as $0 and $1, so the shell does not
    // parse them; only numbers are put into the command text.
    churn.start(QStringLiteral("unshare"),
        // --kill-child: the namespace, and the save in it, ends with unshare.
        { "--pid", "--fork", "--kill-child", "sh", "-c",
            QStringLiteral("echo %1 > /proc/sys/kernel/ns_last_pid && \"$0\" churn \"$1\" %2")
                .arg(unused - 1)
                .arg(size),
            saveTool(), path });
    QVERIFY(churn.waitForStarted());
    if (!churn.waitForReadyRead(30000))
        QSKIP("cannot start a process in a new process namespace here");
    QCOMPARE(churn.readLine().trimmed(), QByteArray("churning"));

    int sweptWhileHeld = 0;
    for (int n = 0; n < 200 && churn.state() == QProcess::Running; ++n) {
        // Looked up before the save, as the save's own temporary file would otherwise be counted.
        // The figure is only reported, because timing decides how often the two overlap.
        const bool theirs = !leftovers(folder).isEmpty();
        QVERIFY(!writeDocumentFile(path, { QByteArrayView(QByteArray(size, 'b')) }).failed());
        sweptWhileHeld += theirs ? 1 : 0;
    }
    QVERIFY2(churn.state() == QProcess::Running, "the other namespace's save lost its temporary file");
    qInfo("%d of 200 saves here ran while the other save's temporary file was there", sweptWhileHeld);
    churn.kill();
    churn.waitForFinished();
    QVERIFY(isWhole(TestEnv::readFile(path), size));
    // What it left once killed its record names, here as anywhere; the
    // killed process lets go of its locks a moment after unshare has ended.
    const QDeadlineTimer deadline(10000);
    // Tried again for up to ten seconds: while the killed process still holds its locks, a start
    // has to treat its save as running and leave the record alone.
    while (!deadline.hasExpired() && !entriesOf(saveRecordsFolder()).isEmpty()) {
        QCOMPARE(recoverInterruptedSaves().size(), 0);
        QThread::msleep(10);
    }
    QCOMPARE(entriesOf(saveRecordsFolder()), QStringList());
    QCOMPARE(leftovers(folder), QStringList());
}

// A file without any write bit is read-only for everyone, root too; a file
// with one is judged by its rights as before.
void TstSaveFile::readOnlyFiles_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("hardLinked");
    QTest::addColumn<bool>("refused");
    QTest::newRow("read-only for all") << 0444 << false << true;
    QTest::newRow("read-only for its owner only") << 0400 << false << true;
    QTest::newRow("no rights at all") << 0000 << false << true;
    QTest::newRow("read-only, hard linked") << 0444 << true << true;
    // One write bit is enough for the file not to count as read-only. The comparison of states
    // below then also checks that the new file has mode 0200 again.
    QTest::newRow("writable by its owner only") << 0200 << false << false;
    QTest::newRow("writable, hard linked") << 0644 << true << false;
}

// Saves once and compares the outcome with the row. Mode, owner, links and names must be the same
// whether the save was refused or not.
void TstSaveFile::readOnlyFiles()
{
    QFETCH(int, mode);
    QFETCH(bool, hardLinked);
    QFETCH(bool, refused);
    const QString folder = env_.scratch("readonly/" + QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + "/doc.txt";
    writeBytes(path, "the old text");
    if (hardLinked)
        QVERIFY(::link(QFile::encodeName(path).constData(), QFile::encodeName(folder + "/second").constData())
            == 0);
    QVERIFY(::chmod(QFile::encodeName(path).constData(), mode_t(mode)) == 0);
    const FileState before = stateOf(path);
    const QStringList names = entriesOf(folder);

    const HostError e = writeDocumentFile(path, { QByteArrayView("the new text") });
    QCOMPARE(e.number, int(refused ? ErrPermissionDenied : ErrNone));
    if (refused)
        QCOMPARE(e.description, QString::fromLocal8Bit(std::strerror(EACCES)));
    QCOMPARE(stateOf(path), before);
    QCOMPARE(entriesOf(folder), names);
    // Rows such as 0000 and 0200 give the owner no right to read, so without this the text could
    // not be checked when the tests do not run as root. It comes after the states were compared,
    // as it changes the mode.
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0600) == 0);
    QCOMPARE(TestEnv::readFile(path), QByteArray(refused ? "the old text" : "the new text"));
    QCOMPARE(entriesOf(backupsFolder()), QStringList());
}

// Every path that opens also saves: the temporary file and the backup are
// made relative to the folder held open, so only the length of their own
// names limits them, and the document's part of the temporary's name is cut.
void TstSaveFile::longPaths_data()
{
    QTest::addColumn<int>("length"); // of the whole path, in bytes
    QTest::addColumn<int>("nameLength"); // of the document's own name
    QTest::addColumn<bool>("inPlace");
    QTest::addColumn<bool>("killed"); // as its temporary file is locked; the next start cleans up
    // With a 20-byte name the folder takes 4059 bytes. A temporary with the whole name in it has 1
    // + 20 + 10 + 1 + 6 = 38 bytes plus the process number, so its full path would come to over
    // 4098 bytes, more than the system takes in one call.
    QTest::newRow("a 4080-byte path, replaced") << 4080 << 20 << false << false;
    QTest::newRow("a 4080-byte path, in place") << 4080 << 20 << true << false;
    // PATH_MAX counts the closing zero byte, so the longest usable path is one byte shorter.
    QTest::newRow("the longest path that opens, replaced") << PATH_MAX - 1 << 20 << false << false;
    // The name already has the greatest length a name may have. Anything added to it for a
    // temporary file would be too long, which is why the document's part has to be cut.
    QTest::newRow("a 4080-byte path ending in the longest name") << 4080 << NAME_MAX << false << false;
    QTest::newRow("the longest name, in place") << 4080 << NAME_MAX << true << false;
    QTest::newRow("a 4080-byte path, killed mid-save") << 4080 << 20 << false << true;
}

// Builds folders until the document's path has exactly the wanted length, shows that it opens, and
// then saves it, in one row after a killed save was cleaned up.
void TstSaveFile::longPaths()
{
    QFETCH(int, length);
    QFETCH(int, nameLength);
    QFETCH(bool, inPlace);
    QFETCH(bool, killed);
    if (killed && QStandardPaths::findExecutable(QStringLiteral("strace")).isEmpty())
        QSKIP("killing a save at a chosen system call needs strace");
    QByteArray folder = QFile::encodeName(env_.scratch(
        QStringLiteral("long-%1-%2-%3-%4").arg(length).arg(nameLength).arg(inPlace).arg(killed)));
    // What the folders below it take, each "/" and up to 200 bytes; one byte
    // alone would make no folder, so it goes to the first.
    qsizetype left = length - folder.size() - 1 - nameLength;
    if (left == 1) {
        folder += 'x';
        left = 0;
    }
    QVERIFY(::mkdir(folder.constData(), 0700) == 0);
    // Rounds up left / 201, the number of folders needed when each takes a slash and at most 200
    // bytes. If left is 0, count is 0 and the loop, with its divisions by count, does not run.
    const qsizetype count = (left + 200) / 201;
    for (qsizetype i = 0; i < count; ++i) {
        // Shares the bytes out evenly, with the remainder going to the first folders. For left =
        // 3999, count is 20; 3979 bytes remain for names, which gives 19 folders of 199 bytes and
        // one of 198, and with the 20 slashes this is 3999 again.
        const qsizetype part = (left - count) / count + (i < (left - count) % count ? 1 : 0);
        folder += '/' + QByteArray(part, 'f');
        QVERIFY2(::mkdir(folder.constData(), 0700) == 0, std::strerror(errno));
    }
    const QByteArray native = folder + '/' + QByteArray(nameLength - 4, 'n') + ".txt";
    QCOMPARE(native.size(), qsizetype(length));
    TestEnv::writeBytesAt(native, "the old text");
    if (inPlace)
        QVERIFY(::link(native.constData(), (folder + "/second").constData()) == 0);
    const QString path = QFile::decodeName(native);

    QByteArray text;
    // Proves the premise first: the path opens for reading, so a failure further down is one of
    // saving.
    QVERIFY(!readDocumentBytes(path, TextCodec(QStringConverter::Utf8), &text).failed());
    QCOMPARE(text, QByteArray("the old text"));
    if (killed) {
        QProcess saver;
        saver.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The second flock is the one on the temporary file, as in killedSaves(), so the record
        // already names it. The start then has to remove a file whose own full path may be too
        // long to use.
        saver.start(QStringLiteral("strace"),
            { "-f", "-qq", "-o", "/dev/null", "-e", "trace=flock", "-e", "inject=flock:signal=KILL:when=2",
                saveTool(), "save", path, "b", "10" });
        QVERIFY(saver.waitForFinished(60000));
        if (saver.exitStatus() != QProcess::CrashExit)
            QSKIP("strace cannot trace the saving process here");
        QCOMPARE(leftovers(QFile::decodeName(folder)).size(), 1);
        QCOMPARE(recoverInterruptedSaves().size(), 0);
        QCOMPARE(leftovers(QFile::decodeName(folder)), QStringList());
    }
    const HostError e = writeDocumentFile(path, { QByteArrayView("the new text") });
    // The description is compared before the number, so that a failure prints the system's message
    // and not just a number.
    QCOMPARE(e.description, QString());
    QCOMPARE(e.number, int(ErrNone));
    QCOMPARE(TestEnv::readBytesAt(native), QByteArray("the new text"));
    if (inPlace)
        QCOMPARE(TestEnv::readBytesAt(folder + "/second"), QByteArray("the new text"));
    QStringList expected { QFile::decodeName(native.mid(folder.size() + 1)) };
    if (inPlace)
        expected << "second";
    expected.sort();
    QCOMPARE(entriesOf(QFile::decodeName(folder)), expected);
    QCOMPARE(entriesOf(saveRecordsFolder()), QStringList());
    QCOMPARE(entriesOf(backupsFolder()), QStringList());
}

// A relative XDG_STATE_HOME or XDG_CACHE_HOME is to be ignored: records
// found relative to the current folder are not acted on, and the records
// folder is under the home folder.
void TstSaveFile::relativeFoldersIgnored_data()
{
    QTest::addColumn<QByteArray>("variable");
    QTest::newRow("XDG_STATE_HOME=rels") << QByteArray("XDG_STATE_HOME");
    QTest::newRow("XDG_CACHE_HOME=relcache") << QByteArray("XDG_CACHE_HOME");
}

// Places a well-formed record where a relative value would lead from the current folder, then runs
// a start from that folder. If the value were used, the temporary file the record names would be
// removed, as a row of records() shows; it must still be there.
void TstSaveFile::relativeFoldersIgnored()
{
    QFETCH(QByteArray, variable);
    const QString here = env_.scratch(QString::fromLatin1(variable));
    QTemporaryDir home;
    const QByteArray value = variable == "XDG_STATE_HOME" ? "rels" : "relcache";
    // Mode 0700 matters for the meaning of the test: with folders open to others the record would
    // be passed over for that reason, and the test would pass without showing anything about
    // relative paths.
    for (const char *f : { "", "/Scrivlet", "/Scrivlet/saves", "/Scrivlet/backups" })
        QVERIFY(QDir().mkpath(here + '/' + value + f)
            && ::chmod(QFile::encodeName(here + '/' + value + f).constData(), 0700) == 0);
    const QString doc = here + "/doc.txt";
    const QString temp = here + "/.doc.txt.scrivlet-1-abcdef";
    writeBytes(doc, "the document");
    writeBytes(temp, "looks like a temporary");
    const QString record = here + '/' + value + "/Scrivlet/saves/99999-0.save";
    writeBytes(record, recordBytes("R", QFile::encodeName(doc), QFile::encodeName(temp)));
    const QString startedIn = QDir::currentPath();
    // The current folder belongs to the whole process, so it is put back on each way out, failed
    // checks included.
    const auto back = qScopeGuard([&] { QDir::setCurrent(startedIn); });
    QVERIFY(QDir::setCurrent(here));
    // HOME points to an empty folder, so the default places below it hold no records and the
    // user's own are not touched.
    const FolderHome homeFolder("HOME", home.path());
    const FolderHome relative(variable.constData(), QString::fromLatin1(value));
    // Checked in this row alone: in the other one XDG_STATE_HOME keeps the value it had, and the
    // records folder does not depend on the home folder.
    if (variable == "XDG_STATE_HOME")
        QCOMPARE(saveRecordsFolder(), home.path() + "/.local/state/Scrivlet/saves");

    QCOMPARE(recoverInterruptedSaves().size(), 0);
    QCOMPARE(TestEnv::readFile(temp), QByteArray("looks like a temporary"));
    QCOMPARE(entriesOf(here + '/' + value + "/Scrivlet/saves"), QStringList { "99999-0.save" });
    QCOMPARE(TestEnv::readFile(doc), QByteArray("the document"));
}

QTEST_GUILESS_MAIN(TstSaveFile)
#include "tst_savefile.moc"
