#include "internet/transport/tcp/raw.hpp"

#include <algorithm>

namespace vantle::internet::transport::tcp {

void raw::flush() {
    if (send_buffer_.empty()) return;
    // The buffer is emptied before anything is sent: a failure part-way loses
    // the rest of the block rather than sending it twice.
    std::string block;
    block.swap(send_buffer_);
    send(block.data(), static_cast<unsigned>(block.size()));
}

void raw::fill() {
    char* const free_space = receive_buffer_.prepare(receive_size);
    receive_buffer_.commit(static_cast<std::size_t>(receive(free_space, static_cast<int>(receive_size))));
}

std::size_t raw::fill_into(char* into, std::size_t most) {
    return static_cast<std::size_t>(receive(into, static_cast<int>(std::min(most, receive_size))));
}

int raw::receive(char* buffer, int size) {
    const int result = recv(socket_, buffer, size, 0);
    if (result == SOCKET_ERROR) raise_socket_error(socket_call::recv, WSAGetLastError());
    if (result == 0) throw connection_closed("recv() failed");
    bytes_received_ += static_cast<std::uint32_t>(result);
    return result;
}

void raw::send(const char* bytes, unsigned count) {
    unsigned offset = 0;
    while (offset < count) {
        const int result = ::send(socket_, bytes + offset, static_cast<int>(count - offset), 0);
        if (result == SOCKET_ERROR) raise_socket_error(socket_call::send, WSAGetLastError());
        if (result == 0) throw connection_closed("send() failed");
        bytes_sent_ += static_cast<std::uint32_t>(result);
        offset += static_cast<unsigned>(result);
    }
}

}  // namespace vantle::internet::transport::tcp
