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
    // The encoding the document was read in and is saved back in (a legacy
    // code page, or UTF-16 with its byte order mark); null for the system's
    // code page.
    const host::TextCodec *DocumentCodec = nullptr;
    // A recovered text's file that changed after its copy was made: a save
    // there asks first, until one succeeds.
    QString ChangedFile;
};

} // namespace shell
