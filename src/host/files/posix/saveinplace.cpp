// Saving in place: the file itself is written, after its old text has been
// copied to a backup, from which a write that fails part way puts it back.
#include "host/files/posix/saving.h"

#include "host/files/names.h"
#include "host/files/posix/posixio.h"

#include <cerrno>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host::posix {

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

namespace {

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

} // namespace

// Writes the file itself, after copying its old text to a backup.
HostError saveInPlace(const WalkedPath &target, std::initializer_list<QByteArrayView> chunks)
{
    // target has had its links followed: a link found here now was put
    // there since.
    const int fd = openAtRetrying(target.folder.get(), target.name, O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return HostError::fromErrno(errno == ELOOP ? EACCES : errno);
    const Fd closer(fd);
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return HostError::fromErrno(errno);
    if (!S_ISREG(st.st_mode))
        return HostError::make(ErrPathFileAccess, QStringLiteral("This is not a regular file."));

    // Nothing is written without its safety copy.
    const QByteArray folder = backupsFolder();
    Fd backups;
    if (HostError e = holdSaveFolder(folder, &backups))
        return e;
    const QByteArray name = backupName(target.name);
    const QByteArray backup = folder + '/' + name;
    const auto removeBackup = [&] { ::unlinkat(backups.get(), name.constData(), 0); };

    SaveGuard guard;
    SaveRecord record(guard);
    if (HostError e = record.create(kInPlaceKind, target.path(), backup, true))
        return e;

    // Until the file itself changes, an ending signal removes the backup.
    guard.arm(TempFile, backups.get(), name);
    off_t oldLength = 0;
    {
        const int copy
            = openAtRetrying(backups.get(), name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (copy < 0) {
            const int err = errno;
            record.remove();
            return backupError(folder, err);
        }
        const Fd copyCloser(copy);
        if (!copyFile(fd, copy, &oldLength) || !syncRetrying(copy)) {
            const int err = errno;
            removeBackup();
            record.remove();
            return backupError(folder, err);
        }
    }
    syncFolderAt(backups.get());
    if (!record.markWriting()) {
        const int err = errno;
        removeBackup();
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
        removeBackup();
        record.remove();
        return HostError::ok();
    }

    const HostError failure = HostError::fromErrno(errno);
    const int restore = openAtRetrying(backups.get(), name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    off_t restored = -1;
    bool putBack = false;
    if (restore >= 0) {
        putBack = copyFile(restore, fd, &restored) && restored == oldLength && ::ftruncate(fd, oldLength) == 0
            && syncRetrying(fd);
        ::close(restore);
    }
    if (putBack) {
        removeBackup();
        record.remove();
        return failure;
    }
    // The record stays, so the next start names the backup again.
    return HostError::make(failure.number,
        failure.description
            + QStringLiteral("\r\nThe text from before this save is kept in %1.").arg(decodeName(backup)));
}

} // namespace host::posix
