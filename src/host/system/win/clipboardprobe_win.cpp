#include <windows.h>

namespace host {

// Another program may hold the clipboard for a moment: a few short tries.
bool clipboardOpens()
{
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (OpenClipboard(nullptr)) {
            CloseClipboard();
            return true;
        }
        Sleep(20);
    }
    return false;
}

} // namespace host
