// A side pane: a borderless frame at the left of the main window with a
// title row (a title or menu button, a close button, thin border strips)
// and a list below it. Its place is kept in the window's units.
#pragma once

#include "host/controls/softbutton.h"
#include "host/controls/units.h"

#include <QFrame>

namespace panes {

class PaneFrame : public QFrame {
    Q_OBJECT
public:
    // Design place: Left 20, Top 430 units, Width 2840, Height 50000 units.
    // paneName is what assistive technology calls the pane.
    PaneFrame(QWidget *window, const QString &objectName, const QString &paneName, double verticalUnit);

    host::Placement &place() { return place_; }
    float Top() const { return place_.Top(); }
    void SetTop(float top) { place_.setTop(top); }

    // The list below the title row; its height in twips is set by the layout.
    virtual QWidget *list() const = 0;
    void setListHeight(float twips);
    float listHeight() const { return listHeight_; }

protected:
    // Adds the title row's close button (at 2400,60, 330x290), named
    // "Close" and the pane's name.
    host::SoftButton *addCloseButton(const QString &objectName);
    // Names the list below the title row after the pane.
    void nameList(QWidget *list) const { list->setAccessibleName(accessibleName()); }
    // Places a child in twips inside the pane.
    static void placeTwips(QWidget *child, int left, int top, int width, int height)
    {
        host::placeTwips(child, left, top, width, height);
    }

private:
    host::Placement place_;
    float listHeight_ = 0;
};

} // namespace panes
