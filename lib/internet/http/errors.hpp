#pragma once

#include "core/exception.hpp"

namespace vantle::internet::http {

VANTLE_EXCEPTION(generic, vantle::exception, "http");
VANTLE_EXCEPTION(closed, generic, "closed");
VANTLE_EXCEPTION(aborted, generic, "aborted");
VANTLE_EXCEPTION(invalid_response, generic, "invalid_response");

}  // namespace vantle::internet::http
