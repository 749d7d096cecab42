// The records of saves in progress, the names of the files a save makes,
// and the sweep of what ended saves left behind.
//
// While a save runs, a record of it in the program's state folder, locked by
// the saving process, says what it may leave behind, so a later start can
// clean up after a process that died mid-save.
#include "host/files/documentfile.h"

#include "host/files/names.h"
#include "host/files/posix/posixio.h"
#include "host/files/posix/recoveryfolder.h"
#include "host/files/posix/saving.h"
#include "host/files/recoverycopy.h"

#include <QDateTime>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host::posix {

namespace {

constexpr char kTempTag[] = ".scrivlet-";
constexpr qsizetype kTempTagLength = sizeof kTempTag - 1;
constexpr char kRecordHeader[] = "scrivlet save 1\n";
// Appended to an in-place record once the backup is whole: only from then
// on may the file itself have changed.
constexpr char kWritingMark = 'W';

} // namespace

// --- The program's own folders ---------------------------------------------

// The one place that decides where records and backups live: with the
// program's state, which the system keeps, not in a cache it may empty
// while a backup holds the only copy of a file's old text.
QByteArray saveFolder()
{
    return encodeName(programStateFolder());
}

namespace {

// Where an older start kept them.
QByteArray legacySaveFolder()
{
    return xdgFolder("XDG_CACHE_HOME", "/.cache") + "/Scrivlet";
}

} // namespace

QByteArray recordsFolder(const QByteArray &base)
{
    return base + "/saves";
}

QByteArray backupsFolder(const QByteArray &base)
{
    return base + "/backups";
}

namespace {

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

} // namespace

// Makes one of the save folders (and the state folder above it) private to
// this user, and holds it; one that exists but another user could plant
// files in is refused rather than used.
HostError holdSaveFolder(const QByteArray &folder, Fd *held)
{
    // The state folder first: nothing is made inside one that is not trusted.
    for (const QByteArray &f : { saveFolder(), folder }) {
        int err = 0;
        const QString why = posix::distrustReason(posix::holdFolder(f, true, held, &err));
        if (err)
            return backupError(f, err);
        if (!why.isEmpty())
            return backupError(
                f, QStringLiteral("Scrivlet does not use that folder: %1.").arg(why), ErrPermissionDenied);
    }
    return HostError::ok();
}

// --- Records of saves in progress -----------------------------------------

namespace {

std::atomic<unsigned> saveCounter { 0 };

} // namespace

SaveRecord::~SaveRecord()
{
    // A record kept for the next start stays; the guard no longer names it
    // once its folder is closed.
    guard_.disarm(PartialRecord);
    guard_.disarm(Record);
    if (fd_ >= 0)
        ::close(fd_);
}

HostError SaveRecord::create(char kind, const QByteArray &target, const QByteArray &other, bool durable)
{
    const QByteArray folderPath = recordsFolder();
    if (HostError e = holdSaveFolder(folderPath, &folder_))
        return e;
    const int folder = folder_.get();
    // Written under a name that recovery only removes, then renamed: a
    // record is whole whenever it has its final name.
    QByteArray partial;
    QByteArray final;
    for (int attempt = 0; fd_ < 0; ++attempt) {
        const QByteArray name = QByteArray::number(::getpid()) + '-' + QByteArray::number(saveCounter++);
        partial = name + ".new";
        final = name + ".save";
        guard_.arm(PartialRecord, folder, partial);
        fd_ = openAtRetrying(folder, partial, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd_ >= 0 && !lockNew(fd_)) {
            ::close(fd_);
            fd_ = -1;
        }
        if (fd_ < 0) {
            const int err = errno;
            guard_.disarm(PartialRecord);
            if ((err != EAGAIN && err != EEXIST) || attempt == 100)
                return backupError(folderPath, err);
        }
    }
    guard_.arm(Record, folder, final);
    const QByteArray head = kRecordHeader + QByteArray(1, kind) + '\0' + target + '\0';
    otherAt_ = off_t(head.size());
    otherSize_ = other.size();
    if (!write(head + other + '\0') || (durable && !syncRetrying(fd_))
        || ::renameat(folder, partial.constData(), folder, final.constData()) != 0) {
        const int err = errno ? errno : EIO;
        ::unlinkat(folder, partial.constData(), 0);
        guard_.disarm(PartialRecord);
        guard_.disarm(Record);
        ::close(fd_);
        fd_ = -1;
        return backupError(folderPath, err);
    }
    guard_.disarm(PartialRecord);
    name_ = final;
    if (durable)
        syncFolderAt(folder);
    return HostError::ok();
}

