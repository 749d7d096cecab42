/*
 * Tests SettingsStore, which keeps section, key and value entries in a text file, against real
 * files in the folders that TestEnv gives out. The binary is also its own second process:
 * startChild() runs it again with --child, main() passes that to runChild(), and the two sides
 * keep in step by exchanging lines over stdin and stdout. Data slots feed rows to the test slots
 * of the same name, which save through one store and check the outcome through a getter, often on
 * a second store that has to read the file. shapeOf() judges the bytes themselves, while
 * snapshot() and namesIn() show what a save changed or left behind in the folders.
 */
#include "host/files/documentfile.h"
#include "host/files/settingsstore.h"
#include "testenv.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLockFile>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSet>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using host::HostError;
using host::SettingEntry;
using host::SettingsStore;
using Entries = QList<SettingEntry>;
using Batches = QList<Entries>;

namespace {

// ---- The other process: the test binary run again with --child MODE ARGS.

bool waitForStdinLine()
{
    // The text of the line is not used, only its arrival. EOF makes fgets return null and ends the
    // wait as well, so a child is not stuck when its parent goes away.
    char buf[64];
    return std::fgets(buf, sizeof buf, stdin) != nullptr;
}

void say(const QByteArray &line)
{
    // stdout is a pipe here and therefore fully buffered. Without the flush a parent waiting for
    // "ready" or "locked" would wait while the line sat in the child's buffer.
    std::fputs(line.constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Returns the exit code of the process: 0 when the mode ran through, 1 when a save or the lock
// failed, 2 for an unknown mode. QStringList::value() gives an empty string for an argument left
// out, so a short command line does not read past the end of the list.
int runChild(const QStringList &args)
{
    const QString mode = args.value(0);
    const QString file = args.value(1);
    if (mode == u"write") {
        // write FILE TAG COUNT: waits for a line on stdin, then saves.
        SettingsStore store = SettingsStore::atPath(file);
        const QString tag = args.value(2);
        const int count = args.value(3).toInt();
        // Sent before the first save, so that a parent can bring several writers to this point and
        // release them together. Otherwise the first might be done before the second had started.
        say("ready");
        waitForStdinLine();
        for (int i = 0; i < count; ++i) {
            const QString key = QStringLiteral("%1-%2").arg(tag).arg(i);
            // Each key is saved twice, in separate saves to two sections. A count of 200 therefore
            // makes 400 saves, and another writer may get in between any two of them.
            for (const QString &section : { QStringLiteral("Shared"), QStringLiteral("Second") }) {
                if (HostError e
                    = store.SaveSetting(section, key, QStringLiteral(" %1 = %2\\ ").arg(section, key))) {
                    // Goes to stdout because the parent shows that output as the failure message
                    // when the exit code is not 0.
                    say(QStringLiteral("%1 failed: %2").arg(key, e.description).toUtf8());
                    return 1;
                }
            }
        }
        return 0;
    }
    if (mode == u"hold") {
        // hold FILE: holds the store's lock until a line (or EOF) on stdin.
        QLockFile lock(file + QStringLiteral(".lock"));
        // The name, the settings file plus ".lock", has to be the one the store locks, or holding
        // it would block nothing. The folder must exist already, which is why the parent saves
        // once before it starts this mode. Returning destroys the QLockFile, which releases the
        // lock and removes its file; a kill skips that.
        if (!lock.lock())
            return 1;
        say("locked");
        waitForStdinLine();
        return 0;
    }
    if (mode == u"capped") {
        // capped FILE LIMIT: saves more than the file size limit allows; a
        // LIMIT of 0 sets none, so the save is long enough to be killed in.
        rlimit noCore { 0, 0 };
        // Going past RLIMIT_FSIZE raises SIGXFSZ, whose default action ends the process with a
        // core dump. The zero limit keeps such a dump from being written if the signal should get
        // through.
        setrlimit(RLIMIT_CORE, &noCore);
        // A limit of 0 makes the condition false and leaves the file size unlimited. Soft and hard
        // limit are set alike, for this process only.
        if (const rlim_t limit = args.value(2).toULongLong()) {
            rlimit fsize { limit, limit };
            setrlimit(RLIMIT_FSIZE, &fsize);
        }
        // With a limit the value has 1 << 20 = 1,048,576 characters, far past the 4096 bytes the
        // parent allows. Without one it has 1 << 26 = 67,108,864, which keeps the write going long
        // enough for the parent to see the temporary file and kill the process.
        SettingsStore store = SettingsStore::atPath(file);
        const HostError e = store.SaveSetting(QStringLiteral("A"), QStringLiteral("big"),
            QString(args.value(2) == u"0" ? 1 << 26 : 1 << 20, u'x'));
        // The number comes first and the text second; interruptedWrite() reads the two lines in
        // that order. A failed save is the expected result, so the exit code stays 0 and the error
        // travels in the output.
        say(QByteArray::number(e.number));
        say(e.description.toUtf8());
        return 0;
    }
    return 2;
}

// Runs this same executable, with --child as the first argument because main() looks for it only
// there. True means the process has started, not that it has reached its waiting point; callers
// that need that read its first line.
bool startChild(QProcess &child, const QStringList &args)
{
    child.setProgram(QCoreApplication::applicationFilePath());
    child.setArguments(QStringList { QStringLiteral("--child") } + args);
    // Only stderr is passed through, so warnings of the child show in the test's output. Its
    // stdout stays separate and readable line by line.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start();
    return child.waitForStarted();
}

// Returns the next whole line without its line end and surrounding blanks, or an empty array when
// none comes within ms. The deadline covers the whole call, so output that trickles in does not
// extend it.
QByteArray readLineFrom(QProcess &child, int ms = 30000)
{
    QDeadlineTimer deadline(ms);
    while (!child.canReadLine()) {
        // The wait also fails when the child has ended, though its last output may have arrived by
        // then, hence one more look for a complete line. Lines buffered earlier remain readable
        // after the child has finished.
        if (deadline.hasExpired() || !child.waitForReadyRead(int(deadline.remainingTime())))
            return child.canReadLine() ? child.readLine().trimmed() : QByteArray();
    }
    return child.readLine().trimmed();
}

// ---- Helpers of the parent.

QString strerrorText(int err)
{
    // The text depends on the process's locale. Comparing it with text printed by a child works
    // because the child inherits the parent's environment.
    return QString::fromLocal8Bit(std::strerror(err));
}

// Every file below folder with its bytes, and every folder as "<dir>": what
// a failed save must leave exactly as it was.
QMap<QString, QByteArray> snapshot(const QString &folder)
{
    // A map sorted by relative path, so two snapshots compare equal whatever order the file system
    // lists the entries in.
    QMap<QString, QByteArray> result;
    // Hidden brings in names that start with a dot, as the store's temporary files do, and System
    // brings in broken links. Without these flags a leftover could go unnoticed.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        // isDir() follows links, so a link to a folder is recorded as "<dir>" too, while the
        // iterator does not descend into it. A link to a file is recorded with the bytes of its
        // target.
        result.insert(QDir(folder).relativeFilePath(info.filePath()),
            info.isDir() ? QByteArray("<dir>") : TestEnv::readFile(info.filePath()));
    }
    return result;
}

QStringList namesIn(const QString &folder)
{
    // Sorted by name and with hidden entries included, so a test can compare the whole content of
    // a folder with a fixed list, and a forgotten lock or temporary file makes it fail.
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// How a file's lines classify; a clean file has only sections, entries and
// blank lines, and ends with a newline.
struct Shape {
    // Lines that start with '[' and end with ']'. A section line that stands twice counts twice.
    int sections = 0;
    // Lines with an '=' somewhere that do not start with '['.
    int entries = 0;
    // Everything a clean file must not have: text that is not UTF-8, control characters other than
    // tab, lines that are neither section nor entry, and one more if the last line has no newline.
    int other = 0;
};

// Judges the raw bytes without using the store's own reader, so a mistake shared by its writer and
// reader cannot hide. For "[A]\nk=v\nx" it finds one section, one entry and two others: the line x
// and the absent final newline.
Shape shapeOf(const QByteArray &bytes)
{
    Shape shape;
    // split() returns at least one element, so last() is valid even for an empty file. Text that
    // ends in a newline leaves an empty last element, which is taken off; an empty file thus
    // counts as clean, with all fields 0.
    QList<QByteArray> lines = bytes.split('\n');
    if (lines.last().isEmpty())
        lines.removeLast();
    else
        ++shape.other;
    for (const QByteArray &raw : std::as_const(lines)) {
        if (raw.isEmpty())
            continue;
        // A new decoder for each line keeps an invalid sequence in one line from counting against
        // the next.
        QStringDecoder decoder(QStringDecoder::Utf8);
        const QString line = decoder.decode(raw);
        // A carriage return left by the split is below 0x20, so a file with CRLF line ends does
        // not count as clean.
        const bool controls
            = std::any_of(line.begin(), line.end(), [](QChar c) { return c.unicode() < 0x20 && c != u'\t'; });
        // Bytes are checked first, since a damaged line may still look like an entry. The section
        // test comes before the entry test, so "[k]=v]" counts as a section: a key that starts
        // with a bracket must be written in some other form to count as an entry.
        if (decoder.hasError() || controls)
            ++shape.other;
        else if (line.startsWith(u'[') && line.endsWith(u']'))
            ++shape.sections;
        else if (line.contains(u'=') && !line.startsWith(u'['))
            ++shape.entries;
        else
            ++shape.other;
    }
    return shape;
}

// The entries of the given sections as "section|key|value", in order.
QStringList dump(const SettingsStore &store, const QStringList &sections)
{
    // The sections come out in the order the caller names them, not in the order of the file. A
    // section without entries adds nothing, so an expected list cannot tell it from an absent one.
    QStringList out;
    for (const QString &section : sections) {
        for (const SettingEntry &e : store.GetAllSettings(section))
            out << section + u'|' + e.first + u'|' + e.second;
    }
    return out;
}

// A literal with its NUL bytes.
template <std::size_t N> QByteArray bytesOf(const char (&literal)[N])
{
    // N counts the terminating NUL of the literal, which is dropped, while NULs inside it are
    // kept. Building the array from the bare pointer would stop at the first of them.
    return QByteArray(literal, N - 1);
}

bool isRoot()
{
    // The effective user is the one whose permissions count for file access. Root may write to a
    // 0555 folder and read a file of mode 0, so the cases built on those modes would prove
    // nothing.
    return ::geteuid() == 0;
}

const char RootSkip[] = "root ignores permission bits; the tst_settingsstore_as_nobody "
                        "CTest entry runs this case as nobody";

} // namespace

// Qt Test calls the private slots in the order declared here, not in the order of their
// definitions, so this list decides what runs first. A slot ending in _data fills the table for
// the slot of the same name, which then runs once for each row. Each test makes its own TestEnv
// and stores; what they share is the process itself: environment, current folder and the store
// behind host::settings().
class TstSettingsStore : public QObject {
    Q_OBJECT

private slots:
    void applicationStore();
    void relativeFoldersIgnored_data();
    void relativeFoldersIgnored();
    void emptySectionOrKeyIsInvalid();
    void defaults_data();
    void defaults();
    void roundTrip_data();
    void roundTrip();
    void firstStoredOrder_data();
    void firstStoredOrder();
    void sectionsIndependent();
    void damagedFile_data();
    void damagedFile();
    void keepsFileMode();
    void readAgainOnlyWhenChanged();
    void hugeFileMovedAside_data();
    void hugeFileMovedAside();
    void saveFailures_data();
    void saveFailures();
    void unwritableFolder_data();
    void unwritableFolder();
    void unreadableFile();
    void untrustedFolder_data();
    void untrustedFolder();
    void leftoversBesideTheFile_data();
    void leftoversBesideTheFile();
    void interruptedWrite_data();
    void interruptedWrite();
    void lockHeldByAnotherProcess();
    void lockLeftByKilledProcess();
    void concurrentSavesOfTwoProcesses();
};

// Must stay the first test to use settings(): the default store takes its
// path from XDG_CONFIG_HOME on first use.
void TstSettingsStore::applicationStore()
{
    TestEnv env;
    QCOMPARE(SettingsStore().filePath(), env.settingsFile());
    // A name serves for both the folder and the file: "Other" gives Other/Other.ini below the
    // configuration folder.
    QCOMPARE(SettingsStore(QStringLiteral("Other")).filePath(),
        env.configHome() + QStringLiteral("/Other/Other.ini"));

    QCOMPARE(host::settings().filePath(), env.settingsFile());
    // Asking for the path must not create anything on disk; the folder appears with the first
    // save.
    QVERIFY(!QFileInfo::exists(QFileInfo(env.settingsFile()).path()));
    QVERIFY(!host::settings()
                 .SaveSetting(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("v"))
                 .failed());
    // This is a new object on the same path, so finding "v" shows that the save reached the file
    // and not only the memory of the shared store.
    QCOMPARE(SettingsStore().GetSetting(QStringLiteral("S"), QStringLiteral("k")), QStringLiteral("v"));

    // Neither deep nor deep/er is made beforehand, so the save below also has to create folders
    // several levels down.
    SettingsStore other = SettingsStore::atPath(env.scratch(QStringLiteral("deep/er/other.ini")));
    host::setSettingsStore(&other);
    // The addresses are equal, so the call keeps a pointer and makes no copy. The store passed in
    // must live for as long as it is installed.
    QCOMPARE(&host::settings(), &other);
    QVERIFY(!host::settings()
                 .SaveSetting(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("w"))
                 .failed());
    QCOMPARE(other.GetSetting(QStringLiteral("S"), QStringLiteral("k")), QStringLiteral("w"));
    // Null brings the default store back. It has to happen before other goes out of scope, or
    // later calls of host::settings() would reach a destroyed object. The default store still
    // holds "v", so the "w" went to the replacement alone.
    host::setSettingsStore(nullptr);
    QCOMPARE(host::settings().filePath(), env.settingsFile());
    QCOMPARE(host::settings().GetSetting(QStringLiteral("S"), QStringLiteral("k")), QStringLiteral("v"));
}

// A relative XDG_CONFIG_HOME is to be ignored, and the file is named by an
// absolute path when the store is made, so a later change of the current
// folder does not move it. A relative file given to atPath is taken from
// the current folder at that moment.
void TstSettingsStore::relativeFoldersIgnored_data()
{
    QTest::addColumn<QByteArray>("config"); // XDG_CONFIG_HOME
    QTest::addColumn<bool>("relativeHome"); // HOME relative as well
    QTest::addColumn<QString>("file"); // for atPath, or empty for the application's store
    QTest::newRow("XDG_CONFIG_HOME=relc") << QByteArray("relc") << false << "";
    QTest::newRow("XDG_CONFIG_HOME=./relc") << QByteArray("./relc") << false << "";
    // An empty variable counts like an unset one: the expected file is the one below HOME/.config.
    QTest::newRow("XDG_CONFIG_HOME empty") << QByteArray("") << false << "";
    // With both variables relative there is nothing left in the environment to use, and the home
    // folder of the account's passwd entry is expected.
    QTest::newRow("XDG_CONFIG_HOME=relc, HOME=relh") << QByteArray("relc") << true << "";
    QTest::newRow("a relative file") << QByteArray("relc") << false << "rel/s.ini";
}

void TstSettingsStore::relativeFoldersIgnored()
{
    QFETCH(QByteArray, config);
    QFETCH(bool, relativeHome);
    QFETCH(QString, file);
    TestEnv env;
    QTemporaryDir home;
    const QString startedIn = QDir::currentPath();
    const QByteArray savedHome = qgetenv("HOME");
    // Environment and current folder belong to the whole process, so they must be put back on
    // every way out, including the early return of a failed check. As the last of these locals the
    // guard runs first, and the process has left the test's folders before env and home are
    // destroyed.
    const auto restore = qScopeGuard([&] {
        qputenv("HOME", savedHome);
        QDir::setCurrent(startedIn);
    });
    qputenv("HOME", relativeHome ? QByteArray("relh") : QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", config);
    const QString first = env.scratch(QStringLiteral("first"));
    const QString then = env.scratch(QStringLiteral("then"));
    QVERIFY(QDir().mkpath(first) && QDir().mkpath(then));
    QVERIFY(QDir::setCurrent(first));

    // Made while the current folder is first. All that follows depends on the path being settled
    // at this moment.
    SettingsStore store = file.isEmpty() ? SettingsStore() : SettingsStore::atPath(file);
    // With HOME set to the temporary folder the application's store belongs in its
    // .config/Scrivlet. For the file rel/s.ini the expected path is first/rel/s.ini.
    QString expected = file.isEmpty() ? home.path() + QStringLiteral("/.config/Scrivlet/Scrivlet.ini")
                                      : first + u'/' + file;
    if (relativeHome) {
        // The account's own home folder: nothing is saved there.
        const passwd *account = ::getpwuid(::geteuid());
        QVERIFY(account);
        // Only the path is compared before the test returns; a save would write into the real home
        // of whoever runs the tests.
        QCOMPARE(store.filePath(),
            QFile::decodeName(account->pw_dir) + QStringLiteral("/.config/Scrivlet/Scrivlet.ini"));
        return;
    }
    QCOMPARE(store.filePath(), expected);
    // Moving away before the first save is the point of the test: a store that kept a relative
    // path would now write below then.
    QVERIFY(QDir::setCurrent(then));
    QVERIFY(!store.SaveSetting(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("v")).failed());
    QCOMPARE(TestEnv::readFile(expected), QByteArray("[A]\nk=v\n"));
    QCOMPARE(namesIn(then), QStringList());
    // The application's store must leave first empty, so no relc folder was made from the relative
    // variable. The relative file leaves just its folder rel.
    QCOMPARE(namesIn(first), file.isEmpty() ? QStringList() : QStringList { "rel" });
}

void TstSettingsStore::emptySectionOrKeyIsInvalid()
{
    TestEnv env;
    SettingsStore store = SettingsStore::atPath(env.scratch(QStringLiteral("cfg/s.ini")));
    QCOMPARE(
        store.SaveSetting(QString(), QStringLiteral("k"), QStringLiteral("v")).number, host::ErrInvalidCall);
    QCOMPARE(
        store.SaveSetting(QStringLiteral("S"), QString(), QStringLiteral("v")).number, host::ErrInvalidCall);
    // One bad key spoils the whole transaction.
    QCOMPARE(store
                 .SaveSettings(QStringLiteral("S"),
                     { { QStringLiteral("k"), QStringLiteral("v") }, { QString(), QStringLiteral("v") } })
                 .number,
        host::ErrInvalidCall);
    // Nothing was written by any of the three calls, not even the valid entry k=v that stood
    // before the bad one in the batch.
    QVERIFY(!QFileInfo::exists(store.filePath()));
}

void TstSettingsStore::defaults_data()
{
    QTest::addColumn<QByteArray>("bytes"); // null: no file at all
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    // Has to be the same text that defaults() passes as the default and compares with, since that
    // comparison also decides whether its second check runs.
    const QString def = QStringLiteral("fallback");
    QTest::newRow("no file") << QByteArray() << "S"
                             << "k" << def;
    QTest::newRow("empty file") << QByteArray("") << "S"
                                << "k" << def;
    QTest::newRow("section missing") << QByteArray("[T]\nk=1\n") << "S"
                                     << "k" << def;
    QTest::newRow("key missing") << QByteArray("[S]\nj=1\n") << "S"
                                 << "k" << def;
    // Names are compared with their case, for keys here and for sections in the next row.
    QTest::newRow("key in another case") << QByteArray("[S]\nK=1\n") << "S"
                                         << "k" << def;
    QTest::newRow("section in another case") << QByteArray("[s]\nk=1\n") << "S"
                                             << "k" << def;
    QTest::newRow("key of a section before") << QByteArray("[T]\nk=1\n[S]\nj=2\n") << "S"
                                             << "k" << def;
    // A key stored with nothing after the '=' is present, so its empty value wins over the
    // default.
    QTest::newRow("empty value is a value") << QByteArray("[S]\nk=\n") << "S"
                                            << "k" << QString("");
}

void TstSettingsStore::defaults()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);

    TestEnv env;
    // Null and empty arrays mean different things here: null leaves out the file and its folder,
    // empty makes a file of zero bytes.
    const QString path = bytes.isNull() ? env.scratch(QStringLiteral("missing/s.ini"))
                                        : env.writeFile(QStringLiteral("s.ini"), bytes);
    const SettingsStore store = SettingsStore::atPath(path);
    QCOMPARE(store.GetSetting(section, key, QStringLiteral("fallback")), expected);
    // Without a default argument a key that is not found gives a null string. The row whose stored
    // value is empty skips this, because there the key is found.
    if (expected == u"fallback")
        QVERIFY(store.GetSetting(section, key).isNull());
}

void TstSettingsStore::roundTrip_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");

