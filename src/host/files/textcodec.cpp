#include "host/files/textcodec.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <QtEndian>

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

// Define SCRIVLET_NO_SSE2 to build the portable word-at-a-time scan on x86.
#if defined(__SSE2__) && !defined(SCRIVLET_NO_SSE2)
#include <emmintrin.h>
#define SCRIVLET_SCAN_SSE2 1
#endif

namespace host {

namespace {

bool systemIsUtf8()
{
    static const bool utf8 = [] {
        QStringEncoder encoder(QStringConverter::System, QStringConverter::Flag::Stateless);
        const QByteArray probe = encoder.encode(QStringView(u"\u00e9\u20ac\U0001F600"));
        return !encoder.hasError() && probe == "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
    }();
    return utf8;
}

const TextCodec *systemOverride = nullptr;

// The control characters that bytes read as text in a guessed encoding must
// not hold: all but TAB, CR, LF and FF, the C1 ones and DEL included.
inline bool isStrayControl(char16_t u)
{
    return (u < 0x20 && u != u'\t' && u != u'\r' && u != u'\n' && u != u'\f') || (u >= 0x7F && u <= 0x9F);
}

constexpr char kUtf16LeMark[] = "\xFF\xFE";
constexpr char kUtf16BeMark[] = "\xFE\xFF";

// One block of bytes, scanned at once, as masks with one flag per byte: the
// bytes that are not plain ASCII (high bit set, or NUL), the CRs and the LFs.
// Moving a mask by kStride moves each flag on by one byte.
#ifdef SCRIVLET_SCAN_SSE2
struct Block {
    using Mask = std::uint32_t;
    static constexpr int kWidth = 16;
    static constexpr int kStride = 1;

    explicit Block(const unsigned char *p)
    {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        notAscii = Mask(_mm_movemask_epi8(v) | _mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())));
        cr = Mask(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('\r'))));
        lf = Mask(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n'))));
    }
    static int firstIndex(Mask m) { return std::countr_zero(m); }
    // The flags of the first k bytes (k <= kWidth).
    static Mask firstBytes(int k) { return (Mask(1) << k) - 1; }
    // The flag of the last byte, moved to the first byte's place.
    static Mask lastAsFirst(Mask m) { return m >> (kWidth - 1); }

    Mask notAscii, cr, lf;
};
#else
struct Block {
    using Mask = std::uint64_t;
    static constexpr int kWidth = 8;
    static constexpr int kStride = 8;

    explicit Block(const unsigned char *p)
    {
        const std::uint64_t v = qFromLittleEndian<quint64>(p);
        notAscii = (v & kHigh) | zeroBytes(v);
        cr = zeroBytes(v ^ (kOnes * '\r'));
        lf = zeroBytes(v ^ (kOnes * '\n'));
    }
    static int firstIndex(Mask m) { return std::countr_zero(m) / 8; }
    static Mask firstBytes(int k) { return k >= 8 ? ~Mask(0) : (Mask(1) << (8 * k)) - 1; }
    static Mask lastAsFirst(Mask m) { return m >> 56; }

    Mask notAscii, cr, lf;

private:
    static constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    static constexpr std::uint64_t kHigh = 0x8080808080808080ull;
    static constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
    // The high bit of each byte that is zero, without borrows between bytes.
    static std::uint64_t zeroBytes(std::uint64_t v) { return ~(((v & kLow7) + kLow7) | v | kLow7); }
};
#endif

// An LF must follow a CR and a CR must precede an LF, so the LF flags and the
// CR flags moved on one byte differ exactly at the bare ones; carry holds the
// CR flag of the byte before the block.
inline qsizetype bareIn(const Block &b, Block::Mask carry, int bytes)
{
    const Block::Mask m = (b.lf ^ ((b.cr << Block::kStride) | carry)) & Block::firstBytes(bytes);
    return m ? std::popcount(m) : 0;
}

