// The font viewer pane: a sorted list of the screen's fonts.
#pragma once

#include "paneframe.h"

#include <QListWidget>

namespace panes {

class FontPane : public PaneFrame {
    Q_OBJECT
public:
    FontPane(QWidget *window, double verticalUnit);

    QWidget *list() const override { return TreeView1; }
    // Adds a name; the list keeps itself sorted.
    void AddItem(const QString &name);

    host::SoftButton *FontViewBttn; // opens the style popup
    host::SoftButton *SoftBttn1; // close
    QListWidget *TreeView1;
};

} // namespace panes
