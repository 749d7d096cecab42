/*
 * Builds a strip that starts hidden inside the window, its parts placed in twips: an empty frame,
 * a search picture and a clickable label.
 */
#include "findbar.h"

#include "host/controls/pictures.h"

namespace editing {

using host::placeTwips;

FindBar::FindBar(QWidget *window, double verticalUnit)
    : QFrame(window)
    , place_(this, verticalUnit)
{
    setObjectName(QStringLiteral("Frame1"));
    setFrameShape(QFrame::NoFrame);
    place_.setGeometry(6720, 23, 7050, 392);

    Frame2 = new QFrame(this);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    Frame2->setFrameShape(QFrame::NoFrame);
    placeTwips(Frame2, 440, 0, 6615, 350);
    // Hidden on its own account, so showing the strip alone would not reveal it; ToggleFindBar
    // shows and hides it separately.
    Frame2->hide();

    auto *image = new QLabel(this);
    image->setObjectName(QStringLiteral("Image1"));
    image->setPixmap(host::picture(QStringLiteral("search")).pixmap(host::twipsToPixelsX(360, this)));
    placeTwips(image, 40, 20, 375, 375);

    Label1 = new host::ClickLabel(tr("FindBar"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    placeTwips(Label1, 480, 80, 2295, 375);

    hide();
}

} // namespace editing
