#include "core/format.hpp"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace vantle {

std::string format(const char* format_text, ...) {
    std::vector<char> buffer(1024);
    for (;;) {
        va_list arguments;
        va_start(arguments, format_text);
        const int length = std::vsnprintf(buffer.data(), buffer.size(), format_text, arguments);
        va_end(arguments);
        if (length < 0) return std::string();
        if (static_cast<std::size_t>(length) < buffer.size()) {
            return std::string(buffer.data(), static_cast<std::size_t>(length));
        }
        std::vector<char>(buffer.size() * 2).swap(buffer);
    }
}

}  // namespace vantle
