// Saving by replacing: the new text goes to a temporary file beside the
// document, which is renamed over it once all of the text is on disk.
//
// The saving process holds a lock on its temporary file, named
//     .NAME.scrivlet-PID-XXXXXX
// so that a later save of the same document can tell one left behind from
// one still being written, whatever process namespace it runs in.
#include "host/files/posix/saving.h"

#include "host/files/posix/posixio.h"

#include <QRandomGenerator>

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

bool isRefusal(int err)
{
    return err == EACCES || err == EPERM;
}

} // namespace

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

} // namespace host::posix
