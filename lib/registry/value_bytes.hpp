#pragma once

// What a registry value's raw bytes mean, apart from the system calls that
// fetch them: which stored types a read accepts, the text that a string
// value's bytes hold, and the length checks around an expansion. Another
// program wrote these bytes, so nothing here trusts them. Portable: no
// Windows header; the messages take the value's name already narrowed.

#include <cstddef>
#include <cstdint>
#include <string>

#include "registry/errors.hpp"

namespace vantle::registry2 {

// The registry's type codes that the reads know, as the system stores them.
namespace value_type {
constexpr std::uint32_t none = 0;  // also marks a value that is not present
constexpr std::uint32_t string = 1;
constexpr std::uint32_t expand_string = 2;  // text with %variables% to expand
constexpr std::uint32_t dword = 4;
}  // namespace value_type

// Whether a value stored as `found` may be read as `expected`: the same
// type, or text to expand where text is asked for.
bool type_fits(std::uint32_t found, std::uint32_t expected);
// What a read of a value stored as `found` raises when the type does not
// fit: value_error "Not found" for none, otherwise type_mismatch.
[[noreturn]] void raise_type_error(std::uint32_t found, std::uint32_t expected, const std::string& name);
// size_mismatch: the system reported `found` bytes where `expected` were asked.
[[noreturn]] void raise_size_mismatch(std::uint32_t expected, std::uint32_t found, const std::string& name);

// The most bytes a string value may hold for a read: another program chose
// the size, and a read takes that much memory. Far above any name, path or
// command line a reader here expects.
constexpr std::uint32_t max_string_value_bytes = 1024 * 1024;

// The text that a string value's `size` bytes hold: their whole 16-bit
// units (UTF-16, least significant byte first; an odd last byte is no
// unit), less one zero unit at the end, the stored terminator. A second
// terminator, or a zero inside, stays. One wchar_t per unit, also where
// wchar_t has 32 bits.
std::wstring text_of_bytes(const unsigned char* bytes, std::size_t size);

// The system expands into a buffer of this many units, its terminator
// included.
constexpr std::size_t expansion_buffer_units = 0x8000;
// The most that the system expands, its terminator included. It reads at
// most 32,766 units of a longer source and can stop a result at that length
// while still reporting success, so a source or a result that reaches this
// limit may have been cut.
constexpr std::size_t expansion_limit_units = 32767;
// The error code that an expansion refused by its length carries (the
// system's "insufficient buffer").
constexpr std::uint32_t expansion_cut_error = 122;

// Whether the system reads the whole of a source of `units` units.
bool expansion_source_fits(std::size_t units);
// Whether an expanded text of `units` units (no terminator) is surely whole.
bool expansion_is_whole(std::size_t units);
// value_error "ExpandEnvironmentStrings() failed" with the error code.
[[noreturn]] void raise_expansion_error(const std::string& name, std::uint32_t error);

}  // namespace vantle::registry2
