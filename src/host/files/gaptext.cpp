/*
 * Edits a text kept in one buffer with an unused gap somewhere inside it. An insertion or removal
 * first moves the gap to its position, which costs the distance from the last edit, then narrows
 * or widens the gap. A new buffer is allocated only when the gap is too narrow. Views from
 * before() and after() must not be kept across an edit.
 */
#include "host/files/gaptext.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace host {

void GapText::assign(QByteArrayView bytes)
{
    // Room for the text and its gap at once: growing the vector after the
    // copy would double what it holds. The old text goes with it.
    QByteArray next;
    next.reserve(bytes.size() + kSlack);
    next.append(bytes);
    next.resize(next.size() + kSlack);
    buffer_.swap(next);
    gapStart_ = bytes.size();
    gapEnd_ = qint64(buffer_.size());
}

void GapText::adopt(QByteArray bytes)
{
    const qint64 size = bytes.size();
    // A shared array would be copied by the resize below, and one short of room reallocated, so
    // both go through assign.
    if (bytes.capacity() < roomFor(size) || !bytes.isDetached()) {
        assign(bytes);
        return;
    }
    buffer_ = std::move(bytes);
    buffer_.resize(roomFor(size));
    gapStart_ = size;
    gapEnd_ = qint64(buffer_.size());
}

bool GapText::insert(qint64 position, QByteArrayView bytes)
{
    if (position < 0 || position > size())
        return false;
    if (gapEnd_ - gapStart_ < bytes.size())
        grow(bytes.size());
    moveGap(position);
    std::memcpy(buffer_.data() + gapStart_, bytes.data(), size_t(bytes.size()));
    gapStart_ += bytes.size();
    return true;
}

bool GapText::remove(qint64 position, qint64 length)
{
    if (position < 0 || length < 0 || position > size() || length > size() - position)
        return false;
    moveGap(position);
    gapEnd_ += length;
    return true;
}

QByteArray GapText::take()
{
    moveGap(size());
    buffer_.truncate(gapStart_);
    gapStart_ = gapEnd_ = 0;
    return std::exchange(buffer_, QByteArray());
}

void GapText::moveGap(qint64 position)
{
    char *b = buffer_.data();
    // With the gap at 3 to 10 and position 1, bytes 1 and 2 move to 8 and 9 and the gap becomes 1
    // to 8. The two ranges can overlap when the move is longer than the gap, hence memmove.
    if (position < gapStart_) {
        const qint64 n = gapStart_ - position;
        std::memmove(b + gapEnd_ - n, b + position, size_t(n));
        gapStart_ -= n;
        gapEnd_ -= n;
    } else if (position > gapStart_) {
        const qint64 n = position - gapStart_;
        std::memmove(b + gapStart_, b + gapEnd_, size_t(n));
        gapStart_ += n;
        gapEnd_ += n;
    }
}

void GapText::grow(qint64 needed)
{
    const qint64 tail = qint64(buffer_.size()) - gapEnd_;
    // The spare room is an eighth of the text once that exceeds kSlack, so large texts are not
    // copied again every 64 KB.
    const qint64 gap = needed + std::max(kSlack, size() / 8);
    QByteArray next(gapStart_ + gap + tail, Qt::Uninitialized);
    std::memcpy(next.data(), buffer_.data(), size_t(gapStart_));
    std::memcpy(next.data() + gapStart_ + gap, buffer_.data() + gapEnd_, size_t(tail));
    buffer_.swap(next);
    gapEnd_ = gapStart_ + gap;
}

} // namespace host