    const QString s = QStringLiteral("Settings");
    const QString k = QStringLiteral("key");
    QTest::newRow("empty") << s << k << QString("");
    // A reader that trimmed its lines or values would lose these blanks.
    QTest::newRow("blanks at both ends") << s << k << QString(" \t padded \t ");
    // Only the first '=' of a line may separate; in key=a=b==[x] the rest belongs to the value.
    QTest::newRow("equals and brackets inside") << s << k << QString("a=b==[x]");
    QTest::newRow("a whole section line") << s << k << QString("[x]");
    QTest::newRow("quotes") << s << k << QString("\"double\" and 'single'");
    // The text holds pairs that look like escapes, such as \n, \r and \x41, and ends in a lone
    // backslash. They come back unchanged only if backslashes themselves are escaped.
    QTest::newRow("backslashes") << s << k << QString("C:\\dir\\new\\x41\\r\\");
    QTest::newRow("CR LF inside") << s << k << QString("one\r\ntwo\rthree\nfour\n");
    // Written as it is, this value would open a section Other and add an entry to it. roundTrip()
    // stores its own entry in Other and would see the extra one.
    QTest::newRow("a section injected") << s << k << QString("v\n[Other]\ninjected=1");
    // The explicit length of 8 carries the text past its NUL, where a plain literal would end
    // after the first letter.
    QTest::newRow("control characters") << s << k << QString::fromUtf8("a\0b\x01\x1f\x7f\tz", 8);
    // The no-break space at the end counts as white space for QString::trimmed(), and the emoji
    // takes two UTF-16 units.
    QTest::newRow("non-ASCII") << s << k << QString::fromUtf8("Grüße – 日本語 😀 \u00a0");
    // 11 + 3000 × 12 + 8 = 36,019 characters on a single line, so a reader with a fixed line
    // length would cut it.
    QTest::newRow("very long path") << s << k
                                    << QString(QStringLiteral("/home/user/")
                                           + QStringLiteral("folder name/").repeated(3000) + "file.txt");
    // Written plainly the line would be a=b==v=, which splits at its first '=' into the key a and
    // the value b==v=. An '=' in a key therefore needs another form in the file.
    QTest::newRow("key with equals") << s << QString("a=b") << QString("=v=");
    // Plainly written this is [k]=v], and the next row [k=]; both start and end like a section
    // line.
    QTest::newRow("key like a section line") << s << QString("[k]") << QString("v]");
    QTest::newRow("key opening a bracket") << s << QString("[k") << QString("]");
    QTest::newRow("key with blanks and breaks") << s << QString(" k\r\n\\ ") << QString("v");
    QTest::newRow("non-ASCII key") << s << QString("Schlüssel") << QString("Wert");
    QTest::newRow("key starting with U+FEFF") << s << QString("\uFEFFk") << QString("\uFEFFv");
    QTest::newRow("section with brackets") << QString("[S]]") << k << QString("v");
    // The break would end the section line early and leave an entry and the start of another
    // section behind it.
    QTest::newRow("section with a break") << QString("S\nk=v\n[T") << k << QString("v");
    QTest::newRow("section with equals") << QString("a=b") << k << QString("v");
    QTest::newRow("non-ASCII section") << QString("Übersicht") << k << QString("v");
}

