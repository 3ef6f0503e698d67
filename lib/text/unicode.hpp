#pragma once

#include <cstdint>
#include <string>

#include "core/exception.hpp"

// Conversion between UTF-16 and narrow text in a code page. Every failure
// raises one of the classes below with an empty message; nothing is ever
// converted in part.
namespace vantle::unicode {

VANTLE_EXCEPTION(generic, vantle::exception, "unicode");
VANTLE_EXCEPTION(out_of_memory, generic, "out_of_memory");
VANTLE_EXCEPTION(invalid_codepage, generic, "invalid_codepage");
VANTLE_EXCEPTION(unmappable_character, generic, "unmappable_character");

// Not a system code page: bytes 0 to 255 stand for the UTF-16 units of the
// same value.
constexpr std::uint32_t direct_codepage = 0xFFFFFFFFu;

// Code page 0 is the system's ANSI code page, 65001 UTF-8.
std::string to_narrow(const std::wstring& text, std::uint32_t codepage);
std::wstring to_wide(const std::string& text, std::uint32_t codepage);
// Never fails for a character that code page `codepage` lacks: it becomes
// the code page's default character, as the system chooses it. Raises as
// to_narrow otherwise.
std::string to_narrow_with_replacement(const std::wstring& text, std::uint32_t codepage);
// ANSI text re-encoded as UTF-8.
std::string to_utf8(const std::string& ansi_text);

}  // namespace vantle::unicode
