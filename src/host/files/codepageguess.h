// Telling which encoding a document that is not UTF-8 is in: the code page
// of an 8-bit file, and whether a file that starts with a UTF-16 byte order
// mark really is UTF-16.
#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace host {

// The code page to read bytes in that are not UTF-8 and hold no NUL, as a
// name QStringDecoder knows: "Shift_JIS", "GB18030", "windows-1251",
// "ISO-8859-2", "IBM737"... Only the first megabyte is looked at. Where
// nothing is named with confidence, and for every Western text, the answer
// is "windows-1252", the code page documents written on Western Windows
// systems have.
QByteArray guessCodePage(QByteArrayView bytes);

// Whether the bytes after a UTF-16 byte order mark (FF FE little-endian, FE
// FF big-endian) are UTF-16 text, and not a windows-1252 file that happens
// to start with "ÿþ" or "þÿ": an even length, no lone surrogate, no control
// character but TAB, CR, LF and FF, no unassigned or private-use character,
// and code units that look like text rather than 8-bit bytes paired up.
bool plausibleUtf16(QByteArrayView afterMark, bool littleEndian);

// The two halves of that test, from one pass over the bytes: text, the
// strict checks alone; plausible, the look of UTF-16 rather than 8-bit text
// (which matters only where a code page could read the bytes too).
struct Utf16Reading {
    bool text = false;
    bool plausible = false;
};
Utf16Reading readUtf16(QByteArrayView afterMark, bool littleEndian);

} // namespace host
