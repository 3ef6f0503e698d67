#include "internet/environment/guard.hpp"

#include "core/format.hpp"

namespace vantle::internet::environment {

void raise_startup_error(int code) {
    switch (code) {
    case WSASYSNOTREADY: throw subsystem_not_ready("WSAStartup() failed");
    case WSAVERNOTSUPPORTED: throw version_not_supported("WSAStartup() failed");
    default: throw generic(format("WSAStartup() returned status 0x%.8x", static_cast<unsigned>(code)));
    }
}

void raise_cleanup_error(int code) {
    switch (code) {
    case 0:
    case WSANOTINITIALISED: return;  // nothing was started: not an error
    case WSAENETDOWN: throw subsystem_failed("WSACleanup() failed");
    default: throw generic(format("WSACleanup() returned status 0x%.8x", static_cast<unsigned>(code)));
    }
}

guard::guard() {
    // WSAStartup reports its failure through its result, not the last error.
    const int code = WSAStartup(MAKEWORD(1, 1), &startup_record_);
    if (code != 0) raise_startup_error(code);
}

guard::~guard() {
    try {
        cleanup();
    } catch (...) {
    }
}

void guard::cleanup() {
    const int code = WSACleanup() == SOCKET_ERROR ? WSAGetLastError() : 0;
    raise_cleanup_error(code);
}

}  // namespace vantle::internet::environment
