#pragma once

#include <cstdint>
#include <string>

namespace vantle {

// String resource `id` of the program's own executable; empty when there is
// none. Texts longer than 8,191 units are cut to 8,191.
std::wstring load_string(std::uint16_t id);

}  // namespace vantle
