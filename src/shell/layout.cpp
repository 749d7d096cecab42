/*
 * Places the editor and the Frame3 panes with one set of offsets while the toolbar shows and
 * another while it is hidden. Switching the toolbar changes the band first, because the layout and
 * the menu tick both read its state.
 */
#include "layout.h"

#include "frmsdi.h"

#include <cmath>

namespace shell {

namespace {
bool paneOpen(const FrmSdi &w)
{
    return w.mnuFontView->isChecked() || w.mnuSearchFind->isChecked() || w.mnuFileViewer->isChecked();
}

void setListHeights(FrmSdi &w, float twips)
{
    for (panes::PaneFrame *pane : w.Frame3)
        pane->setListHeight(twips);
}

void setPaneTops(FrmSdi &w, float top)
{
    for (panes::PaneFrame *pane : w.Frame3)
        pane->SetTop(top);
}
} // namespace

void LayoutEditor(FrmSdi &w)
{
    if (!w.txtNote || !w.mnuFileViewer)
        return; // still being built
    if (!w.picToolbar->isHidden()) {
        // The absolute value keeps the height from going negative: a ScaleHeight of 300 gives 100,
        // not -100.
        w.txtNote->SetHeight(std::fabs(w.ScaleHeight() - 400));
        w.txtNote->SetTop(400);
        setListHeights(w, std::fabs(w.Height() - 1560));
        setPaneTops(w, 430);
        w.Image2_3->setVisible(true);
    } else {
        w.txtNote->SetHeight(w.ScaleHeight());
        w.txtNote->SetTop(0);
        setPaneTops(w, 30);
        setListHeights(w, std::fabs(w.Height() - 1100));
        w.Image2_3->setVisible(false);
    }
    // At a width of 7000 the editor gets 4060 with a pane ticked, otherwise 6880.
    w.txtNote->SetWidth(paneOpen(w) ? std::fabs(w.Width() - 2940) : std::fabs(w.Width() - 120));
}

void ToggleToolbar(FrmSdi &w)
{
    w.picToolbar->setVisible(w.picToolbar->isHidden());
    w.mnuOptionsToolbar->setChecked(!w.picToolbar->isHidden());
    LayoutEditor(w);
}

void SyncToolbarTick(FrmSdi &w)
{
    w.mnuOptionsToolbar->setChecked(!w.picToolbar->isHidden());
}

} // namespace shell