bool SaveRecord::renameOther(const QByteArray &other)
{
    // One write of a few bytes in place: the record is whole before and after.
    if (fd_ >= 0 && other.size() == otherSize_ && writeAll(fd_, other, otherAt_))
        return true;
    remove();
    return false;
}

bool SaveRecord::markWriting()
{
    return write(QByteArray(1, kWritingMark)) && syncRetrying(fd_);
}

void SaveRecord::remove()
{
    if (!name_.isEmpty())
        ::unlinkat(folder_.get(), name_.constData(), 0);
    guard_.disarm(Record);
    name_.clear();
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

bool SaveRecord::write(const QByteArray &bytes)
{
    return writeAll(fd_, bytes);
}

namespace {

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

} // namespace

// The temporary files of a document NAME are ".NAME.scrivlet-PID-XXXXXX",
// NAME cut to kTempNameMax bytes and X a letter or digit.
QByteArray tempStem(const QByteArray &document)
{
    return '.' + nameOf(document).left(kTempNameMax) + kTempTag;
}

namespace {

// Whether name is a temporary file of the document whose tempStem is stem.
bool isTempOf(const QByteArray &name, QByteArrayView stem)
{
    qsizetype at = 0;
    if (!takeText(name, &at, stem) || !takeDigits(name, &at, 10) || !takeText(name, &at, "-")
        || name.size() - at != kRandomLength)
        return false;
    return std::all_of(name.begin() + at, name.end(), isAlnum);
}

constexpr qsizetype kBackupNameMax = 160;

} // namespace

// The backup of a document NAME is "NAME.yyyyMMdd-HHmmss.PID-N.backup",
// NAME cut to kBackupNameMax bytes.
QByteArray backupName(const QByteArray &target)
{
    return nameOf(target).left(kBackupNameMax) + '.'
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")).toLatin1() + '.'
        + QByteArray::number(::getpid()) + '-' + QByteArray::number(saveCounter++) + ".backup";
}

namespace {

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

// --- What ended saves left behind ------------------------------------------

// Removes the file named name beside target when no running save holds it;
// the way to it is walked as a save walks it.
void removeUnheldBeside(const QByteArray &target, const QByteArray &name)
{
    WalkedPath walked;
    if (walkPath(target, 0, &walked) != 0)
        return;
    const int fd = takeUnheldAt(walked.folder.get(), name, O_RDONLY);
    if (fd < 0)
        return;
    ::unlinkat(walked.folder.get(), name.constData(), 0);
    ::close(fd);
}

void actOnRecords(const QByteArray &base, const QByteArray &movedTo, QList<InterruptedSave> &interrupted,
    const QByteArray &onlyTarget);

} // namespace

// A file of the temporary's form that no record names may be the user's
// own, so only what a record names is removed.
void sweepLeftovers(const QByteArray &target)
{
    QList<InterruptedSave> none;
    actOnRecords(saveFolder(), {}, none, target);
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
            && isTempOf(nameOf(record.other), tempStem(record.target));
    return record.kind == kInPlaceKind && isBackupOf(nameOf(record.other), record.target)
        && sameFolder(folderOf(record.other), backups);
}

bool isOwnPlainFile(int folder, const QByteArray &name)
{
    struct stat st;
    return folder >= 0 && ::fstatat(folder, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0
        && S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
}

// Acts on the records under base of saves that have ended, whose backups
// are in base's backups folder; the backups of saves that did not finish
// end up in movedTo when given (and it can take them), else stay where they
// are. With onlyTarget, only the records of replacing saves of that file
// are acted on, and the others left for the start.
void actOnRecords(const QByteArray &base, const QByteArray &movedTo, QList<InterruptedSave> &interrupted,
    const QByteArray &onlyTarget)
{
    // Records in a folder others could write prove nothing.
    QString why;
    Fd records;
    if (!distrustedSaveFolder(&why, base).isEmpty()
        || posix::holdFolder(recordsFolder(base), false, &records) != FolderTrust::Trusted)
        return;
    Fd backups;
    posix::holdFolder(backupsFolder(base), false, &backups);
    const int folder = records.get();
    QList<QByteArray> names = posix::namesInFolder(
        folder, [](const QByteArray &name) { return name.endsWith(".save") || name.endsWith(".new"); });
    std::sort(names.begin(), names.end());

    for (const QByteArray &name : std::as_const(names)) {
        // Its lock taken: the save that made it has ended.
        const int fd = takeUnheldAt(folder, name, O_RDWR);
        if (fd < 0)
            continue;
        const Fd closer(fd);
        // A record still being written when its process ended names nothing
        // that the save had touched.
        if (name.endsWith(".new")) {
            if (onlyTarget.isEmpty())
                ::unlinkat(folder, name.constData(), 0);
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
        const bool parsed = parseRecord(bytes, &record);
        if (!onlyTarget.isEmpty() && (!parsed || record.kind != kReplaceKind || record.target != onlyTarget))
            continue;
        if (!parsed || !isSound(record, backupsFolder(base))) {
            // Kept for whoever wants to look, and not taken again.
            ::renameat(folder, name.constData(), folder, (name + ".damaged").constData());
            continue;
        }
        if (record.kind == kReplaceKind) {
            removeUnheldBeside(record.target, nameOf(record.other));
        } else {
            const QByteArray backupName = nameOf(record.other);
            QByteArray backup = backupsFolder(base) + '/' + backupName;
            const bool kept = isOwnPlainFile(backups.get(), backupName);
            Fd moved;
            if (record.writing && kept && !movedTo.isEmpty()
                && !holdSaveFolder(movedTo, &moved).failed()
                // Never over a file of that name: the backup stays put then.
                && ::linkat(backups.get(), backupName.constData(), moved.get(), backupName.constData(), 0)
                    == 0) {
                syncFolderAt(moved.get());
                ::unlinkat(backups.get(), backupName.constData(), 0);
                backup = movedTo + '/' + backupName;
            }
            if (record.writing && kept)
                interrupted.append({ decodeName(record.target), decodeName(backup) });
            else if (kept)
                ::unlinkat(backups.get(), backupName.constData(), 0); // the file was never touched
        }
        ::unlinkat(folder, name.constData(), 0);
    }
}

} // namespace

} // namespace host::posix

namespace host {

using posix::actOnRecords;
using posix::backupsFolder;
using posix::distrustedSaveFolder;
using posix::legacySaveFolder;
using posix::recordsFolder;
using posix::saveFolder;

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

QList<InterruptedSave> recoverInterruptedSaves()
{
    QList<InterruptedSave> interrupted;
    actOnRecords(saveFolder(), {}, interrupted, {});
    // What an older start left in the cache folder, under the same checks;
    // the backups that are kept move to where a cache cleaner cannot reach them.
    if (const QByteArray legacy = legacySaveFolder(); legacy != saveFolder())
        actOnRecords(legacy, backupsFolder(), interrupted, {});
    return interrupted;
}

} // namespace host
