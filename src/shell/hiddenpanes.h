// The font and file viewer panes' View-menu items and toolbar buttons are
// created hidden; this shows them (a test-only switch).
#pragma once

namespace shell {

class FrmSdi;

void ShowHiddenPanes(FrmSdi &w);

} // namespace shell
