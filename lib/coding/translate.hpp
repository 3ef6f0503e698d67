#pragma once

#include "core/exception.hpp"

// Bytes to hexadecimal code words and back.
namespace vantle::coding::translate {

VANTLE_EXCEPTION(generic, vantle::exception, "translate");
VANTLE_EXCEPTION(invalid_codeword, generic, "invalid_codeword");

}  // namespace vantle::coding::translate
