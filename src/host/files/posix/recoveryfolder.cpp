// Where the recovery copies live, and whether that folder can be trusted.
#include "host/files/posix/recoveryfolder.h"

#include "host/files/names.h"
#include "host/files/posix/posixio.h"
#include "host/files/recoverycopy.h"

#include <sys/stat.h>

namespace host {

namespace posix {

QByteArray stateFolderBytes()
{
    QByteArray base = qgetenv("XDG_STATE_HOME");
    // Relative values are to be ignored.
    if (!base.startsWith('/'))
        base = qgetenv("HOME") + "/.local/state";
    return base + "/Scrivlet";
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
        if (const int err = posix::makeFolders(f, 0700)) {
            const HostError cause = HostError::fromErrno(err);
            return HostError::make(cause.number, folderFailure(f, cause.description));
        }
        if (const QString why = posix::distrustReason(posix::folderTrust(f)); !why.isEmpty())
            return HostError::make(ErrPermissionDenied,
                folderFailure(f, QStringLiteral("Scrivlet does not use that folder, because %1.").arg(why)));
    }
    // The copies are the user's text: nobody else may even list them.
    ::chmod(recoveryFolderBytes().constData(), 0700);
    return HostError::ok();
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