// Length of the well-formed sequence at p (RFC 3629, section 4) that starts
// with a byte above 0x7F; 0 when it is not well-formed or p holds a NUL.
inline int sequenceLength(const unsigned char *p, const unsigned char *end)
{
    const auto follows = [](unsigned char c) { return (c & 0xC0) == 0x80; };
    const unsigned char c = p[0];
    const std::ptrdiff_t left = end - p;
    if (c >= 0xC2 && c <= 0xDF)
        return left >= 2 && follows(p[1]) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        if (left < 3)
            return 0;
        const unsigned char lo = c == 0xE0 ? 0xA0 : 0x80; // no overlongs
        const unsigned char hi = c == 0xED ? 0x9F : 0xBF; // no surrogates
        return p[1] >= lo && p[1] <= hi && follows(p[2]) ? 3 : 0;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (left < 4)
            return 0;
        const unsigned char lo = c == 0xF0 ? 0x90 : 0x80; // no overlongs
        const unsigned char hi = c == 0xF4 ? 0x8F : 0xBF; // nothing above U+10FFFF
        return p[1] >= lo && p[1] <= hi && follows(p[2]) && follows(p[3]) ? 4 : 0;
    }
    return 0;
}

// Validates UTF-8 text and counts its bare CRs and LFs in the same pass.
bool scanUtf8(QByteArrayView bytes, qsizetype *bare)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const unsigned char *const end = p + bytes.size();
    qsizetype count = 0;
    Block::Mask carry = 0;
    while (end - p >= Block::kWidth) {
        const Block b(p);
        if (!b.notAscii) {
            count += bareIn(b, carry, Block::kWidth);
            carry = Block::lastAsFirst(b.cr);
            p += Block::kWidth;
            continue;
        }
        // The ASCII bytes before the first other one; that one is no LF, so
        // a CR just before it counts as bare too.
        const int k = Block::firstIndex(b.notAscii);
        count += bareIn(b, carry, k + 1);
        carry = 0;
        p += k;
        const int length = sequenceLength(p, end);
        if (!length)
            return false;
        p += length;
    }
    bool afterCr = carry != 0;
    while (p < end) {
        const unsigned char c = *p;
        if (c >= 0x80 || c == 0) {
            count += afterCr;
            afterCr = false;
            const int length = sequenceLength(p, end);
            if (!length)
                return false;
            p += length;
            continue;
        }
        count += (c == '\n') != afterCr;
        afterCr = c == '\r';
        ++p;
    }
    *bare = count + afterCr;
    return true;
}

// The bare CRs and LFs of any bytes.
qsizetype bareLineBreaks(QByteArrayView bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const unsigned char *const end = p + bytes.size();
    qsizetype count = 0;
    Block::Mask carry = 0;
    for (; end - p >= Block::kWidth; p += Block::kWidth) {
        const Block b(p);
        count += bareIn(b, carry, Block::kWidth);
        carry = Block::lastAsFirst(b.cr);
    }
    bool afterCr = carry != 0;
    for (; p < end; ++p) {
        count += (*p == '\n') != afterCr;
        afterCr = *p == '\r';
    }
    return count + afterCr;
}

// Turns each bare CR and LF into CR LF in place, back to front, given their
// number. Growing the buffer in place saves the page faults of a new one.
QByteArray expandLineBreaks(QByteArray bytes, qsizetype bare)
{
    if (bare == 0)
        return bytes;
    const qsizetype size = bytes.size();
    bytes.resize(size + bare);
    char *const begin = bytes.data();
    const char *from = begin + size;
    char *to = begin + size + bare;
    // Once they meet, everything before is in place already.
    while (to != from) {
        const char *run = from;
        while (run - begin >= Block::kWidth) {
            const Block b(reinterpret_cast<const unsigned char *>(run) - Block::kWidth);
            if (b.cr | b.lf)
                break;
            run -= Block::kWidth;
        }
        while (run > begin && run[-1] != '\r' && run[-1] != '\n')
            --run;
        Q_ASSERT(run > begin); // bare counts the breaks left to find
        if (run == begin)
            break;
        to -= from - run;
        std::memmove(to, run, size_t(from - run));
        from = run - (run[-1] == '\n' && run - begin >= 2 && run[-2] == '\r' ? 2 : 1);
        to -= 2;
        to[0] = '\r';
        to[1] = '\n';
    }
    return bytes;
}