void TstSettingsStore::roundTrip()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);

    TestEnv env;
    const QString path = env.scratch(QStringLiteral("cfg/s.ini"));
    SettingsStore store = SettingsStore::atPath(path);
    QVERIFY(!store.SaveSetting(section, key, value).failed());
    // One more entry in the same section and one in another follow the odd one, so damage that
    // spills into the lines after it shows up as well.
    QVERIFY(!store.SaveSetting(section, QStringLiteral("after"), QStringLiteral("plain")).failed());
    QVERIFY(!store.SaveSetting(QStringLiteral("Other"), QStringLiteral("k"), QStringLiteral("v")).failed());

    // A second store holds nothing in memory and must decode the file. The one that saved could
    // answer from what it was given.
    const SettingsStore fresh = SettingsStore::atPath(path);
    // The default is a text no row stores, which tells a lost key from the row whose value is
    // empty.
    QCOMPARE(fresh.GetSetting(section, key, QStringLiteral("<missing>")), value);
    QCOMPARE(fresh.GetAllSettings(section),
        (Entries { { key, value }, { QStringLiteral("after"), QStringLiteral("plain") } }));
    QCOMPARE(fresh.GetAllSettings(QStringLiteral("Other")),
        (Entries { { QStringLiteral("k"), QStringLiteral("v") } }));

    // Two section lines and three entries are all the file may hold, whatever the row stores. A
    // line break or bracket that reached the file as it is would change one of the counts.
    const Shape shape = shapeOf(TestEnv::readFile(path));
    QCOMPARE(shape.sections, 2);
    QCOMPARE(shape.entries, 3);
    QCOMPARE(shape.other, 0);
}

