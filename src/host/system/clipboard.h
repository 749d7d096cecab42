// The system clipboard, in its plain-text form only.
//
// Another program may hold the clipboard open for a moment. Qt reports no
// failure then: it keeps the other program's text on setting and returns
// the empty text on reading. These calls fail with ErrCantOpenClipboard
// instead, so that a command can leave the document alone.
#pragma once

#include "host/base/errors.h"

#include <QString>

#include <functional>

namespace host {

// The clipboard's text; the empty text when it holds none.
QString ClipboardText();
HostError GetClipboardText(QString *text);
// Fails when the clipboard did not take the text.
HostError SetClipboardText(const QString &text);

// Whether the clipboard can be opened now, asked before every use; tests
// stand in for a program that holds it. Null restores the platform's answer.
void setClipboardProbe(std::function<bool()> probe);

} // namespace host
