#include "internet/transport/tcp/base.hpp"

#include <algorithm>
#include <cstring>
#include <limits>

namespace vantle::internet::transport::tcp {
namespace {

bool is_line_end(char byte) { return byte == '\r' || byte == '\n'; }

// The address family is the first 16-bit field of every socket address.
int family_of(const address::base& address) { return reinterpret_cast<const sockaddr*>(address.data())->sa_family; }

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
    const DWORD milliseconds = receive_timeout_milliseconds;
    if (setsockopt(socket_, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&milliseconds),
                   sizeof milliseconds) == SOCKET_ERROR) {
        raise_socket_error(socket_call::setsockopt, WSAGetLastError());
    }
}

std::size_t base::fill_into(char* destination, std::size_t size) {
    fill();
    return read_buffered(destination, size);
}

void base::write(const std::string& bytes) {
    send_buffer_ += bytes;
    flush();
}

void base::write_line(const std::string& text, bool flush_now) {
    send_buffer_ += text;
    send_buffer_ += "\r\n";
    if (flush_now) flush();
}

void base::read_line(std::string& line) { read_line(line, std::numeric_limits<std::size_t>::max()); }

bool base::read_line(std::string& line, std::size_t limit) {
    // Bytes already scanned stay in the buffer and are not scanned again; a
    // fill may move them, so positions are offsets.
    std::size_t scanned = 0;
    for (;;) {
        const char* const front = receive_buffer_.data();
        const std::size_t buffered = receive_buffer_.size();
        const std::size_t end = static_cast<std::size_t>(std::find_if(front + scanned, front + buffered, is_line_end) -
                                                         front);
        if (end < buffered || buffered > limit) {
            scanned = end;
            break;
        }
        scanned = buffered;
        fill();
    }
    if (scanned > limit) {
        line.assign(receive_buffer_.data(), limit);
        return false;
    }
    const char terminator = receive_buffer_.data()[scanned];
    line.assign(receive_buffer_.data(), scanned);
    receive_buffer_.consume(scanned + 1);

    // CR LF and LF CR are one line end; CR CR and LF LF are two.
    if (receive_buffer_.empty()) fill();
    const char next = receive_buffer_.data()[0];
    if (is_line_end(next) && next != terminator) receive_buffer_.consume(1);
    return true;
}

void base::read(unsigned count, std::string& bytes) {
    if (receive_buffer_.empty()) fill();
    const std::size_t taken = std::min<std::size_t>(count, receive_buffer_.size());
    bytes.assign(receive_buffer_.data(), taken);
    receive_buffer_.consume(taken);
}

std::size_t base::read(char* destination, std::size_t count) {
    // A short count is served from one full receive into the buffer, whose
    // rest then costs no further call.
    if (receive_buffer_.empty() && count >= receive_size) return fill_into(destination, count);
    return read_buffered(destination, count);
}

std::size_t base::read_buffered(char* destination, std::size_t count) {
    if (receive_buffer_.empty()) fill();
    const std::size_t taken = std::min(count, receive_buffer_.size());
    std::memcpy(destination, receive_buffer_.data(), taken);
    receive_buffer_.consume(taken);
    return taken;
}

void base::read_available(std::string& bytes) {
    if (receive_buffer_.empty()) fill();
    bytes.assign(receive_buffer_.data(), receive_buffer_.size());
    receive_buffer_.clear();
}

std::string_view base::peek() {
    if (receive_buffer_.empty()) fill();
    return std::string_view(receive_buffer_.data(), receive_buffer_.size());
}

}  // namespace vantle::internet::transport::tcp
