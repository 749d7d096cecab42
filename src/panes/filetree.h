// The file viewer's tree: its first build, the expansion that reads two
// levels ahead, the filter menu with Reset, and the node click that reads a
// file. The file system is read only through the three hidden listers.
#pragma once

#include "paneswitch.h"

#include "host/base/errors.h"
#include "host/controls/treeview.h"
#include "host/files/listers.h"

#include <QAction>
#include <QMenu>
#include <QString>

#include <array>
#include <functional>

namespace panes {

// What the node click needs of the document; the main window provides it.
struct TreeDocument {
    bool &Modified;
    bool &PromptCancelled;
    // The save question's text.
    std::function<QString()> saveQuestion;
    // Saves the document; true when the save happened.
    std::function<bool()> saveDocument;
    std::function<void(const QString &)> readDocumentFile;
    std::function<void(const QString &)> noteRecentFile;
};

// The tree, its pictures, the listers and the menus it works on; the main
// window owns all of it.
struct FileTree {
    host::TreeView &TreeView3;
    host::ImageList &ImageList1;
    host::DriveListBox &Drive1;
    host::DirListBox &Dir1;
    host::FileListBox &File1;
    const std::array<QAction *, 8> &mnuFileView;
    QMenu &mnuFileViewer1;
    QAction &mnuOptionsToolbar;
    // The client area, whose window units place the popup.
    QWidget &client;
    PaneSwitch &panes;
    TreeDocument document;
};

// The root's key and text.
inline const QString MyComputer = QStringLiteral("My Computer");

// Puts the tree's 11 pictures into the image list.
void LoadFileTreePictures(host::ImageList &images);
// Connects the pane's menu button and the tree's events, and gives the pane
// switch the first build.
void WireFileTree(FileTree &t, QObject *context);

// The first build: root, drives, and the folders in each drive's root.
void BuildFileTree(FileTree &t);
// Expand of the node with this key.
void ExpandFileTreeNode(FileTree &t, const QString &key);
// The files of Dir1's folder with extension dog become its children; the
// first add that fails ends the call and is reported. FileGet1 serves a
// drive's root, whose path already ends in "\".
host::HostError FileGet(FileTree &t, const QString &dog);
host::HostError FileGet1(FileTree &t, const QString &dog);
// Click of SoftBttn7: the filter popup below the pane's title row.
void ShowFileViewerMenu(FileTree &t);
// The popup's place in window units.
QPointF FileViewerMenuPlace(const FileTree &t);
// Click of mnuFileView(index): a filter tick, or Reset for 7.
void FileViewClick(FileTree &t, int index);
// KeyUp of the tree: F5 with any Shift, Ctrl and Alt runs Reset.
void FileTreeKeyUp(FileTree &t, int keyCode, int shift);
// NodeClick: the save question, then the node's key is read and noted.
void FileTreeNodeClick(FileTree &t, const QString &key);

} // namespace panes
