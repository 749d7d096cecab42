/*
 * Names, finds and converts the three kinds of line break in raw bytes. The search and the
 * conversion both treat a CR directly followed by LF as one break, never as two. Conversion looks
 * for a break of another kind first and builds a new array only when it meets one.
 */
#include "host/files/linebreaks.h"

#include <cstring>

namespace host {

QByteArrayView lineBreakBytes(LineBreak style)
{
    switch (style) {
    case LineBreak::Lf:
        return "\n";
    case LineBreak::Cr:
        return "\r";
    case LineBreak::CrLf:
        break;
    }
    return "\r\n";
}

QByteArrayView lineBreakName(LineBreak style)
{
    switch (style) {
    case LineBreak::Lf:
        return "LF";
    case LineBreak::Cr:
        return "CR";
    case LineBreak::CrLf:
        break;
    }
    return "CRLF";
}

std::optional<LineBreak> lineBreakNamed(QByteArrayView name)
{
    // Compares with the names lineBreakName gives, so the two directions cannot drift apart. The
    // match is exact: "lf" names nothing.
    for (const LineBreak style : { LineBreak::CrLf, LineBreak::Lf, LineBreak::Cr }) {
        if (name == lineBreakName(style))
            return style;
    }
    return std::nullopt;
}

std::optional<LineBreak> firstLineBreak(QByteArrayView bytes, bool *cutCr)
{
    if (cutCr)
        *cutCr = false;
    const char *const begin = bytes.data();
    const char *const end = begin + bytes.size();
    // Two memchr passes bounded by the first hit beat a byte loop on the
    // long lines that come before a first break.
    const char *lf = static_cast<const char *>(std::memchr(begin, '\n', size_t(bytes.size())));
    // The CR is looked for only before the first LF. In "a\nb\r" that leaves just "a", so the
    // answer is LF; in "a\r\nb" the CR at 1 is found and the LF after it makes the pair.
    const char *cr = static_cast<const char *>(std::memchr(begin, '\r', size_t((lf ? lf : end) - begin)));
    if (!cr)
        return lf ? std::optional(LineBreak::Lf) : std::nullopt;
    // Cr is a provisional answer here: the caller needs the next byte to tell it from a CR LF.
    if (cr + 1 == end) {
        if (cutCr)
            *cutCr = true;
        return LineBreak::Cr;
    }
    return cr[1] == '\n' ? LineBreak::CrLf : LineBreak::Cr;
}

QByteArray convertLineBreaks(QByteArray bytes, LineBreak style)
{
    const QByteArrayView want = lineBreakBytes(style);
    // Most texts already hold only the wanted kind: nothing is copied then.
    bool other = false;
    const char *p = bytes.constData();
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n && !other; ++i) {
        if (p[i] == '\r') {
            const bool pair = i + 1 < n && p[i + 1] == '\n';
            other = style != (pair ? LineBreak::CrLf : LineBreak::Cr);
            // Steps over the LF of a pair, which would otherwise be judged as a lone LF.
            i += pair;
        } else if (p[i] == '\n') {
            other = style != LineBreak::Lf;
        }
    }
    if (!other)
        return bytes;
    QByteArray out;
    // Turning LF into CR LF adds a byte per break, so this holds about one break in eight bytes
    // before the array has to grow.
    out.reserve(n + n / 8 + 2);
    for (qsizetype i = 0; i < n; ++i) {
        if (p[i] == '\r' || p[i] == '\n') {
            i += p[i] == '\r' && i + 1 < n && p[i + 1] == '\n';
            out.append(want);
        } else {
            out.append(p[i]);
        }
    }
    return out;
}

bool endsWithLineBreak(QByteArrayView bytes)
{
    return !bytes.isEmpty() && (bytes.back() == '\n' || bytes.back() == '\r');
}

} // namespace host
