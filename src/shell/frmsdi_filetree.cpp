// What the file viewer's tree is given of the window, and its filter items.
#include "frmsdi.h"

#include "document.h"
#include "recentfiles.h"

namespace shell {

void FrmSdi::wireFileTree()
{
    // The pictures are loaded before the tree is given the image list. The callbacks below capture
    // the window, so the tree must not outlive it.
    panes::LoadFileTreePictures(ImageList1);
    fileTree = std::make_unique<panes::FileTree>(panes::FileTree { *fileViewerPane->TreeView3, ImageList1,
        Drive1, Dir1, File1, mnuFileView, *mnuFileViewer1, *mnuOptionsToolbar, *client, *panes,
        panes::TreeDocument {
            state.Modified,
            state.PromptCancelled,
            [this] { return SaveQuestion(*this); },
            [this] { return SaveDocument(*this); },
            [this](const QString &path) { ReadDocumentFile(*this, path); },
            [this](const QString &path) { NoteRecentFile(*this, path); },
        } });
    panes::WireFileTree(*fileTree, this);
    for (int i = 0; i < 8; ++i) {
        // Index 6 is the separator and gets no handler; index 7, Reset, goes through the same
        // function as the six filters.
        if (i != 6)
            onClick(mnuFileView[i], [this, i] { panes::FileViewClick(*fileTree, i); });
    }
}

} // namespace shell