void TstSettingsStore::firstStoredOrder_data()
{
    QTest::addColumn<Batches>("saves"); // a batch of one is a SaveSetting
    QTest::addColumn<Entries>("expected");

    auto e = [](const char *k, const char *v) {
        return SettingEntry(QString::fromUtf8(k), QString::fromUtf8(v));
    };
    QTest::newRow("unsorted keys") << Batches { { e("c", "1") }, { e("a", "2") }, { e("b", "3") } }
                                   << Entries { e("c", "1"), e("a", "2"), e("b", "3") };
    // Sorted as text the keys would be 10, 100, 9 and as numbers 9, 10, 100. The stored order 10,
    // 9, 100 matches neither.
    QTest::newRow("numbers") << Batches { { e("10", "1") }, { e("9", "2") }, { e("100", "3") } }
                             << Entries { e("10", "1"), e("9", "2"), e("100", "3") };
    // Overwriting changes the value in place; c stays in front of a and b.
    QTest::newRow("first key overwritten") << Batches { { e("c", "1") }, { e("a", "2") }, { e("b", "3") },
        { e("c", "new") } } << Entries { e("c", "new"), e("a", "2"), e("b", "3") };
    QTest::newRow("every key overwritten backwards") << Batches { { e("z", "1") }, { e("y", "2") },
        { e("x", "3") }, { e("x", "4") }, { e("y", "5") }, { e("z", "6") } }
                                                     << Entries { e("z", "6"), e("y", "5"), e("x", "4") };
    // The batch a, z, b finds z already stored and updates it where it stands, then appends a and
    // b in the order of the batch: z, m, a, b.
    QTest::newRow("batch of old and new keys")
        << Batches { { e("z", "1") }, { e("m", "2") }, { e("a", "3"), e("z", "4"), e("b", "5") } }
        << Entries { e("z", "4"), e("m", "2"), e("a", "3"), e("b", "5") };
    // A key repeated within one batch takes the position of its first mention and the value of its
    // last, here k=3 ahead of j=2.
    QTest::newRow("batch repeating a key")
        << Batches { { e("k", "1"), e("j", "2"), e("k", "3") } } << Entries { e("k", "3"), e("j", "2") };
}

void TstSettingsStore::firstStoredOrder()
{
    QFETCH(Batches, saves);
    QFETCH(Entries, expected);

    TestEnv env;
    const QString path = env.scratch(QStringLiteral("s.ini"));
    SettingsStore store = SettingsStore::atPath(path);
    const QString section = QStringLiteral("S");
    // A section ahead of the tested one, whose value is changed again at the end, so S is carried
    // through a rewrite that alters the entry before it.
    QVERIFY(!store.SaveSetting(QStringLiteral("Before"), QStringLiteral("k"), QStringLiteral("v")).failed());
    for (const Entries &batch : std::as_const(saves)) {
        if (batch.size() == 1)
            QVERIFY(!store.SaveSetting(section, batch[0].first, batch[0].second).failed());
        else
            QVERIFY(!store.SaveSettings(section, batch).failed());
    }
    QCOMPARE(store.GetAllSettings(section), expected);

    // The order survives rewrites of the file for other sections.
    QVERIFY(!store.SaveSetting(QStringLiteral("After"), QStringLiteral("k"), QStringLiteral("v")).failed());
    QVERIFY(!store.SaveSetting(QStringLiteral("Before"), QStringLiteral("k"), QStringLiteral("w")).failed());
    // Read by a new store, so the order has to come from the file itself.
    QCOMPARE(SettingsStore::atPath(path).GetAllSettings(section), expected);
}

void TstSettingsStore::sectionsIndependent()
{
    TestEnv env;
    SettingsStore store = SettingsStore::atPath(env.scratch(QStringLiteral("s.ini")));
    // "A" and "a" differ only in case and must stay two sections.
    const QString a = QStringLiteral("A"), b = QStringLiteral("B"), lower = QStringLiteral("a");
    const QString k = QStringLiteral("k");
    QVERIFY(!store.SaveSetting(a, k, QStringLiteral("1")).failed());
    QVERIFY(!store.SaveSetting(b, k, QStringLiteral("2")).failed());
    QVERIFY(!store.SaveSetting(lower, k, QStringLiteral("3")).failed());
    // k exists in B already and keeps its first place although it is second in the batch; j is
    // appended. B then reads k=5, j=4.
    QVERIFY(
        !store.SaveSettings(b, { { QStringLiteral("j"), QStringLiteral("4") }, { k, QStringLiteral("5") } })
             .failed());
    // By now other sections follow A in the store. The new entry still has to land in A.
    QVERIFY(!store.SaveSetting(a, QStringLiteral("only-a"), QStringLiteral("6")).failed());

    QCOMPARE(store.GetAllSettings(a),
        (Entries { { k, QStringLiteral("1") }, { QStringLiteral("only-a"), QStringLiteral("6") } }));
    QCOMPARE(store.GetAllSettings(b),
        (Entries { { k, QStringLiteral("5") }, { QStringLiteral("j"), QStringLiteral("4") } }));
    QCOMPARE(store.GetAllSettings(lower), (Entries { { k, QStringLiteral("3") } }));
    QCOMPARE(store.GetSetting(b, QStringLiteral("only-a"), QStringLiteral("none")), QStringLiteral("none"));
}

