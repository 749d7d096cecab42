// A picture button of the toolbar band and the panes: a picture, a tooltip
// and a Click. A click leaves the keyboard focus where it was, so typing
// stays in the document; Tab reaches it, and Space clicks it.
#pragma once

#include <QIcon>
#include <QToolButton>

namespace host {

class SoftButton : public QToolButton {
    Q_OBJECT
public:
    // What a click does, as assistive technology is told it.
    enum class Kind {
        Command, // runs a command
        Menu, // opens a popup menu
        Title, // names its pane and does nothing
    };

    // Size and place in twips inside the parent. The tooltip, when there is
    // one, is also the button's name for assistive technology.
    SoftButton(QWidget *parent, const QString &objectName, const QIcon &picture, const QString &toolTip,
        int leftTwips, int topTwips, int widthTwips = 375, int heightTwips = 375);

    Kind kind() const { return kind_; }
    // A title takes no keyboard focus.
    void setKind(Kind kind);

signals:
    void Click();

private:
    Kind kind_ = Kind::Command;
};

} // namespace host
