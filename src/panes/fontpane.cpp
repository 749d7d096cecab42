/*
 * Builds the font pane's menu button, close button and list, and takes font names one at a time
 * through AddItem; the list starts empty.
 */
#include "fontpane.h"

#include "host/controls/pictures.h"

namespace panes {

FontPane::FontPane(QWidget *window, double verticalUnit)
    : PaneFrame(window, QStringLiteral("Frame3(1)"), tr("Font Viewer Pane"), verticalUnit)
{
    FontViewBttn = new host::SoftButton(this, QStringLiteral("FontViewBttn"),
        host::picture(QStringLiteral("menu")), QString(), 60, 30, 950, 330);
    FontViewBttn->setText(tr("Fonts"));
    FontViewBttn->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    FontViewBttn->setKind(host::SoftButton::Kind::Menu);
    SoftBttn1 = addCloseButton(QStringLiteral("SoftBttn1"));
    TreeView1 = new QListWidget(this);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    // Set before any name arrives, so an added item goes straight to its sorted place.
    TreeView1->setSortingEnabled(true);
    nameList(TreeView1);
    placeTwips(TreeView1, 0, 360, 2775, 3660);
}

void FontPane::AddItem(const QString &name)
{
    // A name added twice appears twice.
    TreeView1->addItem(name);
}

} // namespace panes
