// What the formatting commands, the font viewer's button and list, and its
// popup menu run.
#include "frmsdi.h"

#include "editing/formatting.h"

#include <QListWidget>
#include <QMenu>

namespace shell {

// Gathers the editor, the dialog, the Modified flag and the menu items into one Formatting object,
// then connects menu items, buttons and the font list to functions that work on it. The menus,
// toolbar and font pane must exist first, since their pointers are used here.
void FrmSdi::wireFormatting()
{
    formatting
        = std::make_unique<editing::Formatting>(editing::Formatting { *txtNote, CMDialog1, state.Modified,
            *client, *mnuOptionsToolbar, *mnuFontViewer1, mnuFontView1, mnuFontSize, FontSizeIndex });
    using namespace editing;
    onClick(mnuFontS, [this] { ChooseFont(*formatting); });
    onClick(mnuBackColor, [this] { ChooseBackColor(*formatting); });
    connect(picToolbar->imgFontButton, &host::SoftButton::Click, this, [this] { ChooseFont(*formatting); });
    connect(
        picToolbar->imgColorButton, &host::SoftButton::Click, this, [this] { ChooseBackColor(*formatting); });

    connect(
        fontPane->FontViewBttn, &host::SoftButton::Click, this, [this] { ShowFontViewerPopup(*formatting); });
    // The list's Click: whenever its selected item changes, by mouse or keys.
    connect(fontPane->TreeView1, &QListWidget::itemSelectionChanged, this, [this] {
        const QList<QListWidgetItem *> chosen = fontPane->TreeView1->selectedItems();
        // Clearing the selection raises the signal too, and first() must not be called on an empty
        // list.
        if (!chosen.isEmpty())
            FontListClick(*formatting, chosen.first()->text());
    });
    // Entries 3 and 4 are a separator and the size submenu's own action, so the style clicks stop
    // at 2.
    for (int i = 0; i < 3; ++i)
        onClick(mnuFontView1[std::size_t(i)], [this, i] { FontStyleClick(*formatting, i); });
    for (int i = 0; i < int(mnuFontSize.size()); ++i) {
        // Entry 9 is the separator; entry 10, "Other", is connected like the sizes.
        if (i != 9)
            onClick(mnuFontSize[std::size_t(i)], [this, i] { FontSizeClick(*formatting, i); });
    }
}

} // namespace shell
