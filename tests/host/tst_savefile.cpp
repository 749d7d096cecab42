// Saving documents against real faults: other owners and refused rights,
// hard and symbolic links, killed and signalled saving processes, a file size
// limit and a full disk. The saving process is save_tool, run as it is or,
// for the rights, as user nobody.
#include "host/documentfile.h"

#include "testenv.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <grp.h>
#include <pwd.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace host;

namespace {

struct FileState {
    uid_t uid = 0;
    gid_t gid = 0;
    mode_t mode = 0;
    nlink_t links = 0;
    bool operator==(const FileState &) const = default;
};

FileState stateOf(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return {st.st_uid, st.st_gid, mode_t(st.st_mode & 07777), st.st_nlink};
}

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
    return QDir(folder)
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
        .filter(QStringLiteral(".scrivlet-"));
}

QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

QString backupsFolder()
{
    return QFileInfo(saveRecordsFolder()).path() + QStringLiteral("/backups");
}

// The whole of one of the texts save_tool writes: COUNT times 'a' or 'b'.
bool isWhole(const QByteArray &bytes, qsizetype count)
{
    if (bytes.size() != count || bytes.isEmpty())
        return false;
    const char c = bytes.front();
    return (c == 'a' || c == 'b') && bytes.count(c) == count;
}

QString saveTool()
{
    return QString::fromLocal8Bit(qgetenv("SAVE_TOOL"));
}

class Churn {
public:
    // ignored: a signal the process starts with ignored, as under nohup.
    Churn(const QString &path, qsizetype count, int ignored = 0)
    {
        if (ignored)
            process_.setChildProcessModifier([ignored] { ::signal(ignored, SIG_IGN); });
        process_.setProgram(saveTool());
        process_.setArguments({QStringLiteral("churn"), path, QString::number(count)});
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start();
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
    void signal(int sig) { ::kill(pid_t(process_.processId()), sig); }
    // Sends sig and waits for the process to end of it.
    bool endWith(int sig)
    {
        ::kill(pid_t(process_.processId()), sig);
        return process_.waitForFinished(60000) && process_.exitStatus() == QProcess::CrashExit;
    }

private:
    QProcess process_;
    bool started_ = false;
};

// Waits until test() holds, or the churning process ends, or a minute passes.
template <typename Test>
bool waitFor(const Churn &churn, Test test)
{
    const QDeadlineTimer deadline(60000);
    while (churn.running() && !deadline.hasExpired()) {
        if (test())
            return true;
        QThread::usleep(100);
    }
    return false;
}

bool anyRecordWriting()
{
    const QDir dir(saveRecordsFolder());
    for (const QString &name : dir.entryList({QStringLiteral("*.save")}, QDir::Files)) {
        if (TestEnv::readFile(dir.filePath(name)).endsWith('W'))
            return true;
    }
    return false;
}

} // namespace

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
    void interruptedSaveInPlace();
    void failedWrites_data();
    void failedWrites();
    void linksKeepTheirShape();

private:
    TestEnv env_;
};

