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
#include <climits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host {

using posix::folderOf;
using posix::Outcome;
using posix::replaceSave;
using posix::saveInPlace;
using posix::sweepLeftovers;

namespace {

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

// The file a save of path writes (a drive path mapped onto the host, made
// absolute, then links followed) and, when it exists, its state; a folder
// is refused. The record of a save names its file absolutely, since the
// start that reads it may run in another folder.
HostError saveTarget(const QString &path, QByteArray *target, struct stat *old, bool *exists)
{
    QString mapped;
    if (HostError e = toHostPath(path, &mapped))
        return e;
    if (!mapped.startsWith(QLatin1Char('/')))
        mapped = currentFolder() + QLatin1Char('/') + mapped;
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

} // namespace host