// Where a piece of UTF-8 ends for now: before a character that its end cuts
// off, and before a CR that may start a CR LF.
qsizetype utf8Cut(const QByteArray &piece)
{
    const auto *p = reinterpret_cast<const unsigned char *>(piece.constData());
    qsizetype end = piece.size();
    qsizetype lead = end;
    for (int back = 0; back < 3 && lead > 0 && (p[lead - 1] & 0xC0) == 0x80; ++back)
        --lead;
    if (lead > 0 && p[lead - 1] >= 0xC0) {
        const unsigned char c = p[lead - 1];
        const qsizetype wanted = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
        if (end - (lead - 1) < wanted)
            end = lead - 1;
    }
    if (end > 0 && p[end - 1] == '\r')
        --end;
    return end;
}

class Utf8Pieces final : public PieceDecoder {
public:
    explicit Utf8Pieces(HostError notText) : notText_(std::move(notText)) {}

    HostError decode(QByteArray &piece, bool last, TextSink &sink) override
    {
        const qsizetype cut = last ? piece.size() : utf8Cut(piece);
        qsizetype bare = 0;
        if (!scanUtf8(QByteArrayView(piece).first(cut), &bare))
            return notText_;
        const HostError e = bare == 0 ? sink.append(QByteArrayView(piece).first(cut))
                                      : sink.append(expandLineBreaks(piece.first(cut), bare));
        piece.remove(0, cut);
        return e;
    }

private:
    HostError notText_;
};

// A code page of one byte a character as a table of each byte's UTF-8 form.
class TablePieces final : public PieceDecoder {
public:
    struct Entry {
        std::uint8_t length = 0; // 0: the byte is refused
        char utf8[3] = {};
    };

    TablePieces(const std::array<Entry, 256> &table, HostError notText)
        : table_(table), notText_(std::move(notText))
    {
    }

    HostError decode(QByteArray &piece, bool last, TextSink &sink) override
    {
        const auto *p = reinterpret_cast<const unsigned char *>(piece.constData());
        const qsizetype size = piece.size();
        const qsizetype end = !last && size > 0 && p[size - 1] == '\r' ? size - 1 : size;
        out_.resize(3 * end + 2);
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
            const unsigned char c = p[i];
            if (c == '\r' || c == '\n') {
                // A CR LF, or a bare CR or LF, becomes CR LF.
                if (c == '\r' && i + 1 < size && p[i + 1] == '\n')
                    ++i;
                *o++ = '\r';
                *o++ = '\n';
                continue;
            }
            const Entry &entry = table_[c];
            if (entry.length == 1) {
                *o++ = entry.utf8[0];
            } else if (entry.length == 0) {
                return notText_;
            } else {
                std::memcpy(o, entry.utf8, entry.length);
                o += entry.length;
            }
        }
        const HostError e = sink.append(QByteArrayView(out_.constData(), o - out_.constData()));
        piece.remove(0, end);
        return e;
    }

private:
    // Bytes below 0x20 or above 0x7E set the high bit of their byte in the
    // test above (bytes below 0x20 through the borrow, as in a zero-byte test).
    static constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    static constexpr std::uint64_t kHigh = 0x8080808080808080ull;

    std::array<Entry, 256> table_;
    HostError notText_;
    QByteArray out_;
};

} // namespace

