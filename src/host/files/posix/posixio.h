// Small POSIX helpers shared by the file readers and writers of the host layer.
#pragma once

#include "host/files/posix/pathwalk.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QRandomGenerator>
#include <QString>

#include <cerrno>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace host::posix {

// The part of path before its last slash ("." when there is none).
inline QByteArray folderOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    if (slash == 0)
        return QByteArrayLiteral("/");
    return path.left(slash);
}

inline QByteArray nameOf(const QByteArray &path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

// Whether folder may hold the program's own files: only a folder of the
// effective user that nobody else may write is safe from files planted or
// swapped by others. A link in its place is never followed, and neither is
// a link on the way to it that the rule of pathwalk.h does not follow.
enum class FolderTrust {
    Trusted,
    Missing,
    NotAFolder,
    OtherOwner,
    OthersMayWrite,
    Unreadable,
    Link,
    BehindLink,
};

// Opens folder and judges what it opened, which *held keeps when it is
// trusted. With make, missing folders on the way and the folder itself are
// made first, private to the user. *err, when given, is the errno of a
// failure that is no verdict on the folder (one that could not be made or
// examined), else 0.
inline FolderTrust holdFolder(const QByteArray &folder, bool make, Fd *held, int *err = nullptr)
{
    bool refused = false;
    int failure = openFolder(folder, make ? MakeFolders : 0, held, &refused);
    FolderTrust trust = FolderTrust::Trusted;
    struct stat st;
    if (refused) {
        trust = FolderTrust::BehindLink;
        failure = 0;
    } else if (failure == ELOOP) {
        trust = FolderTrust::Link;
        failure = 0;
    } else if (failure) {
        trust = failure == ENOENT ? FolderTrust::Missing
            : failure == ENOTDIR  ? FolderTrust::NotAFolder
                                  : FolderTrust::Unreadable;
    } else if (::fstat(held->get(), &st) != 0) {
        failure = errno;
        trust = FolderTrust::Unreadable;
    } else if (st.st_uid != ::geteuid()) {
        trust = FolderTrust::OtherOwner;
    } else if (st.st_mode & (S_IWGRP | S_IWOTH)) {
        trust = FolderTrust::OthersMayWrite;
    }
    if (trust != FolderTrust::Trusted)
        held->reset();
    if (err)
        *err = failure;
    return trust;
}

inline FolderTrust folderTrust(const QByteArray &folder)
{
    Fd held;
    return holdFolder(folder, false, &held);
}

// Why a folder is not trusted, for a message ("it belongs to another
// user"); empty for one that is trusted or missing.
inline QString distrustReason(FolderTrust trust)
{
    switch (trust) {
    case FolderTrust::Trusted:
    case FolderTrust::Missing:
        break;
    case FolderTrust::NotAFolder:
        return QStringLiteral("it is not a folder");
    case FolderTrust::OtherOwner:
        return QStringLiteral("it belongs to another user");
    case FolderTrust::OthersMayWrite:
        return QStringLiteral("other users may write to it");
    case FolderTrust::Unreadable:
        return QStringLiteral("it cannot be examined");
    case FolderTrust::Link:
        return QStringLiteral("it is a symbolic link");
    case FolderTrust::BehindLink:
        return QStringLiteral("another user's symbolic link leads to it");
    }
    return {};
}

// The names in the folder that dir lists that keep(name) accepts, in the
// order it lists them; dir is closed.
template <typename Keep> QList<QByteArray> namesListed(DIR *dir, Keep keep)
{
    QList<QByteArray> names;
    if (!dir)
        return names;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (keep(name))
            names.append(name);
    }
    ::closedir(dir);
    return names;
}

// The names in folder that keep(name) accepts; none when it cannot be read.
template <typename Keep> QList<QByteArray> namesIn(const QByteArray &folder, Keep keep)
{
    return namesListed(::opendir(folder.constData()), keep);
}

// The same of the folder held by fd.
template <typename Keep> QList<QByteArray> namesInFolder(int fd, Keep keep)
{
    const int listed = ::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR *dir = listed >= 0 ? ::fdopendir(listed) : nullptr;
    if (!dir && listed >= 0)
        ::close(listed);
    return namesListed(dir, keep);
}

