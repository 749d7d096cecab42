// Every byte of a document passes through these scans when it is read, so
// they take a block of bytes at a time (16 with SSE2, else 8 as one 64-bit
// word), as masks of the bytes that matter: those that are not ASCII, the
// CRs and the LFs. They check UTF-8 and find the bare CRs and LFs that the
// editor's CR LF form needs expanded; what a failed check means is the
// codec's business.
#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace host::bytescan {

// Whether bytes are well-formed UTF-8 without a NUL (RFC 3629: no overlong
// forms, no surrogates, nothing above U+10FFFF); when they are, *bare is
// set to the number of their bare CRs and LFs, counted in the same pass.
bool scanUtf8(QByteArrayView bytes, qsizetype *bare);
// The bare CRs and LFs of any bytes.
qsizetype bareLineBreaks(QByteArrayView bytes);
// Turns each bare CR and LF of bytes into CR LF, given their number as the
// two scans above count it; bytes come back untouched when bare is 0.
QByteArray expandLineBreaks(QByteArray bytes, qsizetype bare);
// Where a piece of UTF-8 ends for now: before a character that its end cuts
// off, and before a CR that may start a CR LF.
qsizetype utf8Cut(const QByteArray &piece);

} // namespace host::bytescan
