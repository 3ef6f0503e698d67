#include "internet/transport/tcp/receive_buffer.hpp"

#include <cstring>

namespace vantle::internet::transport::tcp {

void receive_buffer::consume(std::size_t count) {
    read_ += count;
    // An emptied buffer starts again at the front: no move is ever needed
    // while consumers keep up with the receiver.
    if (read_ == write_) read_ = write_ = 0;
}

char* receive_buffer::prepare(std::size_t count) {
    if (capacity_ - write_ >= count) return block_.get() + write_;
    const std::size_t unread = size();
    if (capacity_ >= unread + count) {
        std::memmove(block_.get(), block_.get() + read_, unread);
    } else {
        std::size_t grown = capacity_ ? capacity_ * 2 : count;
        if (grown < unread + count) grown = unread + count;
        std::unique_ptr<char[]> larger(new char[grown]);
        if (unread) std::memcpy(larger.get(), block_.get() + read_, unread);
        block_ = std::move(larger);
        capacity_ = grown;
    }
    read_ = 0;
    write_ = unread;
    return block_.get() + write_;
}

void receive_buffer::append(const char* bytes, std::size_t count) {
    if (count == 0) return;
    std::memcpy(prepare(count), bytes, count);
    commit(count);
}

}  // namespace vantle::internet::transport::tcp