// length letters and digits at random, for a new file's name.
inline QByteArray randomName(int length)
{
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray name(length, Qt::Uninitialized);
    for (char &c : name)
        c = kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters - 1))];
    return name;
}

inline int openRetrying(const char *path, int flags, mode_t mode = 0)
{
    int fd;
    do
        fd = ::open(path, flags, mode);
    while (fd < 0 && errno == EINTR);
    return fd;
}

// name in the folder held by folder.
inline int openAtRetrying(int folder, const QByteArray &name, int flags, mode_t mode = 0)
{
    int fd;
    do
        fd = ::openat(folder, name.constData(), flags, mode);
    while (fd < 0 && errno == EINTR);
    return fd;
}

// Writes all of bytes at the file offset, or at offset when it is not negative.
inline bool writeAll(int fd, QByteArrayView bytes, off_t offset = -1)
{
    const char *p = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = offset < 0 ? ::write(fd, p, size_t(left)) : ::pwrite(fd, p, size_t(left), offset);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        left -= n;
        if (offset >= 0)
            offset += n;
    }
    return true;
}

inline bool syncRetrying(int fd)
{
    int synced;
    do
        synced = ::fsync(fd);
    while (synced != 0 && errno == EINTR);
    return synced == 0;
}

// Makes a new or removed name in folder durable; best effort.
inline void syncFolder(const QByteArray &folder)
{
    const int fd = openRetrying(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// --- Locks that prove a file's maker is running ----------------------------
//
// A file a save may leave behind (its temporary file, its record), and a
// recovery copy of unsaved text, is locked by the process that made it from
// just after it is made until it is gone, so a lock that can be taken proves
// that process has ended, in any process namespace. The maker locks after
// creating and then checks that the file still has its name: one removed in
// the moment before the lock is given up and made again under a new name.

// Locks fd, newly created; false (errno set) when it must be made again.
// A file system without locks gets none: there the sweep cannot take a
// lock either, so it removes nothing.
inline bool lockNew(int fd)
{
    int locked;
    do
        locked = ::flock(fd, LOCK_EX);
    while (locked != 0 && errno == EINTR);
    const bool unsupported = locked != 0 && (errno == ENOLCK || errno == EOPNOTSUPP || errno == EINVAL);
    struct stat st;
    if ((locked != 0 && !unsupported) || ::fstat(fd, &st) != 0)
        return false;
    if (st.st_nlink == 0) {
        errno = EAGAIN;
        return false;
    }
    return true;
}

// Opens name in folder (a descriptor, or AT_FDCWD for a path), a plain file
// of this user's, and takes its lock; -1 when it is anything else or a
// running save holds it. A link is not followed.
inline int takeUnheldAt(int folder, const QByteArray &name, int flags)
{
    struct stat named;
    if (::fstatat(folder, name.constData(), &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode)
        || named.st_uid != ::geteuid())
        return -1;
    const auto open = [&](int how) {
        return openAtRetrying(folder, name, how | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    };
    int fd = open(flags);
    // A temporary file takes the mode of the file it replaces, which may
    // leave it write-only.
    if (fd < 0 && errno == EACCES && (flags & O_ACCMODE) == O_RDONLY)
        fd = open(O_WRONLY);
    if (fd < 0)
        return -1;
    struct stat held;
    // Still under that name once locked: a save that has just renamed it
    // into place, or removed it, has let it go.
    if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode) || held.st_uid != ::geteuid()
        || ::flock(fd, LOCK_EX | LOCK_NB) != 0
        || ::fstatat(folder, name.constData(), &named, AT_SYMLINK_NOFOLLOW) != 0
        || named.st_dev != held.st_dev || named.st_ino != held.st_ino) {
        ::close(fd);
        return -1;
    }
    return fd;
}

inline int takeUnheld(const QByteArray &path, int flags)
{
    return takeUnheldAt(AT_FDCWD, path, flags);
}

} // namespace host::posix
