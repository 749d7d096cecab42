// A text held as a gap buffer, so that edits near one another cost little
// whatever the text's size: the recovery writer mirrors the editor's text in
// one, and a copy's journal is replayed into one.
#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace host {

class GapText {
public:
    qint64 size() const { return qint64(buffer_.size()) - (gapEnd_ - gapStart_); }
    void assign(QByteArrayView bytes);
    // Takes bytes as the text, without a copy when they have
    // roomFor(their size) reserved.
    void adopt(QByteArray bytes);
    static qint64 roomFor(qint64 size) { return size + kSlack; }
    // False, and nothing changed, when position is not within the text.
    bool insert(qint64 position, QByteArrayView bytes);
    // False, and nothing changed, when the range is not within the text.
    bool remove(qint64 position, qint64 length);
    // The text is before() followed by after().
    QByteArrayView before() const { return QByteArrayView(buffer_.constData(), gapStart_); }
    QByteArrayView after() const
    {
        return QByteArrayView(buffer_.constData() + gapEnd_, qint64(buffer_.size()) - gapEnd_);
    }
    QByteArray bytes() const
    {
        QByteArray out;
        out.reserve(size());
        out.append(before());
        out.append(after());
        return out;
    }
    // The text itself, without a copy; the gap text is empty after.
    QByteArray take();

private:
    static constexpr qint64 kSlack = 64 * 1024;
    void moveGap(qint64 position);
    void grow(qint64 needed);
    QByteArray buffer_;
    qint64 gapStart_ = 0;
    qint64 gapEnd_ = 0;
};

} // namespace host
