#include "host/files/bytescan.h"

#include <QtEndian>

#include <bit>
#include <cstdint>
#include <cstring>

// Define SCRIVLET_NO_SSE2 to build the portable word-at-a-time scan on x86.
#if defined(__SSE2__) && !defined(SCRIVLET_NO_SSE2)
#include <emmintrin.h>
#define SCRIVLET_SCAN_SSE2 1
#endif

namespace host::bytescan {

namespace {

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

} // namespace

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

} // namespace host::bytescan
