#pragma once

#include "core/exception.hpp"

namespace vantle::internet::address {

VANTLE_EXCEPTION(generic, vantle::exception, "internet.address");
VANTLE_EXCEPTION(invalid_address_format, generic, "invalid_address_format");
VANTLE_EXCEPTION(host_not_found, generic, "host_not_found");
VANTLE_EXCEPTION(service_not_found, generic, "service_not_found");

}  // namespace vantle::internet::address
