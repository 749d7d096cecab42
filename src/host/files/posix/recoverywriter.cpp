// The writer of a recovery copy: a thread that mirrors the editor's text and
// keeps the copy's file in step with it.
#include "host/files/recoverycopy.h"

#include "host/files/drives.h"
#include "host/files/gaptext.h"
#include "host/files/names.h"
#include "host/files/posix/posixio.h"
#include "host/files/posix/recoveryfolder.h"
#include "host/files/recoveryformat.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <csignal>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host {

using posix::folderFailure;
using posix::kPartialSuffix;
using posix::kSuffix;
using posix::makeRecoveryFolder;
using posix::openRetrying;
using posix::recoveryFolderBytes;
using posix::syncFolder;
using posix::syncRetrying;
using posix::writeAll;
using recoveryformat::insertRecord;
using recoveryformat::removeRecord;

namespace {

constexpr qint64 kJournalMost = qint64(64) << 20;
// Below this a journal is not worth folding in, however small the text.
constexpr qint64 kJournalLeast = qint64(64) << 10;
constexpr auto kSyncEvery = std::chrono::seconds(1);
constexpr auto kRetryAfter = std::chrono::seconds(5);

std::atomic<unsigned> fileCounter { 0 };

} // namespace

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
        recoveryformat::CopyDetails details;
        int replacingFd = -1;
        QByteArray replacingPath;
        quint64 ticket = 0;
        quint64 discards = 0;
    };

    explicit Worker(RecoveryWriter *owner)
        : owner_(owner)
        , thread_([this] { run(); })
    {
    }
    ~Worker()
    {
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
            ticket = item.ticket = ++posted_;
            item.discards = discards_;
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

    // Unlinks the copy in place now, on the caller's thread, so that a kill
    // right after the step that ended the changes leaves nothing behind; no
    // whole copy begun before is put in place after.
    void unlinkNow()
    {
        const std::lock_guard lock(mutex_);
        ++discards_;
        if (!shownPath_.isEmpty())
            ::unlink(shownPath_.constData());
        shownPath_.clear();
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
            if (queue_.empty() && !stopping_) {
                if (wantsTime())
                    wake_.wait_until(lock, deadline());
                else
                    wake_.wait(lock);
            }
            std::deque<Item> items;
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
            if (keptFor_ == discards_)
                shownPath_ = path_;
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
        return needWhole_ ? std::max(retryAt_, Clock::now()) : lastSync_ + kSyncEvery;
    }

    void apply(Item &item)
    {
        switch (item.kind) {
        case Load:
            text_.assign(item.bytes);
            // Not held beside the mirror longer than the copy takes.
            item.bytes = QByteArray();
            lost_ = false;
            needWhole_ = keeping_;
            pending_.clear();
            break;
        case Insert:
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
            keptFor_ = item.discards;
            if (item.replacingFd >= 0)
                replacing_.push_back({ item.replacingFd, item.replacingPath });
            details_ = item.details;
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
            // The unlinks survive a power cut too.
            syncFolder(recoveryFolderBytes());
            break;
        case Flush:
            syncNow_ = true;
            break;
        }
    }

    bool journaling() const { return keeping_ && fd_ >= 0 && !needWhole_; }

    void writeOut()
    {
        if (!keeping_) {
            syncNow_ = false;
            return;
        }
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
        if (journalBytes_ > std::max(kJournalLeast, std::min(text_.size(), kJournalMost)))
            needWhole_ = true;
        const Clock::time_point now = Clock::now();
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
            = recoveryformat::encodeHeader(details_, text_.before(), text_.after());
        if (!writeAll(fd, header.opening) || !writeAll(fd, text_.before()) || !writeAll(fd, text_.after())
            || !writeAll(fd, header.closing) || !syncRetrying(fd))
            return failed(errno);
        {
            const std::lock_guard lock(mutex_);
            if (keptFor_ != discards_) {
                // Discarded while it was written: it never goes in place.
                ::unlink(partial.constData());
                ::close(fd);
                return;
            }
            if (::rename(partial.constData(), final.constData()) != 0)
                return failed(errno);
            shownPath_ = final;
        }
        syncFolder(folder);
        closeCopy(false);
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
        if (reported_)
            return;
        reported_ = true;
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
    // The copy in place, and how many discards the owner has asked for.
    QByteArray shownPath_;
    quint64 discards_ = 0;

    // Owned by the worker thread.
    quint64 keptFor_ = 0; // discards_ when the copy was last wanted
    GapText text_;
    bool keeping_ = false;
    bool needWhole_ = false;
    bool dirty_ = false;
    bool syncNow_ = false;
    bool reported_ = false;
    bool lost_ = false;
    recoveryformat::CopyDetails details_;
    QByteArray pending_;
    int fd_ = -1;
    QByteArray path_;
    qint64 journalBytes_ = 0;
    Clock::time_point lastSync_ = Clock::now();
    Clock::time_point retryAt_ = Clock::now();
    std::vector<std::pair<int, QByteArray>> replacing_;

    std::thread thread_;
};

RecoveryWriter::RecoveryWriter(QObject *parent)
    : QObject(parent)
    , worker_(std::make_unique<Worker>(this))
{
}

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

void RecoveryWriter::keep(
    const QString &document, const QString &codec, LineBreak lineBreak, bool mark, RecoveryCopy replacing)
{
    Worker::Item item { Worker::Keep };
    item.details.document = encodeName(document);
    item.details.codec = codec.toLatin1();
    item.details.lineBreak = lineBreak;
    item.details.mark = mark;
    // The file as it is now, so a later start can tell that it changed.
    item.details.identity = fileIdentity(document);
    item.replacingPath = encodeName(replacing.path());
    item.replacingFd = replacing.takeFd();
    worker_->post(std::move(item));
}

void RecoveryWriter::discard()
{
    worker_->unlinkNow();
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
