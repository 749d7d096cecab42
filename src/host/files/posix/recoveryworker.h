// How the recovery writer keeps its file (recoverywriter.cpp runs the
// thread and the journal, recoverywhole.cpp makes the whole copies). Only
// files/posix includes this.
#pragma once

#include "host/files/gaptext.h"
#include "host/files/names.h"
#include "host/files/posix/recoveryflusher.h"
#include "host/files/recoverycopy.h"
#include "host/files/recoveryformat.h"

#include <QByteArray>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include <unistd.h>

namespace host {

namespace recoverywriter {

inline constexpr qint64 kJournalMost = qint64(64) << 20;
// Below this a journal is not worth folding in, however small the text.
inline constexpr qint64 kJournalLeast = qint64(64) << 10;
inline constexpr auto kSyncEvery = std::chrono::seconds(1);
inline constexpr auto kRetryAfter = std::chrono::seconds(5);
// A whole copy's text goes out in pieces this size, with new records
// written between them.
inline constexpr qint64 kPiece = qint64(1) << 20;

} // namespace recoverywriter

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
        // Its last jobs may still post here.
        flusher_.reset();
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

    void run();

    bool wantsTime() const { return keeping_ && (dirty_ || needWhole_ || stage_ == Stage::Writing); }
    Clock::time_point deadline() const
    {
        if (stage_ == Stage::Writing)
            return Clock::now();
        return needWhole_ ? std::max(retryAt_, Clock::now()) : lastSync_ + recoverywriter::kSyncEvery;
    }

    void apply(Item &item);
    void edit(const Item &item);

    // Records go on while a whole copy is made: to the copy in place, and
    // to the new one once its text is written (held until then).
    bool journaling() const { return keeping_ && !needWhole_ && (fd_ >= 0 || stage_ != Stage::None); }

    void writeOut();

    // Starts a new file holding the whole text; the text goes in piece by
    // piece between records, and the file takes the old copy's place once
    // it is on disk.
    void beginWhole();
    void continueWhole(bool all);
    void replayDeferred();
    void putInPlace();

    // Gives up the whole copy being made, if any; the edits held back
    // meanwhile reach the mirror.
    void abandonWhole();

    void failWhole(int err);
    void closeCopy(bool unlinkIt);

    // Copies taken over from an ended process, no longer needed.
    void dropReplaced();

    // From either thread.
    void fail(const HostError &e);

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
    // A whole copy the flusher has put on disk: its generation and errno.
    std::optional<std::pair<quint64, int>> synced_;

    // Owned by the worker thread.
    enum class Stage { None, Writing, Syncing };
    quint64 keptFor_ = 0; // discards_ when the copy was last wanted
    GapText text_;
    bool keeping_ = false;
    bool needWhole_ = false;
    bool dirty_ = false;
    bool syncNow_ = false;
    std::atomic<bool> reported_ { false };
    std::atomic<bool> syncing_ { false };
    bool lost_ = false;
    recoveryformat::CopyDetails details_;
    QByteArray pending_;
    int fd_ = -1;
    QByteArray path_;
    qint64 journalBytes_ = 0;
    Clock::time_point lastSync_ = Clock::now();
    Clock::time_point retryAt_ = Clock::now();
    std::vector<std::pair<int, QByteArray>> replacing_;
    // The whole copy being made: its file, how much of the text is in it,
    // the records since its text was taken, and the edits held back from
    // the mirror until all of that text is written.
    Stage stage_ = Stage::None;
    int newFd_ = -1;
    QByteArray newPartial_;
    QByteArray newFinal_;
    recoveryformat::EncodedHeader header_;
    qint64 written_ = 0;
    QByteArray tail_;
    qint64 newJournalBytes_ = 0;
    std::deque<Item> deferred_;
    quint64 generation_ = 0;

    std::unique_ptr<posix::RecoveryFlusher> flusher_ = std::make_unique<posix::RecoveryFlusher>();
    std::thread thread_;
};

} // namespace host
