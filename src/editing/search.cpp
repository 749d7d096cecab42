#include "search.h"

#include "findbar.h"

#include "host/controls/richtextbox.h"
#include "host/controls/textsearch.h"
#include "host/dialogs/hostui.h"

namespace editing {

void FindNextMatch(SearchState &state, host::RichTextBox &txtNote)
{
    // The empty text finds nothing and moves nothing.
    if (state.SearchText.isEmpty()) {
        txtNote.SetFocus();
        return;
    }
    const std::int32_t selStart = txtNote.SelStart();
    const std::int32_t offset = state.LastFoundPos == selStart ? 1 : 0;
    const std::int32_t start = selStart + offset;

    // Case is ignored by upper-casing both sides one character at a time;
    // the surface's own bytes are searched, nothing is copied.
    const host::TextPattern pattern(state.SearchText, state.MatchCase != 0);
    std::int32_t pos; // 1-based
    if (state.SearchDirection == SearchDown) {
        // At or after position start + 1.
        pos = txtNote.FindText(pattern, start, true) + 1;
    } else if (start - 1 < 1) {
        pos = start - 1;
    } else {
        // Positions start - 1 downwards.
        pos = txtNote.FindText(pattern, start - 2, false) + 1;
    }

    if (pos < 1) {
        host::MsgBox(QStringLiteral("Scrivlet has finished searching the document"), host::MsgButtons::OkOnly,
            host::MsgIcon::None, host::appTitle());
    } else {
        txtNote.SetSelStart(pos - 1);
        txtNote.SetSelLength(std::int32_t(state.SearchText.size()));
    }
    state.LastFoundPos = txtNote.SelStart();
    txtNote.SetFocus();
}

void ToggleFindBar(FindBar &Frame1, QWidget &txtFind, host::RichTextBox &txtNote)
{
    if (Frame1.Left() == FindBarClosedLeft) {
        Frame1.SetLeft(310);
        Frame1.Frame2->show();
        txtFind.setFocus(Qt::OtherFocusReason);
    } else {
        Frame1.Frame2->hide();
        Frame1.SetLeft(FindBarClosedLeft);
        txtNote.SetFocus();
    }
}

} // namespace editing
