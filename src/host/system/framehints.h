// What the window manager draws around a top-level window.
#pragma once

#include "host/base/errors.h"

class QWidget;

namespace host {

// Asks the window manager for a title bar and a border only: no window menu,
// no minimize, maximize or close buttons, no resizing; the window can still
// be moved. Window managers read this when a window is mapped, so it is
// asked each time before the window is shown. Where the platform has no
// such request (offscreen, Wayland) it does nothing. A window manager may
// still draw what it likes: openbox keeps its window menu, minimize and
// close buttons on every window with a title bar.
HostError frameWithoutControlBox(QWidget *window);

} // namespace host
