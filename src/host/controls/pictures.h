// The pictures of the toolbar and pane buttons, the file tree and the
// window: SVG files of the resource (controls/pictures), drawn at any device
// pixel ratio so that they stay sharp on high-DPI screens, and greyed out
// for a disabled button.
#pragma once

#include <QIcon>
#include <QString>

namespace host {

// Names: "new", "open", "save", "print", "browser", "undo", "redo", "cut",
// "copy", "paste", "delete", "font", "color", "search", "fileviewer",
// "fontviewer", "close", "menu", "app"; for the file tree "reg", "log",
// "bat", "txt", "drive", "mycomp", "htm", "ini", "inf", "folder", "lt". Any
// other name gives a plain grey square.
QIcon picture(const QString &name);

} // namespace host
