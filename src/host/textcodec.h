// The code page of document files: the system's 8-bit text encoding (the
// ANSI code page on Windows, the locale's codeset, normally UTF-8, here).
//
// The editor holds its text as UTF-8 with CR LF line breaks; these helpers
// move bytes between a file's encoding and that form, passing UTF-8 through
// without a round trip through QString.
#pragma once

#include "errors.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringConverter>

namespace host {

class TextCodec {
public:
    explicit TextCodec(QStringConverter::Encoding encoding);

    // The system's codec; tests may replace it with setSystemCodec.
    static const TextCodec &system();
    static void setSystemCodec(const TextCodec *codec);

    QStringConverter::Encoding encoding() const { return encoding_; }
    bool isUtf8() const { return encoding_ == QStringConverter::Utf8; }
    QString name() const;

    // File bytes to the editor's UTF-8. Fails with ErrNotText when the bytes
    // hold a NUL or a sequence that is not valid in this code page.
    HostError toEditor(QByteArray bytes, QByteArray *utf8) const;
    // Editor UTF-8 to file bytes; *lossy is set when characters could not be
    // represented and were replaced.
    QByteArray fromEditor(QByteArrayView utf8, bool *lossy) const;

private:
    QStringConverter::Encoding encoding_;
};

// True when bytes are valid UTF-8 and hold no NUL.
bool isUtf8Text(QByteArrayView bytes);
// Turns every bare CR and bare LF into CR LF; returns bytes unchanged (and
// unshared) when there is nothing to convert.
QByteArray normalizeLineBreaks(QByteArray bytes);

} // namespace host
