/*
 * Builds the file viewer's title row and tree; PaneFrame has already placed and hidden the frame,
 * and nothing here fills the tree or connects a signal.
 */
#include "fileviewerpane.h"

#include "host/controls/pictures.h"

namespace panes {

FileViewerPane::FileViewerPane(QWidget *window, double verticalUnit)
    : PaneFrame(window, QStringLiteral("Frame3(2)"), tr("File Viewer Pane"), verticalUnit)
{
    SoftBttn7 = new host::SoftButton(this, QStringLiteral("SoftBttn7"), host::picture(QStringLiteral("menu")),
        QString(), 60, 30, 950, 330);
    SoftBttn7->setText(tr("Files"));
    SoftBttn7->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    SoftBttn7->setKind(host::SoftButton::Kind::Menu);
    SoftBttn8 = addCloseButton(QStringLiteral("SoftBttn8"));
    TreeView3 = new host::TreeView(this);
    TreeView3->setObjectName(QStringLiteral("TreeView3"));
    // Copies the accessible name that PaneFrame's constructor set from the pane name.
    nameList(TreeView3);
    placeTwips(TreeView3, 0, 360, 2775, 4335);
}

} // namespace panes
