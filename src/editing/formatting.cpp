/*
 * Applies font, style, size and colour choices from the dialogs and the font viewer's menus to the
 * note. Everything works through the references in Formatting, so the menu ticks, the size index
 * and the modified flag changed here are the window's own. Both dialog commands share one
 * CommonDialog, whose fields carry values in before it is shown and the choice out afterwards.
 * Style clicks flip ticks that a later pick from the font list applies again with the new name.
 */
#include "formatting.h"

#include "host/controls/richtextbox.h"
#include "host/controls/units.h"
#include "host/dialogs/commondialog.h"
#include "host/dialogs/printer.h"
#include "host/system/busypointer.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

namespace editing {

using host::ErrorTrap;
using host::HostError;

namespace {

// Screen fonts (1) with effects and colour (256).
constexpr std::int32_t kFontDialogFlags = 257;
constexpr float kSizePoints[] = { 8, 10, 12, 16, 20, 24, 36, 48, 72 };

// A property read that may fail: the value is taken only when it succeeds.
template <typename T, typename Read> HostError seed(T &target, Read read)
{
    T value {};
    const HostError e = read(&value);
    if (!e.failed())
        target = value;
    return e;
}

void flipTick(QAction &item)
{
    item.setChecked(!item.isChecked());
}

} // namespace

void ChooseFont(Formatting &f)
{
    host::RichTextBox &note = f.txtNote;
    host::CommonDialog &dialog = f.CMDialog1;
    ErrorTrap trap;
    // Put back at the end, so a font or colour change leaves the modified state as it was.
    const bool modified = f.Modified;
    dialog.Flags = kFontDialogFlags;
    // A selection of mixed colours has no colour to seed from; that failure
    // also keeps the confirmed dialog from applying anything.
    trap.step(seed(dialog.Color, [&](std::uint32_t *v) { return note.SelColor(v); }));
    // Each read is evaluated as an argument before step is called, so the remaining fields are
    // still seeded, and the dialog still shown, after an earlier failure.
    trap.step(seed(dialog.FontName, [&](QString *v) { return note.SelFontName(v); }));
    trap.step(seed(dialog.FontSize, [&](float *v) { return note.SelFontSize(v); }));
    trap.step(seed(dialog.FontBold, [&](bool *v) { return note.SelBold(v); }));
    trap.step(seed(dialog.FontItalic, [&](bool *v) { return note.SelItalic(v); }));
    trap.step(dialog.ShowFont());
    if (!trap.failed()) {
        host::BusyPointer busy;
        trap.step(note.SetFontName(dialog.FontName));
        trap.step(note.SetFontSize(host::Currency::fromDouble(dialog.FontSize)));
        note.SetFontBold(dialog.FontBold);
        note.SetFontItalic(dialog.FontItalic);
        host::printer().SetForeColor(dialog.Color);
        // SetSelColor works on the selection, so the whole text is selected first. The user's own
        // selection is not restored: the caret ends at the start.
        trap.step(note.SetSelStart(0));
        trap.step(note.SetSelLength(note.TextLength()));
        trap.step(note.SetSelColor(dialog.Color));
        trap.step(note.SetSelStart(0));
        trap.step(note.SetSelLength(0));
    }
    note.SetFocus();
    f.Modified = modified;
}

void ChooseBackColor(Formatting &f)
{
    ErrorTrap trap;
    f.CMDialog1.Color = f.txtNote.BackColor();
    trap.step(f.CMDialog1.ShowColor());
    if (!trap.failed())
        f.txtNote.SetBackColor(f.CMDialog1.Color);
    f.txtNote.SetFocus();
}

QPoint FontViewerPopupPlace(const Formatting &f)
{
    // Window units: twips across, 1.153333 twips down. The panes sit lower
    // by the toolbar's 400 units while it is shown.
    return host::windowUnitsToPixels(QPointF(60, f.mnuOptionsToolbar.isChecked() ? 735 : 335), &f.client);
}

void ShowFontViewerPopup(Formatting &f)
{
    // QMenu::popup takes screen coordinates and returns without waiting for a choice.
    f.mnuFontViewer1.popup(f.client.mapToGlobal(FontViewerPopupPlace(f)));
}

void FontStyleClick(Formatting &f, int index)
{
    // Index 3, the separator, passes this check but reaches no style setter.
    if (index < 0 || index >= 4)
        return;
    flipTick(*f.mnuFontView1[std::size_t(index)]);
    // The new style is the opposite of the font's current one, not a copy of the tick.
    const host::ControlFont font = f.txtNote.Font();
    switch (index) {
    case 0:
        f.txtNote.SetFontBold(!font.Bold);
        break;
    case 1:
        f.txtNote.SetFontItalic(!font.Italic);
        break;
    case 2:
        f.txtNote.SetFontUnderline(!font.Underline);
        break;
    default:
        break;
    }
}

void FontListClick(Formatting &f, const QString &name)
{
    f.txtNote.SetFontName(name);
    f.txtNote.SetFontBold(f.mnuFontView1[0]->isChecked());
    f.txtNote.SetFontItalic(f.mnuFontView1[1]->isChecked());
    f.txtNote.SetFontUnderline(f.mnuFontView1[2]->isChecked());
}

void FontSizeClick(Formatting &f, int index)
{
    if (index == f.FontSizeIndex || index < 0 || index >= int(f.mnuFontSize.size()))
        return;
    // The stored index is clamped to the array's 0 to 10 before use; an empty slot is skipped.
    if (QAction *previous = f.mnuFontSize[std::size_t(qBound(0, int(f.FontSizeIndex), 10))])
        previous->setChecked(false);
    f.mnuFontSize[std::size_t(index)]->setChecked(true);
    // Only indexes 0 to 8 have a point size: 3 sets 16 points, while 10 (Other) just moves the
    // tick and the stored index.
    if (index <= 8)
        f.txtNote.SetFontSize(host::Currency::fromDouble(kSizePoints[index]));
    f.FontSizeIndex = std::int16_t(index);
}

} // namespace editing
