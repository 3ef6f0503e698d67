#include "process/load_string.hpp"

#include <windows.h>

namespace vantle {

std::wstring load_string(std::uint16_t id) {
    constexpr int buffer_units = 8192;
    std::wstring text(buffer_units, L'\0');
    const int count = LoadStringW(GetModuleHandleA(nullptr), id, &text[0], buffer_units);
    text.resize(count > 0 ? static_cast<std::size_t>(count) : 0);
    return text;
}

}  // namespace vantle
