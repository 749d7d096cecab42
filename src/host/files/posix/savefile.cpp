// POSIX implementation of saving files: the entry points, and the file a
// save writes.
//
// A save either replaces the file by a renamed temporary file
// (replacesave.cpp) or, where that would change the file, writes it in
// place behind a backup (saveinplace.cpp). While it runs, a guard sees to
// the signals that would end the program (saveguard.cpp), and a record says
// what the save may leave behind (saverecords.cpp).
#include "host/files/documentfile.h"

#include "host/files/drives.h"
#include "host/files/names.h"
#include "host/files/posix/posixio.h"
#include "host/files/posix/saving.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host {

using posix::Outcome;
using posix::replaceSave;
using posix::saveInPlace;
using posix::sweepLeftovers;
using posix::WalkedPath;

namespace {

// The file a save of path writes (a drive path mapped onto the host, made
// absolute, then walked with its links followed under the rule of
// pathwalk.h), held by its folder; a folder is refused. The record of a save
// names its file absolutely, since the start that reads it may run in
// another folder.
HostError saveTarget(const QString &path, WalkedPath *target)
{
    QString mapped;
    if (HostError e = toHostPath(path, &mapped))
        return e;
    if (!mapped.startsWith(QLatin1Char('/')))
        mapped = currentFolder() + QLatin1Char('/') + mapped;
    if (const int err = posix::walkPath(encodeName(mapped), posix::FollowLast, target))
        return HostError::fromErrno(err);
    return target->exists && S_ISDIR(target->st.st_mode) ? HostError::fromErrno(EISDIR) : HostError::ok();
}

} // namespace

HostError writeFileAtomically(const QString &path, std::initializer_list<QByteArrayView> chunks)
{
    WalkedPath target;
    if (HostError e = saveTarget(path, &target))
        return e;
    HostError error;
    replaceSave(target, target.exists ? &target.st : nullptr, false, chunks, &error);
    return error;
}

HostError writeDocumentFile(const QString &path, std::initializer_list<QByteArrayView> chunks)
{
    WalkedPath target;
    if (HostError e = saveTarget(path, &target))
        return e;
    if (!target.exists) {
        HostError error;
        replaceSave(target, nullptr, true, chunks, &error);
        return error;
    }
    const struct stat &old = target.st;
    if (!S_ISREG(old.st_mode))
        return HostError::make(ErrPathFileAccess, QStringLiteral("This is not a regular file."));
    // A file without any write bit is read-only for everyone, root too.
    if ((old.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return HostError::fromErrno(EACCES);
    // The file's own rights decide, not the folder's.
    if (::faccessat(target.folder.get(), target.name.constData(), W_OK, AT_EACCESS) != 0)
        return HostError::fromErrno(errno);
    // A rename would part a hard link from the file's other names.
    if (old.st_nlink == 1) {
        HostError error;
        if (replaceSave(target, &old, true, chunks, &error) != Outcome::NeedsInPlace)
            return error;
    }
    const HostError e = saveInPlace(target, chunks);
    sweepLeftovers(target.path());
    return e;
}

} // namespace host
