// POSIX implementation of reading document files.
#include "host/files/documentfile.h"

#include "host/files/drives.h"
#include "host/files/names.h"
#include "host/files/posix/posixio.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host {

using posix::folderOf;
using posix::openRetrying;

namespace {

bool isFolder(const QByteArray &path)
{
    struct stat st;
    return ::stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

HostError readDocumentBytes(const QString &path, const TextCodec &codec, QByteArray *utf8,
                            const TextCodec *fallback, const TextCodec **used)
{
    QString mapped;
    if (HostError e = toHostPath(path, &mapped))
        return e;
    const QByteArray native = encodeName(mapped);
    // Non-blocking so that a named pipe cannot hang the open.
    const int fd = openRetrying(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        const int err = errno;
        HostError e = HostError::fromErrno(err);
        if (err == ENOENT && isFolder(folderOf(native)))
            e.number = ErrFileNotFound;
        return e;
    }
    const posix::FdCloser closer{fd};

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
    // A UTF-16 mark is tried first: FF and FE never start UTF-8 text, and a
    // file that only looks like UTF-16 goes on to the code pages below.
    const TextCodec *utf16 = nullptr;
    if (!utf16ToEditor(bytes, utf8, &utf16)) {
        if (used)
            *used = utf16;
        return HostError::ok();
    }
    if (used)
        *used = &codec;
    // The first pass leaves the bytes as they were when it fails.
    HostError e = codec.takeToEditor(bytes, utf8);
    if (e.number != ErrNotText || !fallback)
        return e;
    if (fallback->textToEditor(bytes, utf8).failed())
        return e;
    if (used)
        *used = fallback;
    return HostError::ok();
}

} // namespace host
