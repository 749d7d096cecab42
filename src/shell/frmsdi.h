// The editor's main window. It owns every control for the whole run and
// wires each menu item, button and window event to the procedure of the
// subsystem that owns it; the procedures themselves live beside it.
#pragma once

#include "editorstate.h"
#include "toolbar.h"

#include "editing/findbar.h"
#include "editing/formatting.h"
#include "host/controls/richtextbox.h"
#include "host/controls/treeview.h"
#include "host/controls/windowframe.h"
#include "host/dialogs/commondialog.h"
#include "host/files/listers.h"
#include "panes/filetree.h"
#include "panes/paneswitch.h"

#include <QMainWindow>
#include <QRectF>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QMenu;

namespace shell {

class RecoveryKeeper;

class FrmSdi : public QMainWindow {
    Q_OBJECT
public:
    explicit FrmSdi(QWidget *parent = nullptr);
    ~FrmSdi() override;

    // Outer geometry of the window in twips of the screen.
    float Left() const;
    float Top() const;
    float Width() const;
    float Height() const;
    void SetLeft(float twips);
    void SetTop(float twips);
    void SetWidth(float twips);
    void SetHeight(float twips);
    // The outer geometry last asked for, in twips: the design values until set.
    QRectF RequestedGeometry() const { return { reqLeft_, reqTop_, reqWidth_, reqHeight_ }; }
    // Height of the client area in vertical window units.
    float ScaleHeight() const;
    // 0 normal, 1 minimized, 2 maximized.
    std::int16_t WindowState() const;
    host::HostError SetWindowState(std::int16_t state);

    // The caption is the only record of the document's path, kept exactly;
    // the title bar shows it readably (bytes of a name that are not UTF-8
    // as U+FFFD).
    QString Caption() const { return caption_; }
    void SetCaption(const QString &caption);

    // Module state and the window's own fields.
    EditorState state;
    bool FontListLoaded = false;
    bool FileTreeBuilt = false;
    std::int16_t FontSizeIndex = 1;

    // Controls.
    QWidget *client = nullptr; // the client area, in window units
    ToolbarBand *picToolbar = nullptr;
    QWidget *Image2_3 = nullptr; // rule across the top of the client area
    host::RichTextBox *txtNote = nullptr;
    host::CommonDialog CMDialog1;
    panes::SearchPane *searchPane = nullptr; // Frame3(0)
    panes::FontPane *fontPane = nullptr; // Frame3(1)
    panes::FileViewerPane *fileViewerPane = nullptr; // Frame3(2)
    std::array<panes::PaneFrame *, 3> Frame3 {};
    std::unique_ptr<panes::PaneSwitch> panes;
    std::unique_ptr<editing::Formatting> formatting;
    // The file tree's hidden listers and pictures.
    host::DriveListBox Drive1;
    host::DirListBox Dir1;
    host::FileListBox File1 { &Dir1 };
    host::ImageList ImageList1;
    std::unique_ptr<panes::FileTree> fileTree;
    editing::FindBar *Frame1 = nullptr; // the FindBar strip, never shown
    // The recovery copy of the text while it has unsaved changes.
    RecoveryKeeper *recovery = nullptr;

    // Menus.
    QMenu *mnuFile = nullptr, *mnuEdit = nullptr, *mnuView = nullptr, *mnuOptions = nullptr,
          *mnuFav = nullptr, *help = nullptr, *mnuFileViewer1 = nullptr, *mnuFontViewer1 = nullptr,
          *mnuFontSizeMenu = nullptr;
    QAction *mnuFileNew = nullptr, *mnuFileOpen = nullptr, *mnuFileSave = nullptr, *mnuFileSaveAs = nullptr,
            *mnuPrint = nullptr, *mnuPrintSetup = nullptr, *mnuBrowser = nullptr, *mnuOptionsLaunch = nullptr,
            *mnuFSep1 = nullptr, *mnuFileExit = nullptr;
    std::array<QAction *, 6> mnuRecentFile {};
    QAction *mnuUndo = nullptr, *mnuRedo = nullptr, *mnuEditCut = nullptr, *mnuEditCopy = nullptr,
            *mnuEditPaste = nullptr, *mnuEditDelete = nullptr, *mnuEditSelectAll = nullptr,
            *mnuEditTime = nullptr;
    QAction *mnuOptionsToolbar = nullptr, *mnuFileViewer = nullptr, *mnuFontView = nullptr,
            *mnuSearchFind = nullptr, *mnuSearchFindNext = nullptr;
    QAction *mnuFontS = nullptr, *mnuBackColor = nullptr, *mnuDefault = nullptr, *mnuSaveOptions = nullptr,
            *mnuFolder = nullptr, *mnuAddFav = nullptr, *mnuOrg = nullptr;
    QAction *mnuWWW = nullptr, *mnuMail = nullptr, *mnuAbout = nullptr;
    std::array<QAction *, 8> mnuFileView {};
    std::array<QAction *, 5> mnuFontView1 {};
    std::array<QAction *, 11> mnuFontSize {};

    // The document's find box in the search pane.
    QLineEdit *txtFind() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void moveEvent(QMoveEvent *event) override;

private:
    QString caption_;

    void nameEditor();
    void createControls();
    void createFileMenu();
    void createEditMenu();
    void createViewMenu();
    void createOptionsMenu();
    void createFavoritesMenu();
    void createHelpMenu();
    void createPopupMenus();
    void wireToolbar();
    void wirePanes();
    void wireFormatting();
    void wireOutput();
    void wireFileTree();
    void createSearch();
    void createTabOrder();
    QAction *addItem(
        QMenu *menu, const char *name, const QString &caption, const QKeySequence &shortcut = {});
    QAction *addSeparator(QMenu *menu, const char *name);
    // Runs handler on a click of the item; a tickable item's tick is left
    // to the handler.
    void onClick(QAction *item, std::function<void()> handler);

    QRect outerGeometry() const;
    void applyOuterGeometry();
    float reqLeft_ = 1590, reqTop_ = 1050, reqWidth_ = 8535, reqHeight_ = 5355;
    // Sets the inner geometry again once the normal frame shows.
    host::WindowFrame frame_ { this, [this] { applyOuterGeometry(); } };
};

} // namespace shell
