#include "system_clients.hpp"

#include <windows.h>

#include <wininet.h>

#include <vector>

std::uint64_t wininet_get(const target& where) {
    std::uint64_t total = 0;
    HINTERNET session = InternetOpenA("benchmark", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
    HINTERNET file = session ? InternetOpenUrlA(session, where.url().c_str(), nullptr, 0,
                                                INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE, 0)
                             : nullptr;
    if (file) {
        std::vector<char> buffer(65536);
        DWORD count = 0;
        while (InternetReadFile(file, buffer.data(), static_cast<DWORD>(buffer.size()), &count) && count > 0) {
            total += count;
        }
        InternetCloseHandle(file);
    }
    if (session) InternetCloseHandle(session);
    return total;
}
