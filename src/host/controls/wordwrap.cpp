/*
 * Switches a text box to Scintilla's wrapping at word boundaries.
 */
#include "host/controls/wordwrap.h"

#include "host/controls/richtextbox.h"

namespace host {

void WrapAtWords(RichTextBox &box)
{
    box.setWrapMode(QsciScintilla::WrapWord);
}

} // namespace host
