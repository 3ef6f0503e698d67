#include "core/format.hpp"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include <windows.h>

#include "core/handle.hpp"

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

std::string error_text(std::uint32_t code) {
    local_buffer<char> system_text;
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr, code,
        MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<char*>(system_text.receive()), 0, nullptr);
    if (length == 0 || !system_text.get()) return std::string();
    // Every system message ends with CR LF.
    return std::string(system_text.get(), length >= 2 ? length - 2 : 0);
}

}  // namespace vantle
