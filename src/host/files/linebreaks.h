// Line breaks as a document holds them. A file's CR LF, lone LF and lone CR
// stay as they are, so a file saved without edits comes back byte for byte;
// the document's style, that of its first break, is what new breaks are
// made in (Enter, a paste, an assignment) and what a save adds at the end.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace host {

enum class LineBreak { CrLf, Lf, Cr };

// The bytes of a break in UTF-8 (and every ASCII-based code page).
QByteArrayView lineBreakBytes(LineBreak style);
// "CRLF", "LF" or "CR", and back; nullopt for any other text.
QByteArrayView lineBreakName(LineBreak style);
std::optional<LineBreak> lineBreakNamed(QByteArrayView name);

// The style of the first break in bytes; nullopt when there is none. A CR
// as the very last byte may be the start of a CR LF cut off: *cutCr tells.
std::optional<LineBreak> firstLineBreak(QByteArrayView bytes, bool *cutCr = nullptr);

// Every break (CR LF, lone CR, lone LF) made one of style; the bytes come
// back unchanged (and unshared) when they hold no other kind.
QByteArray convertLineBreaks(QByteArray bytes, LineBreak style);

// Whether bytes end with a line break of any kind.
bool endsWithLineBreak(QByteArrayView bytes);

} // namespace host
