// The main window's search wiring: the search pane's controls, Find Next
// and the FindBar strip.
#include "frmsdi.h"

#include "editing/search.h"

#include <QAction>

namespace shell {

void FrmSdi::createSearch()
{
    // Made before the connections at the end, which need its Label1.
    Frame1 = new editing::FindBar(client, host::kMainWindowVerticalUnit);

    panes::SearchPane *pane = searchPane;
    connect(pane->cmdFind, &QPushButton::clicked, this, [this] {
        // Find Next reads state.SearchText, so text typed after this click has no effect on it
        // until the button is clicked again.
        state.SearchText = searchPane->txtFind->text();
        editing::FindNextMatch(state, *txtNote);
    });
    connect(pane->chkCase, &QCheckBox::clicked, this,
        [this] { state.MatchCase = searchPane->chkCase->isChecked() ? 1 : 0; });
    // Each handler captures index by value, because the loop variable is gone by the time a button
    // is clicked.
    for (std::int16_t index : { editing::SearchUp, editing::SearchDown })
        connect(pane->optDirection[std::size_t(index)], &QRadioButton::clicked, this,
            [this, index] { state.SearchDirection = index; });
    // With no search text yet, this toggles the search pane instead of searching.
    onClick(mnuSearchFindNext, [this] {
        if (state.SearchText.isEmpty())
            panes::ToggleSearchPane(*panes);
        else
            editing::FindNextMatch(state, *txtNote);
    });
    const auto toggleFindBar = [this] { editing::ToggleFindBar(*Frame1, *searchPane->txtFind, *txtNote); };
    connect(pane->Picture1, &host::ClickLabel::Click, this, toggleFindBar);
    connect(Frame1->Label1, &host::ClickLabel::Click, this, toggleFindBar);
}

} // namespace shell
