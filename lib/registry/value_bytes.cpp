#include "registry/value_bytes.hpp"

#include "core/format.hpp"

namespace vantle::registry2 {

bool type_fits(std::uint32_t found, std::uint32_t expected) {
    if (found == value_type::none) return false;
    if (found == value_type::expand_string && expected == value_type::string) return true;
    return found == expected;
}

void raise_type_error(std::uint32_t found, std::uint32_t expected, const std::string& name) {
    if (found == value_type::none) throw value_error(format("Not found: value \"%s\"", name.c_str()));
    throw type_mismatch(format("Type mismatch: value \"%s\" expected %i found %i", name.c_str(),
                               static_cast<int>(expected), static_cast<int>(found)));
}

void raise_size_mismatch(std::uint32_t expected, std::uint32_t found, const std::string& name) {
    throw size_mismatch(format("Size mismatch: value \"%s\" expected %i found %i", name.c_str(),
                               static_cast<int>(expected), static_cast<int>(found)));
}

std::wstring text_of_bytes(const unsigned char* bytes, std::size_t size) {
    std::size_t units = size / 2;
    if (units > 0 && bytes[2 * units - 2] == 0 && bytes[2 * units - 1] == 0) --units;
    std::wstring text;
    text.reserve(units);
    for (std::size_t unit = 0; unit < units; ++unit) {
        text.push_back(static_cast<wchar_t>(bytes[2 * unit] | bytes[2 * unit + 1] << 8));
    }
    return text;
}

bool expansion_source_fits(std::size_t units) { return units < expansion_limit_units; }

bool expansion_is_whole(std::size_t units) { return units < expansion_limit_units - 1; }

void raise_expansion_error(const std::string& name, std::uint32_t error) {
    throw value_error(format("ExpandEnvironmentStrings() failed: value \"%s\" (%i)", name.c_str(),
                             static_cast<int>(error)));
}

}  // namespace vantle::registry2
