#include "system_clients.hpp"

#include <windows.h>

#include <wininet.h>

#include <vector>

std::uint64_t wininet_get(const target& where, const reading& how) {
    std::uint64_t total = 0;
    HINTERNET session = InternetOpenA("benchmark", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
    HINTERNET file = session ? InternetOpenUrlA(session, where.url().c_str(), nullptr, 0,
                                                INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE, 0)
                             : nullptr;
    if (file) {
        std::string body;
        DWORD length = 0, size = sizeof length;
        if (how.keep &&
            HttpQueryInfoA(file, HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER, &length, &size, nullptr)) {
            body.reserve(length);
        }
        std::vector<char> buffer(how.size);
        DWORD count = 0;
        while (InternetReadFile(file, buffer.data(), static_cast<DWORD>(buffer.size()), &count) && count > 0) {
            if (how.keep) body.append(buffer.data(), count);
            total += count;
        }
        InternetCloseHandle(file);
    }
    if (session) InternetCloseHandle(session);
    return total;
}
