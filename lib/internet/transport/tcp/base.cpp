#include "internet/transport/tcp/base.hpp"

#include <algorithm>

namespace vantle::internet::transport::tcp {
namespace {

bool is_line_end(char byte) { return byte == '\r' || byte == '\n'; }

// The address family is the first 16-bit field of every socket address.
int family_of(const address::base& address) {
    return reinterpret_cast<const sockaddr*>(address.data())->sa_family;
}

}  // namespace

base::~base() {
    send_buffer_.clear();
    receive_buffer_.clear();
}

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
    const DWORD milliseconds = 30000;
    if (setsockopt(socket_, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&milliseconds),
                   sizeof milliseconds) == SOCKET_ERROR) {
        raise_socket_error(socket_call::setsockopt, WSAGetLastError());
    }
}

void base::write(const std::string& bytes) {
    send_buffer_.insert(send_buffer_.end(), bytes.begin(), bytes.end());
    flush();
}

void base::write_line(const std::string& text, bool flush_now) {
    send_buffer_.insert(send_buffer_.end(), text.begin(), text.end());
    send_buffer_.push_back('\r');
    send_buffer_.push_back('\n');
    if (flush_now) flush();
}

void base::read_line(std::string& line) {
    // Bytes already scanned stay in the buffer and are not scanned again.
    std::size_t scanned = 0;
    for (;;) {
        const auto end = std::find_if(receive_buffer_.begin() + static_cast<std::ptrdiff_t>(scanned),
                                      receive_buffer_.end(), is_line_end);
        if (end != receive_buffer_.end()) {
            scanned = static_cast<std::size_t>(end - receive_buffer_.begin());
            break;
        }
        scanned = receive_buffer_.size();
        fill();
    }
    const char terminator = receive_buffer_[scanned];
    line.assign(receive_buffer_.begin(), receive_buffer_.begin() + static_cast<std::ptrdiff_t>(scanned));
    receive_buffer_.erase(receive_buffer_.begin(), receive_buffer_.begin() + static_cast<std::ptrdiff_t>(scanned) + 1);

    // CR LF and LF CR are one line end; CR CR and LF LF are two.
    if (receive_buffer_.empty()) fill();
    const char next = receive_buffer_.front();
    if (is_line_end(next) && next != terminator) receive_buffer_.pop_front();
}

void base::read(unsigned count, std::string& bytes) {
    if (receive_buffer_.empty()) fill();
    const std::size_t taken = std::min<std::size_t>(count, receive_buffer_.size());
    bytes.assign(receive_buffer_.begin(), receive_buffer_.begin() + static_cast<std::ptrdiff_t>(taken));
    receive_buffer_.erase(receive_buffer_.begin(), receive_buffer_.begin() + static_cast<std::ptrdiff_t>(taken));
}

void base::read_available(std::string& bytes) {
    if (receive_buffer_.empty()) fill();
    bytes.assign(receive_buffer_.begin(), receive_buffer_.end());
    receive_buffer_.clear();
}

}  // namespace vantle::internet::transport::tcp
