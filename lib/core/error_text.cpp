#include "core/format.hpp"

#include <windows.h>

#include "core/handle.hpp"

namespace vantle {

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
