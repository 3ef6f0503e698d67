#pragma once

#include "core/exception.hpp"

namespace vantle::registry2 {

VANTLE_EXCEPTION(generic, vantle::exception, "registry2");
// Opening, creating or enumerating a key failed.
VANTLE_EXCEPTION(key_error, generic, "key_error");
// A value is missing or cannot be read or written.
VANTLE_EXCEPTION(value_error, generic, "value_error");
// A value has another type than the one asked for.
VANTLE_EXCEPTION(type_mismatch, generic, "type_mismatch");
// A value has another size than the one asked for.
VANTLE_EXCEPTION(size_mismatch, generic, "size_mismatch");

}  // namespace vantle::registry2
