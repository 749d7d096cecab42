/*
 * Pushes a wait cursor onto Qt's override stack for each guard and pops it once, so guards can
 * nest.
 */
#include "host/system/busypointer.h"

#include <QApplication>
#include <QCursor>

namespace host {

namespace {
int g_busyDepth = 0;
}

BusyPointer::BusyPointer()
{
    ++g_busyDepth;
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

BusyPointer::~BusyPointer()
{
    release();
}

void BusyPointer::release()
{
    // Lets the destructor follow an early release().
    if (!active_)
        return;
    active_ = false;
    --g_busyDepth;
    QApplication::restoreOverrideCursor();
}

bool busyPointerShown()
{
    return g_busyDepth > 0;
}

} // namespace host
