#pragma once

#include "core/exception.hpp"

namespace vantle {

// A tagged value that converts what it holds on request.
class variant {
public:
    VANTLE_EXCEPTION(generic, vantle::exception, "variant");
};

}  // namespace vantle
