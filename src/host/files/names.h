// File names as the host spells them. A host name is a sequence of bytes,
// most often UTF-8 but not always; in memory it is a QString that carries
// every name exactly: valid UTF-8 decodes as usual, and each byte that is
// not part of it becomes one of the 128 private-use code points U+F780 to
// U+F7FF (byte 0x80 to 0xFF). A valid sequence that would itself decode into
// that range is taken byte by byte too, so bytes -> text -> bytes is exact
// for every name.
#pragma once

#include "host/base/errors.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace host {

// The text that carries bytes.
QString decodeName(QByteArrayView bytes);
// The bytes that text carries. A text that carries no name (a lone
// surrogate, or escapes of bytes that together form UTF-8) comes back
// encoded as well as it can be; carriesName tells them apart.
QByteArray encodeName(const QString &text);
// True when text is exactly what decodeName gives for some bytes, none of
// them NUL.
bool carriesName(const QString &text);
// Error 52, for a text that carries no name.
HostError badFileName();

// The text shown for a name: each escaped byte as U+FFFD.
QString displayName(const QString &text);
// A name as Qt's own file dialogs decode it, each stray byte as U+FFFD.
QString lossyName(QByteArrayView bytes);

} // namespace host
