// The writer of a recovery copy: a thread that mirrors the editor's text and
// keeps the copy's file in step with it.
#include "host/files/posix/recoveryworker.h"

#include "host/files/drives.h"
#include "host/files/names.h"
#include "host/files/posix/posixio.h"
#include "host/files/posix/recoveryfolder.h"

#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

#include <csignal>

#include <pthread.h>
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
using namespace recoverywriter;
using recoveryformat::insertRecord;
using recoveryformat::removeRecord;

void RecoveryWriter::Worker::run()
{
    // A file size limit fails the write (EFBIG) instead of ending the program.
    sigset_t size;
    sigemptyset(&size);
    sigaddset(&size, SIGXFSZ);
    pthread_sigmask(SIG_BLOCK, &size, nullptr);
    std::unique_lock lock(mutex_);
    for (;;) {
        if (queue_.empty() && !stopping_ && !synced_) {
            if (wantsTime())
                wake_.wait_until(lock, deadline());
            else
                wake_.wait(lock);
        }
        std::deque<Item> items;
        items.swap(queue_);
        const bool stop = stopping_;
        const std::optional<std::pair<quint64, int>> synced = std::exchange(synced_, std::nullopt);
        lock.unlock();
        // At once, not behind the edits queued meanwhile: they would all
        // go into both files.
        if (synced && stage_ == Stage::Syncing && synced->first == generation_) {
            if (synced->second == 0)
                putInPlace();
            else
                failWhole(synced->second);
        }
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

void RecoveryWriter::Worker::apply(Item &item)
{
    switch (item.kind) {
    case Load:
        deferred_.clear();
        abandonWhole();
        text_.adopt(std::exchange(item.bytes, QByteArray()));
        lost_ = false;
        needWhole_ = keeping_;
        pending_.clear();
        break;
    case Insert:
    case Remove:
        if (journaling())
            pending_ += item.kind == Insert ? insertRecord(item.position, item.bytes)
                                            : removeRecord(item.position, item.length);
        if (stage_ == Stage::Writing)
            deferred_.push_back(std::move(item));
        else
            edit(item);
        break;
    case Keep:
        abandonWhole();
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
        abandonWhole();
        keeping_ = false;
        needWhole_ = false;
        pending_.clear();
        closeCopy(true);
        dropReplaced();
        // The unlinks survive a power cut too.
        flusher_->post([] { syncFolder(recoveryFolderBytes()); });
        break;
    case Flush:
        syncNow_ = true;
        break;
    }
}

void RecoveryWriter::Worker::edit(const Item &item)
{
    if (!(item.kind == Insert ? text_.insert(item.position, item.bytes)
                              : text_.remove(item.position, item.length)))
        lost_ = true;
}

void RecoveryWriter::Worker::writeOut()
{
    if (!keeping_) {
        syncNow_ = false;
        return;
    }
    if (lost_) {
        // An edit that does not fit the text: the mirror is no longer
        // the editor's text, and a wrong copy is worse than none.
        fail(HostError::make(ErrDeviceIo, QStringLiteral("The copy lost track of the text.")));
        abandonWhole();
        closeCopy(true);
        needWhole_ = false;
        pending_.clear();
        return;
    }
    if (!pending_.isEmpty()) {
        const bool written = fd_ < 0 || writeAll(fd_, pending_);
        const int err = written ? 0 : errno;
        if (stage_ == Stage::Writing) {
            tail_ += pending_;
        } else if (stage_ == Stage::Syncing) {
            if (writeAll(newFd_, pending_))
                newJournalBytes_ += pending_.size();
            else
                failWhole(errno);
        }
        if (written) {
            journalBytes_ += pending_.size();
            dirty_ = true;
        } else {
            // A record may be torn: nothing more goes after it.
            abandonWhole();
            fail(HostError::fromErrno(err));
            needWhole_ = true;
            retryAt_ = Clock::now() + kRetryAfter;
        }
        pending_.clear();
    }
    const Clock::time_point now = Clock::now();
    // A flush puts a whole copy in place here; the journal that came
    // meanwhile may then call for the next at once.
    for (int round = 0; round < 2; ++round) {
        if (stage_ == Stage::None
            && journalBytes_ > std::max(kJournalLeast, std::min(text_.size(), kJournalMost)))
            needWhole_ = true;
        if (needWhole_ && stage_ == Stage::None && (now >= retryAt_ || syncNow_))
            beginWhole();
        if (stage_ == Stage::Writing)
            continueWhole(syncNow_);
        if (!syncNow_)
            break;
        if (stage_ == Stage::Syncing) {
            if (syncRetrying(newFd_))
                putInPlace();
            else
                failWhole(errno);
        }
    }
    if (dirty_ && fd_ >= 0 && (syncNow_ || now - lastSync_ >= kSyncEvery)) {
        if (syncNow_) {
            if (!syncRetrying(fd_))
                fail(HostError::fromErrno(errno));
            dirty_ = false;
        } else if (!syncing_.exchange(true)) {
            flusher_->sync(::dup(fd_), [this](int err) {
                if (err)
                    fail(HostError::fromErrno(err));
                syncing_ = false;
            });
            dirty_ = false;
        }
        // A flush still running is asked again a second later.
        lastSync_ = now;
    }
    syncNow_ = false;
}

RecoveryWriter::RecoveryWriter(QObject *parent)
    : QObject(parent)
    , worker_(std::make_unique<Worker>(this))
{
}

RecoveryWriter::~RecoveryWriter() = default;

namespace {

// Copies before and after, one after the other, to to. A large text is
// copied by a few threads at once: the window waits for the copy, and most
// of its time goes on the new pages, which threads fault in side by side.
void copyPieces(char *to, QByteArrayView before, QByteArrayView after)
{
    const qint64 size = before.size() + after.size();
    const auto part = [&](qint64 from, qint64 n) {
        if (from < before.size()) {
            const qint64 first = std::min(n, before.size() - from);
            std::memcpy(to + from, before.data() + from, size_t(first));
            from += first;
            n -= first;
        }
        if (n > 0)
            std::memcpy(to + from, after.data() + (from - before.size()), size_t(n));
    };
    constexpr qint64 kAlone = qint64(4) << 20;
    const int threads
        = size < kAlone ? 1 : int(std::clamp<unsigned>(std::thread::hardware_concurrency(), 1, 4));
    const qint64 each = (size + threads - 1) / threads;
    std::vector<std::thread> helpers;
    for (int i = 1; i < threads; ++i)
        helpers.emplace_back(part, i * each, std::min(each, size - i * each));
    part(0, std::min(each, size));
    for (std::thread &t : helpers)
        t.join();
}

} // namespace

void RecoveryWriter::load(QByteArrayView before, QByteArrayView after)
{
    Worker::Item item { Worker::Load };
    const qint64 size = before.size() + after.size();
    item.bytes.reserve(GapText::roomFor(size));
    item.bytes.resize(size);
    copyPieces(item.bytes.data(), before, after);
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
