#include "system_clients.hpp"

#include <windows.h>

#include <winhttp.h>

#include <vector>

namespace {

std::wstring wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

}  // namespace

std::uint64_t winhttp_get(const target& where, const reading& how) {
    std::uint64_t total = 0;
    HINTERNET session = WinHttpOpen(L"benchmark", WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                                    WINHTTP_NO_PROXY_BYPASS, 0);
    HINTERNET connection = session ? WinHttpConnect(session, wide(where.host).c_str(), where.port, 0) : nullptr;
    HINTERNET request = connection ? WinHttpOpenRequest(connection, L"GET", wide(where.path).c_str(), nullptr,
                                                        WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES, 0)
                                   : nullptr;
    if (request && WinHttpSendRequest(request, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0) &&
        WinHttpReceiveResponse(request, nullptr)) {
        std::string body;
        DWORD length = 0, size = sizeof length;
        if (how.keep && WinHttpQueryHeaders(request, WINHTTP_QUERY_CONTENT_LENGTH | WINHTTP_QUERY_FLAG_NUMBER,
                                            WINHTTP_HEADER_NAME_BY_INDEX, &length, &size, WINHTTP_NO_HEADER_INDEX)) {
            body.reserve(length);
        }
        std::vector<char> buffer(how.size);
        DWORD count = 0;
        while (WinHttpReadData(request, buffer.data(), static_cast<DWORD>(buffer.size()), &count) && count > 0) {
            if (how.keep) body.append(buffer.data(), count);
            total += count;
        }
    }
    for (HINTERNET handle : {request, connection, session}) {
        if (handle) WinHttpCloseHandle(handle);
    }
    return total;
}
