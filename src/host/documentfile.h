// Reading and writing whole document files.
#pragma once

#include "errors.h"
#include "textcodec.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <initializer_list>

namespace host {

// Files larger than this are refused with ErrTooLarge.
constexpr qint64 kMaxDocumentBytes = qint64(1) << 30;

// Opens and reads the whole file. Failures to open (missing file, folder,
// refused permission) come back with their own numbers; a file that opens
// but is not text in the code page gives ErrNotText, one too large to hold
// ErrTooLarge. On success *utf8 holds the text as UTF-8 with CR LF breaks.
HostError readDocumentBytes(const QString &path, const TextCodec &codec, QByteArray *utf8);

// Writes the chunks, one after another, to a temporary file beside path and
// renames it over path only when everything reached the disk. A symbolic
// link keeps pointing where it pointed and its target is replaced; the old
// file's permission bits are kept. On failure the old file is untouched.
HostError writeFileAtomically(const QString &path, std::initializer_list<QByteArrayView> chunks);

} // namespace host
