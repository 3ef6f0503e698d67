// A string's integer value against a plain reading of the same rules:
// optional leading white space, an optional sign, then decimal digits up to
// the first other byte, held to the range of int. Narrow text as the bytes
// come; wide text as the bytes taken two at a time, low byte first.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>

#include "check.hpp"
#include "variant/variant.hpp"

namespace {

// The white space of the C locale, where the library reads numbers.
template <class character>
bool is_space(character unit) {
    return unit == ' ' || unit == '\t' || unit == '\n' || unit == '\v' || unit == '\f' || unit == '\r';
}

template <class text_type>
int plain_reading(const text_type& text) {
    std::size_t at = 0;
    while (at < text.size() && is_space(text[at])) ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
    // Kept below 2^40: far past either limit, far from overflowing.
    std::int64_t magnitude = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        magnitude = magnitude * 10 + (text[at] - '0');
        if (magnitude > (std::int64_t{1} << 40)) magnitude = std::int64_t{1} << 40;
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string narrow(reinterpret_cast<const char*>(data), size);
    const vantle::variant narrow_value(narrow);
    FUZZ_CHECK(narrow_value.kind() == vantle::variant::kind_type::narrow_string, "not a narrow string");
    const int narrow_integer = narrow_value.as_integer();
    FUZZ_CHECK(narrow_integer == plain_reading(narrow),
               fuzz::shown(narrow) + " read as " + std::to_string(narrow_integer));

    std::wstring wide;
    for (std::size_t at = 0; at + 1 < size; at += 2) {
        wide += static_cast<wchar_t>(data[at] | (data[at + 1] << 8));
    }
    const int wide_integer = vantle::variant(wide).as_integer();
    FUZZ_CHECK(wide_integer == plain_reading(wide),
               "the wide form of " + fuzz::shown(narrow) + " read as " + std::to_string(wide_integer));
    return 0;
}
