#pragma once

#include <string>

#include "core/exception.hpp"

// Conversion between UTF-16 and narrow text in a code page.
namespace vantle::unicode {

VANTLE_EXCEPTION(generic, vantle::exception, "unicode");
VANTLE_EXCEPTION(out_of_memory, generic, "out_of_memory");
VANTLE_EXCEPTION(invalid_codepage, generic, "invalid_codepage");
VANTLE_EXCEPTION(unmappable_character, generic, "unmappable_character");

}  // namespace vantle::unicode
