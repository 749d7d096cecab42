// POSIX implementation; every platform call of document files lives here.
#include "documentfile.h"

#include <QFile>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host {

namespace {

// The part of path before its last slash ("." when there is none).
QByteArray folderOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    if (slash == 0)
        return QByteArrayLiteral("/");
    return path.left(slash);
}

QByteArray nameOf(const QByteArray &path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

bool isFolder(const QByteArray &path)
{
    struct stat st;
    return ::stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

int openRetrying(const char *path, int flags, mode_t mode = 0)
{
    int fd;
    do
        fd = ::open(path, flags, mode);
    while (fd < 0 && errno == EINTR);
    return fd;
}

// Follows a chain of symbolic links to the file it ends at; that file need
// not exist yet.
HostError resolveLinks(QByteArray path, QByteArray *target)
{
    for (int hops = 0;; ++hops) {
        struct stat st;
        if (::lstat(path.constData(), &st) != 0) {
            if (errno == ENOENT)
                break;
            return HostError::fromErrno(errno);
        }
        if (!S_ISLNK(st.st_mode))
            break;
        if (hops == 40)
            return HostError::fromErrno(ELOOP);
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

bool writeAll(int fd, QByteArrayView bytes)
{
    const char *p = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

} // namespace

HostError readDocumentBytes(const QString &path, const TextCodec &codec, QByteArray *utf8)
{
    const QByteArray native = QFile::encodeName(path);
    // Non-blocking so that a named pipe cannot hang the open.
    const int fd = openRetrying(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        const int err = errno;
        HostError e = HostError::fromErrno(err);
        if (err == ENOENT && isFolder(folderOf(native)))
            e.number = ErrFileNotFound;
        return e;
    }
    struct FdCloser {
        int fd;
        ~FdCloser() { ::close(fd); }
    } closer{fd};

    struct stat st;
    if (::fstat(fd, &st) != 0)
        return HostError::fromErrno(errno);
    if (S_ISDIR(st.st_mode))
        return HostError::fromErrno(EISDIR);
    if (!S_ISREG(st.st_mode))
        return HostError::make(ErrPathFileAccess, QStringLiteral("This is not a regular file."));
    // Back to blocking reads now that it is known to be a plain file.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    const auto tooLarge = [] {
        return HostError::make(ErrTooLarge, QStringLiteral("The file is too large to open."));
    };
    if (st.st_size > kMaxDocumentBytes)
        return tooLarge();

    // Read the size seen in one piece, then on to the end in case the file
    // grew (or, like some special files, gave no size).
    QByteArray bytes(qsizetype(st.st_size), Qt::Uninitialized);
    qsizetype got = 0;
    for (;;) {
        char more[4096];
        const bool full = got == bytes.size();
        const ssize_t n = full ? ::read(fd, more, sizeof more)
                               : ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return HostError::fromErrno(errno);
        }
        if (n == 0)
            break;
        if (full) {
            if (got + n > kMaxDocumentBytes)
                return tooLarge();
            bytes.append(more, n);
        }
        got += n;
    }
    bytes.truncate(got);
    return codec.toEditor(std::move(bytes), utf8);
}

HostError writeFileAtomically(const QString &path, std::initializer_list<QByteArrayView> chunks)
{
    QByteArray target;
    if (HostError e = resolveLinks(QFile::encodeName(path), &target))
        return e;

    struct stat old;
    bool exists = true;
    if (::stat(target.constData(), &old) != 0) {
        if (errno != ENOENT)
            return HostError::fromErrno(errno);
        exists = false;
    } else if (S_ISDIR(old.st_mode)) {
        return HostError::fromErrno(EISDIR);
    }

    // The temporary file's name must stay within NAME_MAX.
    QByteArray name = nameOf(target);
    if (name.size() > 200)
        name.truncate(200);
    QByteArray temp = folderOf(target) + "/." + name + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return HostError::fromErrno(errno);

    const auto fail = [&](bool open) {
        const int err = errno;
        if (open)
            ::close(fd);
        ::unlink(temp.constData());
        return HostError::fromErrno(err);
    };

    if (exists) {
        // chown clears set-user-ID bits, so it goes first.
        if (::geteuid() == 0 && ::fchown(fd, old.st_uid, old.st_gid) != 0) {
            // Some file systems do not allow it; keeping the mode matters more.
        }
        if (::fchmod(fd, old.st_mode & 07777) != 0)
            return fail(true);
    } else if (::fchmod(fd, 0666 & ~currentUmask()) != 0) {
        return fail(true);
    }

    for (const QByteArrayView &chunk : chunks) {
        if (!writeAll(fd, chunk))
            return fail(true);
    }
    int synced;
    do
        synced = ::fsync(fd);
    while (synced != 0 && errno == EINTR);
    if (synced != 0)
        return fail(true);
    // After a successful fsync an interrupted close has still closed the file.
    if (::close(fd) != 0 && errno != EINTR)
        return fail(false);

    if (::rename(temp.constData(), target.constData()) != 0)
        return fail(false);

    // The new file is in place now; making its name durable is best effort,
    // since failing here could not bring the old file back.
    const int folder = openRetrying(folderOf(target).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return HostError::ok();
}

} // namespace host
