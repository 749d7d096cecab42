// The recovery copies that ended processes left: taken, read, removed and
// handed on.
#include "host/files/recoverycopy.h"

#include "host/files/documentfile.h"
#include "host/files/drives.h"
#include "host/files/names.h"
#include "host/files/posix/posixio.h"
#include "host/files/posix/recoveryfolder.h"
#include "host/files/recoveryformat.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host {

using posix::folderOf;
using posix::foldersTrusted;
using posix::kPartialSuffix;
using posix::kSuffix;
using posix::recoveryFolderBytes;

recoveryformat::FileIdentity fileIdentity(const QString &document)
{
    QString mapped;
    struct stat st;
    if (document.isEmpty() || document == QLatin1String("Untitled") || toHostPath(document, &mapped).failed()
        || ::stat(encodeName(mapped).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    return { quint64(st.st_dev), quint64(st.st_ino), quint64(st.st_size),
        qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec };
}

bool RecoveryCopy::fileChanged() const
{
    if (!identity_.known())
        return false;
    const recoveryformat::FileIdentity now = host::fileIdentity(document_);
    return now.known() && now != identity_;
}

RecoveryCopy::~RecoveryCopy()
{
    release();
}

RecoveryCopy::RecoveryCopy(RecoveryCopy &&other) noexcept
{
    *this = std::move(other);
}

RecoveryCopy &RecoveryCopy::operator=(RecoveryCopy &&other) noexcept
{
    if (this != &other) {
        release();
        fd_ = std::exchange(other.fd_, -1);
        path_ = std::move(other.path_);
        document_ = std::move(other.document_);
        codec_ = std::move(other.codec_);
        changed_ = other.changed_;
        text_ = std::move(other.text_);
        whole_ = other.whole_;
        read_ = other.read_;
        lineBreak_ = other.lineBreak_;
        mark_ = other.mark_;
        identity_ = other.identity_;
    }
    return *this;
}

int RecoveryCopy::takeFd()
{
    return std::exchange(fd_, -1);
}

void RecoveryCopy::release()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    text_ = QByteArray();
    read_ = true;
}

void RecoveryCopy::remove()
{
    if (fd_ < 0)
        return;
    const QByteArray path = encodeName(path_);
    struct stat held;
    struct stat named;
    // Only the file this copy holds, not one made since under its name.
    if (::fstat(fd_, &held) == 0 && ::lstat(path.constData(), &named) == 0 && held.st_dev == named.st_dev
        && held.st_ino == named.st_ino)
        ::unlink(path.constData());
    release();
}

void RecoveryCopy::shareWithChild()
{
    if (fd_ >= 0)
        ::fcntl(fd_, F_SETFD, 0);
}

namespace {

// A copy of the largest document with its largest journal, and a little.
constexpr qint64 kMostCopyBytes = kMaxDocumentBytes + (qint64(65) << 20);
// Enough for the header before its text: a path is far shorter.
constexpr qint64 kHeaderBytes = qint64(64) << 10;

QByteArray readBytes(int fd, qint64 size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    qsizetype got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::pread(fd, bytes.data() + got, size_t(bytes.size() - got), got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += n;
    }
    bytes.truncate(got);
    return bytes;
}

// The copy's size when it is one and may be read, else -1.
qint64 copySize(int fd)
{
    struct stat st;
    char first[recoveryformat::kMagicLength];
    const ssize_t got = ::pread(fd, first, sizeof first, 0);
    if (::fstat(fd, &st) != 0 || st.st_size > kMostCopyBytes || got < 0
        || !recoveryformat::startsCopy(QByteArrayView(first, got)))
        return -1;
    return st.st_size;
}

} // namespace

void RecoveryCopy::readFrom(int fd)
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return;
    changed_ = QDateTime::fromSecsSinceEpoch(st.st_mtim.tv_sec).addMSecs(st.st_mtim.tv_nsec / 1000000);
    const recoveryformat::DecodedCopy copy
        = recoveryformat::decodeCopy(readBytes(fd, std::min<qint64>(st.st_size, kHeaderBytes)));
    if (copy.named) {
        document_ = decodeName(copy.document);
        codec_ = copy.codec;
    }
    lineBreak_ = copy.lineBreak;
    mark_ = copy.mark;
    identity_ = copy.identity;
}

