/*
 * Gives the side panes their common frame. The constructor places it, draws the border strips and
 * leaves it hidden; the derived constructor then adds the controls. Later calls to setListHeight
 * size whatever list the derived class returns.
 */
#include "paneframe.h"

#include "host/controls/pictures.h"

#include <QPalette>

#include <algorithm>

namespace panes {

namespace {
// The thin picture strips along the top and the two sides of a pane.
QFrame *borderStrip(QWidget *pane, int left, int top, int width, int height)
{
    auto *strip = new QFrame(pane);
    strip->setFrameShape(QFrame::NoFrame);
    strip->setAutoFillBackground(true);
    QPalette p = strip->palette();
    p.setColor(QPalette::Window, p.color(QPalette::Mid));
    strip->setPalette(p);
    // At least one pixel, so a thin strip cannot vanish in rounding.
    strip->setGeometry(host::twipsToPixelsX(left, pane), host::twipsToPixelsY(top, pane),
        std::max(1, host::twipsToPixelsX(width, pane)), std::max(1, host::twipsToPixelsY(height, pane)));
    return strip;
}
} // namespace

PaneFrame::PaneFrame(QWidget *window, const QString &objectName, const QString &paneName, double verticalUnit)
    : QFrame(window)
    , place_(this, verticalUnit)
{
    setObjectName(objectName);
    setAccessibleName(paneName);
    setFrameShape(QFrame::NoFrame);
    setAutoFillBackground(true);
    place_.setGeometry(20, 430, 2840, 50000);
    // Made before the derived class's controls, so those lie above the strips unless they are
    // lowered.
    borderStrip(this, 0, 0, 2840, 30);
    borderStrip(this, 0, 0, 30, 57667);
    borderStrip(this, 2810, 0, 30, 57667);
    hide();
}

void PaneFrame::setListHeight(float twips)
{
    listHeight_ = twips;
    // list() is pure virtual here, so this must wait until the derived constructor has made its
    // list. A height of -300 stays in listHeight_, but the widget gets 0.
    if (QWidget *l = list())
        l->resize(l->width(), std::max(0, host::twipsToPixelsY(twips, this)));
}

host::SoftButton *PaneFrame::addCloseButton(const QString &objectName)
{
    // No tooltip, but a name.
    auto *button = new host::SoftButton(
        this, objectName, host::picture(QStringLiteral("close")), QString(), 2400, 60, 330, 290);
    button->setAccessibleName(tr("Close %1").arg(accessibleName()));
    return button;
}

} // namespace panes
