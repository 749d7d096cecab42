// POSIX implementation of recovery copies; the bytes of a copy are those of
// recoveryformat.h.
#include "host/files/recoverycopy.h"

#include "host/files/gaptext.h"
#include "host/files/names.h"
#include "host/files/posix/posixio.h"
#include "host/files/recoveryformat.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include <csignal>

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host {

using posix::FdCloser;
using posix::folderOf;
using posix::nameOf;
using posix::openRetrying;
using posix::syncFolder;
using posix::syncRetrying;
using posix::writeAll;
using recoveryformat::insertRecord;
using recoveryformat::removeRecord;

namespace {

constexpr char kSuffix[] = ".recovery";
// A copy carries this suffix while it is being written. The sweep in takeRecoveryCopies deletes
// such files instead of reading them, provided their lock can be taken.
constexpr char kPartialSuffix[] = ".new";
// Upper bound of the journal limit, 64 MiB: a text larger than that is still rewritten once its
// journal passes this size.
constexpr qint64 kJournalMost = qint64(64) << 20;
// Below this a journal is not worth folding in, however small the text.
constexpr qint64 kJournalLeast = qint64(64) << 10;
// Records reach the file at once but are synced at most about once a second, unless a flush asks
// for it sooner. They outlive the death of the process either way; the sync is for a crash of the
// whole system.
constexpr auto kSyncEvery = std::chrono::seconds(1);
constexpr auto kRetryAfter = std::chrono::seconds(5);

// An unset variable reads as empty and so fails the same test as a relative one: with
// XDG_STATE_HOME unset or "state", the base becomes $HOME/.local/state.
QByteArray stateFolderBytes()
{
    QByteArray base = qgetenv("XDG_STATE_HOME");
    // Relative values are to be ignored.
    if (!base.startsWith('/'))
        base = qgetenv("HOME") + "/.local/state";
    return base + "/Scrivlet";
}

QByteArray recoveryFolderBytes()
{
    return stateFolderBytes() + "/recovery";
}

QString folderFailure(const QByteArray &folder, const QString &cause)
{
    return QStringLiteral("%1: %2").arg(decodeName(folder), cause);
}

// Makes the state folder and the recovery folder, private to this user.
HostError makeRecoveryFolder()
{
    // The state folder comes first because the recovery folder lies in it. Making a folder does
    // not change one that already exists, so each is judged afterwards as well, and the first
    // failure ends the work with that folder's name in the message.
    for (const QByteArray &f : { stateFolderBytes(), recoveryFolderBytes() }) {
        if (const int err = posix::makeFolders(f, 0700)) {
            const HostError cause = HostError::fromErrno(err);
            return HostError::make(cause.number, folderFailure(f, cause.description));
        }
        if (const QString why = posix::distrustReason(posix::folderTrust(f)); !why.isEmpty())
            return HostError::make(ErrPermissionDenied,
                folderFailure(f, QStringLiteral("Scrivlet does not use that folder, because %1.").arg(why)));
    }
    // The copies are the user's text: nobody else may even list them.
    ::chmod(recoveryFolderBytes().constData(), 0700);
    return HostError::ok();
}

// Both levels count: whoever may write to the state folder could swap the recovery folder inside
// it. A missing folder is not trusted either, so on a first start there is simply nothing to take.
bool foldersTrusted()
{
    return posix::folderTrust(stateFolderBytes()) == posix::FolderTrust::Trusted
        && posix::folderTrust(recoveryFolderBytes()) == posix::FolderTrust::Trusted;
}

// Shared by the writers of this process, each of which has its own thread, hence atomic. Together
// with the process id it gives each new file its own name: process 4242 makes 4242-0.new, then
// 4242-1.new.
std::atomic<unsigned> fileCounter { 0 };

} // namespace

QString programStateFolder()
{
    return decodeName(stateFolderBytes());
}

QString recoveryFolder()
{
    return decodeName(recoveryFolderBytes());
}

// --- Copies left behind -----------------------------------------------------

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
    // Without this test a move onto itself would close the descriptor it is about to keep. The
    // exchange leaves the source at -1, so exactly one object closes the descriptor and holds the
    // lock with it.
    if (this != &other) {
        release();
        fd_ = std::exchange(other.fd_, -1);
        path_ = std::move(other.path_);
        document_ = std::move(other.document_);
        codec_ = std::move(other.codec_);
        changed_ = other.changed_;
        text_ = std::move(other.text_);
        whole_ = other.whole_;
    }
    return *this;
}

