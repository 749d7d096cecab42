// Where the recovery copies live, and whether that folder can be trusted.
#include "host/files/posix/recoveryfolder.h"

#include "host/files/names.h"
#include "host/files/posix/posixio.h"
#include "host/files/recoverycopy.h"

#include <atomic>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host {

namespace posix {

namespace {

QByteArray homeFolder()
{
    QByteArray home = qgetenv("HOME");
    if (home.startsWith('/'))
        return home;
    // The account's own, so that a path made from it never depends on the
    // folder the program runs in.
    passwd entry;
    passwd *found = nullptr;
    QByteArray buffer(16384, Qt::Uninitialized);
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), size_t(buffer.size()), &found) == 0 && found
        && found->pw_dir && found->pw_dir[0] == '/')
        return found->pw_dir;
    return "/";
}

} // namespace

QByteArray xdgFolder(const char *variable, const char *underHome)
{
    const QByteArray base = qgetenv(variable);
    // Relative values are to be ignored.
    return base.startsWith('/') ? base : homeFolder() + underHome;
}

QByteArray stateFolderBytes()
{
    return xdgFolder("XDG_STATE_HOME", "/.local/state") + "/Scrivlet";
}

QByteArray recoveryFolderBytes()
{
    return stateFolderBytes() + "/recovery";
}

QString folderFailure(const QByteArray &folder, const QString &cause)
{
    return QStringLiteral("%1: %2").arg(decodeName(folder), cause);
}

// Makes the state folder and the recovery folder, private to this user.
HostError makeRecoveryFolder()
{
    for (const QByteArray &f : { stateFolderBytes(), recoveryFolderBytes() }) {
        Fd held;
        int err = 0;
        const QString why = posix::distrustReason(posix::holdFolder(f, true, &held, &err));
        if (err) {
            const HostError cause = HostError::fromErrno(err);
            return HostError::make(cause.number, folderFailure(f, cause.description));
        }
        if (!why.isEmpty())
            return HostError::make(ErrPermissionDenied,
                folderFailure(f, QStringLiteral("Scrivlet does not use that folder, because %1.").arg(why)));
    }
    // The copies are the user's text: nobody else may even list them.
    ::chmod(recoveryFolderBytes().constData(), 0700);
    return HostError::ok();
}

int newLockedCopy(QByteArray *stem, int *err)
{
    static std::atomic<unsigned> fileCounter { 0 };
    const QByteArray folder = recoveryFolderBytes();
    int fd = -1;
    bool locked = false;
    *err = 0;
    // Another start's sweep may take a new file away before it is locked:
    // the next name then.
    for (int attempt = 0; attempt < 100 && !locked; ++attempt) {
        if (fd >= 0)
            ::close(fd);
        *stem = folder + '/' + QByteArray::number(::getpid()) + '-' + QByteArray::number(fileCounter++);
        const QByteArray partial = *stem + kPartialSuffix;
        fd = openRetrying(partial.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            *err = errno;
            return -1;
        }
        locked = lockNew(fd);
        *err = locked ? 0 : errno;
        if (!locked && *err != EAGAIN)
            break;
    }
    if (locked)
        return fd;
    ::unlink((*stem + kPartialSuffix).constData());
    ::close(fd);
    return -1;
}

bool foldersTrusted()
{
    return posix::folderTrust(stateFolderBytes()) == posix::FolderTrust::Trusted
        && posix::folderTrust(recoveryFolderBytes()) == posix::FolderTrust::Trusted;
}

} // namespace posix

using posix::recoveryFolderBytes;
using posix::stateFolderBytes;

QString programStateFolder()
{
    return decodeName(stateFolderBytes());
}

QString recoveryFolder()
{
    return decodeName(recoveryFolderBytes());
}

} // namespace host
