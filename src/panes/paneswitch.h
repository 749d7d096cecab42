// Opening and closing the three side panes, one at a time. The tick of a
// pane's View-menu item is the only record that it is open.
#pragma once

#include "fileviewerpane.h"
#include "fontpane.h"
#include "searchpane.h"

#include "host/controls/richtextbox.h"

#include <QAction>
#include <QStringList>

#include <functional>

namespace panes {

// The room an open pane takes from the editor, in twips.
constexpr float PaneShift = 2820;

// What the toggles read and write; the main window owns all of it.
struct PaneSwitch {
    host::RichTextBox &txtNote;
    SearchPane &searchPane;
    FontPane &fontPane;
    FileViewerPane &fileViewerPane;
    QAction &mnuSearchFind;
    QAction &mnuFontView;
    QAction &mnuFileViewer;
    bool &FontListLoaded;
    bool &FileTreeBuilt;
    // The file tree's first build.
    std::function<void()> buildFileTree;
    // The screen's fonts by index.
    std::function<QStringList()> screenFonts;
};

void ToggleSearchPane(PaneSwitch &p);
void ToggleFontPane(PaneSwitch &p);
void ToggleFileViewerPane(PaneSwitch &p);

} // namespace panes
