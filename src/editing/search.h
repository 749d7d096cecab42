// Text search: Find Next from the caret, up or down, exactly or with case
// ignored, and the FindBar toggle.
#pragma once

#include "searchstate.h"

class QWidget;

namespace host {
class RichTextBox;
}

namespace editing {

class FindBar;

// Selects the next match of SearchText from the caret in the chosen
// direction, or says that the search has finished; the surface then has the
// focus. Positions are 1-based here, 0-based on the surface.
void FindNextMatch(SearchState &state, host::RichTextBox &txtNote);

// The logo's click: moves the never-shown strip between its two places and
// sends the focus to the find box or to the surface accordingly.
void ToggleFindBar(FindBar &Frame1, QWidget &txtFind, host::RichTextBox &txtNote);

} // namespace editing
