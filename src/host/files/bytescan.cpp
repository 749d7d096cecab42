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

// One block of bytes, scanned at once, as a mask with one flag per byte that
// is not plain ASCII (high bit set, or NUL).
#ifdef SCRIVLET_SCAN_SSE2
struct Block {
    using Mask = std::uint32_t;
    static constexpr int kWidth = 16;

    explicit Block(const unsigned char *p)
    {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        notAscii = Mask(_mm_movemask_epi8(v) | _mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())));
    }
    static int firstIndex(Mask m) { return std::countr_zero(m); }

    Mask notAscii;
};
#else
struct Block {
    using Mask = std::uint64_t;
    static constexpr int kWidth = 8;

    explicit Block(const unsigned char *p)
    {
        const std::uint64_t v = qFromLittleEndian<quint64>(p);
        notAscii = (v & kHigh) | zeroBytes(v);
    }
    static int firstIndex(Mask m) { return std::countr_zero(m) / 8; }

    Mask notAscii;

private:
    static constexpr std::uint64_t kHigh = 0x8080808080808080ull;
    static constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
    // The high bit of each byte that is zero, without borrows between bytes.
    static std::uint64_t zeroBytes(std::uint64_t v) { return ~(((v & kLow7) + kLow7) | v | kLow7); }
};
#endif

} // namespace

int utf8SequenceLength(const unsigned char *p, const unsigned char *end)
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

Utf8Counts scanUtf8(QByteArrayView bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const unsigned char *const end = p + bytes.size();
    Utf8Counts counts;
    // One byte at p that is not plain ASCII: a whole sequence, a NUL (the
    // scan stops there) or a stray byte.
    const auto other = [&counts, end](const unsigned char *&at) {
        if (*at == 0) {
            counts.nul = true;
            return false;
        }
        if (const int length = utf8SequenceLength(at, end)) {
            ++counts.sequences;
            at += length;
        } else {
            ++counts.stray;
            ++at;
        }
        return true;
    };
    while (end - p >= Block::kWidth) {
        const Block b(p);
        if (!b.notAscii) {
            p += Block::kWidth;
            continue;
        }
        p += Block::firstIndex(b.notAscii);
        if (!other(p))
            return counts;
    }
    while (p < end) {
        if (*p >= 0x80 || *p == 0) {
            if (!other(p))
                return counts;
        } else {
            ++p;
        }
    }
    return counts;
}

qsizetype utf8Cut(QByteArrayView piece)
{
    const auto *p = reinterpret_cast<const unsigned char *>(piece.data());
    const qsizetype end = piece.size();
    qsizetype lead = end;
    for (int back = 0; back < 3 && lead > 0 && (p[lead - 1] & 0xC0) == 0x80; ++back)
        --lead;
    if (lead > 0 && p[lead - 1] >= 0xC0) {
        const unsigned char c = p[lead - 1];
        const qsizetype wanted = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
        if (end - (lead - 1) < wanted)
            return lead - 1;
    }
    return end;
}

} // namespace host::bytescan
