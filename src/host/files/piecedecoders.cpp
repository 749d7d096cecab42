#include "host/files/textcodec.h"

#include "host/files/bytescan.h"

#include <QStringDecoder>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>

namespace host {

namespace {

// UTF-8 is handed on as it is; only the counts of its sequences and stray
// bytes decide, at the end, whether it was UTF-8 text.
class Utf8Pieces final : public PieceDecoder {
public:
    Utf8Pieces(HostError nul, HostError notText)
        : nul_(std::move(nul))
        , notText_(std::move(notText))
    {
    }

    HostError decode(QByteArray &piece, bool last, TextSink &sink) override
    {
        // A file with a thousand stray bytes and few sequences is in a
        // code page: found out early (in its first MB, for most Western
        // text), it is neither read to its end twice nor given a document
        // of its size for the first read.
        constexpr qsizetype kStrayBeforeDeciding = 1024;
        const qsizetype cut = last ? piece.size() : bytescan::utf8Cut(piece);
        const bytescan::Utf8Counts counts = bytescan::scanUtf8(QByteArrayView(piece).first(cut));
        if (counts.nul)
            return nul_;
        sequences_ += counts.sequences;
        stray_ += counts.stray;
        if ((last || stray_ > kStrayBeforeDeciding) && !readsAsUtf8(sequences_, stray_, false))
            return notText_;
        const HostError e = sink.append(QByteArrayView(piece).first(cut));
        piece.remove(0, cut);
        return e;
    }

private:
    HostError nul_;
    HostError notText_;
    qsizetype sequences_ = 0;
    qsizetype stray_ = 0;
};

// A code page of one byte a character as a table of each byte's UTF-8 form.
class TablePieces final : public PieceDecoder {
public:
    struct Entry {
        std::uint8_t length = 0; // 0: the byte is refused
        char utf8[3] = {};
    };

    TablePieces(const std::array<Entry, 256> &table, HostError nul, HostError notText)
        : table_(table)
        , nul_(std::move(nul))
        , notText_(std::move(notText))
    {
    }

    HostError decode(QByteArray &piece, bool, TextSink &sink) override
    {
        const auto *p = reinterpret_cast<const unsigned char *>(piece.constData());
        const qsizetype end = piece.size();
        out_.resize(3 * end);
        char *o = out_.data();
        for (qsizetype i = 0; i < end; ++i) {
            // Printable ASCII, as most text is, eight bytes at a time.
            while (end - i >= 8) {
                std::uint64_t v;
                std::memcpy(&v, p + i, 8);
                if ((((v - kOnes * 0x20) & ~v) | v | ((v & ~kHigh) + kOnes)) & kHigh)
                    break;
                std::memcpy(o, p + i, 8);
                o += 8;
                i += 8;
            }
            if (i == end)
                break;
            const Entry &entry = table_[p[i]];
            if (entry.length == 1) {
                *o++ = entry.utf8[0];
            } else if (entry.length == 0) {
                return p[i] == 0 ? nul_ : notText_;
            } else {
                std::memcpy(o, entry.utf8, entry.length);
                o += entry.length;
            }
        }
        const HostError e = sink.append(QByteArrayView(out_.constData(), o - out_.constData()));
        piece.clear();
        return e;
    }

private:
    // Bytes below 0x20 or above 0x7E set the high bit of their byte in the
    // test above (bytes below 0x20 through the borrow, as in a zero-byte test).
    static constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    static constexpr std::uint64_t kHigh = 0x8080808080808080ull;

    std::array<Entry, 256> table_;
    HostError nul_;
    HostError notText_;
    QByteArray out_;
};

} // namespace

std::unique_ptr<PieceDecoder> TextCodec::pieceDecoder() const
{
    if (isUtf8())
        return std::make_unique<Utf8Pieces>(nulBytes(), notText());
    // One byte a character, without states: each byte decodes alone, and
    // the same before another character or in an escape sequence.
    // A decoder of its own for each: after a byte the code page leaves
    // unassigned, Qt's ICU converters report an error through resetState.
    const auto decodeAlone = [this](QByteArrayView bytes, bool *failed) {
        QStringDecoder decode = decoder();
        const QString text = decode.decode(bytes);
        *failed = decode.hasError();
        return text;
    };
    std::array<TablePieces::Entry, 256> table;
    QString each;
    for (int b = 0; b < 256; ++b) {
        const char byte[2] = { char(b), 'A' };
        bool failed = false, pairFailed = false;
        const QString alone = decodeAlone(QByteArrayView(byte, 1), &failed);
        const QString paired = decodeAlone(QByteArrayView(byte, 2), &pairFailed);
        if (paired != alone + QLatin1Char('A') || alone.size() != 1)
            return nullptr;
        each += alone;
        const char16_t u = alone.at(0).unicode();
        if (failed || u == 0 || QChar::isSurrogate(u))
            continue;
        const QByteArray utf8 = alone.toUtf8();
        // ASCII as itself, so line breaks are what they look like.
        if (b < 0x80 && utf8 != QByteArray(1, char(b)))
            return nullptr;
        table[b].length = std::uint8_t(utf8.size());
        std::memcpy(table[b].utf8, utf8.constData(), size_t(utf8.size()));
    }
    if (table['\r'].length != 1 || table['\n'].length != 1)
        return nullptr;
    for (int b = 0x20; b < 0x7F; ++b) {
        if (table[b].length != 1)
            return nullptr;
    }
    bool failed = false;
    const char shifts[] = "\x1b$B0!\x1b(B\x0e!\x0f";
    QString alone;
    for (const char c : QByteArrayView(shifts))
        alone += each.at(static_cast<unsigned char>(c));
    if (decodeAlone(QByteArrayView(shifts), &failed) != alone)
        return nullptr;
    return std::make_unique<TablePieces>(table, nulBytes(), notText());
}

} // namespace host