void TstSettingsStore::damagedFile_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("sections"); // "A" first: the save goes there
    QTest::addColumn<QStringList>("expected");

    const QStringList ab { "A", "B" };
    // The lines without an '=' are dropped. The tab before k2 is not junk but part of the key,
    // since blanks are not trimmed.
    QTest::newRow("junk lines") << QByteArray("[A]\nthis is junk\nk=v\n;comment\n   \n\n\tk2=v2\n") << ab
                                << QStringList { "A|k|v", "A|\tk2|v2" };
    // Damage costs the line it is in and not its neighbours: k2 after the bad lines survives. The
    // unreadable section line still ends B, so y=1 is lost and does not turn up in B.
    QTest::newRow("binary bytes in lines")
        << bytesOf("[A]\nk=v\n\xff\xfe\x00garbage=\x80\n\x00\x01\x02\nk2=v2\n[B]\nx=\xc3\x28\n[\xff]\ny=1\n")
        << ab << QStringList { "A|k|v", "A|k2|v2" };
    QByteArray binary(4096, '\0');
    // A fixed seed gives the same bytes on every run, so a failure can be repeated.
    QRandomGenerator random(42);
    for (char &c : binary)
        c = char(random.bounded(256));
    QTest::newRow("binary file") << binary << ab << QStringList {};
    // A line that opens a bracket without closing it ends section A although it names no section.
    // b=2 therefore belongs nowhere, which is checked under both spellings of the name as well as
    // in A and B.
    QTest::newRow("section line without bracket")
        << QByteArray("[A]\na=1\n[Settings\nb=2\n[B]\nc=3\n")
        << QStringList { "A", "B", "Settings", "[Settings" } << QStringList { "A|a|1", "B|c|3" };
    // Entries ahead of the first section line are dropped, and asking for the empty section does
    // not bring them back.
    QTest::newRow("keys before any section")
        << QByteArray("orphan=1\n=2\n[A]\nk=v\n") << QStringList { "A", "" } << QStringList { "A|k|v" };
    QTest::newRow("truncated in a key") << QByteArray("[A]\nk=v\nbro") << ab << QStringList { "A|k|v" };
    // The last byte is the first half of a two-byte character. The whole entry w is dropped, not
    // shortened to "caf".
    QTest::newRow("truncated in a character")
        << QByteArray("[B]\nx=1\n[A]\nk=v\nw=caf\xc3") << ab << QStringList { "A|k|v", "B|x|1" };
    QTest::newRow("truncated in a section line")
        << QByteArray("[A]\nk=v\n[B") << ab << QStringList { "A|k|v" };
    // The same rule as for repeated saves: the first position and the last value, so k=3 comes
    // before j=2.
    QTest::newRow("key twice") << QByteArray("[A]\nk=1\nj=2\nk=3\n") << ab
                               << QStringList { "A|k|3", "A|j|2" };
    // Both parts of A are read as one section, and the save that follows must write it under a
    // single section line.
    QTest::newRow("section twice") << QByteArray("[A]\nk=1\n[B]\nx=1\n[A]\nj=2\n") << ab
                                   << QStringList { "A|k|1", "A|j|2", "B|x|1" };
    // The carriage return belongs to the line end and goes, but the blanks around y are part of
    // the value and stay.
    QTest::newRow("byte order mark and CRLF") << QByteArray("\xef\xbb\xbf[A]\r\nk=v\r\n\r\n[B]\r\nx= y \r\n")
                                              << ab << QStringList { "A|k|v", "B|x| y " };
    // Only the file's first three bytes are a byte-order mark.
    QTest::newRow("U+FEFF starting later lines")
        << QByteArray("\xef\xbb\xbf[A]\nk=v\n\xef\xbb\xbfj=2\n\xef\xbb\xbf[B]\nx=1\n") << ab
        << QStringList { "A|k|v", "A|\uFEFFj|2", "A|x|1" };
    // The entry is dropped as a whole; reading it as "v" would pass off a damaged value as good.
    QTest::newRow("control character in a line")
        << QByteArray("[A]\nk=v\x01\nj=2\n") << ab << QStringList { "A|j|2" };
    QTest::newRow("no section A") << QByteArray("junk\n[B]\nx=1\n") << ab << QStringList { "B|x|1" };
}

void TstSettingsStore::damagedFile()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, sections);
    QFETCH(QStringList, expected);

    TestEnv env;
    const QString path = env.writeFile(QStringLiteral("cfg/s.ini"), bytes);
    SettingsStore store = SettingsStore::atPath(path);
    QCOMPARE(dump(store, sections), expected);

    QVERIFY(!store.SaveSetting(QStringLiteral("A"), QStringLiteral("added"), QStringLiteral("new")).failed());
    // Works out the expected state after the save. The new entry goes behind the last one of A, so
    // the leading "A|" lines are counted: for A|k|v, B|x|1 the count is 1 and the entry lands
    // between them. With nothing in A it goes to the front.
    QStringList after = expected;
    qsizetype endOfA = 0;
    while (endOfA < after.size() && after[endOfA].startsWith(QStringLiteral("A|")))
        ++endOfA;
    after.insert(endOfA, QStringLiteral("A|added|new"));
    QCOMPARE(dump(SettingsStore::atPath(path), sections), after);

    // Clean: nothing but the good entries under their section lines.
    const Shape shape = shapeOf(TestEnv::readFile(path));
    QCOMPARE(shape.other, 0);
    // Counts the entries of the whole file, so one kept in a section that the row does not ask for
    // would be found here.
    QCOMPARE(shape.entries, after.size());
    QSet<QString> named;
    // The name is the part before the first '|'. Sections are counted only if they hold an entry,
    // so a section whose entries were all damaged must lose its line too: in the row with binary
    // bytes [B] disappears and one section remains.
    for (const QString &line : std::as_const(after))
        named.insert(line.section(u'|', 0, 0));
    QCOMPARE(shape.sections, named.size());
}

// The file is read again only when it changed. Bytes changed in place with
// the size and time put back are not seen: the store did not read again.
void TstSettingsStore::readAgainOnlyWhenChanged()
{
    TestEnv env;
    const QString path = env.writeFile(QStringLiteral("s.ini"), "[A]\nk=1\n");
    const QByteArray native = QFile::encodeName(path);
    struct stat before;
    // Taken before the store reads, since these are the times the changed file gets back below.
    QVERIFY(::stat(native.constData(), &before) == 0);
    SettingsStore store = SettingsStore::atPath(path);
    QCOMPARE(store.GetSetting(QStringLiteral("A"), QStringLiteral("k")), QStringLiteral("1"));

    // ReadWrite opens the file without truncating it, and the new text is as long as the old one.
    // The file thus stays the same one with the same size, and only its content and times change.
    const auto rewriteInPlace = [&](const char *bytes) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        file.write(bytes);
        file.close();
    };
    rewriteInPlace("[A]\nk=2\n");
    // utimensat() takes the access time first and the modification time second.
    const timespec times[2] = { before.st_atim, before.st_mtim };
    QVERIFY(::utimensat(AT_FDCWD, native.constData(), times, 0) == 0);
    // The old value is the proof: a store that had read the file again would answer 2.
    QCOMPARE(store.GetSetting(QStringLiteral("A"), QStringLiteral("k")), QStringLiteral("1"));

    // A new modification time is a change.
    const timespec later[2] = { before.st_atim, { before.st_mtim.tv_sec + 10, 0 } };
    // The size is still the same, so the modification time alone has to give the change away. Ten
    // seconds are more than the coarseness of file system time stamps.
    QVERIFY(::utimensat(AT_FDCWD, native.constData(), later, 0) == 0);
    QCOMPARE(store.GetSetting(QStringLiteral("A"), QStringLiteral("k")), QStringLiteral("2"));

    // So is a save by another instance, and this store's own saves.
    SettingsStore other = SettingsStore::atPath(path);
    // The file is again eight bytes long after this save, so its size cannot be what tells store
    // to read it again.
    QVERIFY(!other.SaveSetting(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("3")).failed());
    QCOMPARE(store.GetSetting(QStringLiteral("A"), QStringLiteral("k")), QStringLiteral("3"));
    QVERIFY(!store.SaveSetting(QStringLiteral("A"), QStringLiteral("j"), QStringLiteral("4")).failed());
    QCOMPARE(other.GetAllSettings(QStringLiteral("A")),
        (Entries {
            { QStringLiteral("k"), QStringLiteral("3") }, { QStringLiteral("j"), QStringLiteral("4") } }));
    QCOMPARE(store.GetAllSettings(QStringLiteral("A")), other.GetAllSettings(QStringLiteral("A")));
}

// A file far larger than any real settings is moved aside on first use, so
// that neither this start nor any later one reads it; the notice names both
// files. Up to 1 MiB a file is read as it is.
void TstSettingsStore::hugeFileMovedAside_data()
{
    // The limit is inclusive: 1,048,576 bytes are read and 1,048,577 are moved aside.
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("movedAside");
    QTest::addColumn<bool>("firstUseIsSave");
    QTest::newRow("1 MiB is kept") << qint64(1 << 20) << false << false;
    QTest::newRow("1 MiB and a byte is moved aside") << qint64((1 << 20) + 1) << true << false;
    QTest::newRow("100 MB is moved aside") << qint64(100) * 1000 * 1000 << true << false;
    QTest::newRow("moved aside also when a save comes first") << qint64(3 << 20) << true << true;
}

