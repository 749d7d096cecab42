/*
 * Finds a text in UTF-8 bytes, forward or backward, either exactly or with characters compared by
 * their simple upper case. The constructor turns the text into code points and derives two byte
 * sets: what a match can begin with, and what it can hold at one further fixed offset. The
 * searches test 16 start positions at a time against those sets and give each survivor to
 * matchesAt, which decides. The filter may let false starts through but must not drop a real one,
 * so the sets have to cover every case form of the characters they stand for.
 */
#include "host/controls/textsearch.h"

#include <QChar>
#include <QList>

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
// Without SSE2, Filter tests its 16 positions one by one and gives the same mask.
#define SCRIVLET_HAVE_SSE2 1
#endif

namespace host {

namespace {

int utf8Length(char32_t c)
{
    return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

// UTF-8 of c; a lone surrogate is written as U+FFFD, as QString does.
int encodeUtf8(char32_t c, unsigned char *out)
{
    if (QChar::isSurrogate(c) || c > 0x10FFFF)
        c = 0xFFFD;
    if (c < 0x80) {
        out[0] = static_cast<unsigned char>(c);
        return 1;
    }
    // For example, U+00E9 gives C3 from its upper bits (3) and A9 from its lower six (29 hex).
    if (c < 0x800) {
        out[0] = static_cast<unsigned char>(0xC0 | (c >> 6));
        out[1] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        out[0] = static_cast<unsigned char>(0xE0 | (c >> 12));
        out[1] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
        out[2] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = static_cast<unsigned char>(0xF0 | (c >> 18));
    out[1] = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
    out[2] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
    out[3] = static_cast<unsigned char>(0x80 | (c & 0x3F));
    return 4;
}

// The character at p, or -1 for bytes that are not well-formed UTF-8.
int decodeUtf8(const unsigned char *p, qsizetype available, char32_t *c)
{
    const unsigned char b = p[0];
    int length;
    if (b < 0x80) {
        *c = b;
        return 1;
    } else if (b >= 0xC2 && b < 0xE0) {
        length = 2;
        *c = b & 0x1F;
    } else if (b >= 0xE0 && b < 0xF0) {
        length = 3;
        *c = b & 0x0F;
    } else if (b >= 0xF0 && b < 0xF5) {
        length = 4;
        *c = b & 0x07;
    } else {
        // Continuation bytes cannot lead a character, C0 and C1 could start only overlong forms,
        // and F5 and above would pass U+10FFFF.
        return -1;
    }
    // A character cut off by the end of the view counts as no character, and the loop below does
    // not read past the end.
    if (available < length)
        return -1;
    for (int k = 1; k < length; ++k) {
        if ((p[k] & 0xC0) != 0x80)
            return -1;
        *c = (*c << 6) | (p[k] & 0x3F);
    }
    return length;
}

// Every character whose simple upper case differs from it, by that upper
// case; built once, on the first search that ignores case.
const std::vector<std::pair<char32_t, char32_t>> &upperInverse()
{
    static const std::vector<std::pair<char32_t, char32_t>> table = [] {
        std::vector<std::pair<char32_t, char32_t>> t;
        // Simple case mappings exist only in planes 0 and 1.
        for (char32_t c = 0; c <= 0x1FFFF; ++c) {
            if (QChar::isSurrogate(c))
                continue;
            const char32_t u = simpleUpper(c);
            if (u != c)
                t.emplace_back(u, c);
        }
        // Sorting by upper case first puts all characters with the same upper case side by side,
        // which the binary search in sameUpper needs.
        std::sort(t.begin(), t.end());
        return t;
    }();
    return table;
}

// The characters whose simple upper case is upper.
std::vector<char32_t> sameUpper(char32_t upper)
{
    std::vector<char32_t> out;
    if (simpleUpper(upper) == upper)
        out.push_back(upper);
    const auto &table = upperInverse();
    // No entry for this upper case sorts before the pair with 0, so the search lands on the first
    // of its group. For 'S' the result is S, s and U+017F, the last taking two bytes in UTF-8
    // where the others take one.
    auto it = std::lower_bound(table.begin(), table.end(), std::pair<char32_t, char32_t>(upper, 0));
    for (; it != table.end() && it->first == upper; ++it)
        out.push_back(it->second);
    return out;
}

} // namespace

char32_t simpleUpper(char32_t c)
{
    if (c < 0x80)
        return c >= 'a' && c <= 'z' ? c - 32 : c;
    if (QChar::isSurrogate(c) || c > 0x10FFFF)
        return c;
    const char32_t u = QChar::toUpper(c);
    // A mapping that crosses U+10000 is refused, as it would change the number of UTF-16 units.
    // The UTF-8 length may still change.
    return (u < 0x10000) == (c < 0x10000) ? u : c;
}

void TextPattern::ByteSet::add(unsigned char b)
{
    // Each value is listed once, since Filter compares against every listed value and uses vectors
    // only for short lists.
    if (!member[b]) {
        member[b] = true;
        values.push_back(b);
    }
}

TextPattern::TextPattern(const QString &text, bool matchCase)
    : matchCase_(matchCase)
{
    for (char32_t c : text.toUcs4())
        folded_.push_back(QChar::isSurrogate(c) ? char32_t(0xFFFD) : matchCase ? c : simpleUpper(c));
    // An empty text leaves the byte sets empty; both searches turn it away before they build a
    // filter.
    if (folded_.empty())
        return;
    unsigned char utf8[4];
    for (char32_t c : folded_)
        exact_.append(reinterpret_cast<const char *>(utf8), encodeUtf8(c, utf8));

    // What each character of the text may be in the document.
    std::vector<std::vector<char32_t>> members;
    for (char32_t c : folded_)
        members.push_back(matchCase ? std::vector<char32_t> { c } : sameUpper(c));
    // Adds the lead byte of every form of character j: for 'S' without case these are 53, 73 and
    // C5 hex.
    const auto leadBytes = [&](std::size_t j, ByteSet &set) {
        for (char32_t c : members[j]) {
            encodeUtf8(c, utf8);
            set.add(utf8[0]);
        }
    };
    leadBytes(0, first_);

    // The second filter byte is the lead byte of the furthest character
    // whose offset is the same in every match.
    std::size_t fixedChar = 0;
    qsizetype offset = 0;
    for (std::size_t j = 0; j < folded_.size(); ++j) {
        // The offset is recorded before the lengths are compared, because a character's start is
        // fixed even if its own length varies. Ignoring case, "cat" ends with offset 2, but "ask"
        // stops at offset 1: S may take one byte or two, so the place of K is not fixed.
        if (j > 0) {
            fixedChar = j;
            secondOffset_ = offset;
        }
        const int length = utf8Length(members[j].front());
        if (std::any_of(members[j].begin(), members[j].end(),
                [length](char32_t c) { return utf8Length(c) != length; }))
            break;
        offset += length;
    }
    if (fixedChar > 0) {
        leadBytes(fixedChar, second_);
        return;
    }
    // Otherwise the byte after the first: the second byte of a long first
    // character, or the lead byte of the next character.
    secondOffset_ = 1;
    // Ignoring case, "sk" gets K and k from the one-byte forms of S, and BF from U+017F. A lone
    // "s" may have nothing after it, so any second byte must do.
    for (char32_t c : members[0]) {
        if (encodeUtf8(c, utf8) > 1)
            second_.add(utf8[1]);
        else if (folded_.size() > 1)
            leadBytes(1, second_);
        else
            second_.any = true;
    }
    // An offset of 1 would make the searches leave out the last byte, where a one-byte match can
    // start.
    if (second_.any)
        secondOffset_ = 0;
}

// The filter's first bytes are lead bytes, which differ from continuation bytes, so in well-formed
// text a candidate starts on a character boundary.
bool TextPattern::matchesAt(QByteArrayView bytes, qsizetype at) const
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype n = bytes.size();
    if (matchCase_)
        return n - at >= exact_.size()
            && std::memcmp(p + at, exact_.constData(), std::size_t(exact_.size())) == 0;
    // Text and pattern advance by character, not by byte, because a match may be longer or shorter
    // than the pattern's own UTF-8. Malformed bytes match nothing.
    qsizetype pos = at;
    for (char32_t want : folded_) {
        if (pos >= n)
            return false;
        char32_t c;
        const int length = decodeUtf8(p + pos, n - pos, &c);
        if (length < 0 || simpleUpper(c) != want)
            return false;
        pos += length;
    }
    return true;
}

namespace {

// The filter over 16 start positions at once: bit k is set where a match
// may start at p + k.
class Filter {
public:
    Filter(const std::vector<unsigned char> &first, const std::array<bool, 256> &firstMember,
        const std::vector<unsigned char> &second, const std::array<bool, 256> &secondMember, bool anySecond,
        qsizetype secondOffset)
        : firstMember_(firstMember)
        , secondMember_(secondMember)
        , anySecond_(anySecond)
        , offset_(secondOffset)
    {
#ifdef SCRIVLET_HAVE_SSE2
        // The arrays hold four values each; a longer list in either set sends the whole filter to
        // the table lookup.
        vector_ = first.size() <= kMaxValues && second.size() <= kMaxValues;
        if (vector_) {
            for (unsigned char v : first)
                firstValues_[firstCount_++] = _mm_set1_epi8(char(v));
            for (unsigned char v : second)
                secondValues_[secondCount_++] = _mm_set1_epi8(char(v));
        }
#else
        Q_UNUSED(first);
        Q_UNUSED(second);
#endif
    }

