// The toolbar band under the menu bar: picture buttons in groups, a grip,
// separator bars and a rule. A click on its empty part is its Click.
#pragma once

#include "host/controls/softbutton.h"
#include "host/controls/units.h"

#include <QWidget>

namespace shell {

class ToolbarBand : public QWidget {
    Q_OBJECT
public:
    ToolbarBand(QWidget *client, double verticalUnit);

    host::Placement &place() { return place_; }

    host::SoftButton *imgFileNew;
    host::SoftButton *imgFileOpenButton;
    host::SoftButton *imgSaveButton;
    host::SoftButton *imgPrintButton;
    host::SoftButton *imgBrowseButton;
    host::SoftButton *SoftBttn2; // Undo
    host::SoftButton *imgRedo;
    host::SoftButton *imgCutButton;
    host::SoftButton *imgCopyButton;
    host::SoftButton *imgPasteButton;
    host::SoftButton *SoftBttn3; // Delete
    host::SoftButton *imgFontButton;
    host::SoftButton *imgColorButton;
    host::SoftButton *SoftBttn5; // search pane
    host::SoftButton *FileViewBttn; // file viewer pane, hidden
    host::SoftButton *SoftBttn4; // font viewer pane, hidden

signals:
    void Click();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    host::Placement place_;
};

} // namespace shell
