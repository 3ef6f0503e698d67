#include "testing/windows/loopback_peer.hpp"

#include <stdexcept>
#include <string>
#include <utility>

namespace vantle::testing {

namespace {

sockaddr_in loopback(std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

SOCKET bound_socket(std::uint16_t& port) {
    SOCKET bound = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = loopback(0);
    int size = sizeof address;
    if (bound == INVALID_SOCKET || bind(bound, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        getsockname(bound, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        throw std::runtime_error("cannot bind a loopback socket");
    }
    port = ntohs(address.sin_port);
    return bound;
}

}  // namespace

loopback_peer::loopback_peer(std::function<void(SOCKET)> script) {
    listener_ = bound_socket(port_);
    if (listen(listener_, 1) != 0) throw std::runtime_error("cannot listen");
    const SOCKET listener = listener_;
    worker_ = std::thread([listener, script = std::move(script)] {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(listener, &readable);
        timeval limit{20, 0};
        if (select(0, &readable, nullptr, nullptr, &limit) != 1) return;
        const SOCKET connection = accept(listener, nullptr, nullptr);
        if (connection == INVALID_SOCKET) return;
        script(connection);
        closesocket(connection);
    });
}

loopback_peer::~loopback_peer() {
    // Closing the listener ends a wait that is still going on.
    closesocket(listener_);
    worker_.join();
}

std::string loopback_peer::receive_all(SOCKET connection, std::size_t limit) {
    std::string received;
    char buffer[65536];
    while (received.size() < limit) {
        const int count = recv(connection, buffer, sizeof buffer, 0);
        if (count <= 0) break;
        received.append(buffer, static_cast<std::size_t>(count));
    }
    return received;
}

bool loopback_peer::send_all(SOCKET connection, const std::string& bytes) {
    std::size_t offset = 0;
    while (offset < bytes.size()) {
        const int count = send(connection, bytes.data() + offset, static_cast<int>(bytes.size() - offset), 0);
        if (count <= 0) return false;
        offset += static_cast<std::size_t>(count);
    }
    return true;
}

std::uint16_t unused_port() {
    std::uint16_t port = 0;
    closesocket(bound_socket(port));
    return port;
}

}  // namespace vantle::testing