    // Reads 16 bytes at p and, unless any second byte will do, 16 more at p plus the offset. The
    // caller must keep both within the text.
    std::uint32_t block(const unsigned char *p) const
    {
#ifdef SCRIVLET_HAVE_SSE2
        if (vector_) {
            __m128i hits
                = any(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p)), firstValues_, firstCount_);
            if (!anySecond_)
                hits = _mm_and_si128(hits,
                    any(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p + offset_)), secondValues_,
                        secondCount_));
            // One bit per byte, the lowest for p itself, as in the loop below.
            return std::uint32_t(_mm_movemask_epi8(hits));
        }
#endif
        std::uint32_t mask = 0;
        for (int k = 0; k < 16; ++k)
            mask |= std::uint32_t(one(p + k)) << k;
        return mask;
    }

    bool one(const unsigned char *p) const
    {
        return firstMember_[*p] && (anySecond_ || secondMember_[p[offset_]]);
    }

private:
#ifdef SCRIVLET_HAVE_SSE2
    static constexpr std::size_t kMaxValues = 4;
    static __m128i any(__m128i bytes, const __m128i *values, int count)
    {
        // Needs at least one value; the second list can be empty only where any second byte will
        // do, and block then skips it.
        __m128i hits = _mm_cmpeq_epi8(bytes, values[0]);
        for (int k = 1; k < count; ++k)
            hits = _mm_or_si128(hits, _mm_cmpeq_epi8(bytes, values[k]));
        return hits;
    }
    bool vector_ = false;
    __m128i firstValues_[kMaxValues];
    __m128i secondValues_[kMaxValues];
    int firstCount_ = 0;
    int secondCount_ = 0;
