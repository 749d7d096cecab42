// POSIX implementation of reading document files.
#include "host/files/documentfile.h"

#include "host/files/drives.h"
#include "host/files/names.h"
#include "host/files/posix/posixio.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <memory>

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

namespace {

// Pieces of a few MB: the file never sits in memory beside its text.
constexpr qsizetype kPiece = qsizetype(4) << 20;

HostError tooLarge()
{
    return HostError::make(ErrTooLarge, QStringLiteral("The file is too large to open."));
}

// Reads an open file from its start to its end, however its size changes
// meanwhile, never past kMaxDocumentBytes.
class FileReader {
public:
    explicit FileReader(int fd) : fd_(fd) {}

    // Appends up to kPiece bytes to buffer; *end when the file has none left.
    HostError next(QByteArray &buffer, bool *end)
    {
        const qsizetype kept = buffer.size();
        buffer.resize(kept + kPiece);
        qsizetype got = 0;
        while (got < kPiece) {
            const ssize_t n = ::read(fd_, buffer.data() + kept + got, size_t(kPiece - got));
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                buffer.truncate(kept + got);
                return HostError::fromErrno(errno);
            }
            if (n == 0)
                break;
            got += n;
        }
        buffer.truncate(kept + got);
        total_ += got;
        *end = got < kPiece;
        return total_ > kMaxDocumentBytes ? tooLarge() : HostError::ok();
    }

    HostError rewind()
    {
        total_ = 0;
        return ::lseek(fd_, 0, SEEK_SET) == 0 ? HostError::ok() : HostError::fromErrno(errno);
    }

    // The rest of the file after what buffer holds already.
    HostError rest(QByteArray &buffer)
    {
        for (bool end = false; !end;) {
            if (HostError e = next(buffer, &end))
                return e;
        }
        return HostError::ok();
    }

private:
    int fd_;
    qint64 total_ = 0;
};

// Reads the whole file through decoder, from the file's start.
HostError readInPieces(FileReader &file, PieceDecoder &decoder, TextSink &sink, qint64 sizeHint)
{
    if (HostError e = file.rewind())
        return e;
    if (HostError e = sink.restart(sizeHint))
        return e;
    QByteArray piece;
    piece.reserve(kPiece + 8);
    for (bool end = false; !end;) {
        if (HostError e = file.next(piece, &end))
            return e;
        if (HostError e = decoder.decode(piece, end, sink))
            return e;
    }
    return HostError::ok();
}

HostError takeWhole(QByteArray utf8, TextSink &sink)
{
    if (HostError e = sink.restart(utf8.size()))
        return e;
    return sink.append(utf8);
}

class ByteSink final : public TextSink {
public:
    explicit ByteSink(QByteArray *out) : out_(out) {}
    HostError restart(qint64 sizeHint) override
    {
        out_->clear();
        out_->reserve(qsizetype(std::min<qint64>(sizeHint, kMaxDocumentBytes)));
        return HostError::ok();
    }
    HostError append(QByteArrayView utf8) override
    {
        out_->append(utf8);
        return HostError::ok();
    }

private:
    QByteArray *out_;
};

} // namespace

HostError readDocument(const QString &path, const TextCodec &codec, TextSink &sink, const TextCodec *fallback,
                       const TextCodec **used)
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
    if (st.st_size > kMaxDocumentBytes)
        return tooLarge();
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    FileReader file(fd);
    const qint64 size = st.st_size;
    if (used)
        *used = &codec;

    // A file that starts with a UTF-16 mark, or is in a code page that has
    // to be decoded whole, is read whole.
    char mark[2] = {};
    const bool marked = ::pread(fd, mark, 2, 0) == 2
        && (QByteArrayView(mark, 2) == "\xFF\xFE" || QByteArrayView(mark, 2) == "\xFE\xFF");
    const std::unique_ptr<PieceDecoder> pieces = marked ? nullptr : codec.pieceDecoder(false);
    HostError e;
    if (pieces) {
        e = readInPieces(file, *pieces, sink, size);
    } else {
        QByteArray bytes;
        if (HostError read = file.rest(bytes))
            return read;
        QByteArray utf8;
        // A UTF-16 mark is tried first: FF and FE never start UTF-8 text, and
        // a file that only looks like UTF-16 goes on to the code pages below.
        const TextCodec *utf16 = nullptr;
        if (!utf16ToEditor(bytes, &utf8, &utf16).failed()) {
            if (used)
                *used = utf16;
            return takeWhole(std::move(utf8), sink);
        }
        // The first pass leaves the bytes as they were when it fails.
        e = codec.takeToEditor(bytes, &utf8);
        if (!e.failed())
            return takeWhole(std::move(utf8), sink);
        if (e.number == ErrNotText && fallback && !fallback->textToEditor(bytes, &utf8).failed()) {
            if (used)
                *used = fallback;
            return takeWhole(std::move(utf8), sink);
        }
        return e;
    }
    if (e.number != ErrNotText || !fallback)
        return e;
    // Not text in codec: the whole file again, in the fallback code page.
    // Not text there either, it is reported as not text in codec; a failure
    // of the second read itself is reported as what it is.
    HostError again;
    if (const std::unique_ptr<PieceDecoder> decoder = fallback->pieceDecoder(true)) {
        again = readInPieces(file, *decoder, sink, size + size / 8);
    } else {
        QByteArray bytes;
        QByteArray utf8;
        again = file.rewind();
        if (!again.failed())
            again = file.rest(bytes);
        if (!again.failed())
            again = fallback->textToEditor(bytes, &utf8);
        if (!again.failed())
            again = takeWhole(std::move(utf8), sink);
    }
    if (again)
        return again.number == ErrNotText ? e : again;
    if (used)
        *used = fallback;
    return HostError::ok();
}

HostError readDocumentBytes(const QString &path, const TextCodec &codec, QByteArray *utf8,
                            const TextCodec *fallback, const TextCodec **used)
{
    QByteArray text;
    ByteSink sink(&text);
    if (HostError e = readDocument(path, codec, sink, fallback, used))
        return e;
    *utf8 = std::move(text);
    return HostError::ok();
}

} // namespace host
