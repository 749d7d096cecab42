#include "host/files/readahead.h"

#include <QByteArray>
#include <QScopeGuard>

#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <thread>
#include <utility>
#include <vector>

namespace host {

namespace {

// Pieces from the producer's thread to the consumer's. Buffers come back
// for reuse, so a long read allocates only the first few.
class PieceQueue final : public TextSink {
public:
    // The producer's side.
    HostError restart(qint64) override
    {
        return HostError::make(ErrInvalidCall, QStringLiteral("A piece reader cannot start over."));
    }

    HostError append(QByteArrayView utf8) override
    {
        if (utf8.isEmpty())
            return HostError::ok();
        std::unique_lock lock(mutex_);
        roomOrStop_.wait(lock, [this] { return stopped_ || ready_.size() < std::size_t(kPiecesAhead); });
        if (stopped_)
            return stoppedError();
        QByteArray buffer;
        if (!spare_.empty()) {
            buffer = std::move(spare_.back());
            spare_.pop_back();
        }
        lock.unlock();
        buffer.resize(utf8.size());
        std::memcpy(buffer.data(), utf8.data(), std::size_t(utf8.size()));
        lock.lock();
        ready_.push_back(std::move(buffer));
        readyOrDone_.notify_one();
        return HostError::ok();
    }

    void finish(HostError e)
    {
        const std::lock_guard lock(mutex_);
        done_ = true;
        produced_ = std::move(e);
        readyOrDone_.notify_one();
    }

    // The consumer's side: the next piece, or false once the producer has
    // finished and every piece is taken.
    bool take(QByteArray &piece)
    {
        std::unique_lock lock(mutex_);
        if (!piece.isNull())
            spare_.push_back(std::move(piece));
        readyOrDone_.wait(lock, [this] { return done_ || !ready_.empty(); });
        if (ready_.empty())
            return false;
        piece = std::move(ready_.front());
        ready_.pop_front();
        roomOrStop_.notify_one();
        return true;
    }

    void stop()
    {
        const std::lock_guard lock(mutex_);
        stopped_ = true;
        roomOrStop_.notify_one();
    }

    HostError produced() const
    {
        const std::lock_guard lock(mutex_);
        return produced_;
    }

private:
    static HostError stoppedError()
    {
        return HostError::make(ErrInvalidCall, QStringLiteral("The reader was stopped."));
    }

    mutable std::mutex mutex_;
    std::condition_variable readyOrDone_;
    std::condition_variable roomOrStop_;
    std::deque<QByteArray> ready_;
    std::vector<QByteArray> spare_;
    bool done_ = false;
    bool stopped_ = false;
    HostError produced_;
};

} // namespace

HostError readAhead(const std::function<HostError(TextSink &)> &produce, TextSink &sink)
{
    PieceQueue queue;
    std::thread producer([&] {
        try {
            queue.finish(produce(queue));
        } catch (const std::bad_alloc &) {
            queue.finish(HostError::standard(ErrOutOfMemory));
        }
    });
    // However this returns: the producer is stopped, its last append is not
    // left waiting for room, and it has ended.
    const auto ended = qScopeGuard([&] {
        queue.stop();
        QByteArray rest;
        while (queue.take(rest)) { }
        producer.join();
    });
    QByteArray piece;
    while (queue.take(piece)) {
        if (HostError e = sink.append(piece))
            return e;
    }
    return queue.produced();
}

} // namespace host
