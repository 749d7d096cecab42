// RichTextBox's positions: the UTF-16 line index, UTF-16 and byte positions, the selection's.
#include "host/controls/richtextbox.h"
#include "host/controls/surfaceinternals.h"
#include "host/files/bytescan.h"

#include <algorithm>

namespace host {

namespace {

// Bytes of the character at p: a whole UTF-8 sequence, or one byte, as a
// byte that starts none (kept from a file as it was) is a character too.
int characterBytes(const unsigned char *p, const unsigned char *end)
{
    return *p < 0x80 ? 1 : std::max(1, bytescan::utf8SequenceLength(p, end));
}

} // namespace

std::int32_t RichTextBox::TextLength() const
{
    const long length = sci(SCI_GETLENGTH);
    if (!needsUtf16Index())
        return std::int32_t(length);
    const long lastLine = sci(SCI_GETLINECOUNT) - 1;
    const long lineStart = sci(SCI_POSITIONFROMLINE, lastLine);
    return std::int32_t(sci(SCI_INDEXPOSITIONFROMLINE, lastLine, SC_LINECHARACTERINDEX_UTF16)
        + sci(SCI_COUNTCODEUNITS, lineStart, length));
}

// --- Positions ----------------------------------------------------------

QByteArrayView RichTextBox::rangeBytes(std::int64_t bytePos, std::int64_t byteLen) const
{
    if constexpr (sizeof(long) >= sizeof(void *)) {
        // Moves the engine's gap only when it lies inside the range.
        const auto *p
            = reinterpret_cast<const char *>(sci(SCI_GETRANGEPOINTER, std::uintptr_t(bytePos), byteLen));
        return { p, qsizetype(byteLen) };
    } else {
        // Where a message result cannot hold a pointer: the whole text's.
        return TextBytes().sliced(qsizetype(bytePos), qsizetype(byteLen));
    }
}

bool RichTextBox::needsUtf16Index() const
{
    if (utf16Index_ == Utf16Index::Ascii)
        return false;
    if (utf16Index_ == Utf16Index::None) {
        sci(SCI_ALLOCATELINECHARACTERINDEX, SC_LINECHARACTERINDEX_UTF16);
        utf16Index_ = Utf16Index::Built;
    }
    return true;
}

std::int64_t RichTextBox::bytePosition(std::int32_t utf16) const
{
    if (utf16 <= 0)
        return 0;
    if (!needsUtf16Index()) {
        // A position never falls inside a CR LF.
        const long pos = std::min<long>(utf16, sci(SCI_GETLENGTH));
        return pos > 0 && sci(SCI_GETCHARAT, std::uintptr_t(pos - 1)) == '\r'
                && sci(SCI_GETCHARAT, std::uintptr_t(pos)) == '\n'
            ? pos - 1
            : pos;
    }
    const long line = sci(SCI_LINEFROMINDEXPOSITION, utf16, SC_LINECHARACTERINDEX_UTF16);
    const long lineStart = sci(SCI_POSITIONFROMLINE, line);
    long offset = long(utf16) - sci(SCI_INDEXPOSITIONFROMLINE, line, SC_LINECHARACTERINDEX_UTF16);
    if (offset <= 0)
        return lineStart;
    // Scintilla's relative move does not stop inside a surrogate pair, so
    // walk this line's bytes and stop at the last whole character; a CR LF
    // is one.
    const long lineBytes = sci(SCI_LINELENGTH, line);
    const auto *p = reinterpret_cast<const unsigned char *>(rangeBytes(lineStart, lineBytes).data());
    long pos = 0;
    while (pos < lineBytes && offset > 0) {
        int bytes = characterBytes(p + pos, p + lineBytes);
        int units = bytes == 4 ? 2 : 1;
        if (p[pos] == '\r' && pos + 1 < lineBytes && p[pos + 1] == '\n')
            bytes = units = 2;
        if (units > offset)
            break;
        offset -= units;
        pos += bytes;
    }
    return lineStart + std::min(pos, lineBytes);
}

std::int32_t RichTextBox::utf16Position(std::int64_t byte) const
{
    if (byte <= 0)
        return 0;
    byte = std::min<std::int64_t>(byte, sci(SCI_GETLENGTH));
    if (!needsUtf16Index())
        return std::int32_t(byte);
    const long line = sci(SCI_LINEFROMPOSITION, byte);
    const long lineStart = sci(SCI_POSITIONFROMLINE, line);
    return std::int32_t(sci(SCI_INDEXPOSITIONFROMLINE, line, SC_LINECHARACTERINDEX_UTF16)
        + sci(SCI_COUNTCODEUNITS, lineStart, byte));
}

// --- Selection ----------------------------------------------------------

std::int32_t RichTextBox::SelStart() const
{
    return utf16Position(sci(SCI_GETSELECTIONSTART));
}

HostError RichTextBox::SetSelStart(std::int32_t start)
{
    if (start < 0 || start > TextLength())
        return HostError::standard(ErrInvalidCall);
    sci(SCI_GOTOPOS, bytePosition(start));
    hasExplicitColor_ = false;
    return {};
}

std::int32_t RichTextBox::SelLength() const
{
    const long start = sci(SCI_GETSELECTIONSTART);
    const long end = sci(SCI_GETSELECTIONEND);
    if (end <= start)
        return 0;
    return utf16Position(end) - utf16Position(start);
}

HostError RichTextBox::SetSelLength(std::int32_t length)
{
    if (length < 0)
        return HostError::standard(ErrInvalidPropertyValue);
    const std::int32_t start = SelStart();
    const auto end = std::int32_t(std::min<std::int64_t>(std::int64_t(start) + length, TextLength()));
    sci(SCI_SETSEL, bytePosition(start), bytePosition(end));
    hasExplicitColor_ = false;
    return {};
}

} // namespace host
