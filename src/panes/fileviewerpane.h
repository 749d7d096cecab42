// The file viewer pane: drives, folders and chosen kinds of files as a tree.
#pragma once

#include "paneframe.h"

#include "host/controls/treeview.h"

namespace panes {

class FileViewerPane : public PaneFrame {
    Q_OBJECT
public:
    FileViewerPane(QWidget *window, double verticalUnit);

    QWidget *list() const override { return TreeView3; }

    host::SoftButton *SoftBttn7; // opens the filter popup
    host::SoftButton *SoftBttn8; // close
    host::TreeView *TreeView3;
};

} // namespace panes
