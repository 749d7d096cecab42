// The pictures of the toolbar and pane buttons, drawn at any device pixel
// ratio so that they stay sharp on high-DPI screens.
#pragma once

#include <QIcon>
#include <QString>

namespace host {

// Names: "new", "open", "save", "print", "browser", "undo", "redo", "cut",
// "copy", "paste", "delete", "font", "color", "search", "fileviewer",
// "fontviewer", "close", "menu", "app"; for the file tree "reg", "log",
// "bat", "txt", "drive", "mycomp", "htm", "ini", "inf", "folder", "lt".
QIcon picture(const QString &name);

} // namespace host
