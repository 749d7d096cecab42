// Every byte of a document passes through this scan when it is read, so it
// takes a block of bytes at a time (16 with SSE2, else 8 as one 64-bit
// word), as a mask of the bytes that are not ASCII. It only counts: what a
// count means for a file is the codec's business.
#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace host::bytescan {

// Length of the well-formed UTF-8 sequence (RFC 3629: no overlong forms, no
// surrogates, nothing above U+10FFFF) that starts at p with a byte above
// 0x7F; 0 when the byte there starts none, or is a NUL.
int utf8SequenceLength(const unsigned char *p, const unsigned char *end);

struct Utf8Counts {
    qsizetype sequences = 0; // well-formed sequences of two to four bytes
    qsizetype stray = 0; // bytes that are part of none
    bool nul = false; // a NUL was found; the counts stop there
};

// The UTF-8 sequences and the stray bytes of bytes.
Utf8Counts scanUtf8(QByteArrayView bytes);
// Where a piece of UTF-8 ends for now: before a character that its end cuts
// off, which the next piece completes.
qsizetype utf8Cut(QByteArrayView piece);

} // namespace host::bytescan
