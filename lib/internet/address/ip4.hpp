#pragma once

#include <cstdint>
#include <string>

#include <winsock2.h>

#include "internet/address/base.hpp"
#include "internet/address/errors.hpp"

namespace vantle::internet::address {

// An IPv4 address with a port: one sockaddr_in, copied as a value.
class ip4 : public base {
public:
    // 0.0.0.0, port 0.
    ip4();
    // Resolves `host` (a name or dotted-decimal text) to its first IPv4
    // address and sets `port` (host byte order). Blocks while the resolver
    // works. Raises host_not_found, service_not_found, generic, or
    // environment::subsystem_not_ready when sockets are not started.
    ip4(const std::string& host, const std::uint16_t& port);

    void assign(const void* bytes, unsigned size) override;
    const void* data() const override;
    void* data() override;
    int size() const override;
    std::string to_string(int flags) const override;
    std::uint16_t port() const override;

private:
    sockaddr_in address_;
};

// The exceptions for a code of getaddrinfo and of getnameinfo, as ip4 uses them.
[[noreturn]] void raise_lookup_error(int code);
[[noreturn]] void raise_reverse_lookup_error(int code);

}  // namespace vantle::internet::address