// Files made by root, saved by user nobody.
void TstSaveFile::rights_data()
{
    QTest::addColumn<QString>("folderOwner"); // of the folder the file is in
    QTest::addColumn<QString>("fileOwner");   // "nobody", "root" or "root:nogroup"
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("shape");       // "", "hardlink" or "symlink" (from nobody's folder)
    QTest::addColumn<int>("error");

    QTest::newRow("own file, replaced") << "nobody" << "nobody" << 0640 << "" << int(ErrNone);
    QTest::newRow("read-only own file refused") << "nobody" << "nobody" << 0444 << "" << int(ErrPermissionDenied);
    QTest::newRow("root's file in own folder refused") << "nobody" << "root" << 0644 << "" << int(ErrPermissionDenied);
    QTest::newRow("own file in root's folder, in place") << "root" << "nobody" << 0644 << "" << int(ErrNone);
    QTest::newRow("group-writable file of root, in place")
        << "nobody" << "root:nogroup" << 0664 << "" << int(ErrNone);
    QTest::newRow("hard link, in place") << "nobody" << "nobody" << 0600 << "hardlink" << int(ErrNone);
    QTest::newRow("symbolic link into root's folder") << "root" << "nobody" << 0600 << "symlink" << int(ErrNone);
}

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
    for (const char *name : {"mine", "roots", "cache", "tool"})
        QVERIFY(QDir(root).mkdir(QString::fromLatin1(name)));
    own(root + "/mine");
    own(root + "/cache");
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
    if (fileOwner == "nobody")
        QVERIFY(::chown(native.constData(), nobody->pw_uid, nogroup->gr_gid) == 0);
    else if (fileOwner == "root:nogroup")
        QVERIFY(::chown(native.constData(), 0, nogroup->gr_gid) == 0);
    QVERIFY(::chmod(native.constData(), mode_t(mode)) == 0);
    QString savedAs = path;
    if (shape == "hardlink") {
        QVERIFY(::link(native.constData(), QFile::encodeName(folder + "/other-name.txt").constData()) == 0);
    } else if (shape == "symlink") {
        savedAs = root + "/mine/link.txt";
        QVERIFY(::symlink(native.constData(), QFile::encodeName(savedAs).constData()) == 0);
        ::lchown(QFile::encodeName(savedAs).constData(), nobody->pw_uid, nogroup->gr_gid);
    }
    const FileState before = stateOf(path);
    const QStringList namesBefore = entriesOf(folder);

    QProcess saver;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), root + "/cache");
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), root + "/cache");
    saver.setProcessEnvironment(environment);
    saver.setWorkingDirectory(root + "/cache");
    saver.start(QStringLiteral("setpriv"), {"--reuid=nobody", "--regid=nogroup", "--clear-groups", tool,
                                            "save", savedAs, "n", QString::number(3000)});
    QVERIFY(saver.waitForFinished(60000));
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
    QCOMPARE(stateOf(path), before);
    QCOMPARE(entriesOf(folder), namesBefore);
    if (shape == "hardlink")
        QVERIFY(TestEnv::readFile(folder + "/other-name.txt") == now);
    if (shape == "symlink")
        QCOMPARE(QFileInfo(savedAs).symLinkTarget(), path);
    QCOMPARE(entriesOf(root + "/cache/Scrivlet/backups"), QStringList());
    QCOMPARE(entriesOf(root + "/cache/Scrivlet/saves"), QStringList());
}

// A saving process killed at random moments leaves the file whole, old or
// new; what it left beside the file is gone after the next save into that
// folder, or after the next start.
void TstSaveFile::killedSaves_data()
{
    QTest::addColumn<bool>("cleanedBySave");
    QTest::newRow("the next save cleans up") << true;
    QTest::newRow("the next start cleans up") << false;
}

void TstSaveFile::killedSaves()
{
    QFETCH(bool, cleanedBySave);
    const QString folder = env_.scratch(cleanedBySave ? "killed-save" : "killed-start");
    const qsizetype size = 10 * 1024 * 1024;
    const QString path = env_.writeFile(QFileInfo(folder).fileName() + "/big.txt", QByteArray(size, 'a'));
    auto *random = QRandomGenerator::global();
    int leftBehind = 0;
    for (int round = 0; round < 24; ++round) {
        Churn churn(path, size);
        QVERIFY(churn.started());
        QThread::usleep(random->bounded(1000, 60000));
        QVERIFY(churn.endWith(SIGKILL));
        QVERIFY2(isWhole(TestEnv::readFile(path), size), "the file is neither the old nor the new text");
        leftBehind += leftovers(folder).isEmpty() ? 0 : 1;
    }
    qInfo("%d of 24 kills left a temporary file behind", leftBehind);

    if (cleanedBySave) {
        QVERIFY(!writeDocumentFile(path, {QByteArrayView("clean")}));
        QCOMPARE(TestEnv::readFile(path), QByteArray("clean"));
        QCOMPARE(leftovers(folder), QStringList());
    }
    QCOMPARE(recoverInterruptedSaves().size(), 0);
    QCOMPARE(leftovers(folder), QStringList());
    QCOMPARE(entriesOf(folder), QStringList{"big.txt"});
    QCOMPARE(entriesOf(saveRecordsFolder()), QStringList());
}

