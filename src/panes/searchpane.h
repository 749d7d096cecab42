// The search pane: the find box, the Find button, Match Case, the direction
// buttons and a logo box, over an empty tree.
#pragma once

#include "paneframe.h"

#include "host/controls/clicklabel.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

#include <array>

namespace panes {

class SearchPane : public PaneFrame {
    Q_OBJECT
public:
    SearchPane(QWidget *window, double verticalUnit);

    QWidget *list() const override { return TreeView2; }

    host::SoftButton *SearchPaneBttn;
    host::SoftButton *SoftBttn6; // close
    QTreeWidget *TreeView2; // stays empty
    QFrame *Frame4; // logo and title
    host::ClickLabel *Picture1; // the logo; its click toggles the FindBar
    std::array<QLabel *, 3> Label50 {};
    QLabel *Label4;
    QFrame *Frame5; // the find controls
    QLabel *Label3_0;
    QLineEdit *txtFind;
    QPushButton *cmdFind;
    QCheckBox *chkCase;
    std::array<QRadioButton *, 2> optDirection {};
    // Never shown.
    QLabel *Label3_1;
    QLineEdit *Text1;
    QPushButton *Command1;
    QPushButton *Command2;

private:
    void fitTexts();
};

} // namespace panes