void RecoveryCopy::readText() const
{
    if (read_ || fd_ < 0)
        return;
    read_ = true;
    const qint64 size = copySize(fd_);
    if (size < 0)
        return;
    // Mapped rather than read, so that only the text replayed from it takes
    // memory of its own.
    void *const mapped
        = size > 0 ? ::mmap(nullptr, size_t(size), PROT_READ, MAP_PRIVATE, fd_, 0) : MAP_FAILED;
    recoveryformat::DecodedCopy copy = mapped != MAP_FAILED
        ? recoveryformat::decodeCopy(QByteArrayView(static_cast<const char *>(mapped), size))
        : recoveryformat::decodeCopy(readBytes(fd_, size));
    if (mapped != MAP_FAILED)
        ::munmap(mapped, size_t(size));
    text_ = std::move(copy.text);
    whole_ = copy.whole;
}

std::vector<RecoveryCopy> takeRecoveryCopies()
{
    std::vector<RecoveryCopy> copies;
    // Files in a folder others could write prove nothing and may not be theirs.
    if (!foldersTrusted())
        return copies;
    const QByteArray folder = recoveryFolderBytes();
    const QList<QByteArray> names = posix::namesIn(folder,
        [](const QByteArray &name) { return name.endsWith(kSuffix) || name.endsWith(kPartialSuffix); });
    for (const QByteArray &name : names) {
        const QByteArray path = folder + '/' + name;
        const int fd = posix::takeUnheld(path, O_RDONLY);
        if (fd < 0)
            continue;
        if (name.endsWith(kPartialSuffix)) {
            // A whole copy is renamed into place only once it is on disk.
            ::unlink(path.constData());
            ::close(fd);
            continue;
        }
        if (copySize(fd) < 0) {
            // Not a copy, or one too large to open: whatever put it here
            // may want it.
            ::close(fd);
            continue;
        }
        RecoveryCopy copy;
        copy.fd_ = fd;
        copy.path_ = decodeName(path);
        copy.readFrom(fd);
        copies.push_back(std::move(copy));
    }
    std::sort(copies.begin(), copies.end(),
        [](const RecoveryCopy &a, const RecoveryCopy &b) { return a.lastChanged() > b.lastChanged(); });
    return copies;
}

RecoveryCopy takeHandedRecoveryCopy(const QString &name)
{
    RecoveryCopy copy;
    if (name.contains(QLatin1Char('/')) || name.startsWith(QLatin1Char('.')))
        return copy;
    const QString path = recoveryFolder() + QLatin1Char('/') + name;
    const QByteArray file = encodeName(path);
    struct stat named;
    char realFolder[PATH_MAX];
    char realRecovery[PATH_MAX];
    // Only a copy in the recovery folder: what it names is deleted later.
    if (!foldersTrusted() || !file.endsWith(kSuffix) || ::lstat(file.constData(), &named) != 0
        || !S_ISREG(named.st_mode) || named.st_uid != ::geteuid()
        || !::realpath(folderOf(file).constData(), realFolder)
        || !::realpath(recoveryFolderBytes().constData(), realRecovery)
        || std::strcmp(realFolder, realRecovery) != 0)
        return copy;
    // The lock comes with the descriptor the starting program left open.
    int fd = -1;
    if (DIR *fds = ::opendir("/proc/self/fd")) {
        const int own = ::dirfd(fds);
        while (const dirent *entry = ::readdir(fds)) {
            const int n = std::atoi(entry->d_name);
            struct stat st;
            if (n > 2 && n != own && ::fstat(n, &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == named.st_dev
                && st.st_ino == named.st_ino) {
                fd = n;
                break;
            }
        }
        ::closedir(fds);
    }
    if (fd >= 0)
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    else
        fd = posix::takeUnheld(file, O_RDONLY);
    if (fd < 0)
        return copy;
    copy.fd_ = fd;
    copy.path_ = path;
    copy.readFrom(fd);
    return copy;
}

} // namespace host
