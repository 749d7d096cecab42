// The recovery writer's whole copies: a new file with the whole text,
// written in pieces between the records of new edits, put in the old
// copy's place once it is on disk.
#include "host/files/posix/recoveryworker.h"

#include "host/files/posix/posixio.h"
#include "host/files/posix/recoveryfolder.h"

#include <algorithm>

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
using namespace recoverywriter;

void RecoveryWriter::Worker::beginWhole()
{
    if (HostError e = makeRecoveryFolder()) {
        fail(e);
        retryAt_ = Clock::now() + kRetryAfter;
        return;
    }
    QByteArray stem;
    int err = 0;
    const int fd = posix::newLockedCopy(&stem, &err);
    newPartial_ = stem + kPartialSuffix;
    newFd_ = fd;
    stage_ = Stage::Syncing; // so that failWhole cleans up
    if (fd < 0)
        return failWhole(err);
    // Reusing the old copy's name lets the later rename replace it in one step; only a first copy
    // takes its name from the new stem.
    newFinal_ = path_.isEmpty() ? stem + kSuffix : path_;
    header_ = recoveryformat::encodeHeader(details_, text_.before(), text_.after());
    if (!writeAll(fd, header_.opening))
        return failWhole(errno);
    stage_ = Stage::Writing;
    written_ = 0;
    tail_.clear();
    newJournalBytes_ = 0;
    // journaling() is true again from here, so edits made during the copy are recorded.
    needWhole_ = false;
    // A sync result that arrives late for an abandoned copy carries an older number, and run()
    // ignores it.
    ++generation_;
}

// Writes one piece per call unless all is set. With 1.5 MiB before the gap and 1 MiB after, the
// pieces are 1, 0.5 and 1 MiB, as none spans the gap. An empty text passes through the loop once
// and goes straight to the closing.
void RecoveryWriter::Worker::continueWhole(bool all)
{
    // These views stay the same text from call to call because edits are deferred while the stage
    // is Writing.
    const QByteArrayView before = text_.before();
    const QByteArrayView after = text_.after();
    const qint64 total = before.size() + after.size();
    do {
        const QByteArrayView rest
            = written_ < before.size() ? before.sliced(written_) : after.sliced(written_ - before.size());
        const QByteArrayView piece = rest.first(std::min<qint64>(rest.size(), kPiece));
        if (!piece.isEmpty() && !writeAll(newFd_, piece))
            return failWhole(errno);
        written_ += piece.size();
    } while (all && written_ < total);
    if (written_ < total)
        return;
    // The tail holds the edits made since the text was taken, so its records must follow the
    // complete text.
    if (!writeAll(newFd_, header_.closing) || !writeAll(newFd_, tail_))
        return failWhole(errno);
    newJournalBytes_ = tail_.size();
    tail_.clear();
    stage_ = Stage::Syncing;
    replayDeferred();
    if (fd_ < 0) {
        // No older copy to keep safe: in place at once, on disk soon.
        putInPlace();
        return;
    }
    const quint64 generation = generation_;
    // The callback only leaves its result under the mutex; run() does the rename on the worker
    // thread.
    flusher_->sync(::dup(newFd_), [this, generation](int err) {
        {
            const std::lock_guard lock(mutex_);
            synced_ = { generation, err };
        }
        wake_.notify_one();
    });
}

void RecoveryWriter::Worker::replayDeferred()
{
    for (const Item &item : deferred_)
        edit(item);
    deferred_.clear();
}

void RecoveryWriter::Worker::putInPlace()
{
    {
        // One lock spans the check, the rename and shownPath_, so unlinkNow() either is noticed
        // here or finds the new name to unlink.
        const std::lock_guard lock(mutex_);
        if (keptFor_ != discards_) {
            // Discarded while it was written: it never goes in place.
            abandonWhole();
            return;
        }
        if (::rename(newPartial_.constData(), newFinal_.constData()) != 0)
            return failWhole(errno);
        shownPath_ = newFinal_;
    }
    flusher_->post([] { syncFolder(recoveryFolderBytes()); });
    // The old file lost its name to the rename; unlinking path_ here would delete the new copy.
    closeCopy(false);
    fd_ = std::exchange(newFd_, -1);
    path_ = newFinal_;
    journalBytes_ = newJournalBytes_;
    // Records may have been added since the sync, and a first copy has not been synced at all.
    dirty_ = true;
    stage_ = Stage::None;
    dropReplaced();
}

void RecoveryWriter::Worker::abandonWhole()
{
    if (stage_ == Stage::None)
        return;
    if (newFd_ >= 0) {
        ::unlink(newPartial_.constData());
        ::close(newFd_);
    }
    newFd_ = -1;
    tail_.clear();
    stage_ = Stage::None;
    // Without the held edits the mirror would fall behind the editor, and later positions would be
    // wrong.
    replayDeferred();
}

void RecoveryWriter::Worker::failWhole(int err)
{
    abandonWhole();
    const HostError cause = HostError::fromErrno(err ? err : EIO);
    fail(HostError::make(cause.number, folderFailure(recoveryFolderBytes(), cause.description)));
    // This also stops journaling; the next attempt writes the whole mirror, which includes the
    // edits made meanwhile.
    needWhole_ = true;
    retryAt_ = Clock::now() + kRetryAfter;
}

void RecoveryWriter::Worker::closeCopy(bool unlinkIt)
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

void RecoveryWriter::Worker::dropReplaced()
{
    for (auto &[fd, path] : replacing_) {
        struct stat held;
        struct stat named;
        // Device and inode must match the held descriptor, so another file that now has this name
        // is left alone.
        if (::fstat(fd, &held) == 0 && ::lstat(path.constData(), &named) == 0 && held.st_dev == named.st_dev
            && held.st_ino == named.st_ino)
            ::unlink(path.constData());
        ::close(fd);
    }
    replacing_.clear();
}

void RecoveryWriter::Worker::fail(const HostError &e)
{
    // Only the first failure is emitted, until a Keep that follows a Discard resets the flag.
    if (reported_.exchange(true))
        return;
    emit owner_->Failed(e.number, e.description);
}

} // namespace host