void TstSettingsStore::hugeFileMovedAside()
{
    QFETCH(qint64, size);
    QFETCH(bool, movedAside);
    QFETCH(bool, firstUseIsSave);
    TestEnv env;
    // A real entry stands at the very start, so the value of Top tells whether the file was read:
    // 100 if it was, the default 420 if not.
    QByteArray bytes("[Settings]\nTop=100\n");
    const QByteArray junk("junk=0123456789abcdef\n");
    bytes.reserve(size);
    // Fills up with whole 22-byte lines and then pads with x to the exact size. For 1 MiB the
    // 19-byte head and 47,661 lines leave 15 bytes of padding. Reserving first avoids copying the
    // array again and again on its way to 100 MB.
    while (bytes.size() + junk.size() <= size)
        bytes += junk;
    bytes += QByteArray(size - bytes.size(), 'x');
    QCOMPARE(qint64(bytes.size()), size);
    const QString path = env.writeFile(QStringLiteral("cfg/Scrivlet.ini"), bytes);
    SettingsStore store = SettingsStore::atPath(path);

    // In this row the save has to deal with the oversized file itself, as no read has come before
    // it.
    if (firstUseIsSave)
        QVERIFY(!store.SaveSetting(QStringLiteral("Settings"), QStringLiteral("Left"), QStringLiteral("5"))
                     .failed());
    QCOMPARE(store.GetSetting(QStringLiteral("Settings"), QStringLiteral("Top"), QStringLiteral("420")),
        movedAside ? QStringLiteral("420") : QStringLiteral("100"));
    const QString damaged = path + QStringLiteral(".damaged");
    QCOMPARE(QFile::exists(damaged), movedAside);
    // Taking the notice also clears it, so the user is told once; the second call below returns an
    // empty text.
    const QString notice = store.TakeNotice();
    if (!movedAside) {
        QVERIFY(notice.isEmpty());
        return;
    }
    // The full size shows that the content was kept for the user and not cut off.
    QCOMPARE(QFileInfo(damaged).size(), size);
    QVERIFY2(notice.contains(path) && notice.contains(damaged), qPrintable(notice));
    QVERIFY(store.TakeNotice().isEmpty());
    // After a save first, the new file holds only that entry; nothing is carried over from the
    // file moved aside. After a read alone there is no file at all, because reading does not
    // create one.
    if (firstUseIsSave)
        QCOMPARE(TestEnv::readFile(path), QByteArray("[Settings]\nLeft=5\n"));
    else
        QVERIFY(!QFile::exists(path));
    // A later start finds a small file, or none, and says nothing.
    SettingsStore later = SettingsStore::atPath(path);
    QCOMPARE(later.GetSetting(QStringLiteral("Settings"), QStringLiteral("Top"), QStringLiteral("420")),
        QStringLiteral("420"));
    QVERIFY(later.TakeNotice().isEmpty());
}

void TstSettingsStore::keepsFileMode()
{
    TestEnv env;
    const QString path = env.writeFile(QStringLiteral("s.ini"), "[A]\nk=1\n");
    // 0640 is what neither the usual umask of 022 nor a private temporary file would give, so
    // finding it after the save means it was taken over from the old file.
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0640) == 0);
    SettingsStore store = SettingsStore::atPath(path);
    QVERIFY(!store.SaveSetting(QStringLiteral("A"), QStringLiteral("j"), QStringLiteral("2")).failed());
    struct stat st;
    QVERIFY(::stat(QFile::encodeName(path).constData(), &st) == 0);
    // The mask leaves out the file type bits that st_mode also holds and keeps the permission,
    // set-id and sticky bits.
    QCOMPARE(st.st_mode & 07777, mode_t(0640));
    // Also shows that an ordinary save leaves neither a lock nor a temporary file behind.
    QCOMPARE(namesIn(env.scratch()), QStringList { "s.ini" });
}

void TstSettingsStore::saveFailures_data()
{
    QTest::addColumn<QString>("blocker"); // created first, relative to scratch
    QTest::addColumn<bool>("blockerIsFolder");
    QTest::addColumn<QString>("file"); // the store's file, relative to scratch
    QTest::addColumn<int>("error"); // the errno the failure describes

    // In the first two rows a plain file stands where a folder is needed, directly above the
    // settings file or one level higher. In the third a folder stands where the file itself
    // belongs.
    QTest::newRow("folder is a file") << "cfg" << false << "cfg/s.ini" << ENOTDIR;
    QTest::newRow("a file above the folder") << "cfg" << false << "cfg/sub/s.ini" << ENOTDIR;
    QTest::newRow("file is a folder") << "cfg/s.ini" << true << "cfg/s.ini" << EISDIR;
}

void TstSettingsStore::saveFailures()
{
    QFETCH(QString, blocker);
    QFETCH(bool, blockerIsFolder);
    QFETCH(QString, file);
    QFETCH(int, error);

    TestEnv env;
    if (blockerIsFolder) {
        QVERIFY(QDir().mkpath(env.scratch(blocker)));
        // With a file inside, the snapshot would also show if the save had emptied or replaced the
        // folder.
        env.writeFile(blocker + QStringLiteral("/inside"), "[A]\nk=v\n");
    } else {
        env.writeFile(blocker, "[A]\nk=v\n");
    }
    const auto before = snapshot(env.scratch());

    SettingsStore store = SettingsStore::atPath(env.scratch(file));
    // Reading reports no error in these cases; it answers as if nothing were stored. Only a save
    // tells the caller what is wrong.
    QCOMPARE(store.GetSetting(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("def")),
        QStringLiteral("def"));
    const HostError e = store.SaveSetting(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("new"));
    QCOMPARE(e.number, int(host::ErrPathFileAccess));
    QCOMPARE(e.description, strerrorText(error));
    // A failed save must take back whatever it had begun: no new folder, lock or temporary file
    // may remain.
    QCOMPARE(snapshot(env.scratch()), before);
}

void TstSettingsStore::unwritableFolder_data()
{
    QTest::addColumn<QString>("lockedFolder"); // made read-only, relative to scratch
    QTest::addColumn<QString>("file");

    // In one row the save needs a new file in the read-only folder, in the other it fails a step
    // earlier, when it has to create the folder new inside it.
    QTest::newRow("existing folder") << "cfg"
                                     << "cfg/s.ini";
    QTest::newRow("folder to create") << "cfg"
                                      << "cfg/new/s.ini";
}

void TstSettingsStore::unwritableFolder()
{
    if (isRoot())
        QSKIP(RootSkip);
    QFETCH(QString, lockedFolder);
    QFETCH(QString, file);

    TestEnv env;
    const QString path = env.scratch(file);
    env.writeFile(lockedFolder + QStringLiteral("/s.ini"), "[A]\nk=old\n");
    const QByteArray folder = QFile::encodeName(env.scratch(lockedFolder));
    // Without write permission on the folder no entry in it can be created, renamed or removed.
    // The setup therefore has to be complete before this call.
    QVERIFY(::chmod(folder.constData(), 0555) == 0);
    // Gives write permission back on every way out, and before env is destroyed, because a 0555
    // folder would not let its files be deleted.
    const auto restore = qScopeGuard([&] { ::chmod(folder.constData(), 0755); });
    const auto before = snapshot(env.scratch());

    SettingsStore store = SettingsStore::atPath(path);
    const HostError e = store.SaveSetting(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("new"));
    QCOMPARE(e.number, int(host::ErrPermissionDenied));
    QCOMPARE(e.description, strerrorText(EACCES));
    QCOMPARE(snapshot(env.scratch()), before);
}

void TstSettingsStore::unreadableFile()
{
    if (isRoot())
        QSKIP(RootSkip);
    TestEnv env;
    const QString path = env.writeFile(QStringLiteral("s.ini"), "[A]\nk=old\n");
    // Mode 0 denies even the owner, while the folder stays writable. The file cannot be read but
    // can still be replaced.
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0) == 0);

    SettingsStore store = SettingsStore::atPath(path);
    QCOMPARE(store.GetSetting(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("def")),
        QStringLiteral("def"));
    QVERIFY(store.GetAllSettings(QStringLiteral("A")).isEmpty());
    // The save succeeds and starts from nothing, since the old entry could not be read. Afterwards
    // j is the only entry and k=old is gone.
    QVERIFY(!store.SaveSetting(QStringLiteral("A"), QStringLiteral("j"), QStringLiteral("new")).failed());
    QCOMPARE(store.GetAllSettings(QStringLiteral("A")),
        (Entries { { QStringLiteral("j"), QStringLiteral("new") } }));
}