// SIGTERM, SIGINT and SIGHUP during a save: a replacing save removes its
// temporary file before the process ends; a save in place finishes first.
void TstSaveFile::endingSignals_data()
{
    QTest::addColumn<int>("sig");
    QTest::addColumn<bool>("inPlace");
    for (const auto &[sig, name] : {std::pair{SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}}) {
        QTest::addRow("%s, replacing", name) << sig << false;
        QTest::addRow("%s, in place", name) << sig << true;
    }
}

void TstSaveFile::endingSignals()
{
    QFETCH(int, sig);
    QFETCH(bool, inPlace);
    const QString folder = env_.scratch(QStringLiteral("signal-%1-%2").arg(sig).arg(inPlace));
    const qsizetype size = 20 * 1024 * 1024;
    const QString path = env_.writeFile(QFileInfo(folder).fileName() + "/big.txt", QByteArray(size, 'a'));
    if (inPlace)
        QVERIFY(::link(QFile::encodeName(path).constData(), QFile::encodeName(folder + "/second").constData()) == 0);

    Churn churn(path, size);
    QVERIFY(churn.started());
    // Signalled once the file itself is being written, or its temporary file.
    const bool caught = inPlace ? waitFor(churn, anyRecordWriting) : waitFor(churn, [&] {
        return !leftovers(folder).isEmpty();
    });
    QVERIFY(caught);
    QVERIFY(churn.endWith(sig));
    QVERIFY(isWhole(TestEnv::readFile(path), size));
    QCOMPARE(leftovers(folder), QStringList());
    QCOMPARE(entriesOf(folder), inPlace ? (QStringList{"big.txt", "second"}) : QStringList{"big.txt"});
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
    for (int i = 0; i < 20; ++i) {
        QVERIFY(waitFor(churn, [&] { return !leftovers(folder).isEmpty(); }));
        churn.signal(SIGHUP);
        QThread::msleep(20);
    }
    QVERIFY2(churn.running(), "a save failed after an ignored SIGHUP");
    QVERIFY(churn.endWith(SIGTERM));
    QVERIFY(isWhole(TestEnv::readFile(path), size));
    QCOMPARE(leftovers(folder), QStringList());
}

