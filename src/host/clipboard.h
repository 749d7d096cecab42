// The system clipboard, in its plain-text form only.
#pragma once

#include <QString>

namespace host {

// The clipboard's text; the empty text when it holds none.
QString ClipboardText();
void SetClipboardText(const QString &text);

} // namespace host
