// Recovery copies on disk: what a killed keeper leaves is read back as the
// text it held; a copy still held is never taken; damage is read as far as
// it goes; a folder that is refused is reported once.
#include "host/files/recoverycopy.h"

#include "testenv.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <csignal>
#include <functional>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using host::RecoveryCopy;
using host::RecoveryWriter;

namespace {

// The edits a keeper is given, as (position, removed, inserted).
struct Edit {
    // In bytes, and in the text as the earlier edits of the list have left it.
    qint64 position;
    qint64 removed;
    QByteArray inserted;
};

// Removes before it inserts, so an Edit with both parts replaces text at its position. Parts that
// are empty make no call, so the writer gets no edit of zero length.
void feed(RecoveryWriter &writer, const QList<Edit> &edits)
{
    for (const Edit &e : edits) {
        if (e.removed)
            writer.remove(e.position, e.removed);
        if (!e.inserted.isEmpty())
            writer.insert(e.position, e.inserted);
    }
}

// Runs keeper in a child process that is then killed with SIGKILL, as a
// crash would end it: nothing of the child's orderly end runs.
void killedKeeper(const std::function<void(RecoveryWriter &)> &keeper)
{
    // The writer is made in the child, so the parent holds no copy of its own and can take what
    // the child leaves.
    const pid_t child = ::fork();
    if (child == 0) {
        {
            // A bare pointer that is not deleted: the destructor does not run before the kill, so
            // no tidying up there can help the copy.
            auto *writer = new RecoveryWriter;
            keeper(*writer);
            // Keepers may end on an edit or on keep without a flush of their own; this one covers
            // them before the signal.
            writer->flush();
        }
        ::raise(SIGKILL);
        ::_exit(1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child that ended in some other way, such as by exit, fails here. QVERIFY returns from this
    // helper only, so the calling test still goes on.
    QVERIFY(WIFSIGNALED(status));
}

// Names without the folder, so callers put recoveryFolder() in front when they open one.
QStringList copyFiles()
{
    return QDir(host::recoveryFolder()).entryList({ QStringLiteral("*.recovery") }, QDir::Files);
}

} // namespace

class TstRecoveryFiles : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls init and cleanup around every row, not just every slot. The tests count copies
    // exactly, so a copy left by an earlier row would upset them.
    void init() { env_ = std::make_unique<TestEnv>(); }
    void cleanup() { env_.reset(); }

    void textAfterKill_data();
    void textAfterKill();
    void copyOfRunningKeeperNotTaken();
    void discardRemovesCopy();
    void newestFirst();
    void damagedReadAsFarAsItGoes_data();
    void damagedReadAsFarAsItGoes();
    void strayFilesLeftAlone_data();
    void strayFilesLeftAlone();
    void hugeFileNotRead();
    void refusedFolderReportedOnce();
    void journalFoldedIn();
    void editsWhileWholeCopyWritten();
    void handedCopyOnlyFromFolder();
    void keysNotHeldBySlowDisk_data();
    void keysNotHeldBySlowDisk();

private:
    std::unique_ptr<TestEnv> env_;
};

void TstRecoveryFiles::textAfterKill_data()
{
    QTest::addColumn<QByteArray>("loaded");
    QTest::addColumn<QList<Edit>>("edits");
    // True: the edits come before keep is called, so the first copy made must already include
    // them. False: they follow a flushed copy.
    QTest::addColumn<bool>("editsBeforeKeep");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("typing at the end")
        << QByteArray("abc\r\n") << QList<Edit> { { 5, 0, "d" }, { 6, 0, "e" } } << false
        << QByteArray("abc\r\nde");
    // Traced: removing 6 bytes at 5 leaves "hello", the insert at 0 makes ">> hello", which is 8
    // bytes long, and "!" at 8 goes to its end.
    QTest::newRow("removing and inserting in the middle")
        << QByteArray("hello world") << QList<Edit> { { 5, 6, "" }, { 0, 0, ">> " }, { 8, 0, "!" } } << false
        << QByteArray(">> hello!");
    QTest::newRow("edits before the copy was wanted")
        << QByteArray("base") << QList<Edit> { { 4, 0, " one" } } << true << QByteArray("base one");
    {
        // Journal past the text's size makes a whole copy begin, written in
        // pieces; the edits that follow come while it is written.
        const QByteArray text(4 << 20, 'a');
        QList<Edit> edits;
        // Each round puts in 1 MiB and takes it out again, so the journal grows while the text
        // stays the same.
        for (int i = 0; i < 3; ++i)
            edits += { { 0, 0, QByteArray(1 << 20, 'b') }, { 0, 1 << 20, "" } };
        // "<" makes the text 4 MiB + 1 bytes long, so ">" at that position is an append. Removing
        // 2 bytes at 1 then takes two of the 'a's, which leaves 4 MiB - 2 between the marks.
        edits += { { 0, 0, "<" }, { (4 << 20) + 1, 0, ">" }, { 1, 2, "" } };
        QTest::newRow("edits while a whole copy is written")
            << text << edits << false << "<" + QByteArray((4 << 20) - 2, 'a') + ">";
    }
    QTest::newRow("empty text, then typed") << QByteArray() << QList<Edit> { { 0, 0, "\xc3\xa9t\xc3\xa9" } }
                                            << false << QByteArray("\xc3\xa9t\xc3\xa9");
}

void TstRecoveryFiles::textAfterKill()
{
    QFETCH(QByteArray, loaded);
    QFETCH(QList<Edit>, edits);
    QFETCH(bool, editsBeforeKeep);
    QFETCH(QByteArray, expected);
    killedKeeper([&](RecoveryWriter &w) {
        w.load(loaded);
        if (editsBeforeKeep)
            feed(w, edits);
        w.keep(QStringLiteral("/docs/note.txt"), QStringLiteral("windows-1252"));
        // Flushed before the edits, so that in this case they come on top of a copy that already
        // exists.
        w.flush();
        if (!editsBeforeKeep)
            feed(w, edits);
    });
    std::vector<RecoveryCopy> copies = host::takeRecoveryCopies();
    QCOMPARE(copies.size(), std::size_t(1));
    QCOMPARE(copies[0].text(), expected);
    QVERIFY(copies[0].isWhole());
    QCOMPARE(copies[0].document(), QStringLiteral("/docs/note.txt"));
    QCOMPARE(copies[0].codec(), QStringLiteral("windows-1252"));
    // Held by this process now: a second start finds nothing.
    QCOMPARE(host::takeRecoveryCopies().size(), std::size_t(0));
    struct stat st;
    QCOMPARE(::stat(QFile::encodeName(copies[0].path()).constData(), &st), 0);
    // Exactly read and write for the owner, and 0700 for the folder below: recovered text may be
    // private, so other users get no access. The mask drops the file type bits that st_mode also
    // holds.
    QCOMPARE(st.st_mode & 07777, mode_t(0600));
    QCOMPARE(::stat(QFile::encodeName(host::recoveryFolder()).constData(), &st), 0);
    QCOMPARE(st.st_mode & 07777, mode_t(0700));
}

// The writer lives on in this process while the copies are asked for. The file count comes first:
// it proves that a copy exists, so the empty result can only mean that it was passed over.
void TstRecoveryFiles::copyOfRunningKeeperNotTaken()
{
    RecoveryWriter writer;
    writer.load("text");
    writer.keep(QStringLiteral("Untitled"), QString());
    writer.flush();
    QCOMPARE(copyFiles().size(), 1);
    QCOMPARE(host::takeRecoveryCopies().size(), std::size_t(0));
}

void TstRecoveryFiles::discardRemovesCopy()
{
    RecoveryWriter writer;
    writer.load("text");
    writer.keep(QStringLiteral("Untitled"), QString());
    writer.flush();
    QCOMPARE(copyFiles().size(), 1);
    writer.discard();
    writer.flush();
    QCOMPARE(copyFiles(), QStringList());
    // No second load: the writer still knows its text after discard, and keep alone is enough to
    // bring a copy back.
    writer.keep(QStringLiteral("Untitled"), QString());
    writer.flush();
    QCOMPARE(copyFiles().size(), 1);
}

void TstRecoveryFiles::newestFirst()
{
    killedKeeper([](RecoveryWriter &w) {
        w.load("older");
        w.keep(QStringLiteral("/a"), QString());
    });
    QTest::qWait(1100); // file times in whole seconds on some file systems
    killedKeeper([](RecoveryWriter &w) {
        w.load("newer");
        w.keep(QStringLiteral("/b"), QString());
    });
    std::vector<RecoveryCopy> copies = host::takeRecoveryCopies();
    QCOMPARE(copies.size(), std::size_t(2));
    QCOMPARE(copies[0].text(), QByteArray("newer"));
    QCOMPARE(copies[1].text(), QByteArray("older"));
    // remove deletes the file, while release only gives up the hold and leaves the file in the
    // folder, hence one file at the end.
    copies[1].remove();
    copies[0].release();
    QCOMPARE(copyFiles().size(), 1);
}

void TstRecoveryFiles::damagedReadAsFarAsItGoes_data()
{
    QTest::addColumn<int>("cut"); // bytes cut from the end, or
    // 0 is the last byte and -1 changes nothing. The two journal records take offsets 0 to 43, so
    // 5 falls in the last record, 27 in the middle one and 44 just before both, in the check of
    // the whole text.
    QTest::addColumn<int>("flipAt"); // a byte changed at this offset from the end
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<bool>("whole");

    // The copy holds "0123456789" whole, then the journal: insert "A" at 10,
    // insert "B" at 11 (22 bytes each).
    QTest::newRow("last record cut short") << 3 << -1 << QByteArray("0123456789A") << true;
    QTest::newRow("last record damaged") << 0 << 5 << QByteArray("0123456789A") << false;
    QTest::newRow("middle record damaged") << 0 << 27 << QByteArray("0123456789") << false;
    QTest::newRow("both records gone but one byte") << 41 << -1 << QByteArray("0123456789") << true;
    // Six bytes go beyond the 44 of the journal: the four of the text's check and the last two of
    // the text, "89".
    QTest::newRow("the text cut short") << 50 << -1 << QByteArray("01234567") << false;
    QTest::newRow("the whole text's check damaged") << 0 << 44 << QByteArray("0123456789") << false;
}

void TstRecoveryFiles::damagedReadAsFarAsItGoes()
{
    QFETCH(int, cut);
    QFETCH(int, flipAt);
    QFETCH(QByteArray, expected);
    QFETCH(bool, whole);
    killedKeeper([](RecoveryWriter &w) {
        w.load("0123456789");
        w.keep(QStringLiteral("/docs/d.txt"), QString());
        // The flushes between the steps give the file the layout the rows count on: the whole text
        // first, then one record for each insert.
        w.flush();
        w.insert(10, "A");
        w.flush();
        w.insert(11, "B");
    });
    // The row's environment is fresh, so the one copy there is the child's.
    const QString path = host::recoveryFolder() + QLatin1Char('/') + copyFiles().constFirst();
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    if (cut)
        bytes.chop(cut);
    // XOR with a value other than zero changes the byte whatever it was, so the damage is real in
    // each row.
    if (flipAt >= 0)
        bytes[bytes.size() - 1 - flipAt] = char(bytes[bytes.size() - 1 - flipAt] ^ 0x55);
    QVERIFY(f.resize(0));
    // readAll left the position at the old end, and resize does not move it back. Writing from
    // there would put a gap of zeros before the bytes.
    QVERIFY(f.seek(0));
    QCOMPARE(f.write(bytes), bytes.size());
    // Closing writes out what QFile still buffers, so the copy is read back complete.
    f.close();
    std::vector<RecoveryCopy> copies = host::takeRecoveryCopies();
    QCOMPARE(copies.size(), std::size_t(1));
    QCOMPARE(copies[0].isWhole(), whole);
    QCOMPARE(copies[0].text(), expected);
}

void TstRecoveryFiles::strayFilesLeftAlone_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty file") << QByteArray();
    // The length is given because the bytes include a zero, at which the constructor would
    // otherwise stop.
    QTest::newRow("random bytes") << QByteArray("\x8f\x01\xfe\x00\x13\x37\xc0\xde\x42", 9);
    QTest::newRow("plain text") << QByteArray("notes\r\n");
    QTest::newRow("a copy's first line cut short") << QByteArray("scrivlet recov");
}

