// POSIX implementation of saving files.
//
// A save either replaces the file by a renamed temporary file or, where that
// would change the file, writes it in place behind a backup. While a save
// runs, a record of it in the program's state folder, locked by the saving
// process, says what it may leave behind, so a later start can clean up
// after a process that died mid-save. The saving process also holds a lock
// on its temporary file, named
//     .NAME.scrivlet-PID-XXXXXX
// so that a later save of the same document can tell one left behind from
// one still being written, whatever process namespace it runs in.
#include "host/files/documentfile.h"

#include "host/files/drives.h"
#include "host/files/names.h"
#include "host/files/posix/posixio.h"
#include "host/files/recovery.h"

#include <QDateTime>
#include <QFile>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host {

using posix::FdCloser;
using posix::folderOf;
using posix::lockNew;
using posix::nameOf;
using posix::openRetrying;
using posix::syncFolder;
using posix::syncRetrying;
using posix::takeUnheld;
using posix::writeAll;

namespace {

constexpr char kTempTag[] = ".scrivlet-";
constexpr qsizetype kTempTagLength = sizeof kTempTag - 1;
constexpr char kRecordHeader[] = "scrivlet save 1\n";
constexpr char kReplaceKind = 'R';
constexpr char kInPlaceKind = 'I';
// Appended to an in-place record once the backup is whole: only from then
// on may the file itself have changed.
constexpr char kWritingMark = 'W';

// In a sticky folder that everyone may write, another user can plant a link
// where a document was: such a link is followed only when it belongs to
// this user or to the folder's owner, whatever the kernel is set to do.
// *shared tells whether the link lies in such a folder.
bool mayFollowLink(const QByteArray &link, const struct stat &linkState, bool *shared)
{
    struct stat folder;
    *shared = ::stat(folderOf(link).constData(), &folder) == 0 && (folder.st_mode & S_ISVTX)
        && (folder.st_mode & S_IWOTH);
    return !*shared || linkState.st_uid == ::geteuid() || linkState.st_uid == folder.st_uid;
}

// Follows a chain of symbolic links to the file it ends at; that file need
// not exist yet, unless a link on the way lies in a shared sticky folder.
HostError resolveLinks(QByteArray path, QByteArray *target)
{
    bool throughShared = false;
    for (int hops = 0;; ++hops) {
        struct stat st;
        if (::lstat(path.constData(), &st) != 0) {
            if (errno == ENOENT) {
                if (throughShared)
                    return HostError::fromErrno(EACCES);
                break;
            }
            return HostError::fromErrno(errno);
        }
        if (!S_ISLNK(st.st_mode))
            break;
        if (hops == 40)
            return HostError::fromErrno(ELOOP);
        bool shared = false;
        if (!mayFollowLink(path, st, &shared))
            return HostError::fromErrno(EACCES);
        throughShared = throughShared || shared;
        QByteArray link(st.st_size > 0 ? st.st_size + 1 : PATH_MAX, Qt::Uninitialized);
        for (;;) {
            const ssize_t n = ::readlink(path.constData(), link.data(), link.size());
            if (n < 0)
                return HostError::fromErrno(errno);
            if (n < link.size()) {
                link.truncate(n);
                break;
            }
            link.resize(link.size() * 2);
        }
        path = link.startsWith('/') ? link : folderOf(path) + '/' + link;
    }
    *target = path;
    return HostError::ok();
}

mode_t currentUmask()
{
#ifdef __linux__
    // Reading it from the kernel avoids changing it under other threads.
    if (FILE *status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        long mask = -1;
        while (std::fgets(line, sizeof line, status)) {
            if (std::strncmp(line, "Umask:", 6) == 0) {
                mask = std::strtol(line + 6, nullptr, 8);
                break;
            }
        }
        std::fclose(status);
        if (mask >= 0)
            return mode_t(mask);
    }
#endif
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

// --- Signals during a save ---------------------------------------------
//
// SIGTERM, SIGINT and SIGHUP end the program as they would, but first remove
// the temporary files of replacing saves; while a save in place runs, they
// wait until it is done, so the file is never left half written. A file size
// limit makes writes fail with EFBIG instead of killing the program.

enum SlotKind : int { SlotFree = 0, SlotClaimed = 1, SlotInPlace = 2 };

// The files a save would leave behind if it ended now, each armed before the
// file is created, so that no moment leaves one unnamed.
enum SlotFile : int { TempFile = 0, PartialRecord = 1, Record = 2, SlotFiles = 3 };

struct GuardedPath {
    std::atomic<bool> armed{false};
    char text[PATH_MAX];
};

struct GuardSlot {
    std::atomic<int> kind{SlotFree};
    std::array<GuardedPath, SlotFiles> files;
};

constexpr std::array<int, 3> kEndingSignals = {SIGTERM, SIGINT, SIGHUP};

std::array<GuardSlot, 8> guardSlots;
std::array<struct sigaction, kEndingSignals.size()> previousActions;
struct sigaction previousSizeAction;
std::atomic<int> deferredSignal{0};
std::mutex guardMutex;
int guardUsers = 0;

void onEndingSignal(int sig)
{
    for (const GuardSlot &slot : guardSlots) {
        if (slot.kind.load() == SlotInPlace) {
            deferredSignal.store(sig);
            return;
        }
    }
    for (const GuardSlot &slot : guardSlots) {
        for (const GuardedPath &file : slot.files) {
            if (file.armed.load())
                ::unlink(file.text);
        }
    }
    for (std::size_t i = 0; i < kEndingSignals.size(); ++i) {
        if (kEndingSignals[i] == sig)
            ::sigaction(sig, &previousActions[i], nullptr);
    }
    // Delivered with the program's own disposition once this handler returns.
    ::raise(sig);
}

// Holds one slot while a save runs; the handlers are in place while any
// slot is held.
class SaveGuard {
public:
    SaveGuard()
    {
        {
            const std::lock_guard lock(guardMutex);
            if (guardUsers++ == 0)
                install();
        }
        for (GuardSlot &slot : guardSlots) {
            int expected = SlotFree;
            if (slot.kind.compare_exchange_strong(expected, SlotClaimed)) {
                slot_ = &slot;
                break;
            }
        }
    }
    ~SaveGuard()
    {
        if (slot_) {
            for (GuardedPath &file : slot_->files)
                file.armed.store(false);
            slot_->kind.store(SlotFree);
        }
        int deferred = 0;
        {
            const std::lock_guard lock(guardMutex);
            if (--guardUsers == 0) {
                uninstall();
                deferred = deferredSignal.exchange(0);
            }
        }
        if (deferred)
            ::raise(deferred);
    }
    SaveGuard(const SaveGuard &) = delete;
    SaveGuard &operator=(const SaveGuard &) = delete;

    // path is removed if the program is ended by a signal before disarm().
    void arm(SlotFile which, const QByteArray &path)
    {
        if (!slot_ || path.size() >= PATH_MAX)
            return;
        GuardedPath &file = slot_->files[which];
        file.armed.store(false);
        std::memcpy(file.text, path.constData(), size_t(path.size()) + 1);
        file.armed.store(true);
    }
    void disarm(SlotFile which)
    {
        if (slot_)
            slot_->files[which].armed.store(false);
    }
    void disarmAll()
    {
        for (int i = 0; i < SlotFiles; ++i)
            disarm(SlotFile(i));
    }
    // From here the file itself changes: ending signals wait for the save.
    void inPlace()
    {
        if (slot_)
            slot_->kind.store(SlotInPlace);
    }

private:
    static void install()
    {
        struct sigaction action {};
        action.sa_handler = onEndingSignal;
        sigemptyset(&action.sa_mask);
        for (int sig : kEndingSignals)
            sigaddset(&action.sa_mask, sig);
        // A signal the program was started with ignored (nohup, a
        // background job) stays ignored: it must not end the save half way.
        for (std::size_t i = 0; i < kEndingSignals.size(); ++i) {
            ::sigaction(kEndingSignals[i], nullptr, &previousActions[i]);
            const struct sigaction &before = previousActions[i];
            if ((before.sa_flags & SA_SIGINFO) || before.sa_handler != SIG_IGN)
                ::sigaction(kEndingSignals[i], &action, nullptr);
        }
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        ::sigaction(SIGXFSZ, &ignore, &previousSizeAction);
    }
    static void uninstall()
    {
        for (std::size_t i = 0; i < kEndingSignals.size(); ++i)
            ::sigaction(kEndingSignals[i], &previousActions[i], nullptr);
        ::sigaction(SIGXFSZ, &previousSizeAction, nullptr);
    }

    GuardSlot *slot_ = nullptr;
};

// --- The program's own folders ---------------------------------------------

// The one place that decides where records and backups live: with the
// program's state, which the system keeps, not in a cache it may empty
// while a backup holds the only copy of a file's old text.
QByteArray saveFolder()
{
    return encodeName(programStateFolder());
}

// Where an older start kept them.
QByteArray legacySaveFolder()
{
    return encodeName(
        QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QLatin1String("/Scrivlet"));
}

QByteArray recordsFolder(const QByteArray &base = saveFolder())
{
    return base + "/saves";
}

QByteArray backupsFolder(const QByteArray &base = saveFolder())
{
    return base + "/backups";
}

// The first of the save folders under base that exists but may not be
// trusted, or empty.
QByteArray distrustedSaveFolder(QString *why, const QByteArray &base = saveFolder())
{
    for (const QByteArray &folder : { base, recordsFolder(base), backupsFolder(base) }) {
        *why = posix::distrustReason(posix::folderTrust(folder));
        if (!why->isEmpty())
            return folder;
    }
    return {};
}

HostError backupError(const QByteArray &folder, const QString &cause, int number)
{
    return HostError::make(number,
        QStringLiteral("Scrivlet cannot keep a copy of the old text in %1 while it saves.\r\n%2")
            .arg(decodeName(folder), cause));
}

HostError backupError(const QByteArray &folder, int err)
{
    const HostError cause = HostError::fromErrno(err);
    return backupError(folder, cause.description, cause.number);
}

// Makes one of the save folders (and the state folder above it) private to
// this user; one that exists but another user could plant files in is
// refused rather than used.
HostError makeSaveFolder(const QByteArray &folder)
{
    // The state folder first: nothing is made inside one that is not trusted.
    for (const QByteArray &f : { saveFolder(), folder }) {
        if (const int err = posix::makeFolders(f, 0700))
            return backupError(f, err);
        if (const QString why = posix::distrustReason(posix::folderTrust(f)); !why.isEmpty())
            return backupError(
                f, QStringLiteral("Scrivlet does not use that folder: %1.").arg(why), ErrPermissionDenied);
    }
    return HostError::ok();
}

// --- Records of saves in progress -----------------------------------------

std::atomic<unsigned> saveCounter { 0 };

// A record of one save, created and locked when the save starts and removed
// when it ends.
class SaveRecord {
public:
    explicit SaveRecord(SaveGuard &guard) : guard_(guard) {}
    ~SaveRecord()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    SaveRecord(const SaveRecord &) = delete;
    SaveRecord &operator=(const SaveRecord &) = delete;

    // Best effort for a replacing save: without a record its temporary file
    // is still found by the next save of its document.
    HostError create(char kind, const QByteArray &target, const QByteArray &other, bool durable)
    {
        const QByteArray folder = recordsFolder();
        if (HostError e = makeSaveFolder(folder))
            return e;
        // Written under a name that recovery only removes, then renamed: a
        // record is whole whenever it has its final name.
        QByteArray partial;
        QByteArray final;
        for (int attempt = 0; fd_ < 0; ++attempt) {
            const QByteArray name
                = folder + '/' + QByteArray::number(::getpid()) + '-' + QByteArray::number(saveCounter++);
            partial = name + ".new";
            final = name + ".save";
            guard_.arm(PartialRecord, partial);
            fd_ = openRetrying(partial.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (fd_ >= 0 && !lockNew(fd_)) {
                ::close(fd_);
                fd_ = -1;
            }
            if (fd_ < 0) {
                const int err = errno;
                guard_.disarm(PartialRecord);
                if ((err != EAGAIN && err != EEXIST) || attempt == 100)
                    return backupError(folder, err);
            }
        }
        guard_.arm(Record, final);
        if (!write(kRecordHeader + QByteArray(1, kind) + '\0' + target + '\0' + other + '\0')
            || (durable && !syncRetrying(fd_)) || ::rename(partial.constData(), final.constData()) != 0) {
            const int err = errno ? errno : EIO;
            ::unlink(partial.constData());
            guard_.disarm(PartialRecord);
            guard_.disarm(Record);
            ::close(fd_);
            fd_ = -1;
            return backupError(folder, err);
        }
        guard_.disarm(PartialRecord);
        path_ = final;
        if (durable)
            syncFolder(folder);
        return HostError::ok();
    }

    bool markWriting() { return write(QByteArray(1, kWritingMark)) && syncRetrying(fd_); }

    void remove()
    {
        if (!path_.isEmpty())
            ::unlink(path_.constData());
        guard_.disarm(Record);
        path_.clear();
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

private:
    bool write(const QByteArray &bytes) { return writeAll(fd_, bytes); }

    SaveGuard &guard_;
    QByteArray path_;
    int fd_ = -1;
};

struct ParsedRecord {
    char kind = 0;
    QByteArray target;
    QByteArray other;
    bool writing = false;
};

bool parseRecord(const QByteArray &bytes, ParsedRecord *out)
{
    const qsizetype header = sizeof kRecordHeader - 1;
    if (!bytes.startsWith(kRecordHeader) || bytes.size() < header + 1)
        return false;
    const QList<QByteArray> fields = bytes.mid(header).split('\0');
    // kind, target, other, and what follows the last NUL
    if (fields.size() != 4 || fields[0].size() != 1)
        return false;
    out->kind = fields[0][0];
    out->target = fields[1];
    out->other = fields[2];
    out->writing = fields[3] == QByteArray(1, kWritingMark);
    return !out->target.isEmpty() && !out->other.isEmpty() && (fields[3].isEmpty() || out->writing);
}

// --- Names of the files a save makes ----------------------------------------

bool isAlnum(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Takes 1 to most digits from text at *at.
bool takeDigits(const QByteArray &text, qsizetype *at, int most)
{
    const qsizetype from = *at;
    while (*at < text.size() && isDigit(text.at(*at)) && *at - from < most)
        ++*at;
    return *at > from && (*at == text.size() || !isDigit(text.at(*at)));
}

bool takeText(const QByteArray &text, qsizetype *at, QByteArrayView part)
{
    if (!QByteArrayView(text).sliced(*at).startsWith(part))
        return false;
    *at += part.size();
    return true;
}

constexpr qsizetype kTempNameMax = 200;
constexpr int kRandomLength = 6;

// The temporary files of a document NAME are ".NAME.scrivlet-PID-XXXXXX",
// NAME cut to kTempNameMax bytes and X a letter or digit.
QByteArray tempStem(const QByteArray &document)
{
    return '.' + nameOf(document).left(kTempNameMax) + kTempTag;
}

bool isTempOf(const QByteArray &name, const QByteArray &document)
{
    qsizetype at = 0;
    if (!takeText(name, &at, tempStem(document)) || !takeDigits(name, &at, 10) || !takeText(name, &at, "-")
        || name.size() - at != kRandomLength)
        return false;
    return std::all_of(name.begin() + at, name.end(), isAlnum);
}

constexpr qsizetype kBackupNameMax = 160;

// The backup of a document NAME is "NAME.yyyyMMdd-HHmmss.PID-N.backup",
// NAME cut to kBackupNameMax bytes.
QByteArray backupName(const QByteArray &target)
{
    return nameOf(target).left(kBackupNameMax) + '.'
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")).toLatin1() + '.'
        + QByteArray::number(::getpid()) + '-' + QByteArray::number(saveCounter++) + ".backup";
}

bool isBackupOf(const QByteArray &name, const QByteArray &target)
{
    qsizetype at = 0;
    const auto digits = [&](int count) {
        const qsizetype from = at;
        return takeDigits(name, &at, count) && at - from == count;
    };
    return takeText(name, &at, nameOf(target).left(kBackupNameMax) + '.') && digits(8)
        && takeText(name, &at, "-") && digits(6) && takeText(name, &at, ".") && takeDigits(name, &at, 10)
        && takeText(name, &at, "-") && takeDigits(name, &at, 10) && takeText(name, &at, ".backup")
        && at == name.size();
}

// --- Temporary files -------------------------------------------------------

// Removes folder/name when no running save holds it.
void removeUnheld(const QByteArray &folder, const QByteArray &name)
{
    const QByteArray path = folder + '/' + name;
    const int fd = takeUnheld(path, O_RDONLY);
    if (fd < 0)
        return;
    ::unlink(path.constData());
    ::close(fd);
}

// Removes the temporary files of target's that ended saves left beside it.
void sweepLeftovers(const QByteArray &target)
{
    const QByteArray folder = folderOf(target);
    const QList<QByteArray> names
        = posix::namesIn(folder, [&](const QByteArray &name) { return isTempOf(name, target); });
    for (const QByteArray &name : names)
        removeUnheld(folder, name);
}

// Creates and locks a temporary file of ours beside target, armed in guard
// before it exists; -1 with errno set when none can be made.
int createTemp(const QByteArray &target, SaveGuard &guard, QByteArray *temp)
{
    const QByteArray stem = folderOf(target) + '/' + tempStem(target) + QByteArray::number(::getpid()) + '-';
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        QByteArray candidate = stem;
        for (int i = 0; i < kRandomLength; ++i)
            candidate += kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters - 1))];
        guard.arm(TempFile, candidate);
        const int fd = openRetrying(candidate.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0 && lockNew(fd)) {
            *temp = candidate;
            return fd;
        }
        const int err = errno;
        if (fd >= 0)
            ::close(fd);
        guard.disarm(TempFile);
        if (err != EEXIST && err != EAGAIN) {
            errno = err;
            return -1;
        }
    }
    errno = EEXIST;
    return -1;
}

// --- The two ways of saving -------------------------------------------------

enum class Outcome { Done, Failed, NeedsInPlace };

bool isRefusal(int err)
{
    return err == EACCES || err == EPERM;
}

// Writes a temporary file beside target and renames it over target. With
// old (the target's state) and keepExactly, a temporary file that cannot
// take the old file's owner, group and mode gives NeedsInPlace, as does a
// folder that refuses it.
Outcome replaceSave(const QByteArray &target, const struct stat *old, bool keepExactly,
                    std::initializer_list<QByteArrayView> chunks, HostError *error)
{
    SaveGuard guard;
    QByteArray temp;
    const int fd = createTemp(target, guard, &temp);
    if (fd < 0) {
        const int err = errno;
        if (keepExactly && old && isRefusal(err))
            return Outcome::NeedsInPlace;
        *error = HostError::fromErrno(err);
        return Outcome::Failed;
    }
    // The lock stays held through this second descriptor until the
    // temporary file is renamed into place or removed, after fd is closed.
    const FdCloser holder { ::fcntl(fd, F_DUPFD_CLOEXEC, 0) };
    if (holder.fd < 0) {
        const int err = errno;
        ::close(fd);
        ::unlink(temp.constData());
        guard.disarm(TempFile);
        *error = HostError::fromErrno(err);
        return Outcome::Failed;
    }
    // Without a record (none can be made, or its folder is not trusted) the
    // temporary file is still found by the next save of its document.
    SaveRecord record(guard);
    record.create(kReplaceKind, target, temp, false);

    bool open = true;
    const auto cleanUp = [&] {
        if (open)
            ::close(fd);
        ::unlink(temp.constData());
        guard.disarm(TempFile);
        record.remove();
    };
    const auto fail = [&] {
        const int err = errno;
        cleanUp();
        *error = HostError::fromErrno(err);
        return Outcome::Failed;
    };

    if (old) {
        // chown clears set-user-ID bits, so it goes first. A file system that
        // refuses it leaves the owner to the check below.
        const int chowned = ::geteuid() == 0 ? ::fchown(fd, old->st_uid, old->st_gid)
                                             : ::fchown(fd, uid_t(-1), old->st_gid);
        Q_UNUSED(chowned);
        if (::fchmod(fd, old->st_mode & 07777) != 0 && !keepExactly)
            return fail();
        struct stat now;
        if (keepExactly
            && (::fstat(fd, &now) != 0 || now.st_uid != old->st_uid || now.st_gid != old->st_gid
                || (now.st_mode & 07777) != (old->st_mode & 07777))) {
            cleanUp();
            return Outcome::NeedsInPlace;
        }
    } else if (::fchmod(fd, 0666 & ~currentUmask()) != 0) {
        return fail();
    }

    for (const QByteArrayView &chunk : chunks) {
        if (!writeAll(fd, chunk))
            return fail();
    }
    if (!syncRetrying(fd))
        return fail();
    open = false;
    // After a successful fsync an interrupted close has still closed the file.
    if (::close(fd) != 0 && errno != EINTR)
        return fail();
    if (::rename(temp.constData(), target.constData()) != 0) {
        const int err = errno;
        if (keepExactly && old && isRefusal(err)) {
            cleanUp();
            return Outcome::NeedsInPlace;
        }
        errno = err;
        return fail();
    }
    guard.disarm(TempFile);
    record.remove();
    // The new file is in place now; making its name durable is best effort,
    // since failing here could not bring the old file back.
    syncFolder(folderOf(target));
    sweepLeftovers(target);
    return Outcome::Done;
}

// Copies from one file to another, both from their starts; false with errno
// set on failure. The copy's length is what could be read.
bool copyFile(int from, int to, off_t *copied)
{
    constexpr size_t kPiece = 1 << 20;
    const std::unique_ptr<char[]> buffer(new char[kPiece]);
    off_t at = 0;
    for (;;) {
        const ssize_t n = ::pread(from, buffer.get(), kPiece, at);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            break;
        if (!writeAll(to, QByteArrayView(buffer.get(), n), at))
            return false;
        at += n;
    }
    *copied = at;
    return true;
}

// Writes the file itself, after copying its old text to a backup.
HostError saveInPlace(const QByteArray &target, std::initializer_list<QByteArrayView> chunks)
{
    // target has had its links followed: a link found here now was put
    // there since.
    const int fd = openRetrying(target.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return HostError::fromErrno(errno == ELOOP ? EACCES : errno);
    FdCloser closer { fd };
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return HostError::fromErrno(errno);
    if (!S_ISREG(st.st_mode))
        return HostError::make(ErrPathFileAccess, QStringLiteral("This is not a regular file."));

    // Nothing is written without its safety copy.
    const QByteArray folder = backupsFolder();
    if (HostError e = makeSaveFolder(folder))
        return e;
    const QByteArray backup = folder + '/' + backupName(target);

    SaveGuard guard;
    SaveRecord record(guard);
    if (HostError e = record.create(kInPlaceKind, target, backup, true))
        return e;

    // Until the file itself changes, an ending signal removes the backup.
    guard.arm(TempFile, backup);
    off_t oldLength = 0;
    {
        const int copy = openRetrying(backup.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (copy < 0) {
            const int err = errno;
            record.remove();
            return backupError(folder, err);
        }
        FdCloser copyCloser{copy};
        if (!copyFile(fd, copy, &oldLength) || !syncRetrying(copy)) {
            const int err = errno;
            ::unlink(backup.constData());
            record.remove();
            return backupError(folder, err);
        }
    }
    syncFolder(folder);
    if (!record.markWriting()) {
        const int err = errno;
        ::unlink(backup.constData());
        record.remove();
        return backupError(recordsFolder(), err);
    }

    guard.inPlace();
    off_t length = 0;
    bool written = true;
    for (const QByteArrayView &chunk : chunks) {
        if (!writeAll(fd, chunk, length)) {
            written = false;
            break;
        }
        length += chunk.size();
    }
    written = written && ::ftruncate(fd, length) == 0 && syncRetrying(fd);
    if (written) {
        ::unlink(backup.constData());
        record.remove();
        return HostError::ok();
    }

    const HostError failure = HostError::fromErrno(errno);
    const int restore = openRetrying(backup.constData(), O_RDONLY | O_CLOEXEC);
    off_t restored = -1;
    bool putBack = false;
    if (restore >= 0) {
        putBack = copyFile(restore, fd, &restored) && restored == oldLength && ::ftruncate(fd, oldLength) == 0
               && syncRetrying(fd);
        ::close(restore);
    }
    if (putBack) {
        ::unlink(backup.constData());
        record.remove();
        return failure;
    }
    // The record stays, so the next start names the backup again.
    return HostError::make(failure.number, failure.description
                                               + QStringLiteral("\r\nThe text from before this save is kept in %1.")
                                                     .arg(decodeName(backup)));
}

// The file a save of path writes (a drive path mapped onto the host, then
// links followed) and, when it exists, its state; a folder is refused.
HostError saveTarget(const QString &path, QByteArray *target, struct stat *old, bool *exists)
{
    QString mapped;
    if (HostError e = toHostPath(path, &mapped))
        return e;
    if (HostError e = resolveLinks(encodeName(mapped), target))
        return e;
    *exists = ::stat(target->constData(), old) == 0;
    if (!*exists)
        return errno == ENOENT ? HostError::ok() : HostError::fromErrno(errno);
    return S_ISDIR(old->st_mode) ? HostError::fromErrno(EISDIR) : HostError::ok();
}

} // namespace

HostError writeFileAtomically(const QString &path, std::initializer_list<QByteArrayView> chunks)
{
    QByteArray target;
    struct stat old;
    bool exists = false;
    if (HostError e = saveTarget(path, &target, &old, &exists))
        return e;
    HostError error;
    replaceSave(target, exists ? &old : nullptr, false, chunks, &error);
    return error;
}

HostError writeDocumentFile(const QString &path, std::initializer_list<QByteArrayView> chunks)
{
    QByteArray target;
    struct stat old;
    bool exists = false;
    if (HostError e = saveTarget(path, &target, &old, &exists))
        return e;
    if (!exists) {
        HostError error;
        replaceSave(target, nullptr, true, chunks, &error);
        return error;
    }
    if (!S_ISREG(old.st_mode))
        return HostError::make(ErrPathFileAccess, QStringLiteral("This is not a regular file."));
    // A file without any write bit is read-only for everyone, root too.
    if ((old.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return HostError::fromErrno(EACCES);
    // The file's own rights decide, not the folder's.
    if (::faccessat(AT_FDCWD, target.constData(), W_OK, AT_EACCESS) != 0)
        return HostError::fromErrno(errno);
    // A rename would part a hard link from the file's other names.
    if (old.st_nlink == 1) {
        HostError error;
        if (replaceSave(target, &old, true, chunks, &error) != Outcome::NeedsInPlace)
            return error;
    }
    const HostError e = saveInPlace(target, chunks);
    sweepLeftovers(target);
    return e;
}

QString saveRecordsFolder()
{
    return decodeName(recordsFolder());
}

QString folderDistrust(const QString &folder)
{
    return posix::distrustReason(posix::folderTrust(encodeName(folder)));
}

DistrustedFolder distrustedSaveFolder()
{
    QString why;
    const QByteArray folder = distrustedSaveFolder(&why);
    return { decodeName(folder), why };
}

namespace {

bool sameFolder(const QByteArray &a, const QByteArray &b)
{
    char realA[PATH_MAX];
    char realB[PATH_MAX];
    return ::realpath(a.constData(), realA) && ::realpath(b.constData(), realB)
        && std::strcmp(realA, realB) == 0;
}

// A record may only make the start remove what its save made, of exactly
// the form the save gives it and where the save puts it: a temporary file
// beside the target, or a backup directly in the backups folder. The target
// itself is never removed.
bool isSound(const ParsedRecord &record, const QByteArray &backups)
{
    if (!record.target.startsWith('/') || record.other == record.target)
        return false;
    if (record.kind == kReplaceKind)
        return !record.writing && folderOf(record.other) == folderOf(record.target)
            && isTempOf(nameOf(record.other), record.target);
    return record.kind == kInPlaceKind && isBackupOf(nameOf(record.other), record.target)
        && sameFolder(folderOf(record.other), backups);
}

bool isOwnPlainFile(const QByteArray &path)
{
    struct stat st;
    return ::lstat(path.constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
}

} // namespace

namespace {

// Acts on the records under base, whose backups are in base's backups
// folder; the backups of saves that did not finish end up in movedTo when
// given (and it can take them), else stay where they are.
void recoverFrom(const QByteArray &base, const QByteArray &movedTo, QList<InterruptedSave> &interrupted)
{
    // Records in a folder others could write prove nothing.
    QString why;
    if (!distrustedSaveFolder(&why, base).isEmpty())
        return;
    const QByteArray folder = recordsFolder(base);
    QList<QByteArray> names = posix::namesIn(
        folder, [](const QByteArray &name) { return name.endsWith(".save") || name.endsWith(".new"); });
    std::sort(names.begin(), names.end());

    for (const QByteArray &name : std::as_const(names)) {
        const QByteArray path = folder + '/' + name;
        // Its lock taken: the save that made it has ended.
        const int fd = takeUnheld(path, O_RDWR);
        if (fd < 0)
            continue;
        FdCloser closer { fd };
        // A record still being written when its process ended names nothing
        // that the save had touched.
        if (name.endsWith(".new")) {
            ::unlink(path.constData());
            continue;
        }
        struct stat st;
        ParsedRecord record;
        QByteArray bytes;
        if (::fstat(fd, &st) == 0 && st.st_size <= 64 * 1024) {
            bytes.resize(qsizetype(st.st_size));
            if (::pread(fd, bytes.data(), size_t(bytes.size()), 0) != ssize_t(bytes.size()))
                bytes.clear();
        }
        if (!parseRecord(bytes, &record) || !isSound(record, backupsFolder(base))) {
            // Kept for whoever wants to look, and not taken again.
            ::rename(path.constData(), (path + ".damaged").constData());
            continue;
        }
        if (record.kind == kReplaceKind) {
            removeUnheld(folderOf(record.target), nameOf(record.other));
            sweepLeftovers(record.target);
        } else {
            QByteArray backup = backupsFolder(base) + '/' + nameOf(record.other);
            const bool kept = isOwnPlainFile(backup);
            if (record.writing && kept && !movedTo.isEmpty() && !makeSaveFolder(movedTo)) {
                const QByteArray moved = movedTo + '/' + nameOf(backup);
                // Never over a file of that name: the backup stays put then.
                if (::link(backup.constData(), moved.constData()) == 0) {
                    syncFolder(movedTo);
                    ::unlink(backup.constData());
                    backup = moved;
                }
            }
            if (record.writing && kept)
                interrupted.append({ decodeName(record.target), decodeName(backup) });
            else if (kept)
                ::unlink(backup.constData()); // the file was never touched
        }
        ::unlink(path.constData());
    }
}

} // namespace

QList<InterruptedSave> recoverInterruptedSaves()
{
    QList<InterruptedSave> interrupted;
    recoverFrom(saveFolder(), {}, interrupted);
    // What an older start left in the cache folder, under the same checks;
    // the backups that are kept move to where a cache cleaner cannot reach them.
    if (const QByteArray legacy = legacySaveFolder(); legacy != saveFolder())
        recoverFrom(legacy, backupsFolder(), interrupted);
    return interrupted;
}

} // namespace host
