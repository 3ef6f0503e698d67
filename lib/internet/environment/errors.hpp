#pragma once

#include "core/exception.hpp"

namespace vantle::internet::environment {

VANTLE_EXCEPTION(generic, vantle::exception, "internet.environment");
// WSASYSNOTREADY at start-up; WSANOTINITIALISED from any network call.
VANTLE_EXCEPTION(subsystem_not_ready, generic, "subsystem_not_ready");
// WSAVERNOTSUPPORTED at start-up.
VANTLE_EXCEPTION(version_not_supported, generic, "version_not_supported");
// WSAENETDOWN from clean-up or a transport call.
VANTLE_EXCEPTION(subsystem_failed, generic, "subsystem_failed");

}  // namespace vantle::internet::environment
