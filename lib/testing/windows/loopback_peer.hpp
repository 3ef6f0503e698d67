#pragma once

#include <cstdint>
#include <functional>
#include <thread>

#include <winsock2.h>

namespace vantle::testing {

// A peer on 127.0.0.1 for the socket tests: listens on a port of the
// system's choosing, accepts one connection (waiting at most 20 seconds)
// and runs `script` on it on its own thread. The destructor ends the wait
// and joins the thread. Needs a started network environment.
class loopback_peer {
public:
    explicit loopback_peer(std::function<void(SOCKET)> script);
    ~loopback_peer();
    loopback_peer(const loopback_peer&) = delete;
    loopback_peer& operator=(const loopback_peer&) = delete;

    std::uint16_t port() const { return port_; }

    // Reads until the other side closes or `limit` bytes arrived.
    static std::string receive_all(SOCKET connection, std::size_t limit);
    // Sends every byte; false when the connection failed first.
    static bool send_all(SOCKET connection, const std::string& bytes);

private:
    SOCKET listener_ = INVALID_SOCKET;
    std::uint16_t port_ = 0;
    std::thread worker_;
};

// A port on 127.0.0.1 where nothing listens (bound once, then released).
std::uint16_t unused_port();

}  // namespace vantle::testing
