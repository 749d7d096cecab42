// Platforms whose window frames are not asked for through X11 hints.
#include "host/system/framehints.h"

namespace host {

HostError frameWithoutControlBox(QWidget *)
{
    return HostError::ok();
}

} // namespace host