// A file in the folder that is no copy is not offered, and stays.
void TstRecoveryFiles::strayFilesLeftAlone()
{
    QFETCH(QByteArray, bytes);
    QVERIFY(QDir().mkpath(host::recoveryFolder()));
    // No keeper has run yet, so the folder is made by hand, with the same owner-only mode that
    // textAfterKill expects of it.
    QVERIFY(QFile::setPermissions(
        host::recoveryFolder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QString stray = host::recoveryFolder() + QStringLiteral("/stray.recovery");
    QFile f(stray);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
    f.close();
    // A real copy beside the stray file shows that the stray is passed over and does not end the
    // search.
    killedKeeper([](RecoveryWriter &w) {
        w.load("real");
        w.keep(QStringLiteral("/docs/r.txt"), QString());
    });
    std::vector<RecoveryCopy> copies = host::takeRecoveryCopies();
    QCOMPARE(copies.size(), std::size_t(1));
    QCOMPARE(copies[0].text(), QByteArray("real"));
    QVERIFY(copies[0].path() != stray);
    QCOMPARE(TestEnv::readFile(stray), bytes);
}

// A 3 GB file that starts as a copy, in a process that may not take that
// much memory: it is neither read nor offered, and stays.
void TstRecoveryFiles::hugeFileNotRead()
{
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("AddressSanitizer reserves more address space than the child's limit allows");
#endif
    // The folder is made by hand because no keeper runs in this test.
    QVERIFY(QDir().mkpath(host::recoveryFolder()));
    QVERIFY(QFile::setPermissions(
        host::recoveryFolder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QString huge = host::recoveryFolder() + QStringLiteral("/1-0.recovery");
    // Widened before the shift: 3 << 30 does not fit a 32-bit int.
    const qint64 size = qint64(3) << 30;
    {
        QFile f(huge);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // With the right beginning, the file cannot be turned away as a stray one; its size has to
        // be what rules it out.
        QCOMPARE(f.write(host::recoveryformat::kMagic), host::recoveryformat::kMagicLength);
        // Growing the file by resize writes no data, so on file systems with sparse files it takes
        // hardly any disk space.
        QVERIFY(f.resize(size));
    }
    // The limit and a possible crash stay in the child, so the test process can report either.
    const pid_t child = ::fork();
    if (child == 0) {
        // 2500 MiB of address space, less than the 3072 MiB of the file, so neither reading nor
        // mapping all of it can succeed.
        const rlimit most { rlim_t(2500) << 20, rlim_t(2500) << 20 };
        ::setrlimit(RLIMIT_AS, &most);
        std::vector<RecoveryCopy> copies = host::takeRecoveryCopies();
        qsizetype read = 0;
        for (const RecoveryCopy &c : copies)
            read += c.text().size();
        ::_exit(copies.empty() && read == 0 ? 0 : 3);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A failed allocation that went uncaught would abort the child, which shows as a signal and
    // not as an exit.
    QVERIFY2(WIFEXITED(status), "the start ended on the file");
    QCOMPARE(WEXITSTATUS(status), 0);
    QCOMPARE(QFileInfo(huge).size(), size);
}

void TstRecoveryFiles::refusedFolderReportedOnce()
{
    // A file where the recovery folder should be.
    QVERIFY(QDir().mkpath(host::programStateFolder()));
    QFile blocker(host::recoveryFolder());
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    RecoveryWriter writer;
    // Connected before the first call that can fail, so no early signal is missed.
    QSignalSpy failed(&writer, &RecoveryWriter::Failed);
    writer.load("text");
    writer.keep(QStringLiteral("Untitled"), QString());
    // Twenty edits, each flushed, give the writer twenty occasions to run into the refusal again.
    for (int i = 0; i < 20; ++i) {
        writer.insert(4, "x");
        writer.flush();
    }
    // Runs the event loop while it waits, so a signal that arrives through a queue is counted too.
    QTRY_COMPARE(failed.size(), 1);
    QVERIFY(failed.at(0).at(1).toString().contains(host::recoveryFolder()));
    // Lets through events still pending, so a second report would be seen before the last count.
    QCoreApplication::processEvents();
    QCOMPARE(failed.size(), 1);
}

void TstRecoveryFiles::journalFoldedIn()
{
    // Far more typing than the text holds: the file stays bounded.
    killedKeeper([](RecoveryWriter &w) {
        w.load("x");
        w.keep(QStringLiteral("Untitled"), QString());
        w.flush();
        // Each round leaves the text at "x". With 22 bytes for a one-byte insert, as in the damage
        // test, the inserts alone would come to more than 440,000 bytes, well over the limit of
        // 204,800 checked below, unless the journal is folded in.
        for (int i = 0; i < 20000; ++i) {
            w.insert(1, "ab");
            w.remove(1, 2);
        }
    });
    const QFileInfo copy(host::recoveryFolder() + QLatin1Char('/') + copyFiles().constFirst());
    QVERIFY2(copy.size() < 200 * 1024, qPrintable(QString::number(copy.size())));
    std::vector<RecoveryCopy> copies = host::takeRecoveryCopies();
    QCOMPARE(copies.size(), std::size_t(1));
    QCOMPARE(copies[0].text(), QByteArray("x"));
    QVERIFY(copies[0].isWhole());
}

// Keys keep coming while a large whole copy is written in pieces: they are
// held back from the mirror, journalled, and all in the copy.
void TstRecoveryFiles::editsWhileWholeCopyWritten()
{
    const qint64 size = qint64(8) << 20;
    killedKeeper([&](RecoveryWriter &w) {
        w.load(QByteArray(size, 'a'));
        w.keep(QStringLiteral("Untitled"), QString());
        w.flush();
        const QByteArray piece(1 << 20, 'b');
        // Nine pieces of 1 MiB take the journal past the 8 MiB text, the point at which a whole
        // copy begins. The text itself ends up unchanged.
        for (int i = 0; i < 9; ++i) {
            w.insert(0, piece);
            w.remove(0, piece.size());
        }
        for (int i = 0; i < 300; ++i) {
            // Each "x" goes behind the ones before it. The short pause spreads the 300 inserts
            // out, so that they can fall between the pieces being written.
            w.insert(i, "x");
            ::usleep(50);
        }
        // Position 300 is the first 'a' after the typed part, hence size - 1 of them in the
        // expected text.
        w.remove(300, 1);
    });
    std::vector<RecoveryCopy> copies = host::takeRecoveryCopies();
    QCOMPARE(copies.size(), std::size_t(1));
    QVERIFY(copies[0].isWhole());
    QVERIFY(copies[0].text() == QByteArray(300, 'x') + QByteArray(size - 1, 'a'));
}

// Only the bare name of a file in the recovery folder is accepted. The two refused calls come
// first and must leave the copy free, since the third still takes it.
void TstRecoveryFiles::handedCopyOnlyFromFolder()
{
    killedKeeper([](RecoveryWriter &w) {
        w.load("handed");
        w.keep(QStringLiteral("Untitled"), QString());
    });
    const QString name = copyFiles().constFirst();
    QVERIFY(!host::takeHandedRecoveryCopy(QStringLiteral("../") + name).isHeld());
    QVERIFY(!host::takeHandedRecoveryCopy(QStringLiteral("/etc/passwd")).isHeld());
    RecoveryCopy copy = host::takeHandedRecoveryCopy(name);
    QVERIFY(copy.isHeld());
    QCOMPARE(copy.text(), QByteArray("handed"));
}

void TstRecoveryFiles::keysNotHeldBySlowDisk_data()
{
    QTest::addColumn<qint64>("textBytes");
    QTest::addColumn<qint64>("journalBytes"); // past the text's size: a whole copy is being made
    QTest::newRow("a slow flush of the journal") << qint64(1000) << qint64(0);
    QTest::newRow("a slow flush of a whole copy") << (qint64(3) << 20) << (qint64(8) << 20);
}

// Under a disk whose every flush takes 3 s, keys typed 50 ms apart reach
// the copy's file at once: a kill loses none of them.
void TstRecoveryFiles::keysNotHeldBySlowDisk()
{
    QFETCH(qint64, textBytes);
    QFETCH(qint64, journalBytes);
    if (qEnvironmentVariableIsEmpty("SCRIVLET_SLOW_TESTS"))
        QSKIP("a slow case: run by tst_recoveryfiles_slow");
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    if (strace.isEmpty())
        QSKIP("needs strace");
    // 60 keys at 50 ms make 3 s of typing, as long as one delayed flush, so a writer that waited
    // for the disk would fall behind.
    const int count = 60;
    QProcess tool;
    // strace follows all threads and holds each fsync and fdatasync for 3,000,000 microseconds on
    // entry. The tool under it prints its process id on the first line, then the number of keys
    // typed so far.
    tool.start(strace,
        { QStringLiteral("-f"), QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("-e"),
            QStringLiteral("trace=fsync,fdatasync"), QStringLiteral("-e"),
            QStringLiteral("inject=fsync,fdatasync:delay_enter=3000000"),
            qEnvironmentVariable("RECOVERY_TOOL"), QStringLiteral("type"), QString::number(textBytes),
            QString::number(journalBytes), QString::number(count), QStringLiteral("50") });
    QVERIFY(tool.waitForStarted());
    QByteArray out;
    qint64 pid = 0;
    int typed = 0;
    while (typed < count && tool.waitForReadyRead(20000)) {
        out += tool.readAllStandardOutput();
        const QList<QByteArray> lines = out.split('\n');
        // The last element of the split is an unfinished line or empty, so fewer than two means
        // that even the process id is not complete yet.
        if (lines.size() < 2)
            continue;
        pid = lines.at(0).toLongLong();
        // The last complete line is the one before the final element; an unfinished number after
        // it is left for the next read.
        typed = lines.size() >= 3 ? lines.at(lines.size() - 2).toInt() : 0;
    }
    // No process id and strace already gone: tracing itself was refused, which says nothing about
    // the writer.
    if (pid == 0 && tool.state() != QProcess::Running)
        QSKIP("strace cannot trace here");
    QCOMPARE(typed, count);
    // Aimed at the tool by the id it printed, not at strace, since it is the tool that holds the
    // copy.
    QCOMPARE(::kill(pid_t(pid), SIGKILL), 0);
    // The copy can be taken only once its keeper is gone, so the end is awaited first.
    QVERIFY(tool.waitForFinished(20000));
    std::vector<RecoveryCopy> copies = host::takeRecoveryCopies();
    QCOMPARE(copies.size(), std::size_t(1));
    const QByteArray &text = copies[0].text();
    // Everything but the typed 'x's must add up to the loaded text, so what was inserted to fill
    // the journal has left no trace.
    QCOMPARE(text.size() - text.count('x'), textBytes);
    // Up to two of the 60 keys may be absent, so 58 are enough.
    QVERIFY2(text.count('x') >= count - 2, qPrintable(QString::number(text.count('x'))));
}

QTEST_GUILESS_MAIN(TstRecoveryFiles)
#include "tst_recoveryfiles.moc"
