// The FindBar strip of the main window. It is never shown; its Left is the
// only record of whether it counts as open or closed.
#pragma once

#include "host/controls/clicklabel.h"
#include "host/controls/units.h"

#include <QFrame>

namespace editing {

// Left of the strip when it counts as closed.
constexpr float FindBarClosedLeft = 5580;

class FindBar : public QFrame {
    Q_OBJECT
public:
    // Left 6720, Top 23, Width 7050, Height 392, hidden.
    FindBar(QWidget *window, double verticalUnit);

    float Left() const { return place_.Left(); }
    void SetLeft(float left) { place_.setLeft(left); }

    QFrame *Frame2; // hidden, empty
    host::ClickLabel *Label1; // "FindBar"

private:
    host::Placement place_;
};

} // namespace editing
