#pragma once

#include <cstdint>
#include <string>

#include "core/exception.hpp"

// Bytes to hexadecimal code words and back.
namespace vantle::coding::translate {

VANTLE_EXCEPTION(generic, vantle::exception, "translate");
VANTLE_EXCEPTION(invalid_codeword, generic, "invalid_codeword");

// Two lower-case hexadecimal digits per byte, high digit first.
std::string encode(const std::string& bytes);

// Adds the hexadecimal digits of `text` (either letter case) to `number`:
// each digit multiplies it by 16 first, modulo 2^64, so digits beyond the
// sixteenth push the oldest out. Raises invalid_codeword at the first byte
// that is no digit; `number` then holds the digits before it.
void decode(const std::string& text, std::uint64_t& number);

}  // namespace vantle::coding::translate
