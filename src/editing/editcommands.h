// The Edit menu's commands on the document surface.
#pragma once

namespace host {
class RichTextBox;
}

namespace editing {

// Undo and Redo: queues Ctrl+Z for the surface, whose own undo toggles.
void SendUndoKey(host::RichTextBox &note);
void CutToClipboard(host::RichTextBox &note);
void CopyToClipboard(host::RichTextBox &note);
void PasteFromClipboard(host::RichTextBox &note);
void DeleteAtCaret(host::RichTextBox &note);
void SelectAll(host::RichTextBox &note);
void InsertTimeDate(host::RichTextBox &note);

} // namespace editing
