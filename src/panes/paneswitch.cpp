/*
 * Toggles the three side panes so that opening one first closes another that is open. The menu
 * ticks are the state: openOrClose acts on the tick as it stands before the change and flip
 * reverses it afterwards, so these two calls must keep their order. The toggles call each other to
 * close a pane, and this ends at once because the pane being closed is the only one ticked.
 */
#include "paneswitch.h"

#include "host/system/busypointer.h"
#include "host/system/screenfonts.h"

namespace panes {

namespace {
// Shows or hides the pane and moves the editor by PaneShift; the editor's
// place is read and written back, so the move is relative.
void openOrClose(PaneSwitch &p, PaneFrame &frame, QAction &mark)
{
    // A set tick means the pane is open and must close. An editor at Left 2820 and Width 6000 goes
    // to 0 and 8820; opening takes it back.
    if (mark.isChecked()) {
        frame.setVisible(false);
        p.txtNote.SetLeft(p.txtNote.Left() - PaneShift);
        p.txtNote.SetWidth(p.txtNote.Width() + PaneShift);
    } else {
        frame.setVisible(true);
        frame.raise();
        p.txtNote.SetLeft(p.txtNote.Left() + PaneShift);
        p.txtNote.SetWidth(p.txtNote.Width() - PaneShift);
    }
}

void flip(QAction &mark)
{
    mark.setChecked(!mark.isChecked());
}
} // namespace

void ToggleSearchPane(PaneSwitch &p)
{
    if (p.mnuFontView.isChecked())
        ToggleFontPane(p);
    else if (p.mnuFileViewer.isChecked())
        ToggleFileViewerPane(p);
    openOrClose(p, p.searchPane, p.mnuSearchFind);
    flip(p.mnuSearchFind);
}

void ToggleFontPane(PaneSwitch &p)
{
    if (p.mnuSearchFind.isChecked())
        ToggleSearchPane(p);
    else if (p.mnuFileViewer.isChecked())
        ToggleFileViewerPane(p);
    if (!p.FontListLoaded) {
        // Index 0 of the screen's list is left out.
        const QStringList fonts = p.screenFonts ? p.screenFonts() : host::screenFonts();
        for (qsizetype i = 1; i < fonts.size(); ++i)
            p.fontPane.AddItem(fonts.at(i));
        p.FontListLoaded = true;
    }
    openOrClose(p, p.fontPane, p.mnuFontView);
    flip(p.mnuFontView);
}

void ToggleFileViewerPane(PaneSwitch &p)
{
    if (p.mnuSearchFind.isChecked())
        ToggleSearchPane(p);
    else if (p.mnuFontView.isChecked())
        ToggleFontPane(p);
    if (p.mnuFileViewer.isChecked()) {
        openOrClose(p, p.fileViewerPane, p.mnuFileViewer);
        flip(p.mnuFileViewer);
        return;
    }
    openOrClose(p, p.fileViewerPane, p.mnuFileViewer);
    host::BusyPointer busy;
    flip(p.mnuFileViewer);
    if (p.FileTreeBuilt)
        return;
    // Set before the build, so a toggle made while buildFileTree runs does not start a second one.
    p.FileTreeBuilt = true;
    if (p.buildFileTree)
        p.buildFileTree();
}

} // namespace panes
