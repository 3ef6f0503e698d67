#pragma once

#include "core/exception.hpp"

namespace vantle::internet::transport {

VANTLE_EXCEPTION(generic, vantle::exception, "internet.transport");
VANTLE_EXCEPTION(not_a_socket, generic, "not_a_socket");
VANTLE_EXCEPTION(address_in_use, generic, "address_in_use");
VANTLE_EXCEPTION(address_not_valid, generic, "address_not_valid");

}  // namespace vantle::internet::transport
