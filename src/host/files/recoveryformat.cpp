/*
 * Turns a document's text and its later edits into the bytes of a recovery copy, and those bytes
 * back into text. The encoders hold no state: each returns bytes that carry a check over what they
 * describe. The decoder walks the input once with a single offset, reads the header, then replays
 * the journal into a gap buffer in file order. On trouble it returns what it has gathered up to
 * there, with whole left false unless only the last record was cut short.
 */
#include "host/files/recoveryformat.h"

#include "host/files/documentfile.h"
#include "host/files/gaptext.h"

#include <QtEndian>

#include <algorithm>

namespace host::recoveryformat {

namespace {

// FNV-1a, 32 bits: enough to tell a torn or damaged record from a whole one.
struct Check {
    quint32 value = 2166136261u;
    // The value runs on from call to call, so a text added in two pieces gives the same check as
    // the text in one.
    void add(QByteArrayView bytes)
    {
        for (const char c : bytes) {
            // The cast matters where char is signed: a byte above 0x7F would otherwise be
            // sign-extended and change the upper bits too.
            value ^= quint8(c);
            value *= 16777619u;
        }
    }
};

QByteArray u32(quint32 v)
{
    QByteArray out(4, Qt::Uninitialized);
    qToLittleEndian(v, out.data());
    return out;
}

QByteArray u64(quint64 v)
{
    QByteArray out(8, Qt::Uninitialized);
    qToLittleEndian(v, out.data());
    return out;
}

quint8 styleByte(LineBreak style)
{
    return style == LineBreak::Lf ? 1 : style == LineBreak::Cr ? 2 : 0;
}

} // namespace

// For document "a.txt" and an empty codec the names take 6 bytes, so opening is 20 + 4 + 6 + 34 +
// 8 = 72 bytes and the text starts at offset 72. The order of the fields must match decodeCopy.
EncodedHeader encodeHeader(const CopyDetails &details, QByteArrayView textBefore, QByteArrayView textAfter)
{
    const QByteArray names = details.document + kNamesSeparator + details.codec;
    const qint64 textSize = textBefore.size() + textAfter.size();
    QByteArray head = u32(quint32(names.size())) + names;
    head += char(styleByte(details.lineBreak));
    head += char(details.mark ? 1 : 0);
    head += u64(details.identity.device) + u64(details.identity.inode) + u64(details.identity.size)
        + u64(quint64(details.identity.modifiedNs));
    head += u64(quint64(textSize));
    Check check;
    check.add(head);
    check.add(textBefore);
    check.add(textAfter);
    return { QByteArrayView(kMagic, kMagicLength).toByteArray() + head, u32(check.value) };
}

QByteArray insertRecord(qint64 position, QByteArrayView bytes)
{
    QByteArray r = kInsertRecord + u64(quint64(position)) + u64(quint64(bytes.size()));
    r.append(bytes);
    Check c;
    c.add(r);
    return r + u32(c.value);
}

QByteArray removeRecord(qint64 position, qint64 length)
{
    const QByteArray r = kRemoveRecord + u64(quint64(position)) + u64(quint64(length));
    Check c;
    c.add(r);
    return r + u32(c.value);
}

bool startsCopy(QByteArrayView bytes)
{
    return bytes.startsWith(QByteArrayView(kMagic, kMagicLength))
        || bytes.startsWith(QByteArrayView(kMagicVersion1, kMagicLength));
}

DecodedCopy decodeCopy(QByteArrayView all)
{
    DecodedCopy out;
    qsizetype at = kMagicLength;
    const auto has = [&](qsizetype n) { return n >= 0 && all.size() - at >= n; };
    const auto take64 = [&] {
        // Does no bounds check of its own: has must have covered these 8 bytes first.
        const quint64 v = qFromLittleEndian<quint64>(all.data() + at);
        at += 8;
        return v;
    };
    const bool version1 = all.startsWith(QByteArrayView(kMagicVersion1, kMagicLength));
    if ((!version1 && !all.startsWith(QByteArrayView(kMagic, kMagicLength))) || !has(kNamesSizeBytes))
        return out;
    const quint32 namesSize = qFromLittleEndian<quint32>(all.data() + at);
    at += kNamesSizeBytes;
    if (!has(qsizetype(namesSize)))
        return out;
    const QByteArrayView names = all.sliced(at, namesSize);
    at += namesSize;
    const qsizetype nul = names.indexOf(kNamesSeparator);
    // Set before the rest is read, so a copy cut short further on still tells which document it
    // was for.
    out.named = true;
    out.document = (nul < 0 ? names : names.first(nul)).toByteArray();
    out.codec = nul < 0 ? QString() : QString::fromLatin1(names.sliced(nul + 1));
    if (!version1) {
        if (!has(kDetailsBytes))
            return out;
        const quint8 style = quint8(all.at(at++));
        out.lineBreak = style == 1 ? LineBreak::Lf : style == 2 ? LineBreak::Cr : LineBreak::CrLf;
        out.mark = all.at(at++) != 0;
        out.identity.device = take64();
        out.identity.inode = take64();
        out.identity.size = take64();
        out.identity.modifiedNs = qint64(take64());
    }
    if (!has(kTextSizeBytes))
        return out;
    const quint64 textSize = take64();
    out.textSize = textSize;
    // The first test keeps a huge size from overflowing the cast and sum in the second. With a
    // size of 100 and 60 bytes left, the text is those 60.
    if (textSize > quint64(all.size()) || !has(qsizetype(textSize) + kCheckBytes)) {
        // Cut short: the text as far as it goes.
        out.text
            = all.sliced(at,
                     std::min(qsizetype(std::min<quint64>(textSize, quint64(all.size()))), all.size() - at))
                  .toByteArray();
        return out;
    }
    GapText text;
    text.assign(all.sliced(at, qsizetype(textSize)));
    at += qsizetype(textSize);
    Check check;
    check.add(all.sliced(kMagicLength, at - kMagicLength));
    const bool headWhole = qFromLittleEndian<quint32>(all.data() + at) == check.value;
    at += kCheckBytes;
    // The journal is not replayed onto a text that failed its check.
    if (!headWhole) {
        out.text = text.take();
        return out;
    }
    // A kill or a power cut can end the journal within its last record:
    // that is where the copy ends, not damage.
    bool cutShort = false;
    while (at < all.size()) {
        const qsizetype start = at;
        const char kind = all.at(at);
        if (kind != kInsertRecord && kind != kRemoveRecord)
            break;
        if (!has(kRecordHeadBytes)) {
            cutShort = true;
            break;
        }
        ++at;
        const quint64 position = take64();
        const quint64 size = take64();
        // Clamped so that the cast and the sum below cannot overflow; an oversized insert then
        // fails has. A removal's size counts bytes of the text, and none follow in the record.
        const qsizetype payload
            = kind == kInsertRecord ? qsizetype(std::min<quint64>(size, quint64(all.size()))) : 0;
        if (!has(payload + kCheckBytes)) {
            // Unless what the head says could not be an edit of this text.
            cutShort = position <= quint64(text.size()) && size <= quint64(kMaxDocumentBytes);
            break;
        }
        Check c;
        // Covers the kind byte through the payload: inserting "abc" checks 17 + 3 bytes, and the
        // record takes 24.
        c.add(all.sliced(start, at + payload - start));
        if (qFromLittleEndian<quint32>(all.data() + at + payload) != c.value)
            break;
        const bool applied = kind == kInsertRecord ? text.insert(qint64(position), all.sliced(at, payload))
                                                   : text.remove(qint64(position), qint64(size));
        // Later positions count on this edit, so the replay ends here.
        if (!applied)
            break;
        at += payload + kCheckBytes;
    }
    out.text = text.take();
    out.whole = cutShort || at == all.size();
    return out;
}

} // namespace host::recoveryformat
