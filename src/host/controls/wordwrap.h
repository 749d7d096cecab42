// Word wrap for a read-only view of a long text, such as the readme.
#pragma once

namespace host {

class RichTextBox;

// Lines wrap at word boundaries, to the width of the box.
void WrapAtWords(RichTextBox &box);

} // namespace host
