#include "internet/transport/tcp/base.hpp"

namespace vantle::internet::transport::tcp {
namespace {

// The address family is the first 16-bit field of every socket address.
int family_of(const address::base& address) { return reinterpret_cast<const sockaddr*>(address.data())->sa_family; }

}  // namespace

void base::open(const address::base& address) {
    if (is_open()) {
        close();
        send_buffer_.clear();
        receive_buffer_.clear();
    }
    const SOCKET created = socket(family_of(address), SOCK_STREAM, 0);
    if (created == INVALID_SOCKET) raise_socket_error(socket_call::socket, WSAGetLastError());
    socket_ = created;
}

void base::connect(const address::base& address) {
    if (::connect(socket_, static_cast<const sockaddr*>(address.data()), address.size()) == SOCKET_ERROR) {
        raise_socket_error(socket_call::connect, WSAGetLastError());
    }
}

void base::set_receive_timeout() {
    const DWORD milliseconds = receive_timeout_milliseconds;
    if (setsockopt(socket_, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&milliseconds),
                   sizeof milliseconds) == SOCKET_ERROR) {
        raise_socket_error(socket_call::setsockopt, WSAGetLastError());
    }
}

}  // namespace vantle::internet::transport::tcp