void TstSaveFile::interruptedSaveInPlace()
{
    const qsizetype size = 20 * 1024 * 1024;
    const QString path = env_.writeFile("inplace/big.txt", QByteArray(size, 'a'));
    QVERIFY(::link(QFile::encodeName(path).constData(), QFile::encodeName(env_.scratch("inplace/second")).constData())
            == 0);
    QList<InterruptedSave> found;
    for (int attempt = 0; attempt < 20 && found.isEmpty(); ++attempt) {
        const QByteArray before = TestEnv::readFile(path);
        Churn churn(path, size);
        QVERIFY(churn.started());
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
    QCOMPARE(recoverInterruptedSaves().size(), 0);
    QVERIFY(QFile::exists(found.first().backup));
    QCOMPARE(entriesOf(env_.scratch("inplace")), (QStringList{"big.txt", "second"}));
    QFile::remove(found.first().backup);
}

// A write that fails part way keeps the old text, whichever way the file is
// saved, and leaves nothing behind.
void TstSaveFile::failedWrites_data()
{
    QTest::addColumn<QString>("fault"); // "limit" or "full disk"
    QTest::addColumn<bool>("inPlace");
    for (const char *fault : {"limit", "full disk"}) {
        QTest::addRow("%s, replacing", fault) << fault << false;
        QTest::addRow("%s, in place", fault) << fault << true;
    }
}

void TstSaveFile::failedWrites()
{
    QFETCH(QString, fault);
    QFETCH(bool, inPlace);
    const QString folder = env_.scratch(QStringLiteral("%1-%2").arg(fault.left(4)).arg(inPlace));
    QVERIFY(QDir().mkpath(folder));
    const QByteArray mountPoint = QFile::encodeName(folder);
    bool mounted = false;
    const auto unmount = qScopeGuard([&] {
        if (mounted && ::umount(mountPoint.constData()) != 0)
            ::umount2(mountPoint.constData(), MNT_DETACH);
    });
    if (fault == "full disk") {
        if (::geteuid() != 0)
            QSKIP("mounting a small file system to fill needs root");
        if (::mount("scrivlet-test", mountPoint.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=256k,mode=0755") != 0)
            QSKIP(qPrintable(QStringLiteral("cannot mount a tmpfs: %1").arg(std::strerror(errno))));
        mounted = true;
    }
    const QByteArray old = QByteArray("the old text\r\n").repeated(2000); // 28 000 bytes
    const QString path = env_.writeFile(QFileInfo(folder).fileName() + "/doc.txt", old);
    if (inPlace)
        QVERIFY(::link(QFile::encodeName(path).constData(), QFile::encodeName(folder + "/second").constData()) == 0);
    const FileState before = stateOf(path);

    rlimit saved;
    QVERIFY(::getrlimit(RLIMIT_FSIZE, &saved) == 0);
    const auto restore = qScopeGuard([&] { ::setrlimit(RLIMIT_FSIZE, &saved); });
    if (fault == "limit") {
        // Past the limit a write fails; the process must not be killed for it.
        rlimit limit = saved;
        limit.rlim_cur = 64 * 1024;
        QVERIFY(::setrlimit(RLIMIT_FSIZE, &limit) == 0);
    }
    const QByteArray big(512 * 1024, 'x');
    const HostError e = writeDocumentFile(path, {QByteArrayView("head\r\n"), QByteArrayView(big)});
    ::setrlimit(RLIMIT_FSIZE, &saved);
    QCOMPARE(e.number, int(fault == "limit" ? ErrDeviceIo : ErrDiskFull));
    QCOMPARE(e.description, QString::fromLocal8Bit(std::strerror(fault == "limit" ? EFBIG : ENOSPC)));
    QVERIFY(TestEnv::readFile(path) == old);
    QCOMPARE(stateOf(path), before);
    QCOMPARE(entriesOf(folder), inPlace ? (QStringList{"doc.txt", "second"}) : QStringList{"doc.txt"});
    QCOMPARE(entriesOf(backupsFolder()), QStringList());
    QCOMPARE(entriesOf(saveRecordsFolder()), QStringList());

    // A text that fits goes through.
    QVERIFY(!writeDocumentFile(path, {QByteArrayView("fits")}));
    QCOMPARE(TestEnv::readFile(path), QByteArray("fits"));
    if (inPlace)
        QCOMPARE(TestEnv::readFile(folder + "/second"), QByteArray("fits"));
}

// Symbolic links stay links and hard links stay linked, and a file's mode
// with them, however the save went.
void TstSaveFile::linksKeepTheirShape()
{
    const QString folder = env_.scratch("shapes");
    const QString real = env_.writeFile("shapes/real/doc.txt", "old");
    QVERIFY(::chmod(QFile::encodeName(real).constData(), 0604) == 0);
    QVERIFY(::link(QFile::encodeName(real).constData(), QFile::encodeName(folder + "/hard").constData()) == 0);
    QVERIFY(::symlink("real/doc.txt", QFile::encodeName(folder + "/soft").constData()) == 0);
    const FileState before = stateOf(real);

    QVERIFY(!writeDocumentFile(folder + "/soft", {QByteArrayView("through the link")}));
    QCOMPARE(TestEnv::readFile(folder + "/hard"), QByteArray("through the link"));
    QCOMPARE(QFileInfo(folder + "/soft").symLinkTarget(), real);
    QCOMPARE(stateOf(real), before);
    QCOMPARE(entriesOf(folder), (QStringList{"hard", "real", "soft"}));
    QCOMPARE(entriesOf(folder + "/real"), QStringList{"doc.txt"});
}

QTEST_GUILESS_MAIN(TstSaveFile)
#include "tst_savefile.moc"
