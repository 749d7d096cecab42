// The busy mouse pointer, shown while a long step runs.
#pragma once

namespace host {

// Shows the busy pointer for its lifetime.
class BusyPointer {
public:
    BusyPointer();
    ~BusyPointer();
    BusyPointer(const BusyPointer &) = delete;
    BusyPointer &operator=(const BusyPointer &) = delete;
    // Restores the default pointer before the guard ends.
    void release();

private:
    bool active_ = true;
};

// True while a BusyPointer is showing; tests look at it.
bool busyPointerShown();

} // namespace host
