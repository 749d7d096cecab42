/*
 * Builds the band once, in its constructor, and draws the rest on each paint. The constructor
 * places the buttons at fixed twip offsets, while the grip, the separator bars and the lower rule
 * are no widgets but are filled in by the paint handler. Button offsets and separator offsets are
 * separate literals, so moving a group means changing both. A left click released on the band
 * itself leaves as the Click signal.
 */
#include "toolbar.h"

#include "host/controls/pictures.h"

#include <QFont>
#include <QMouseEvent>
#include <QPainter>

namespace shell {

namespace {
host::SoftButton *button(
    QWidget *band, const char *name, const char *picture, const QString &tip, int left, int top)
{
    return new host::SoftButton(
        band, QString::fromLatin1(name), host::picture(QString::fromLatin1(picture)), tip, left, top);
}

// Offsets in twips from the band's own corner, turned into pixels only when painting.
struct Bar {
    int left, top;
};
// Vertical separator bars of 30 x 390 twips between the button groups.
constexpr Bar kSeparators[] = { { 1245, 15 }, { 2085, 15 }, { 2940, 15 }, { 4515, 15 }, { 5355, 0 } };
} // namespace

ToolbarBand::ToolbarBand(QWidget *client, double verticalUnit)
    : QWidget(client)
    , place_(this, verticalUnit)
{
    setObjectName(QStringLiteral("picToolbar"));
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setPointSizeF(8.25);
    f.setBold(true);
    setFont(f);
    // Design place: Top 35 twips, Height 427 twips, in the window's vertical units.
    place_.setGeometry(0, float(35 / verticalUnit), 19500, float(427 / verticalUnit));

    imgFileNew = button(this, "imgFileNew", "new", tr("New"), 90, 5);
    imgFileOpenButton = button(this, "imgFileOpenButton", "open", tr("Open"), 465, 5);
    imgSaveButton = button(this, "imgSaveButton", "save", tr("Save"), 840, 5);
    imgPrintButton = button(this, "imgPrintButton", "print", tr("Print"), 1305, 5);
    imgBrowseButton = button(this, "imgBrowseButton", "browser", tr("Preview in Browser"), 1680, 5);
    SoftBttn2 = button(this, "SoftBttn2", "undo", tr("Undo"), 2145, 5);
    imgRedo = button(this, "imgRedo", "redo", tr("Redo"), 2525, 5);
    imgCutButton = button(this, "imgCutButton", "cut", tr("Cut"), 2985, 5);
    imgCopyButton = button(this, "imgCopyButton", "copy", tr("Copy"), 3360, 5);
    imgPasteButton = button(this, "imgPasteButton", "paste", tr("Paste"), 3735, 5);
    SoftBttn3 = button(this, "SoftBttn3", "delete", tr("Delete"), 4110, 5);
    imgFontButton = button(this, "imgFontButton", "font", tr("Change Font"), 4575, 5);
    imgColorButton = button(this, "imgColorButton", "color", tr("Change Background Color"), 4950, 5);
    SoftBttn5 = button(this, "SoftBttn5", "search", QStringLiteral("Toggle Search && Replace Pane"), 5415, 0);
    FileViewBttn = button(this, "FileViewBttn", "fileviewer", tr("Toggle File Viewer Pane"), 5790, 0);
    SoftBttn4 = button(this, "SoftBttn4", "fontviewer", tr("Toggle Font Viewer Pane"), 6165, 0);
    // Both stay constructed, so their pointers remain usable; being the two rightmost, they leave
    // no gap between the visible buttons.
    FileViewBttn->hide();
    SoftBttn4->hide();
}

// Qt sends the release to the widget that was pressed, even when the pointer has left it, so the
// rect test drops a press that was dragged off the band.
void ToolbarBand::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit Click();
    QWidget::mouseReleaseEvent(event);
}

void ToolbarBand::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QPalette pal = palette();
    auto px = [this](int twips) { return host::twipsToPixelsX(twips, this); };
    auto py = [this](int twips) { return host::twipsToPixelsY(twips, this); };
    // The grip.
    const QRect grip(px(15), py(30), std::max(2, px(45)), py(345));
    // The width is at least 2 pixels because half of 1 is 0, and the dark half would then cover
    // the light one. At 3 pixels the halves share the middle column, where the dark one, painted
    // later, wins.
    p.fillRect(grip.adjusted(0, 0, -grip.width() / 2, 0), pal.color(QPalette::Light));
    p.fillRect(grip.adjusted(grip.width() / 2, 0, 0, 0), pal.color(QPalette::Mid));
    for (const Bar &b : kSeparators) {
        const int x = px(b.left);
        // The light line is placed from the converted x, not from its own twips, so rounding can't
        // part the pair or merge it.
        p.fillRect(QRect(x, py(b.top), 1, py(390)), pal.color(QPalette::Mid));
        p.fillRect(QRect(x + 1, py(b.top), 1, py(390)), pal.color(QPalette::Light));
    }
    // The rule along the band's lower edge.
    const int y = py(390);
    p.fillRect(QRect(0, y, width(), 1), pal.color(QPalette::Mid));
    p.fillRect(QRect(0, y + 1, width(), 1), pal.color(QPalette::Light));
}

} // namespace shell
