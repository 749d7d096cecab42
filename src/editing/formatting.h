// The editor's font and colours: the font and background colour dialogs and
// the font viewer's list and popup menu.
#pragma once

#include <QPoint>
#include <QString>

#include <array>
#include <cstdint>

class QAction;
class QMenu;
class QWidget;

namespace host {
class CommonDialog;
class RichTextBox;
} // namespace host

namespace editing {

// What the formatting commands read and write; the main window owns all of it.
struct Formatting {
    host::RichTextBox &txtNote;
    host::CommonDialog &CMDialog1;
    bool &Modified;
    // The window's client area: the popup's place is in its units.
    QWidget &client;
    QAction &mnuOptionsToolbar;
    QMenu &mnuFontViewer1;
    // Bold, Italics, Underline, a separator, Font Size.
    std::array<QAction *, 5> &mnuFontView1;
    // 8 to 72 points, a separator, Other.
    std::array<QAction *, 11> &mnuFontSize;
    // The size item taken to carry the tick.
    std::int16_t &FontSizeIndex;
};

// The font dialog: font and text colour for the whole text, and the
// printer's text colour. Nothing changes when a step fails or the dialog is
// cancelled; Modified stays as it was.
void ChooseFont(Formatting &f);
// The colour dialog for the background.
void ChooseBackColor(Formatting &f);

// The font viewer's menu button: the popup under the pane's title row.
void ShowFontViewerPopup(Formatting &f);
// Where the popup opens, in the client area's pixels.
QPoint FontViewerPopupPlace(const Formatting &f);
// Bold, Italics, Underline: flips the item's tick and the font's own style.
void FontStyleClick(Formatting &f, int index);
// A font of the list: its name and the three ticks as the style.
void FontListClick(Formatting &f, const QString &name);
void FontSizeClick(Formatting &f, int index);

} // namespace editing
