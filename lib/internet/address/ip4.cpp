#include "internet/address/ip4.hpp"

#include <cstring>

#include <ws2tcpip.h>
// The resolver functions, bound at run time from the system's socket
// libraries, with the SDK's emulation on systems that lack them.
#include <wspiapi.h>

#include "core/format.hpp"
#include "internet/environment/errors.hpp"

namespace vantle::internet::address {

void raise_lookup_error(int code) {
    switch (code) {
    case WSANOTINITIALISED: throw environment::subsystem_not_ready("GetAddrInfoA() failed");
    case WSATYPE_NOT_FOUND: throw service_not_found("GetAddrInfoA() failed");
    case WSAHOST_NOT_FOUND:
    case WSANO_DATA: throw host_not_found("GetAddrInfoA() failed");
    default: throw generic(format("GetAddrInfoA() returned status 0x%.8x", static_cast<unsigned>(code)));
    }
}

void raise_reverse_lookup_error(int code) {
    switch (code) {
    case WSANOTINITIALISED: throw environment::subsystem_not_ready("GetNameInfoA() failed");
    case WSAHOST_NOT_FOUND:
    case WSANO_DATA: throw host_not_found("GetNameInfoA() failed");
    default: throw generic(format("GetNameInfoA() returned status 0x%.8x", static_cast<unsigned>(code)));
    }
}

ip4::ip4() : address_{} { address_.sin_family = AF_INET; }

ip4::ip4(const std::string& host, const std::uint16_t& port) : address_{} {
    addrinfo* results = nullptr;
    const int code = getaddrinfo(host.c_str(), nullptr, nullptr, &results);
    if (code != 0) raise_lookup_error(code);

    bool found = false;
    for (const addrinfo* entry = results; entry && !found; entry = entry->ai_next) {
        if (entry->ai_family == AF_INET && entry->ai_addrlen == sizeof address_) {
            std::memcpy(&address_, entry->ai_addr, sizeof address_);
            address_.sin_port = htons(port);
            found = true;
        }
    }
    freeaddrinfo(results);
    if (!found) throw generic("GetAddrInfoA() walk failed");
}

void ip4::assign(const void* bytes, unsigned size) {
    if (size != sizeof address_) throw invalid_address_format("Size mismatch");
    std::memcpy(&address_, bytes, sizeof address_);
}

const void* ip4::data() const { return &address_; }
void* ip4::data() { return &address_; }
int ip4::size() const { return sizeof address_; }

std::string ip4::to_string(int flags) const {
    char host[NI_MAXHOST];
    const sockaddr* raw = reinterpret_cast<const sockaddr*>(&address_);
    if (getnameinfo(raw, sizeof address_, host, sizeof host, nullptr, 0, flags) == 0) return host;
    // No reverse name, or the flags could not be met: the numeric form.
    const int code = getnameinfo(raw, sizeof address_, host, sizeof host, nullptr, 0, NI_NUMERICHOST);
    if (code != 0) raise_reverse_lookup_error(code);
    return host;
}

std::uint16_t ip4::port() const { return ntohs(address_.sin_port); }

}  // namespace vantle::internet::address
