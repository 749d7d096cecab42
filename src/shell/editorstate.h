// Module-level state of the editor: created at start, never stored.
#pragma once

#include "editing/searchstate.h"

namespace shell {

struct EditorState : editing::SearchState {
    // The document has unsaved changes.
    bool Modified = false;
    // The last save question was answered Cancel.
    bool PromptCancelled = false;
};

} // namespace shell
