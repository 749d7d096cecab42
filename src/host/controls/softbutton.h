// A picture button of the toolbar band and the panes: a picture, a tooltip
// and a Click. It takes no keyboard focus, so typing stays in the document.
#pragma once

#include <QIcon>
#include <QToolButton>

namespace host {

class SoftButton : public QToolButton {
    Q_OBJECT
public:
    // Size and place in twips inside the parent.
    SoftButton(QWidget *parent, const QString &objectName, const QIcon &picture, const QString &toolTip,
               int leftTwips, int topTwips, int widthTwips = 375, int heightTwips = 375);

signals:
    void Click();
};

} // namespace host
