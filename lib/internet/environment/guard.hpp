#pragma once

#include <winsock2.h>

#include "internet/environment/errors.hpp"

namespace vantle::internet::environment {

// Brackets all network use: starts Windows Sockets 1.1 when constructed and
// cleans up when destroyed. Guards nest: each makes one start-up and one
// clean-up call, counted by Windows Sockets itself. Not copyable.
class guard {
public:
    // Raises subsystem_not_ready, version_not_supported or generic.
    guard();
    // Cleans up; failures are swallowed.
    ~guard();
    guard(const guard&) = delete;
    guard& operator=(const guard&) = delete;

    // One clean-up call. Silent when Windows Sockets is not started; raises
    // subsystem_failed or generic otherwise.
    static void cleanup();

private:
    WSADATA startup_record_;
};

// The exceptions for a start-up code and for a clean-up code (0 and
// WSANOTINITIALISED return without raising), as guard uses them.
[[noreturn]] void raise_startup_error(int code);
void raise_cleanup_error(int code);

}  // namespace vantle::internet::environment
