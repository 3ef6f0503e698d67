#pragma once

#include <functional>

// The front-end's whole run: `removal_step`, which answers whether the user
// cancelled, then, unless cancelled, setup.exe from the current directory
// and, on its exit codes 0, 1602 and 3010, the welcome page. A failure that
// escapes is shown in an "Exception" box with no owner window. Call it on a
// thread that has initialised COM for the shell. Never raises.
void run_installation(const std::function<bool()>& removal_step);
