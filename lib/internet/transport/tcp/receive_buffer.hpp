#pragma once

#include <cstddef>
#include <memory>

namespace vantle::internet::transport::tcp {

// Received bytes not yet consumed, in one contiguous block: consumers read
// from the front, the receiver writes into the free space at the back. The
// block is allocated on first use and only grows when the unread bytes and
// the space asked for do not fit even after moving the unread bytes to the
// front. Neither copied nor moved.
class receive_buffer {
public:
    receive_buffer() = default;
    receive_buffer(const receive_buffer&) = delete;
    receive_buffer& operator=(const receive_buffer&) = delete;

    const char* data() const { return block_.get() + read_; }
    std::size_t size() const { return write_ - read_; }
    bool empty() const { return read_ == write_; }

    // Drops the first `count` unread bytes (at most size()).
    void consume(std::size_t count);
    void clear() { read_ = write_ = 0; }

    // Free space for at least `count` bytes after the unread ones; hand the
    // number actually written to commit().
    char* prepare(std::size_t count);
    void commit(std::size_t count) { write_ += count; }
    void append(const char* bytes, std::size_t count);

private:
    std::unique_ptr<char[]> block_;
    std::size_t capacity_ = 0;
    std::size_t read_ = 0;
    std::size_t write_ = 0;
};

}  // namespace vantle::internet::transport::tcp
