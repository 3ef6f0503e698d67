#include "internet/transport/tcp/raw.hpp"

#include <vector>

namespace vantle::internet::transport::tcp {

void raw::flush() {
    if (send_buffer_.empty()) return;
    // The buffer is emptied before anything is sent: a failure part-way loses
    // the rest of the block rather than sending it twice.
    const std::vector<char> block(send_buffer_.begin(), send_buffer_.end());
    send_buffer_.clear();
    send(block.data(), static_cast<unsigned>(block.size()));
}

void raw::fill() {
    char buffer[8192];
    const int count = receive(buffer, sizeof buffer);
    receive_buffer_.insert(receive_buffer_.end(), buffer, buffer + count);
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