// A settings folder that is not the user's alone is not used: another user
// could have put a link where the file goes, or a file of his own there.
void TstSettingsStore::untrustedFolder_data()
{
    QTest::addColumn<QString>("how"); // "nobody" or a mode
    QTest::addColumn<QString>("reason");
    QTest::newRow("folder of another user") << "nobody"
                                            << "it belongs to another user";
    QTest::newRow("folder others may write") << "0777"
                                             << "other users may write to it";
    QTest::newRow("folder its group may write") << "0770"
                                                << "other users may write to it";
    // The sticky bit stops others from removing files but not from adding their own, so it does
    // not make the folder acceptable.
    QTest::newRow("sticky folder everyone may write") << "1777"
                                                      << "other users may write to it";
    QTest::newRow("folder a link to a folder of mine") << "link"
                                                       << "it is a symbolic link";
}

void TstSettingsStore::untrustedFolder()
{
    QFETCH(QString, how);
    QFETCH(QString, reason);
    // Null if the system has no such account, which the skip below covers before the pointer is
    // used.
    const passwd *nobody = ::getpwnam("nobody");
    if (how == "nobody" && (!isRoot() || !nobody))
        QSKIP("a folder of another user needs root and user nobody");

    TestEnv env;
    // A well-formed settings file, so a store that followed the link would answer "planted"
    // instead of the default, and a save through it would change this file.
    const QString victim = env.writeFile(QStringLiteral("victim.txt"), "[A]\nk=planted\n");
    const QString folder = env.scratch(QStringLiteral("cfg"));
    // In the link row cfg is a link to the folder real beside it; in the other rows it is the
    // folder itself. The link's target is relative and is resolved from the folder that holds the
    // link.
    const QString real = how == "link" ? env.scratch(QStringLiteral("real")) : folder;
    QVERIFY(QDir().mkpath(real));
    if (how == "link")
        QVERIFY(::symlink("real", QFile::encodeName(folder).constData()) == 0);
    const QString path = folder + QStringLiteral("/s.ini");
    QVERIFY(::symlink(QFile::encodeName(victim).constData(), QFile::encodeName(path).constData()) == 0);
    const QByteArray native = QFile::encodeName(folder);
    // For the link row the real folder gets mode 0700, so the link is the only thing left to
    // object to. A group of -1 leaves the group unchanged in the chown. Other rows are modes in
    // octal, so "1777" sets the sticky bit as well.
    if (how == "link")
        QVERIFY(::chmod(QFile::encodeName(real).constData(), 0700) == 0);
    else if (how == "nobody")
        QVERIFY(::chown(native.constData(), nobody->pw_uid, gid_t(-1)) == 0);
    else
        QVERIFY(::chmod(native.constData(), how.toUInt(nullptr, 8)) == 0);
    const auto before = snapshot(env.scratch());

    SettingsStore store = SettingsStore::atPath(path);
    // The same reason, word for word, has to appear in the error of the save, so the two texts are
    // checked against one column.
    QCOMPARE(store.FolderDistrust(), reason);
    QCOMPARE(store.GetSetting(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("def")),
        QStringLiteral("def"));
    QVERIFY(store.GetAllSettings(QStringLiteral("A")).isEmpty());
    const HostError e = store.SaveSetting(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("new"));
    QCOMPARE(e.number, int(host::ErrPermissionDenied));
    // Names the folder as the store was given it; in the link row that is the link and not its
    // target.
    QCOMPARE(
        e.description, QStringLiteral("Scrivlet does not keep its settings in %1: %2.").arg(folder, reason));
    QCOMPARE(snapshot(env.scratch()), before);
    QCOMPARE(TestEnv::readFile(victim), QByteArray("[A]\nk=planted\n"));
}

// Beside the settings file a save removes only what the record of an ended
// save of it names, of the form a save makes now; a file of any other name,
// or of that form that no record names, is the user's.
void TstSettingsStore::leftoversBesideTheFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("recorded");
    QTest::addColumn<bool>("removed");
    QTest::newRow("an ended save's temporary file") << ".s.ini.scrivlet-99999-abc123" << true << true;
    QTest::newRow("a file of that form no record names") << ".s.ini.scrivlet-99999-abc123" << false << false;
    QTest::newRow("a name of six characters after the file's") << ".s.ini.abcdef" << false << false;
    QTest::newRow("another file's temporary") << ".t.ini.scrivlet-99999-abc123" << false << false;
}

void TstSettingsStore::leftoversBesideTheFile()
{
    QFETCH(QString, name);
    QFETCH(bool, recorded);
    QFETCH(bool, removed);
    TestEnv env;
    const QString path = env.writeFile(QStringLiteral("cfg/s.ini"), "[A]\nk=1\n");
    env.writeFile(QStringLiteral("cfg/") + name, "mine");
    if (recorded) {
        const QString records = host::saveRecordsFolder();
        // Outer folder first, since mkdir() makes only one level. It also fails on a folder that
        // exists, so this doubles as a check that no earlier save has left records here. Both get
        // access for the owner alone.
        for (const QString &folder : { QFileInfo(records).path(), records })
            QVERIFY(QDir().mkdir(folder)
                && QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QFile record(records + QStringLiteral("/99999-0.save"));
        QVERIFY(record.open(QIODevice::WriteOnly));
        // The record is a head line, the letter R and two paths, the settings file and then its
        // temporary file. R and the paths each end in a NUL, which cannot occur in a path, and
        // bytesOf() keeps the one after R. The file object ends with this block, so the record is
        // fully written before the save looks for it.
        record.write(bytesOf("scrivlet save 1\nR\0") + QFile::encodeName(path) + '\0'
            + QFile::encodeName(env.scratch(QStringLiteral("cfg/") + name)) + '\0');
    }
    SettingsStore store = SettingsStore::atPath(path);
    QVERIFY(!store.SaveSetting(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("2")).failed());
    QCOMPARE(store.GetSetting(QStringLiteral("A"), QStringLiteral("k")), QStringLiteral("2"));
    // Names that start with a dot sort ahead of s.ini, so a file that stays comes first.
    const QStringList expected = removed ? QStringList { "s.ini" } : QStringList { name, "s.ini" };
    QCOMPARE(namesIn(env.scratch(QStringLiteral("cfg"))), expected);
    if (!removed)
        QCOMPARE(TestEnv::readFile(env.scratch(QStringLiteral("cfg/") + name)), QByteArray("mine"));
    // Once its temporary file is dealt with the record has served its purpose, and it goes too.
    if (recorded)
        QCOMPARE(namesIn(host::saveRecordsFolder()), QStringList());
}

void TstSettingsStore::interruptedWrite_data()
{
    QTest::addColumn<bool>("dies");
    QTest::newRow("write fails") << false;
    QTest::newRow("process dies mid-write") << true;
}

void TstSettingsStore::interruptedWrite()
{
    QFETCH(bool, dies);

    TestEnv env;
    const QString path = env.scratch(QStringLiteral("cfg/s.ini"));
    SettingsStore store = SettingsStore::atPath(path);
    QVERIFY(!store.SaveSetting(QStringLiteral("A"), QStringLiteral("old"), QStringLiteral("1")).failed());
    QVERIFY(!store.SaveSetting(QStringLiteral("B"), QStringLiteral("x"), QStringLiteral("2")).failed());
    const auto before = snapshot(env.scratch());

    QProcess child;
    // "0" sets no limit and makes the child write its largest value; 4096 is a limit in bytes that
    // the save is bound to exceed.
    QVERIFY(startChild(child, { QStringLiteral("capped"), path, QString::fromLatin1(dies ? "0" : "4096") }));
    if (dies) {
        // Killed as soon as its temporary file shows.
        const QString folder = env.scratch(QStringLiteral("cfg"));
        // The second condition ends the loop if the child finishes or fails before a temporary
        // file was seen. The CrashExit check below then fails the test, since nothing was killed
        // in the middle of a write.
        while (namesIn(folder).filter(QStringLiteral(".scrivlet-")).isEmpty()
            && child.state() == QProcess::Running)
            QThread::usleep(200);
        ::kill(pid_t(child.processId()), SIGKILL);
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        // Only the settings file is compared, because a killed process cannot tidy up and may
        // leave its lock and temporary file.
        QCOMPARE(TestEnv::readFile(path), before.value(QStringLiteral("cfg/s.ini")));
    } else {
        // Past the limit the write fails; the process is not killed.
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitCode(), 0);
        // The child has ended, but its two lines are still in the buffer of the QProcess. Exit
        // code 0 means the child outlived the limit, so the save turned it into an error.
        QCOMPARE(readLineFrom(child).toInt(), int(host::ErrDeviceIo));
        QCOMPARE(QString::fromUtf8(readLineFrom(child)), strerrorText(EFBIG));
        // Here the process lived on, so the save had to remove its temporary file itself and the
        // whole tree must be unchanged.
        QCOMPARE(snapshot(env.scratch()), before);
    }

    // Whatever the dead process left is cleared by the next save.
    QVERIFY(!store.SaveSetting(QStringLiteral("A"), QStringLiteral("after"), QStringLiteral("3")).failed());
    QCOMPARE(store.GetAllSettings(QStringLiteral("A")),
        (Entries { { QStringLiteral("old"), QStringLiteral("1") },
            { QStringLiteral("after"), QStringLiteral("3") } }));
    QCOMPARE(store.GetSetting(QStringLiteral("B"), QStringLiteral("x")), QStringLiteral("2"));
    QCOMPARE(namesIn(env.scratch(QStringLiteral("cfg"))), QStringList { "s.ini" });
}