// The caller now owns the descriptor and the lock; this object's destructor no longer closes it.
// path_ stays as it was.
int RecoveryCopy::takeFd()
{
    return std::exchange(fd_, -1);
}

// Gives up the lock but leaves the file on disk, so a copy that is dropped without remove() can be
// found again by a later start.
void RecoveryCopy::release()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

// The file is unlinked while its lock is still held, and only then released. After release or
// takeFd there is no descriptor to compare with, so nothing is deleted.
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

// Clears close-on-exec, so a program started from here inherits the descriptor. A flock lock
// belongs to the open file, not to the process, so the child holds it too, even after this process
// closes its own descriptor. takeHandedRecoveryCopy is the receiving end.
void RecoveryCopy::shareWithChild()
{
    if (fd_ >= 0)
        ::fcntl(fd_, F_SETFD, 0);
}

void RecoveryCopy::readFrom(int fd)
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return;
    // The file's modification time, with nanoseconds cut to milliseconds: 250,999,999 ns adds 250
    // ms.
    changed_ = QDateTime::fromSecsSinceEpoch(st.st_mtim.tv_sec).addMSecs(st.st_mtim.tv_nsec / 1000000);
    QByteArray bytes;
    bytes.resize(qsizetype(std::max<off_t>(st.st_size, 0)));
    qsizetype got = 0;
    // pread may return less than asked, so the loop goes on from got. It stops at an error or an
    // early end, and the truncation below then drops the part of the buffer that was never filled.
    while (got < bytes.size()) {
        const ssize_t n = ::pread(fd, bytes.data() + got, size_t(bytes.size() - got), got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += n;
    }
    bytes.truncate(got);

    recoveryformat::DecodedCopy copy = recoveryformat::decodeCopy(bytes);
    // A copy whose header gives no document leaves document_ and codec_ untouched; its text is
    // taken all the same.
    if (copy.named) {
        document_ = decodeName(copy.document);
        codec_ = std::move(copy.codec);
    }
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
    const QList<QByteArray> names = posix::namesIn(
        folder, [](const QByteArray &name) { return name.endsWith(kSuffix) || name.endsWith(kPartialSuffix); });
    for (const QByteArray &name : names) {
        const QByteArray path = folder + '/' + name;
        // A lock that can be taken shows that the maker has ended. The descriptor then stays open
        // in the RecoveryCopy, which keeps a second running program from taking the same file.
        const int fd = posix::takeUnheld(path, O_RDONLY);
        if (fd < 0)
            continue;
        if (name.endsWith(kPartialSuffix)) {
            // A whole copy is renamed into place only once it is on disk.
            ::unlink(path.constData());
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
    // The name must be a plain entry of the recovery folder, such as 4242-0.recovery. Refusing
    // slashes and a leading dot rules out "..", which would lead elsewhere.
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
    // The starting program passes only the name, not the descriptor's number, so the open
    // descriptors are searched for the file with the same device and inode. Opening the file anew
    // would not do while the inherited lock exists, since a second open file cannot get that lock.
    if (DIR *fds = ::opendir("/proc/self/fd")) {
        const int own = ::dirfd(fds);
        while (const dirent *entry = ::readdir(fds)) {
            const int n = std::atoi(entry->d_name);
            struct stat st;
            // The standard streams are skipped, as is the descriptor that reads this listing. The
            // entries "." and ".." convert to 0 and fall out here too.
            if (n > 2 && n != own && ::fstat(n, &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == named.st_dev
                && st.st_ino == named.st_ino) {
                fd = n;
                break;
            }
        }
        ::closedir(fds);
    }
    // An inherited descriptor is made close-on-exec again, so that programs started later do not
    // keep the lock alive. When none was inherited, the file is taken like any copy left behind,
    // which fails if another process holds it.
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

// --- The writer ---------------------------------------------------------------

struct RecoveryWriter::Worker {
    using Clock = std::chrono::steady_clock;
    enum Kind { Load, Insert, Remove, Keep, Discard, Flush };
    struct Item {
        explicit Item(Kind k)
            : kind(k)
        {
        }
        Kind kind;
        qint64 position = 0;
        qint64 length = 0;
        QByteArray bytes;
        QByteArray document;
        QByteArray codec;
        int replacingFd = -1;
        QByteArray replacingPath;
        quint64 ticket = 0;
    };

    explicit Worker(RecoveryWriter *owner)
        : owner_(owner)
        , thread_([this] { run(); })
    {
    }
    ~Worker()
    {
        // An orderly end deletes the copy; one stays behind only when the process ends without
        // coming here. The Discard is queued before stopping_ is set, so run() applies it before
        // it returns.
        post(Item { Discard });
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }

    quint64 post(Item item)
    {
        quint64 ticket;
        {
            const std::lock_guard lock(mutex_);
            // Tickets start at 1 and are given out under the same lock that queues the item, so
            // ticket order is queue order and finished_ can be compared with a single number.
            ticket = item.ticket = ++posted_;
            queue_.push_back(std::move(item));
        }
        wake_.notify_one();
        return ticket;
    }

    void waitFor(quint64 ticket)
    {
        std::unique_lock lock(mutex_);
        done_.wait(lock, [&] { return finished_ >= ticket; });
    }

    QString path() const
    {
        const std::lock_guard lock(mutex_);
        return decodeName(shownPath_);
    }

    // --- On the worker thread.

    void run()
    {
        // A file size limit fails the write (EFBIG) instead of ending the program.
        sigset_t size;
        sigemptyset(&size);
        sigaddset(&size, SIGXFSZ);
        pthread_sigmask(SIG_BLOCK, &size, nullptr);
        std::unique_lock lock(mutex_);
        for (;;) {
            // The queue is checked under the lock before waiting: an item posted while the thread
            // was writing has already sent its notification, and waiting for another would leave
            // it lying.
            if (queue_.empty() && !stopping_) {
                if (wantsTime())
                    wake_.wait_until(lock, deadline());
                else
                    wake_.wait(lock);
            }
            std::deque<Item> items;
            // The whole queue is taken at once and worked off without the lock, so posting does
            // not wait for the disk, and a burst of edits ends in one write.
            items.swap(queue_);
            const bool stop = stopping_;
            lock.unlock();
            quint64 last = 0;
            for (Item &item : items) {
                apply(item);
                last = item.ticket;
            }
            writeOut();
            lock.lock();
            // path_ belongs to this thread; path() reads this copy of it under the mutex.
            shownPath_ = path_;
            // Set only after writeOut, so a waiting flush returns once its data has been written
            // and synced, or the attempt has failed. Zero means a wake-up by time alone, with no
            // ticket to report.
            if (last)
                finished_ = last;
            done_.notify_all();
            if (stop && queue_.empty())
                return;
        }
    }

    bool wantsTime() const { return keeping_ && (dirty_ || needWhole_); }
    Clock::time_point deadline() const
    {
        // A due whole write waits for its retry time; otherwise unsynced records wait until a
        // second has passed since the last sync.
        return needWhole_ ? std::max(retryAt_, Clock::now()) : lastSync_ + kSyncEvery;
    }

    void apply(Item &item)
    {
        switch (item.kind) {
        case Load:
            text_.assign(item.bytes);
            lost_ = false;
            needWhole_ = keeping_;
            pending_.clear();
            break;
        case Insert:
            // The mirror is changed even when nothing is journaled: before keep, or while a whole
            // write is due, the edit reaches the disk later as part of the full text.
            if (!text_.insert(item.position, item.bytes))
                lost_ = true;
            else if (journaling())
                pending_ += insertRecord(item.position, item.bytes);
            break;
        case Remove:
            if (!text_.remove(item.position, item.length))
                lost_ = true;
            else if (journaling())
                pending_ += removeRecord(item.position, item.length);
            break;
        case Keep:
            // The copy taken over is not deleted yet. It stays locked in replacing_ until
            // writeWhole has its successor on disk, so a crash in between still leaves the old
            // text.
            if (item.replacingFd >= 0)
                replacing_.push_back({ item.replacingFd, item.replacingPath });
            document_ = item.document;
            codec_ = item.codec;
            if (!keeping_)
                reported_ = false;
            keeping_ = true;
            needWhole_ = true;
            retryAt_ = Clock::now();
            pending_.clear();
            break;
        case Discard:
            keeping_ = false;
            needWhole_ = false;
            pending_.clear();
            closeCopy(true);
            dropReplaced();
            break;
        case Flush:
            syncNow_ = true;
            break;
        }
    }

    // Records make sense only after a complete copy that matches the mirror. Thus pending_ is
    // never filled without an open fd_.
    bool journaling() const { return keeping_ && fd_ >= 0 && !needWhole_; }

    void writeOut()
    {
        if (!keeping_) {
            syncNow_ = false;
            return;
        }
        // lost_ stays set until the next Load brings a fresh text; until then nothing is written.
        if (lost_) {
            // An edit that does not fit the text: the mirror is no longer
            // the editor's text, and a wrong copy is worse than none.
            fail(HostError::make(ErrDeviceIo, QStringLiteral("The copy lost track of the text.")));
            closeCopy(true);
            needWhole_ = false;
            pending_.clear();
            return;
        }
        if (!pending_.isEmpty()) {
            if (writeAll(fd_, pending_)) {
                journalBytes_ += pending_.size();
                dirty_ = true;
            } else {
                // A record may be torn: nothing more goes after it.
                fail(HostError::fromErrno(errno));
                needWhole_ = true;
                retryAt_ = Clock::now() + kRetryAfter;
            }
            pending_.clear();
        }
        // The limit follows the text's size between 64 KiB and 64 MiB: a 10 KiB text is rewritten
        // after 64 KiB of records, a 5 MiB text after 5 MiB, a 1 GiB text after 64 MiB.
        if (journalBytes_ > std::max(kJournalLeast, std::min(text_.size(), kJournalMost)))
            needWhole_ = true;
        const Clock::time_point now = Clock::now();
        // A flush does not wait for the retry time. A successful whole write also clears dirty_,
        // so the sync below is then skipped.
        if (needWhole_ && (now >= retryAt_ || syncNow_))
            writeWhole();
        if (dirty_ && fd_ >= 0 && (syncNow_ || now - lastSync_ >= kSyncEvery)) {
            if (!syncRetrying(fd_))
                fail(HostError::fromErrno(errno));
            dirty_ = false;
            lastSync_ = now;
        }
        syncNow_ = false;
    }

    // Writes the whole text to a new file and puts it in place of the old
    // copy once it is on disk.
    void writeWhole()
    {
        if (HostError e = makeRecoveryFolder()) {
            fail(e);
            retryAt_ = Clock::now() + kRetryAfter;
            return;
        }
        const QByteArray folder = recoveryFolderBytes();
        QByteArray stem;
        QByteArray partial;
        int fd = -1;
        bool locked = false;
        int err = 0;
        // Another start's sweep may take a new file away before it is locked:
        // the next name then.
        for (int attempt = 0; attempt < 100 && !locked; ++attempt) {
            if (fd >= 0)
                ::close(fd);
            stem = folder + '/' + QByteArray::number(::getpid()) + '-' + QByteArray::number(fileCounter++);
            partial = stem + kPartialSuffix;
            fd = openRetrying(partial.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (fd < 0) {
                err = errno;
                break;
            }
            locked = posix::lockNew(fd);
            err = locked ? 0 : errno;
            if (!locked && err != EAGAIN)
                break;
        }
        // A rewrite keeps the name of the first copy, so the rename replaces the old file in one
        // step and copyPath() stays the same.
        const QByteArray final = path_.isEmpty() ? stem + kSuffix : path_;
        const auto failed = [&](int err) {
            if (fd >= 0) {
                ::unlink(partial.constData());
                ::close(fd);
            }
            const HostError cause = HostError::fromErrno(err ? err : EIO);
            fail(HostError::make(cause.number, folderFailure(folder, cause.description)));
            retryAt_ = Clock::now() + kRetryAfter;
        };
        if (fd < 0 || !locked)
            return failed(err);
        const recoveryformat::EncodedHeader header
            = recoveryformat::encodeHeader(document_, codec_, text_.before(), text_.after());
        // The text goes out as the two runs on either side of the gap, without being joined in
        // memory. The sync must precede the rename, or a crash could leave the final name on an
        // incomplete file.
        if (!writeAll(fd, header.opening) || !writeAll(fd, text_.before()) || !writeAll(fd, text_.after())
            || !writeAll(fd, header.closing) || !syncRetrying(fd)
            || ::rename(partial.constData(), final.constData()) != 0)
            return failed(errno);
        syncFolder(folder);
        // The old file has lost its name to the new one, so its descriptor is only closed;
        // unlinking path_ here would delete the new copy.
        closeCopy(false);
        // The same descriptor goes on as the journal: its offset stands at the end of the file,
        // where the next records belong, and its lock stays held across the rename.
        fd_ = fd;
        path_ = final;
        journalBytes_ = 0;
        dirty_ = false;
        needWhole_ = false;
        lastSync_ = Clock::now();
        dropReplaced();
    }

    void closeCopy(bool unlinkIt)
    {
        if (fd_ >= 0) {
            // Unlinked before the close, while the lock is still held, so no other start can take
            // the file as one left behind.
            if (unlinkIt)
                ::unlink(path_.constData());
            ::close(fd_);
        }
        fd_ = -1;
        if (unlinkIt)
            path_.clear();
        journalBytes_ = 0;
        dirty_ = false;
    }

    // Copies taken over from an ended process, no longer needed.
    void dropReplaced()
    {
        for (auto &[fd, path] : replacing_) {
            struct stat held;
            struct stat named;
            if (::fstat(fd, &held) == 0 && ::lstat(path.constData(), &named) == 0
                && held.st_dev == named.st_dev && held.st_ino == named.st_ino)
                ::unlink(path.constData());
            ::close(fd);
        }
        replacing_.clear();
    }

    void fail(const HostError &e)
    {
        // One report for each spell of keeping: the retries every five seconds would otherwise
        // repeat it. Only a Keep that follows a Discard allows the next.
        if (reported_)
            return;
        reported_ = true;
        // Emitted on the worker thread with the mutex not held; with Qt's automatic connection, a
        // receiver that lives in another thread gets it through its event loop.
        emit owner_->Failed(e.number, e.description);
    }

    RecoveryWriter *owner_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::deque<Item> queue_;
    bool stopping_ = false;
    quint64 posted_ = 0;
    quint64 finished_ = 0;
    QByteArray shownPath_;

    // Owned by the worker thread.
    GapText text_;
    bool keeping_ = false;
    bool needWhole_ = false;
    bool dirty_ = false;
    bool syncNow_ = false;
    bool reported_ = false;
    bool lost_ = false;
    QByteArray document_;
    QByteArray codec_;
    QByteArray pending_;
    int fd_ = -1;
    QByteArray path_;
    qint64 journalBytes_ = 0;
    Clock::time_point lastSync_ = Clock::now();
    Clock::time_point retryAt_ = Clock::now();
    std::vector<std::pair<int, QByteArray>> replacing_;

    // Declared last, so that every other member is initialised before run() starts to use them.
    std::thread thread_;
};

RecoveryWriter::RecoveryWriter(QObject *parent)
    : QObject(parent)
    , worker_(std::make_unique<Worker>(this))
{
}

// Defined here, where Worker is a complete type. Destroying worker_ joins the thread before the
// QObject base goes, so the thread cannot emit through a dead owner.
RecoveryWriter::~RecoveryWriter() = default;

void RecoveryWriter::load(const QByteArray &utf8)
{
    Worker::Item item { Worker::Load };
    item.bytes = utf8;
    worker_->post(std::move(item));
}

void RecoveryWriter::insert(qint64 position, QByteArrayView bytes)
{
    Worker::Item item { Worker::Insert };
    item.position = position;
    // A deep copy: the view's bytes may be gone by the time the worker gets to them.
    item.bytes = bytes.toByteArray();
    worker_->post(std::move(item));
}

void RecoveryWriter::remove(qint64 position, qint64 length)
{
    Worker::Item item { Worker::Remove };
    item.position = position;
    item.length = length;
    worker_->post(std::move(item));
}

void RecoveryWriter::keep(const QString &document, const QString &codec, RecoveryCopy replacing)
{
    Worker::Item item { Worker::Keep };
    item.document = encodeName(document);
    item.codec = codec.toLatin1();
    item.replacingPath = encodeName(replacing.path());
    // Ownership of the descriptor passes to the queued item, so the end of replacing does not
    // close it. An empty copy gives -1, which the worker ignores.
    item.replacingFd = replacing.takeFd();
    worker_->post(std::move(item));
}

void RecoveryWriter::discard()
{
    worker_->post(Worker::Item { Worker::Discard });
}

void RecoveryWriter::flush()
{
    worker_->waitFor(worker_->post(Worker::Item { Worker::Flush }));
}

QString RecoveryWriter::copyPath() const
{
    return worker_->path();
}

} // namespace host
