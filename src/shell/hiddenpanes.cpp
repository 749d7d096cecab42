/*
 * Makes two menu items and two toolbar buttons visible, leaving the items' ticks unchanged.
 */
#include "hiddenpanes.h"

#include "frmsdi.h"

#include <QAction>

namespace shell {

void ShowHiddenPanes(FrmSdi &w)
{
    w.mnuFileViewer->setVisible(true);
    w.mnuFontView->setVisible(true);
    w.picToolbar->FileViewBttn->setVisible(true);
    w.picToolbar->SoftBttn4->setVisible(true);
}

} // namespace shell
