#pragma once

#include <cstdint>

#include <winsock2.h>

#include "internet/address/base.hpp"
#include "internet/transport/errors.hpp"

namespace vantle::internet::transport {

// Owner of one socket handle, closed by the destructor; counts the bytes
// that pass. Not copyable. Needs a started network environment throughout.
class base {
public:
    base() = default;
    // Closes the socket; failures are swallowed.
    virtual ~base();
    base(const base&) = delete;
    base& operator=(const base&) = delete;

    // Creates the socket for `address`'s family.
    virtual void open(const address::base& address) = 0;
    // Closes the socket, if there is one; the handle is gone even when the
    // system reports a failure, which then raises.
    void close();

    // Totals since construction, modulo 2^32.
    std::uint32_t bytes_received() const { return bytes_received_; }
    std::uint32_t bytes_sent() const { return bytes_sent_; }
    bool is_open() const { return socket_ != INVALID_SOCKET; }

protected:
    std::uint32_t bytes_received_ = 0;
    std::uint32_t bytes_sent_ = 0;
    SOCKET socket_ = INVALID_SOCKET;
};

// The socket calls whose failure codes map to exceptions, each by its own
// column of the failure table.
enum class socket_call { socket, connect, setsockopt, closesocket, recv, send };

// Raises the exception for `code` from `call`, with that call's failure
// message or, for an unclassed code, its status message. For closesocket,
// WSAENOTSOCK returns without raising.
void raise_socket_error(socket_call call, int code);

}  // namespace vantle::internet::transport
