// Saving by replacing: the new text goes to a temporary file beside the
// document, which is renamed over it once all of the text is on disk.
//
// The temporary file is named
//     .NAME.scrivlet-PID-XXXXXX
// by a record of the save made before it, and the saving process holds a
// lock on both, so that a later save of the same document or a later start
// can tell one left behind from one still being written, whatever process
// namespace it runs in.
#include "host/files/posix/saving.h"

#include "host/files/posix/posixio.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host::posix {

namespace {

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

// Creates and locks a temporary file of ours beside target, armed in guard
// before it exists; -1 with errno set when none can be made. The record
// names it before it exists, so no moment leaves a temporary file that no
// record names, and never names a file that is there already; a name taken
// meanwhile is replaced in the record by the next. Without a record (none
// can be made, or its folder is not trusted) the save goes on. It is made
// in the folder held open, so only the length of its own name limits it.
int createTemp(const WalkedPath &target, SaveGuard &guard, SaveRecord &record, QByteArray *temp)
{
    const int folder = target.folder.get();
    const QByteArray stem = tempStem(target.name) + QByteArray::number(::getpid()) + '-';
    bool tried = false;
    bool named = false;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray candidate = stem + randomName(kRandomLength);
        struct stat st;
        if (::fstatat(folder, candidate.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0)
            continue;
        const QByteArray recorded = target.beside(candidate);
        if (!tried) {
            tried = true;
            named = !record.create(kReplaceKind, target.path(), recorded, false).failed();
        } else if (named) {
            named = record.renameOther(recorded);
        }
        guard.arm(TempFile, folder, candidate);
        const int fd
            = openAtRetrying(folder, candidate, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0 && lockNew(fd)) {
            *temp = candidate;
            return fd;
        }
        const int err = errno;
        if (fd >= 0)
            ::close(fd);
        guard.disarm(TempFile);
        if (err != EEXIST && err != EAGAIN) {
            record.remove();
            errno = err;
            return -1;
        }
    }
    record.remove();
    errno = EEXIST;
    return -1;
}

bool isRefusal(int err)
{
    return err == EACCES || err == EPERM;
}

} // namespace

// Writes a temporary file beside target and renames it over target. With
// old (the target's state) and keepExactly, a temporary file that cannot
// take the old file's owner, group and mode gives NeedsInPlace, as does a
// folder that refuses it.
Outcome replaceSave(const WalkedPath &target, const struct stat *old, bool keepExactly,
    std::initializer_list<QByteArrayView> chunks, HostError *error)
{
    SaveGuard guard;
    SaveRecord record(guard);
    QByteArray temp;
    const int fd = createTemp(target, guard, record, &temp);
    if (fd < 0) {
        const int err = errno;
        if (keepExactly && old && isRefusal(err))
            return Outcome::NeedsInPlace;
        *error = HostError::fromErrno(err);
        return Outcome::Failed;
    }
    // The lock stays held through this second descriptor until the
    // temporary file is renamed into place or removed, after fd is closed.
    const Fd holder(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
    if (holder.get() < 0) {
        const int err = errno;
        ::close(fd);
        ::unlinkat(target.folder.get(), temp.constData(), 0);
        guard.disarm(TempFile);
        record.remove();
        *error = HostError::fromErrno(err);
        return Outcome::Failed;
    }

    bool open = true;
    const auto cleanUp = [&] {
        if (open)
            ::close(fd);
        ::unlinkat(target.folder.get(), temp.constData(), 0);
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
    if (::renameat(target.folder.get(), temp.constData(), target.folder.get(), target.name.constData())
        != 0) {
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
    syncFolderAt(target.folder.get());
    sweepLeftovers(target.path());
    return Outcome::Done;
}

} // namespace host::posix
