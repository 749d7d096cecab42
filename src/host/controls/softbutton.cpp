#include "host/controls/softbutton.h"

#include "host/controls/units.h"

#include <algorithm>

namespace host {

SoftButton::SoftButton(QWidget *parent, const QString &objectName, const QIcon &picture, const QString &toolTip,
                       int leftTwips, int topTwips, int widthTwips, int heightTwips)
    : QToolButton(parent)
{
    setObjectName(objectName);
    setAutoRaise(true);
    setFocusPolicy(Qt::NoFocus);
    setToolTip(toolTip);
    setIcon(picture);
    setGeometry(twipsToPixelsX(leftTwips, parent), twipsToPixelsY(topTwips, parent),
                twipsToPixelsX(widthTwips, parent), twipsToPixelsY(heightTwips, parent));
    // Room for the raised frame around the picture.
    const int side = std::min(width(), height());
    const int padding = std::max(2, side / 8);
    const int iconSide = std::max(1, side - 2 * padding);
    setIconSize(QSize(iconSide, iconSide));
    connect(this, &QToolButton::clicked, this, &SoftButton::Click);
}

} // namespace host
