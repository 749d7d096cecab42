// The code page of document files: the system's 8-bit text encoding (the
// ANSI code page on Windows, the locale's codeset, normally UTF-8, here).
// A file that starts with a UTF-16 byte order mark is read, and saved back,
// in UTF-16 instead.
//
// The editor holds its text as UTF-8 with CR LF line breaks; these helpers
// move bytes between a file's encoding and that form, passing UTF-8 through
// without a round trip through QString.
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

// Where a document's text goes while it is read: the editor's UTF-8 with CR
// LF breaks, piece by piece, each piece whole characters.
class TextSink {
public:
    virtual ~TextSink() = default;
    // Drops what was appended, for a reader that starts over in another code
    // page; sizeHint is about the size the text will have.
    virtual HostError restart(qint64 sizeHint) = 0;
    virtual HostError append(QByteArrayView utf8) = 0;
};

// Decodes a file piece by piece as it is read, so no reader holds the whole
// file: each piece is checked and handed on at once. A character, or a CR
// that may start a CR LF, cut off at the end of a piece waits for the next.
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
    // What a document that is not text in the system's code page is tried
    // in: the legacy code page where the system's is UTF-8, else nothing.
    static const TextCodec *fallback();
    // The encodings of files that start with a UTF-16 byte order mark; a
    // document read in one is saved back in it, mark first.
    static const TextCodec &utf16Le();
    static const TextCodec &utf16Be();

    bool isValid() const { return valid_; }

    bool isUtf8() const { return encoding_ == QStringConverter::Utf8 && name_.isEmpty(); }
    QString name() const;
    // What a file in this encoding starts with: the byte order mark of the
    // UTF-16 codecs, nothing for a code page.
    QByteArrayView byteOrderMark() const { return mark_; }
    // CR LF in this encoding.
    QByteArray lineBreak() const;

    // File bytes to the editor's UTF-8. Fails with ErrNotText when the bytes
    // hold a NUL or a sequence that is not valid in this code page.
    HostError toEditor(QByteArray bytes, QByteArray *utf8) const { return takeToEditor(bytes, utf8); }
    // As toEditor, taking the bytes only when it succeeds; on failure they
    // are left as they were.
    HostError takeToEditor(QByteArray &bytes, QByteArray *utf8) const;
    // As toEditor, and also refuses every control character but TAB, CR, LF
    // and FF: whether bytes that may be in another code page read as text
    // in this one.
    HostError textToEditor(QByteArrayView bytes, QByteArray *utf8) const;
    // Editor UTF-8 to file bytes, without the byte order mark; *lossy is set
    // when characters could not be represented and were replaced.
    QByteArray fromEditor(QByteArrayView utf8, bool *lossy) const;

    // A decoder in pieces with the rules of toEditor, or with refuseControls
    // those of textToEditor; nullptr for a code page that has to be decoded
    // whole (more than one byte a character, or shifting states).
    std::unique_ptr<PieceDecoder> pieceDecoder(bool refuseControls) const;

private:
    QStringDecoder decoder() const;
    QStringEncoder encoder() const;
    HostError notText() const;

    QStringConverter::Encoding encoding_;
    QByteArray name_; // a code page that is not one of Qt's own encodings
    QByteArrayView mark_;
    bool valid_ = true;
};

// Bytes that start with a UTF-16 byte order mark (FF FE little-endian, FE FF
// big-endian) to the editor's UTF-8, the mark left out; *codec tells which of
// the two. Fails with ErrNotText, changing nothing, unless the length after
// the mark is even and the rest decodes without a lone surrogate and without
// a control character but TAB, CR, LF and FF.
HostError utf16ToEditor(QByteArrayView bytes, QByteArray *utf8, const TextCodec **codec);

// True when bytes are valid UTF-8 and hold no NUL.
bool isUtf8Text(QByteArrayView bytes);
// Turns every bare CR and bare LF into CR LF; returns bytes unchanged (and
// unshared) when there is nothing to convert.
QByteArray normalizeLineBreaks(QByteArray bytes);

} // namespace host
