// The bytes of a recovery copy, apart from the files and the thread that
// hold them: the format is written and read here, in one place, so that it
// can be tested in memory and a copy written by one start reads alike in
// the next.
//
// A copy is
//     "scrivlet recovery 1\n"
//     u32 size of the names, the document's name bytes, NUL, the code page's name
//     u64 size of the text, the text
//     u32 check of everything after the first line
// followed by journal records, each checked on its own:
//     'I' u64 position, u64 size, the inserted bytes, u32 check
//     'D' u64 position, u64 size, u32 check
// Numbers are little-endian; positions count bytes of the UTF-8 text; a
// check is FNV-1a of 32 bits. A reader stops at the first record that is
// cut short or fails its check.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace host::recoveryformat {

// The first line: what makes a file a copy, and of which version.
inline constexpr char kMagic[] = "scrivlet recovery 1\n";
inline constexpr qsizetype kMagicLength = sizeof kMagic - 1;
// Between the document's name and the code page's name.
inline constexpr char kNamesSeparator = '\0';
inline constexpr qsizetype kNamesSizeBytes = 4;
inline constexpr qsizetype kTextSizeBytes = 8;
inline constexpr qsizetype kCheckBytes = 4;

// A record's first byte: its kind.
inline constexpr char kInsertRecord = 'I';
inline constexpr char kRemoveRecord = 'D';
// The kind, the position and the size, before an insert's bytes.
inline constexpr qsizetype kRecordHeadBytes = 1 + 8 + 8;

// --- Writing ----------------------------------------------------------------

// A whole copy's header: opening (the first line, the names, the text's
// size), then the text, then closing (the check). The text is given, and
// written between the two, in the pieces it is held in, so it is not copied.
struct EncodedHeader {
    QByteArray opening;
    QByteArray closing;
};
EncodedHeader encodeHeader(
    QByteArrayView document, QByteArrayView codec, QByteArrayView textBefore, QByteArrayView textAfter);

// The journal records of one edit each, appended after the header.
QByteArray insertRecord(qint64 position, QByteArrayView bytes);
QByteArray removeRecord(qint64 position, qint64 length);

// --- Reading ----------------------------------------------------------------

// What a copy's bytes hold, as far as they could be read.
struct DecodedCopy {
    // Whether the names could be read; document and codec are empty otherwise.
    bool named = false;
    // The document's name as its bytes: a path, or "Untitled".
    QByteArray document;
    // The code page's name; null when the names hold no separator.
    QString codec;
    // The header's text with the records that could be read replayed into it.
    QByteArray text;
    // True only when every byte was read: the header and each record whole,
    // checked and applied.
    bool whole = false;
};
DecodedCopy decodeCopy(QByteArrayView bytes);

} // namespace host::recoveryformat
