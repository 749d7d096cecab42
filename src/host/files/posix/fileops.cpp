// The installer's file services on the bytes of the names, through the
// same calls as the saves: a name that is not UTF-8 is the file it names,
// never the one its UTF-8 spelling would name, and the destination's path
// is walked under the link rule of pathwalk.h.
#include "host/files/fileops.h"

#include "host/files/drives.h"
#include "host/files/names.h"
#include "host/files/posix/pathwalk.h"
#include "host/files/posix/posixio.h"

#include <cerrno>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host {

using posix::WalkedPath;

namespace {

// The standard text of number, naming the path it is about.
HostError named(int number, const QString &path)
{
    return HostError::make(number, HostError::standardText(number) + QStringLiteral(": ") + path);
}

HostError fromErrno(int err, const QString &path)
{
    HostError e = HostError::fromErrno(err);
    e.description += QStringLiteral(": ") + path;
    return e;
}

// The bytes of the host path that path maps to, made absolute.
HostError hostBytes(const QString &path, QByteArray *bytes)
{
    QString hostPath;
    if (const HostError e = toHostPath(path, &hostPath))
        return e;
    *bytes = encodeName(hostPath);
    if (!bytes->startsWith('/'))
        *bytes = encodeName(currentFolder()) + '/' + *bytes;
    return HostError::ok();
}

// The destination's folder, walked, with its last name not followed: a
// link there is replaced, never written through.
HostError walkDestination(const QString &path, WalkedPath *walked)
{
    QByteArray bytes;
    if (const HostError e = hostBytes(path, &bytes))
        return e;
    switch (const int err = posix::walkPath(bytes, 0, walked)) {
    case 0:
        return HostError::ok();
    case EISDIR:
        return named(ErrPathFileAccess, path);
    case ENOENT:
    case ENOTDIR:
        return named(ErrPathNotFound, path);
    default:
        return fromErrno(err, path);
    }
}

// A new file of ours beside the destination; -1 when none can be made.
int createCopy(const WalkedPath &destination, QByteArray *name)
{
    const QByteArray stem = '.' + destination.name.left(200) + ".copy-";
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray candidate = stem + posix::randomName(6);
        const int fd = posix::openAtRetrying(
            destination.folder.get(), candidate, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            *name = candidate;
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

} // namespace

HostError Dir(const QString &path, int attributes, QString *name)
{
    name->clear();
    QString hostPath;
    if (const HostError e = toHostPath(path, &hostPath))
        return e;
    const QByteArray bytes = encodeName(hostPath);
    struct stat st;
    // A link counts as what it leads to; one that leads nowhere is nothing.
    if (::stat(bytes.constData(), &st) != 0)
        return HostError::ok();
    const QString entry = decodeName(posix::nameOf(bytes));
    if (isHiddenName(entry) && !(attributes & AttrHidden))
        return HostError::ok();
    if (S_ISDIR(st.st_mode) && !(attributes & AttrDirectory))
        return HostError::ok();
    *name = entry;
    return HostError::ok();
}

HostError MkDir(const QString &path)
{
    WalkedPath walked;
    if (const HostError e = walkDestination(path, &walked))
        return e;
    if (walked.exists)
        return named(ErrPathFileAccess, path);
    if (::mkdirat(walked.folder.get(), walked.name.constData(), 0777) != 0) {
        // Made meanwhile by someone else.
        if (errno == EEXIST)
            return named(ErrPathFileAccess, path);
        if (errno == ENOENT || errno == ENOTDIR)
            return named(ErrPathNotFound, path);
        return fromErrno(errno, path);
    }
    return HostError::ok();
}

HostError FileCopy(const QString &source, const QString &destination)
{
    QByteArray from;
    if (const HostError e = hostBytes(source, &from))
        return e;
    struct stat src;
    if (::stat(from.constData(), &src) != 0 || S_ISDIR(src.st_mode))
        return named(ErrFileNotFound, source);
    WalkedPath to;
    if (const HostError e = walkDestination(destination, &to))
        return e;
    const int folder = to.folder.get();
    const QByteArray name = to.name;
    struct stat target;
    const bool exists = ::fstatat(folder, name.constData(), &target, 0) == 0;
    if (exists && S_ISDIR(target.st_mode))
        return named(ErrPathFileAccess, destination);
    // A file without any write bit is read-only for everyone, root too.
    if (exists
        && ((target.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0
            || ::faccessat(folder, name.constData(), W_OK, AT_EACCESS) != 0))
        return named(ErrPermissionDenied, destination);

    const int in = posix::openRetrying(from.constData(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (in < 0)
        return named(errno == EACCES || errno == EPERM ? ErrPermissionDenied : ErrFileNotFound, source);
    const posix::Fd inCloser(in);
    if (::fstat(in, &src) != 0 || S_ISDIR(src.st_mode))
        return named(ErrFileNotFound, source);
    QByteArray temp;
    int out = createCopy(to, &temp);
    if (out < 0)
        return named(ErrPermissionDenied, destination);
    const auto fail = [&](int number, const QString &path) {
        if (out >= 0)
            ::close(out);
        ::unlinkat(folder, temp.constData(), 0);
        return named(number, path);
    };

    constexpr size_t kChunk = 1 << 16;
    const std::unique_ptr<char[]> buffer(new char[kChunk]);
    for (;;) {
        const ssize_t n = ::read(in, buffer.get(), kChunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return fail(ErrDeviceIo, source);
        if (n == 0)
            break;
        if (!posix::writeAll(out, QByteArrayView(buffer.get(), n)))
            return fail(errno == ENOSPC || errno == EDQUOT ? ErrDiskFull : ErrDeviceIo, destination);
    }
    // On disk before it takes the old file's name, so a crash leaves one of the two whole.
    if (!posix::syncRetrying(out) || ::fchmod(out, src.st_mode & 0777) != 0)
        return fail(ErrDeviceIo, destination);
    const int closed = ::close(out);
    out = -1;
    if (closed != 0 && errno != EINTR)
        return fail(ErrDeviceIo, destination);
    if (::renameat(folder, temp.constData(), folder, name.constData()) != 0) {
        const int err = errno;
        ::unlinkat(folder, temp.constData(), 0);
        return fromErrno(err, destination);
    }
    return HostError::ok();
}

} // namespace host
