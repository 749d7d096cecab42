// Platforms whose window frames are not asked for through X11 hints.
#include "windowframe.h"

namespace host {

HostError frameWithoutControlBox(QWidget *)
{
    return HostError::ok();
}

} // namespace host
