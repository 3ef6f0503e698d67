#pragma once

#include <string>
#include <vector>

// Byte-wise helpers on narrow text. Letter case means the ASCII letters A to Z
// only; no locale is consulted and bytes above 0x7F are never changed.
namespace vantle {

std::string to_lower(const std::string& text);
bool starts_with(const std::string& text, const std::string& prefix);
bool ends_with(const std::string& text, const std::string& suffix);
bool contains(const std::string& text, const std::string& fragment);
bool equal_nocase(const std::string& left, const std::string& right);
// A strict weak order; the ordering of the HTTP header map.
bool less_nocase(const std::string& left, const std::string& right);
// The tokens between runs of delimiter bytes; never an empty token.
std::vector<std::string> split(const std::string& text, const std::string& delimiters);
// `text` with every byte outside 0x20 to 0x7E (control bytes, DEL and bytes
// above 0x7F, which some terminals also read as controls) shown as '?':
// outside text that can be shown without setting off a terminal's control
// sequences.
std::string printable(std::string text);

// less_nocase as a comparator type for ordered containers.
struct less_nocase_order {
    bool operator()(const std::string& left, const std::string& right) const { return less_nocase(left, right); }
};

}  // namespace vantle
