#include "internet/transport/tcp/receive_buffer.hpp"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>

namespace vantle::internet::transport::tcp {

void receive_buffer::consume(std::size_t count) {
    read_ += std::min(count, size());
    // An emptied buffer starts again at the front: no move is ever needed
    // while consumers keep up with the receiver.
    if (read_ == write_) clear();
}

std::size_t receive_buffer::grown_block_size(std::size_t unread, std::size_t count) {
    // No array is larger than the largest ptrdiff_t.
    constexpr std::size_t largest = std::numeric_limits<std::ptrdiff_t>::max();
    if (unread > largest || count > largest - unread) {
        throw std::length_error("receive_buffer: no block holds " + std::to_string(unread) + " + " +
                                std::to_string(count) + " bytes");
    }
    // Exactly what is asked plus the slack: doubling would settle a stream
    // that always leaves a byte or two unread at twice a receive.
    return unread + count + std::min(count / slack_divisor, largest - unread - count);
}

char* receive_buffer::prepare(std::size_t count) {
    const std::size_t unread = size();
    const std::size_t grown = grown_block_size(unread, count);
    prepared_ = count;
    if (capacity_ - write_ >= count) return block_.get() + write_;
    if (capacity_ >= unread + count) {
        std::memmove(block_.get(), block_.get() + read_, unread);
    } else {
        std::unique_ptr<char[]> larger(new char[grown]);
        if (unread) std::memcpy(larger.get(), block_.get() + read_, unread);
        block_ = std::move(larger);
        capacity_ = grown;
    }
    read_ = 0;
    write_ = unread;
    return block_.get() + write_;
}

void receive_buffer::commit(std::size_t count) {
    write_ += std::min(count, prepared_);
    prepared_ = 0;
}

void receive_buffer::append(const char* bytes, std::size_t count) {
    if (count == 0) return;
    std::memcpy(prepare(count), bytes, count);
    commit(count);
}

}  // namespace vantle::internet::transport::tcp
