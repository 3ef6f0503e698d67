#pragma once

#include "core/exception.hpp"

namespace vantle::gui {

// A window handle wrapped as an object.
class base {
public:
    // Every failing window or dialog call.
    VANTLE_EXCEPTION(generic, vantle::exception, "gui");
};

}  // namespace vantle::gui