std::unique_ptr<PieceDecoder> TextCodec::pieceDecoder(bool refuseControls) const
{
    if (isUtf8())
        return refuseControls ? nullptr : std::make_unique<Utf8Pieces>(notText());
    // One byte a character, without states: each byte decodes alone, and
    // the same before another character or in an escape sequence.
    QStringDecoder decode = decoder();
    const auto decodeAlone = [&decode](QByteArrayView bytes, bool *failed) {
        decode.resetState();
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
        if (failed || u == 0 || QChar::isSurrogate(u) || (refuseControls && isStrayControl(u)))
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
    return std::make_unique<TablePieces>(table, notText());
}

TextCodec::TextCodec(QStringConverter::Encoding encoding)
    : encoding_(encoding == QStringConverter::System && systemIsUtf8() ? QStringConverter::Utf8
                                                                       : encoding)
{
}

TextCodec::TextCodec(const QByteArray &name) : encoding_(QStringConverter::Utf8)
{
    if (const std::optional<QStringConverter::Encoding> own = QStringConverter::encodingForName(name.constData())) {
        *this = TextCodec(*own);
        return;
    }
    const QStringDecoder probe(name.constData());
    valid_ = probe.isValid();
    if (valid_)
        name_ = probe.name();
}

const TextCodec &TextCodec::system()
{
    static const TextCodec codec(QStringConverter::System);
    return systemOverride ? *systemOverride : codec;
}

void TextCodec::setSystemCodec(const TextCodec *codec)
{
    systemOverride = codec;
}

const TextCodec &TextCodec::legacy()
{
    // One codec per name asked for, never freed: documents keep pointers to
    // the codec they were read in.
    static std::mutex mutex;
    static std::map<QByteArray, std::unique_ptr<TextCodec>> codecs;
    QByteArray name = qgetenv("SCRIVLET_CODEPAGE").trimmed();
    if (name.isEmpty())
        name = "windows-1252";
    const std::lock_guard lock(mutex);
    auto it = codecs.find(name);
    if (it == codecs.end()) {
        auto codec = std::make_unique<TextCodec>(name);
        if (!codec->isValid())
            codec = std::make_unique<TextCodec>(QByteArray("windows-1252"));
        it = codecs.emplace(name, std::move(codec)).first;
    }
    return *it->second;
}

const TextCodec *TextCodec::fallback()
{
    return system().isUtf8() ? &legacy() : nullptr;
}

const TextCodec &TextCodec::utf16Le()
{
    static const TextCodec codec = [] {
        TextCodec c(QStringConverter::Utf16LE);
        c.mark_ = QByteArrayView(kUtf16LeMark, 2);
        return c;
    }();
    return codec;
}

const TextCodec &TextCodec::utf16Be()
{
    static const TextCodec codec = [] {
        TextCodec c(QStringConverter::Utf16BE);
        c.mark_ = QByteArrayView(kUtf16BeMark, 2);
        return c;
    }();
    return codec;
}

QByteArray TextCodec::lineBreak() const
{
    if (isUtf8())
        return QByteArrayLiteral("\r\n");
    QStringEncoder encode = encoder();
    return encode.encode(QStringView(u"\r\n"));
}

QString TextCodec::name() const
{
    if (!name_.isEmpty())
        return QString::fromLatin1(name_);
    if (encoding_ == QStringConverter::System)
        return QStringLiteral("System");
    return QString::fromLatin1(QStringConverter::nameForEncoding(encoding_));
}

QStringDecoder TextCodec::decoder() const
{
    // Keep a leading byte order mark as text, as the UTF-8 path does.
    const auto flags = QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom;
    return name_.isEmpty() ? QStringDecoder(encoding_, flags) : QStringDecoder(name_.constData(), flags);
}

QStringEncoder TextCodec::encoder() const
{
    const auto flags = QStringConverter::Flag::Stateless;
    return name_.isEmpty() ? QStringEncoder(encoding_, flags) : QStringEncoder(name_.constData(), flags);
}

HostError TextCodec::notText() const
{
    return HostError::make(ErrNotText,
                           QStringLiteral("The file holds bytes that are not text in the code page %1.").arg(name()));
}

HostError TextCodec::takeToEditor(QByteArray &bytes, QByteArray *utf8) const
{
    if (isUtf8()) {
        qsizetype bare = 0;
        if (!scanUtf8(bytes, &bare))
            return notText();
        *utf8 = expandLineBreaks(std::move(bytes), bare);
        return HostError::ok();
    }
    QStringDecoder decode = decoder();
    const QString text = decode.decode(bytes);
    if (decode.hasError() || text.contains(QChar(0)))
        return notText();
    bytes = QByteArray();
    *utf8 = normalizeLineBreaks(text.toUtf8());
    return HostError::ok();
}

HostError TextCodec::textToEditor(QByteArrayView bytes, QByteArray *utf8) const
{
    QStringDecoder decode = decoder();
    const QString text = decode.decode(bytes);
    if (decode.hasError())
        return notText();
    for (const QChar c : text) {
        if (isStrayControl(c.unicode()))
            return notText();
    }
    *utf8 = normalizeLineBreaks(text.toUtf8());
    return HostError::ok();
}

QByteArray TextCodec::fromEditor(QByteArrayView utf8, bool *lossy) const
{
    if (isUtf8()) {
        if (lossy)
            *lossy = false;
        return utf8.toByteArray();
    }
    const QString text = QString::fromUtf8(utf8);
    QStringEncoder encode = encoder();
    QByteArray bytes = encode.encode(text);
    // UTF-16 has a form for every character the editor can hold.
    if (lossy && !mark_.isEmpty()) {
        *lossy = false;
    } else if (lossy) {
        // Qt's Latin1 encoder, and code pages that map characters they lack
        // to look-alikes, report no error: the round trip is the real test.
        bool lost = encode.hasError();
        if (!lost) {
            QStringDecoder decode = decoder();
            const QString back = decode.decode(bytes);
            lost = decode.hasError() || back != text;
        }
        *lossy = lost;
    }
    return bytes;
}

HostError utf16ToEditor(QByteArrayView bytes, QByteArray *utf8, const TextCodec **codec)
{
    const TextCodec *marked = nullptr;
    if (bytes.startsWith(QByteArrayView(kUtf16LeMark, 2)))
        marked = &TextCodec::utf16Le();
    else if (bytes.startsWith(QByteArrayView(kUtf16BeMark, 2)))
        marked = &TextCodec::utf16Be();
    const auto notUtf16 = [] {
        return HostError::make(ErrNotText, QStringLiteral("The file holds bytes that are not UTF-16 text."));
    };
    if (!marked || bytes.size() % 2 != 0)
        return notUtf16();
    const bool little = marked == &TextCodec::utf16Le();
    const auto *p = reinterpret_cast<const uchar *>(bytes.data()) + 2;
    QString text((bytes.size() - 2) / 2, Qt::Uninitialized);
    QChar *const units = text.data();
    for (qsizetype i = 0; i < text.size(); ++i, p += 2)
        units[i] = QChar(little ? qFromLittleEndian<quint16>(p) : qFromBigEndian<quint16>(p));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = units[i].unicode();
        if (QChar::isHighSurrogate(u)) {
            if (i + 1 == text.size() || !units[i + 1].isLowSurrogate())
                return notUtf16();
            ++i;
        } else if (QChar::isLowSurrogate(u) || isStrayControl(u)) {
            return notUtf16();
        }
    }
    *utf8 = normalizeLineBreaks(text.toUtf8());
    *codec = marked;
    return HostError::ok();
}

bool isUtf8Text(QByteArrayView bytes)
{
    qsizetype bare;
    return scanUtf8(bytes, &bare);
}

QByteArray normalizeLineBreaks(QByteArray bytes)
{
    const qsizetype bare = bareLineBreaks(bytes);
    return expandLineBreaks(std::move(bytes), bare);
}

} // namespace host