#endif
    // These refer to the pattern's own tables, so a filter must not outlive its pattern; both
    // searches keep it local.
    const std::array<bool, 256> &firstMember_;
    const std::array<bool, 256> &secondMember_;
    bool anySecond_;
    qsizetype offset_;
};

} // namespace

// Returns the lowest matching start in from up to but not including to, or -1. A match may run on
// beyond to.
qsizetype TextPattern::findForward(QByteArrayView bytes, qsizetype from, qsizetype to) const
{
    if (isEmpty())
        return -1;
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    // Every match reaches past its second filter byte.
    const qsizetype last = std::min(to, bytes.size() - secondOffset_);
    const Filter filter(
        first_.values, first_.member, second_.values, second_.member, second_.any, secondOffset_);
    qsizetype i = std::max<qsizetype>(from, 0);
    // With 20 bytes and a second offset of 2, last is 18: the block at 0 reads up to byte 17, and
    // starts 16 and 17 are left to the single steps. A text shorter than the offset makes last
    // negative, and neither loop runs.
    for (; i + 16 <= last; i += 16) {
        // Clearing the lowest set bit each time tries candidates in ascending order, so the first
        // one confirmed is the nearest.
        for (std::uint32_t mask = filter.block(p + i); mask; mask &= mask - 1) {
            const qsizetype at = i + std::countr_zero(mask);
            if (matchesAt(bytes, at))
                return at;
        }
    }
    for (; i < last; ++i) {
        if (filter.one(p + i) && matchesAt(bytes, i))
            return i;
    }
    return -1;
}

// Returns the highest matching start in the same half-open range, working down from to.
qsizetype TextPattern::findBackward(QByteArrayView bytes, qsizetype from, qsizetype to) const
{
    if (isEmpty())
        return -1;
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    // Raised to 0 before the loops, whose only lower bound it is; a negative one would let them
    // read before the text.
    from = std::max<qsizetype>(from, 0);
    const Filter filter(
        first_.values, first_.member, second_.values, second_.member, second_.any, secondOffset_);
    qsizetype i = std::min(to, bytes.size() - secondOffset_); // one past the next start to try
    for (; i - 16 >= from; i -= 16) {
        for (std::uint32_t mask = filter.block(p + i - 16); mask;) {
            // The highest bit comes first here: mask 12 hex has 27 leading zeros, so k is 4, and
            // bit 1 follows once bit 4 is cleared.
            const int k = 31 - std::countl_zero(mask);
            const qsizetype at = i - 16 + k;
            if (matchesAt(bytes, at))
                return at;
            mask &= ~(std::uint32_t(1) << k);
        }
    }
    // Since i is one past the next start, it drops by one before the remaining starts, fewer than
    // 16, are tried singly.
    for (--i; i >= from; --i) {
        if (filter.one(p + i) && matchesAt(bytes, i))
            return i;
    }
    return -1;
}

} // namespace host