void TstSettingsStore::lockHeldByAnotherProcess()
{
    TestEnv env;
    const QString path = env.scratch(QStringLiteral("cfg/s.ini"));
    SettingsStore store = SettingsStore::atPath(path);
    // Gives the value that must survive and also creates the folder in which the child puts its
    // lock file.
    QVERIFY(!store.SaveSetting(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("old")).failed());

    QProcess holder;
    QVERIFY(startChild(holder, { QStringLiteral("hold"), path }));
    QCOMPARE(readLineFrom(holder), QByteArray("locked"));
    // Taken only after the child has reported the lock, so the lock file is part of the picture.
    // The refused save must leave that in place as well.
    const auto before = snapshot(env.scratch());
    // The save has to give up after a while and return an error; waiting without end would hang
    // here, as the holder is released only further down.
    const HostError e = store.SaveSetting(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("new"));
    QCOMPARE(e.number, int(host::ErrPermissionDenied));
    QVERIFY(!e.description.isEmpty());
    QCOMPARE(snapshot(env.scratch()), before);
    // Reading does not need the lock.
    QCOMPARE(store.GetSetting(QStringLiteral("A"), QStringLiteral("k")), QStringLiteral("old"));

    // Any line would do. The child then returns, which releases the lock, and the same save goes
    // through.
    holder.write("release\n");
    QVERIFY(holder.waitForFinished(30000));
    QCOMPARE(holder.exitCode(), 0);
    QVERIFY(!store.SaveSetting(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("new")).failed());
    QCOMPARE(store.GetSetting(QStringLiteral("A"), QStringLiteral("k")), QStringLiteral("new"));
}

void TstSettingsStore::lockLeftByKilledProcess()
{
    TestEnv env;
    const QString path = env.scratch(QStringLiteral("cfg/s.ini"));
    SettingsStore store = SettingsStore::atPath(path);
    QVERIFY(!store.SaveSetting(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("old")).failed());

    QProcess holder;
    QVERIFY(startChild(holder, { QStringLiteral("hold"), path }));
    QCOMPARE(readLineFrom(holder), QByteArray("locked"));
    holder.kill();
    // The wait also reaps the child. Until then its process id would still exist, and the lock
    // could pass for one held by a living process.
    QVERIFY(holder.waitForFinished(30000));
    // Makes sure the case is a real one: the kill left the lock file in place, and the next save
    // has to recognize it as stale.
    QVERIFY(QFileInfo::exists(path + QStringLiteral(".lock")));

    QVERIFY(!store.SaveSetting(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("new")).failed());
    QCOMPARE(store.GetSetting(QStringLiteral("A"), QStringLiteral("k")), QStringLiteral("new"));
    QCOMPARE(namesIn(env.scratch(QStringLiteral("cfg"))), QStringList { "s.ini" });
}

void TstSettingsStore::concurrentSavesOfTwoProcesses()
{
    // Saves per section and writer, so 2 writers × 2 sections × 200 = 800 saves compete for the
    // lock.
    constexpr int Count = 200;
    TestEnv env;
    const QString path = env.settingsFile();
    SettingsStore store = SettingsStore::atPath(path);
    // Stands in the file before the writers start and is touched by neither, so any read that does
    // not find it has met an incomplete file.
    QVERIFY(!store.SaveSetting(QStringLiteral("Anchor"), QStringLiteral("k"), QStringLiteral("present"))
                 .failed());

    const QStringList tags { QStringLiteral("first"), QStringLiteral("second") };
    QProcess writers[2];
    for (int w = 0; w < 2; ++w) {
        QVERIFY(startChild(writers[w], { QStringLiteral("write"), path, tags[w], QString::number(Count) }));
        // Both writers have to be waiting before either gets its "go", or the saves might run one
        // after the other.
        QCOMPARE(readLineFrom(writers[w]), QByteArray("ready"));
    }
    for (QProcess &w : writers)
        w.write("go\n");

    // Meanwhile a reader must always find a whole file, never fewer keys.
    QDeadlineTimer deadline(240000);
    qsizetype seen = 0;
    while (writers[0].state() != QProcess::NotRunning || writers[1].state() != QProcess::NotRunning) {
        QVERIFY2(!deadline.hasExpired(), "the writers did not finish");
        QCOMPARE(store.GetSetting(QStringLiteral("Anchor"), QStringLiteral("k")), QStringLiteral("present"));
        const qsizetype now = store.GetAllSettings(QStringLiteral("Shared")).size();
        // Keys are only ever added, so a smaller count would mean that one writer had overwritten
        // the file from an outdated state.
        QVERIFY(now >= seen);
        seen = now;
        // No event loop runs here, so this call is what brings the state() of a writer up to date.
        // Its few milliseconds also keep the reader from spinning.
        for (QProcess &w : writers)
            w.waitForFinished(5);
    }
    for (QProcess &w : writers) {
        QCOMPARE(w.exitStatus(), QProcess::NormalExit);
        QVERIFY2(w.exitCode() == 0, w.readAllStandardOutput().constData());
    }

    for (const QString &section : { QStringLiteral("Shared"), QStringLiteral("Second") }) {
        const Entries all = store.GetAllSettings(section);
        // 400 entries in each section: had a save dropped one that the other process had just
        // added, the number would be lower.
        QCOMPARE(all.size(), 2 * Count);
        // The next number expected from each writer. The two may interleave freely, but the
        // numbers of either must run from 0 upwards without a gap.
        int next[2] = { 0, 0 };
        for (const SettingEntry &e : all) {
            // "first-17" gives the tag "first"; the tags contain no hyphen themselves. An unknown
            // tag gives -1, which is caught before it is used as an index.
            const QString tag = e.first.section(u'-', 0, 0);
            const int w = int(tags.indexOf(tag));
            QVERIFY2(w >= 0, qPrintable(e.first));
            // Each writer's keys keep the order in which it stored them.
            QCOMPARE(e.first, QStringLiteral("%1-%2").arg(tag).arg(next[w]++));
            QCOMPARE(e.second, QStringLiteral(" %1 = %2\\ ").arg(section, e.first));
        }
    }
    const Shape shape = shapeOf(TestEnv::readFile(path));
    QCOMPARE(shape.other, 0);
    // The sections are Anchor, Shared and Second, and the entries 1 + 4 × 200 = 801.
    QCOMPARE(shape.sections, 3);
    QCOMPARE(shape.entries, 1 + 4 * Count);
    QCOMPARE(namesIn(QFileInfo(path).path()), QStringList { "Scrivlet.ini" });
}

int main(int argc, char *argv[])
{
    // Needed in both roles: startChild() asks it for the path of the executable, and the child
    // takes its arguments from it.
    QCoreApplication app(argc, argv);
    // Decided before Qt Test sees the command line, which would not know the option. mid(2) drops
    // the program name and --child, so the mode is the first element that runChild() gets.
    if (argc >= 2 && std::strcmp(argv[1], "--child") == 0)
        return runChild(app.arguments().mid(2));
    TstSettingsStore test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_settingsstore.moc"
