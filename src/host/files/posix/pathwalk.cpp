// Walking a path one name at a time, under the link rule of pathwalk.h.
#include "host/files/posix/pathwalk.h"

#include "host/files/posix/posixio.h"

#include <QList>

#include <cerrno>

#include <fcntl.h>

namespace host::posix {

namespace {

// A name opened only to be walked through or examined: a folder without
// read rights, and a link itself.
#ifndef O_PATH
#error "The path walk needs O_PATH, and readlinkat of a descriptor (Linux)."
#endif
constexpr int kPathOnly = O_PATH;

constexpr int kMostLinks = 40;

// The names of path still to walk, first first; *folder tells whether the
// last of them must be a folder ("x/", "x/.", "x/..").
void pushNames(const QByteArray &path, QList<QByteArray> *names, bool *folder)
{
    QList<QByteArray> parts;
    for (const QByteArray &part : path.split('/')) {
        if (!part.isEmpty() && part != ".")
            parts.append(part);
    }
    // Only the path's own end decides; a link's text takes the end's place
    // when the link is the last name.
    const QByteArray end = path.mid(path.lastIndexOf('/') + 1);
    if (names->isEmpty())
        *folder = *folder || end.isEmpty() || end == "." || end == "..";
    names->swap(parts);
    names->append(parts);
}

// The text of the link that fd holds: the link that was examined, not
// whatever has its name now.
int readLink(int fd, QByteArray *text)
{
    QByteArray buffer(256, Qt::Uninitialized);
    for (;;) {
        const ssize_t n = ::readlinkat(fd, "", buffer.data(), size_t(buffer.size()));
        if (n < 0)
            return errno;
        if (n < buffer.size()) {
            buffer.truncate(n);
            *text = buffer;
            return 0;
        }
        buffer.resize(buffer.size() * 2);
    }
}

int openAt(int folder, const QByteArray &name, int flags)
{
    return openAtRetrying(folder, name, flags | O_CLOEXEC);
}

} // namespace

int walkPath(const QByteArray &path, int flags, WalkedPath *out, bool *refused)
{
    if (!path.startsWith('/'))
        return EINVAL;
    Fd here(openAt(AT_FDCWD, "/", kPathOnly | O_DIRECTORY));
    if (here.get() < 0)
        return errno;
    QByteArray herePath = "/";
    QList<QByteArray> names;
    bool endsAtFolder = false;
    pushNames(path, &names, &endsAtFolder);
    int links = 0;
    // A link at the last name lay in a folder others may write.
    bool lastThroughShared = false;

    while (!names.isEmpty()) {
        const QByteArray name = names.takeFirst();
        const bool last = names.isEmpty() && !endsAtFolder;
        if (name == "..") {
            Fd up(openAt(here.get(), "..", kPathOnly | O_DIRECTORY));
            if (up.get() < 0)
                return errno;
            here = std::move(up);
            herePath = folderOf(herePath);
            continue;
        }
        Fd entry(openAt(here.get(), name, kPathOnly | O_NOFOLLOW));
        if (entry.get() < 0 && errno == ENOENT && !last && (flags & MakeFolders)) {
            if (::mkdirat(here.get(), name.constData(), 0700) != 0 && errno != EEXIST)
                return errno;
            entry.reset(openAt(here.get(), name, kPathOnly | O_NOFOLLOW));
        }
        struct stat st;
        if (entry.get() < 0) {
            if (errno != ENOENT || !last)
                return errno;
            if (lastThroughShared) {
                if (refused)
                    *refused = true;
                return EACCES;
            }
            out->exists = false;
            out->st = {};
        } else if (::fstat(entry.get(), &st) != 0) {
            return errno;
        } else if (S_ISLNK(st.st_mode) && (!last || (flags & FollowLast))) {
            if (++links > kMostLinks)
                return ELOOP;
            struct stat folder;
            if (::fstat(here.get(), &folder) != 0)
                return errno;
            const bool shared = (folder.st_mode & (S_IWGRP | S_IWOTH)) != 0;
            if (shared && st.st_uid != ::geteuid() && st.st_uid != folder.st_uid) {
                if (refused)
                    *refused = true;
                return EACCES;
            }
            lastThroughShared = lastThroughShared || (last && shared);
            QByteArray text;
            if (const int err = readLink(entry.get(), &text))
                return err;
            if (text.isEmpty())
                return ENOENT;
            if (text.startsWith('/')) {
                here.reset(openAt(AT_FDCWD, "/", kPathOnly | O_DIRECTORY));
                if (here.get() < 0)
                    return errno;
                herePath = "/";
            }
            pushNames(text, &names, &endsAtFolder);
            continue;
        } else if (!last) {
            if (!S_ISDIR(st.st_mode))
                return ENOTDIR;
            here = std::move(entry);
            herePath = herePath.endsWith('/') ? herePath + name : herePath + '/' + name;
            continue;
        } else {
            out->exists = true;
            out->st = st;
        }
        out->folder = std::move(here);
        out->folderPath = herePath;
        out->name = name;
        return 0;
    }
    return EISDIR;
}

int openFolder(const QByteArray &path, int flags, Fd *out, bool *refused)
{
    WalkedPath walked;
    if (const int err = walkPath(path, flags & MakeFolders, &walked, refused))
        return err;
    if (!walked.exists && (flags & MakeFolders)
        && ::mkdirat(walked.folder.get(), walked.name.constData(), 0700) != 0 && errno != EEXIST)
        return errno;
    Fd folder(openAt(walked.folder.get(), walked.name, kPathOnly | O_NOFOLLOW));
    struct stat st;
    if (folder.get() < 0 || ::fstat(folder.get(), &st) != 0)
        return errno;
    if (S_ISLNK(st.st_mode))
        return ELOOP;
    if (!S_ISDIR(st.st_mode))
        return ENOTDIR;
    *out = std::move(folder);
    return 0;
}

void syncFolderAt(int fd)
{
    const int folder = openAt(fd, ".", O_RDONLY | O_DIRECTORY);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}

} // namespace host::posix
