// Module-level state of the editor: created at start, never stored.
#pragma once

#include "editing/searchstate.h"

namespace host {
class TextCodec;
}

namespace shell {

struct EditorState : editing::SearchState {
    // The document has unsaved changes.
    bool Modified = false;
    // The last save question was answered Cancel.
    bool PromptCancelled = false;
    // The code page the document was read in and is saved back in; null
    // for the system's.
    const host::TextCodec *DocumentCodec = nullptr;
};

} // namespace shell
