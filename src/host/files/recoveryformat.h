// The bytes of a recovery copy, apart from the files and the thread that
// hold them: the format is written and read here, in one place, so that it
// can be tested in memory and a copy written by one start reads alike in
// the next.
//
// A copy is
//     "scrivlet recovery 2\n"
//     u32 size of the names, the document's name bytes, NUL, the code page's name
//     u8 the document's line-break style (0 CR LF, 1 LF, 2 CR)
//     u8 1 when its file starts with a byte order mark, else 0
//     u64 device, u64 inode, u64 size, i64 modification time (ns) of the file
//         when the copy began; all 0 for a document without one
//     u64 size of the text, the text
//     u32 check of everything after the first line
// followed by journal records, each checked on its own:
//     'I' u64 position, u64 size, the inserted bytes, u32 check
//     'D' u64 position, u64 size, u32 check
// Numbers are little-endian; positions count bytes of the UTF-8 text; a
// check is FNV-1a of 32 bits. A reader stops at the first record that
// fails its check; a last record cut short by the file's end is where the
// copy ends. Copies of version 1, without the style,
// the mark and the file's identity, read as CR LF without a mark.
#pragma once

#include "host/files/linebreaks.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace host::recoveryformat {

// The first line: what makes a file a copy, and of which version. Every
// version's first line is as long as this one.
inline constexpr char kMagic[] = "scrivlet recovery 2\n";
inline constexpr char kMagicVersion1[] = "scrivlet recovery 1\n";
inline constexpr qsizetype kMagicLength = sizeof kMagic - 1;
// Between the document's name and the code page's name.
inline constexpr char kNamesSeparator = '\0';
inline constexpr qsizetype kNamesSizeBytes = 4;
// The style, the mark and the file's identity, after the names.
inline constexpr qsizetype kDetailsBytes = 1 + 1 + 4 * 8;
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
// Which file a copy's document was when the copy began, to tell later
// whether the file has changed since.
struct FileIdentity {
    quint64 device = 0;
    quint64 inode = 0;
    quint64 size = 0;
    qint64 modifiedNs = 0;
    bool known() const { return device != 0 || inode != 0; }
    friend bool operator==(const FileIdentity &, const FileIdentity &) = default;
};

// What a copy says of its document besides its text.
struct CopyDetails {
    QByteArray document;
    QByteArray codec;
    LineBreak lineBreak = LineBreak::CrLf;
    bool mark = false;
    FileIdentity identity;
};

EncodedHeader encodeHeader(const CopyDetails &details, QByteArrayView textBefore, QByteArrayView textAfter);

// The journal records of one edit each, appended after the header.
QByteArray insertRecord(qint64 position, QByteArrayView bytes);
QByteArray removeRecord(qint64 position, qint64 length);

// --- Reading ----------------------------------------------------------------

// Whether bytes begin with a copy's first line, of any version: a file
// without it is no copy.
bool startsCopy(QByteArrayView bytes);

// What a copy's bytes hold, as far as they could be read.
struct DecodedCopy {
    // Whether the names could be read; document and codec are empty otherwise.
    bool named = false;
    // The document's name as its bytes: a path, or "Untitled".
    QByteArray document;
    // The code page's name; null when the names hold no separator.
    QString codec;
    // CR LF, no mark and an unknown file for a copy of version 1.
    LineBreak lineBreak = LineBreak::CrLf;
    bool mark = false;
    FileIdentity identity;
    // The text's size as the header gives it, before the records; 0 when
    // the header is cut short before it.
    quint64 textSize = 0;
    // The header's text with the records that could be read replayed into it.
    QByteArray text;
    // True when the header and every record were read, checked and applied,
    // except that the last record may be cut short by the end.
    bool whole = false;
};
DecodedCopy decodeCopy(QByteArrayView bytes);

} // namespace host::recoveryformat
