// The slow half of keeping a recovery copy: fsyncs, on a thread of their
// own, so that the records of new edits never wait behind one on a slow
// disk. Only files/posix includes this.
#pragma once

#include "host/files/posix/posixio.h"

#include <cerrno>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

#include <unistd.h>

namespace host::posix {

class RecoveryFlusher {
public:
    RecoveryFlusher()
        : thread_([this] { run(); })
    {
    }
    // Runs the jobs still queued first: each closes what it was given.
    ~RecoveryFlusher()
    {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }
    RecoveryFlusher(const RecoveryFlusher &) = delete;
    RecoveryFlusher &operator=(const RecoveryFlusher &) = delete;

    void post(std::function<void()> job)
    {
        {
            const std::lock_guard lock(mutex_);
            jobs_.push_back(std::move(job));
        }
        wake_.notify_one();
    }

    // fsyncs fd, a duplicate that it closes after, then calls done with
    // errno or 0, on the flusher's thread.
    void sync(int fd, std::function<void(int)> done)
    {
        post([fd, done = std::move(done)] {
            const int err = fd < 0 ? EBADF : syncRetrying(fd) ? 0 : errno;
            if (fd >= 0)
                ::close(fd);
            done(err);
        });
    }

private:
    void run()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (jobs_.empty())
                return;
            std::function<void()> job = std::move(jobs_.front());
            jobs_.pop_front();
            lock.unlock();
            job();
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace host::posix
