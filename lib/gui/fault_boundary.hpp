#pragma once

#include <windows.h>

namespace vantle::gui {

// While it lives, a processor fault that the code running on this thread
// leaves unhandled takes the way of any unhandled exception: the system's
// unhandled-exception filter (its crash report, a debugger, or the
// program's own filter), and then the end of the process, with the fault's
// code as exit status. Without it, a fault inside a callback from the system
// (a window or dialog procedure) would reach the system's frames below,
// which drop it, and the program would go on in a broken state. Other
// exceptions pass it as before.
//
// It is a handler frame of the thread's chain (32-bit x86 only), so it lives
// on the stack, a local of the callback, and boundaries end in the reverse
// order of their start.
class fault_boundary {
public:
    fault_boundary();
    ~fault_boundary();
    fault_boundary(const fault_boundary&) = delete;
    fault_boundary& operator=(const fault_boundary&) = delete;

private:
    EXCEPTION_REGISTRATION_RECORD frame_{};
};

}  // namespace vantle::gui
