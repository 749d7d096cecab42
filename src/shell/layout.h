// Sizing the editor and the panes to the window, and the toolbar switch.
#pragma once

namespace shell {

class FrmSdi;

void LayoutEditor(FrmSdi &w);
void ToggleToolbar(FrmSdi &w);
// The Options menu opening: the toolbar tick follows the band.
void SyncToolbarTick(FrmSdi &w);

} // namespace shell
