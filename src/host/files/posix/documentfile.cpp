// POSIX implementation of reading document files.
#include "host/files/documentfile.h"

#include "host/files/drives.h"
#include "host/files/names.h"
#include "host/files/posix/posixio.h"
#include "host/files/readahead.h"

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

// Pieces of a MB: the file never sits in memory beside its text, and the
// few pieces read ahead (readAhead) add little to what an open needs.
constexpr qsizetype kPiece = qsizetype(1) << 20;
// How much of a file that is not UTF-8 its code page is guessed from.
constexpr qint64 kGuessSample = qint64(4) << 20;

HostError tooLarge()
{
    return HostError::make(ErrTooLarge, QStringLiteral("The file is too large to open."));
}

// Reads an open file from its start to its end, however its size changes
// meanwhile, never past kMaxDocumentBytes.
class FileReader {
public:
    explicit FileReader(int fd)
        : fd_(fd)
    {
    }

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

    // Back to offset (past a byte order mark, say) for a new pass.
    HostError rewind(qint64 offset = 0)
    {
        total_ = offset;
        return ::lseek(fd_, off_t(offset), SEEK_SET) == offset ? HostError::ok()
                                                               : HostError::fromErrno(errno);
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

// Reads the whole file through decoder, from offset on.
// Starts the sink over, sized for the whole text, only when the first piece
// has passed: a file that is found not to be text in its first piece (a
// code page's file read as UTF-8 first) costs no document of its size.
class StartedOnFirstPiece final : public TextSink {
public:
    StartedOnFirstPiece(TextSink &sink, qint64 sizeHint)
        : sink_(sink)
        , sizeHint_(sizeHint)
    {
    }
    HostError restart(qint64 sizeHint) override
    {
        sizeHint_ = sizeHint;
        started_ = false;
        return HostError::ok();
    }
    HostError append(QByteArrayView utf8) override
    {
        if (!started_) {
            if (HostError e = sink_.restart(sizeHint_))
                return e;
            started_ = true;
        }
        return sink_.append(utf8);
    }
    // A pass that handed nothing on still leaves the sink empty.
    HostError finish() { return started_ ? HostError::ok() : sink_.restart(0); }

private:
    TextSink &sink_;
    qint64 sizeHint_;
    bool started_ = false;
};

HostError readInPieces(
    FileReader &file, PieceDecoder &decoder, TextSink &sink, qint64 sizeHint, qint64 offset)
{
    if (HostError e = file.rewind(offset))
        return e;
    StartedOnFirstPiece started(sink, sizeHint);
    const auto decodeAll = [&file, &decoder](TextSink &to) {
        QByteArray piece;
        piece.reserve(kPiece + 8);
        for (bool end = false; !end;) {
            if (HostError e = file.next(piece, &end))
                return e;
            if (HostError e = decoder.decode(piece, end, to))
                return e;
        }
        return HostError::ok();
    };
    // A file of a few pieces is read where it is asked for; a larger one
    // is read and checked ahead while the sink takes what came before.
    const HostError e = sizeHint > kPiecesAhead * kPiece ? readAhead(decodeAll, started) : decodeAll(started);
    if (e)
        return e;
    return started.finish();
}

HostError takeWhole(QByteArray utf8, TextSink &sink)
{
    if (HostError e = sink.restart(utf8.size()))
        return e;
    return sink.append(utf8);
}

// Reads the file whole from offset on, in codec.
HostError readWhole(FileReader &file, const TextCodec &codec, TextSink &sink, qint64 offset)
{
    QByteArray bytes;
    QByteArray utf8;
    if (HostError e = file.rewind(offset))
        return e;
    if (HostError e = file.rest(bytes))
        return e;
    if (HostError e = codec.takeToEditor(bytes, &utf8))
        return e;
    return takeWhole(std::move(utf8), sink);
}

HostError readIn(FileReader &file, const TextCodec &codec, TextSink &sink, qint64 sizeHint, qint64 offset)
{
    if (const std::unique_ptr<PieceDecoder> pieces = codec.pieceDecoder())
        return readInPieces(file, *pieces, sink, sizeHint, offset);
    return readWhole(file, codec, sink, offset);
}

// What a refusal says: what was tried, and why the last try failed.
HostError notTextIn(const TextCodec &codec, const TextCodec *other, const HostError &why)
{
    const QString tried = other ? QStringLiteral("%1 or %2").arg(codec.name(), other->name()) : codec.name();
    return HostError::make(
        ErrNotText, QStringLiteral("It is not text in %1: %2.").arg(tried, why.description));
}

class ByteSink final : public TextSink {
public:
    explicit ByteSink(QByteArray *out)
        : out_(out)
    {
    }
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
    const posix::Fd closer(fd);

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

    // A byte order mark names the encoding: UTF-16 is read whole, as its
    // checks look at the whole text, UTF-8 from after its mark.
    char mark[3] = {};
    const ssize_t marked = ::pread(fd, mark, 3, 0);
    const QByteArrayView head(mark, std::max<ssize_t>(marked, 0));
    const bool utf16 = head.startsWith("\xFF\xFE") || head.startsWith("\xFE\xFF");
    const bool utf8Mark = codec.isUtf8() && head == "\xEF\xBB\xBF";
    HostError e;
    if (utf16) {
        QByteArray bytes;
        if (HostError read = file.rest(bytes))
            return read;
        QByteArray utf8;
        const TextCodec *found = nullptr;
        if (!utf16ToEditor(bytes, &utf8, &found).failed()) {
            if (used)
                *used = found;
            return takeWhole(std::move(utf8), sink);
        }
        // Only looks like UTF-16: FF and FE never start UTF-8 text, so the
        // code pages below decide.
        e = codec.takeToEditor(bytes, &utf8);
        if (!e.failed())
            return takeWhole(std::move(utf8), sink);
    } else {
        e = readIn(file, codec, sink, size, utf8Mark ? 3 : 0);
        if (!e.failed()) {
            if (used && utf8Mark)
                *used = &TextCodec::utf8WithMark();
            return e;
        }
    }
    if (e.number != ErrNotText)
        return e;
    if (!fallback)
        return notTextIn(codec, nullptr, e);
    // Not text in codec: the whole file again, mark and all, in the code
    // page chosen for it. A failure of the second read itself is reported
    // as what it is.
    const TextCodec *other = fallback;
    if (fallback == &TextCodec::legacy()) {
        QByteArray sample(qsizetype(std::min<qint64>(size, kGuessSample)), Qt::Uninitialized);
        const ssize_t got = ::pread(fd, sample.data(), size_t(sample.size()), 0);
        sample.truncate(std::max<ssize_t>(got, 0));
        other = &TextCodec::fallbackFor(sample);
    }
    // Sized as the file: Western text grows little in UTF-8, and the
    // document is made with room to spare.
    const HostError again = readIn(file, *other, sink, size, 0);
    if (again)
        return again.number == ErrNotText ? notTextIn(codec, other, again) : again;
    if (used)
        *used = other;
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
