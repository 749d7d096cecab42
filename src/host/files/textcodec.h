// The code page of document files: the system's 8-bit text encoding (the
// ANSI code page on Windows, the locale's codeset, normally UTF-8, here).
// A file that starts with a byte order mark is read, and saved back, in the
// encoding it names, mark first; one that is not UTF-8 in a code page
// chosen for it.
//
// The editor holds its text as UTF-8 with the file's own line breaks; these
// helpers move bytes between a file's encoding and that form, passing UTF-8
// through without a round trip through QString. A file that is UTF-8 but
// for a few stray bytes keeps them as they are, so it saves back unchanged.
#pragma once

#include "host/base/errors.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringConverter>
#include <QStringDecoder>
#include <QStringEncoder>

#include <memory>

namespace host {

// Where a document's text goes while it is read: the editor's UTF-8, piece
// by piece, each piece whole characters.
class TextSink {
public:
    virtual ~TextSink() = default;
    // Drops what was appended, for a reader that starts over in another code
    // page; sizeHint is about the size the text will have.
    virtual HostError restart(qint64 sizeHint) = 0;
    virtual HostError append(QByteArrayView utf8) = 0;
};

// Decodes a file piece by piece as it is read, so no reader holds the whole
// file: each piece is checked and handed on at once. A character cut off at
// the end of a piece waits for the next.
class PieceDecoder {
public:
    virtual ~PieceDecoder() = default;
    // piece holds what the last call held back, then the new bytes; on
    // return it holds what this call holds back. last: nothing follows.
    virtual HostError decode(QByteArray &piece, bool last, TextSink &sink) = 0;
};

class TextCodec {
public:
    explicit TextCodec(QStringConverter::Encoding encoding);
    // A code page by a name that Qt's converters know ("windows-1252",
    // "ISO-8859-2", "Shift_JIS"); isValid() tells whether it was found.
    explicit TextCodec(const QByteArray &name);

    // The system's codec; tests may replace it with setSystemCodec.
    static const TextCodec &system();
    static void setSystemCodec(const TextCodec *codec);
    // The code page of documents that are not UTF-8: SCRIVLET_CODEPAGE when
    // it names one Qt knows, otherwise windows-1252, the code page documents
    // written on Western Windows systems have. Lives as long as the program.
    static const TextCodec &legacy();
    // Whether a document that is not text in the system's code page is
    // tried in another: where the system's is UTF-8. Which one is
    // fallbackFor's choice.
    static const TextCodec *fallback();
    // The code page a file that is not UTF-8 is read in: SCRIVLET_CODEPAGE
    // when it is set (the user's word), else the one guessCodePage names for
    // the file's first bytes. Lives as long as the program.
    static const TextCodec &fallbackFor(QByteArrayView sample);
    // A code page by name, made once and kept for the program's life, as
    // documents keep pointers to the codec they were read in; windows-1252
    // for a name Qt does not know.
    static const TextCodec &named(const QByteArray &name);
    // The encodings of files that start with a UTF-16 byte order mark; a
    // document read in one is saved back in it, mark first.
    static const TextCodec &utf16Le();
    static const TextCodec &utf16Be();
    // UTF-8 whose file starts with the mark EF BB BF, written back first.
    static const TextCodec &utf8WithMark();

    bool isValid() const { return valid_; }

    bool isUtf8() const { return encoding_ == QStringConverter::Utf8 && name_.isEmpty(); }
    QString name() const;
    // What a file in this encoding starts with: its byte order mark, or
    // nothing for a code page.
    QByteArrayView byteOrderMark() const { return mark_; }

    // File bytes to the editor's UTF-8, line breaks as they are. Fails with
    // ErrNotText when the bytes hold a NUL, or a sequence that is not valid
    // in this code page; in UTF-8 a few stray bytes among many characters
    // stay in the text as they are (readsAsUtf8).
    HostError toEditor(QByteArray bytes, QByteArray *utf8) const { return takeToEditor(bytes, utf8); }
    // As toEditor, taking the bytes only when it succeeds; on failure they
    // are left as they were.
    HostError takeToEditor(QByteArray &bytes, QByteArray *utf8) const;
    // Editor UTF-8 to file bytes, without the byte order mark; *lossy is set
    // when characters could not be represented and were replaced.
    QByteArray fromEditor(QByteArrayView utf8, bool *lossy) const;

    // A decoder in pieces with the rules of toEditor; nullptr for a code
    // page that has to be decoded whole (more than one byte a character, or
    // shifting states).
    std::unique_ptr<PieceDecoder> pieceDecoder() const;

    // The failures of reading bytes that are not text in this encoding: a
    // NUL, and a byte or sequence it has no character for.
    HostError nulBytes() const;
    HostError notText() const;

private:
    QStringDecoder decoder() const;
    QStringEncoder encoder() const;

    QStringConverter::Encoding encoding_;
    QByteArray name_; // a code page that is not one of Qt's own encodings
    QByteArrayView mark_;
    bool valid_ = true;
};

// A file that is UTF-8 but for stray bytes opens as UTF-8 when its
// well-formed sequences outnumber its stray bytes this many times over.
// Measured: text in a code page pairs its bytes into UTF-8 sequences by
// chance, up to 0.4 per stray byte (EUC-JP; Shift_JIS, GBK, Big5 and EUC-KR
// 0.2 to 0.3, Latin-1 and Cyrillic none); UTF-8 changelogs with a few Latin-1
// names pasted in have 17 and more. Four keeps ten times clear of the first.
constexpr qsizetype kSequencesPerStrayByte = 4;
// Whether bytes with these counts are UTF-8 text.
bool readsAsUtf8(qsizetype sequences, qsizetype stray, bool nul);

// Bytes that start with a UTF-16 byte order mark (FF FE little-endian, FE FF
// big-endian) to the editor's UTF-8, the mark left out; *codec tells which of
// the two. Fails with ErrNotText, changing nothing, unless the length after
// the mark is even and the rest decodes without a lone surrogate and without
// a control character but TAB, CR, LF and FF, and looks like UTF-16 text
// rather than a code page's text that starts with "ÿþ" (plausibleUtf16).
HostError utf16ToEditor(QByteArrayView bytes, QByteArray *utf8, const TextCodec **codec);

// True when bytes are valid UTF-8 and hold no NUL.
bool isUtf8Text(QByteArrayView bytes);

} // namespace host
