#include "internet/transport/base.hpp"

#include "core/format.hpp"
#include "internet/environment/errors.hpp"
#include "internet/transport/tcp/base.hpp"

namespace vantle::internet::transport {
namespace {

const char* name_of(socket_call call) {
    switch (call) {
    case socket_call::socket: return "socket()";
    case socket_call::connect: return "connect()";
    case socket_call::setsockopt: return "setsockopt()";
    case socket_call::closesocket: return "closesocket()";
    case socket_call::recv: return "recv()";
    case socket_call::send: return "send()";
    }
    return "socket call";
}

}  // namespace

void raise_socket_error(socket_call call, int code) {
    using tcp = tcp::base;
    const std::string failure = std::string(name_of(call)) + " failed";
    const bool streaming = call == socket_call::recv || call == socket_call::send;

    switch (code) {
    case WSAENETDOWN: throw environment::subsystem_failed(failure);
    case WSANOTINITIALISED: throw environment::subsystem_not_ready(failure);
    case WSAENOTSOCK:
        if (call == socket_call::closesocket) return;
        if (call != socket_call::socket) throw not_a_socket(failure);
        break;
    case WSAEADDRINUSE:
        if (call == socket_call::connect) throw address_in_use(failure);
        break;
    case WSAEADDRNOTAVAIL:
        if (call == socket_call::connect) throw address_not_valid(failure);
        break;
    case WSAENETUNREACH:
        if (call == socket_call::connect) throw tcp::network_unreachable(failure);
        break;
    case WSAENETRESET:
    case WSAECONNABORTED:  // the local system gave the connection up, as after a retransmission time-out
    case WSAECONNRESET:
        if (streaming) throw tcp::connection_reset(failure);
        break;
    case WSAENOTCONN:
        if (streaming) throw tcp::connection_failed(failure);
        break;
    case WSAESHUTDOWN:
        if (streaming) throw tcp::connection_closed(failure);
        break;
    case WSAETIMEDOUT:
        // A connect that times out found no host; a stream that times out waited too long.
        if (call == socket_call::connect) throw tcp::host_unreachable(failure);
        if (streaming) throw tcp::connection_timed_out(failure);
        break;
    case WSAECONNREFUSED:
        if (call == socket_call::connect) throw tcp::connection_refused(failure);
        break;
    case WSAEHOSTUNREACH:
        if (call == socket_call::connect) throw tcp::host_unreachable(failure);
        break;
    default: break;
    }
    throw generic(format("%s returned status 0x%.8x", name_of(call), static_cast<unsigned>(code)));
}

base::~base() {
    try {
        close();
    } catch (...) {
    }
}

void base::close() {
    if (socket_ == INVALID_SOCKET) return;
    const int result = closesocket(socket_);
    const int code = result == SOCKET_ERROR ? WSAGetLastError() : 0;
    socket_ = INVALID_SOCKET;
    if (result == SOCKET_ERROR) raise_socket_error(socket_call::closesocket, code);
}

}  // namespace vantle::internet::transport
