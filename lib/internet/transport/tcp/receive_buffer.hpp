#pragma once

#include <cstddef>
#include <memory>

namespace vantle::internet::transport::tcp {

// Received bytes not yet consumed, in one contiguous block: consumers read
// from the front, the receiver writes into the free space at the back.
// Counts it is given are clamped to what the buffer holds or offers, so no
// call writes or reads outside the block. Neither copied nor moved.
//
// Pointers: data() and the pointer prepare() returns stay valid until the
// next prepare() or append(), which may move the unread bytes to the front
// of the block or into a larger one, or until clear() or a consume() that
// empties the buffer, which start it again at the front.
class receive_buffer {
public:
    // Slack kept beyond a receive, so that a few unread bytes (the start of
    // a line that the last receive cut) are moved down rather than making
    // the block grow: the block stays at one receive plus the longest
    // partial line it was asked to keep.
    static constexpr std::size_t slack_divisor = 8;

    receive_buffer() = default;
    receive_buffer(const receive_buffer&) = delete;
    receive_buffer& operator=(const receive_buffer&) = delete;

    const char* data() const { return block_.get() + read_; }
    std::size_t size() const { return write_ - read_; }
    bool empty() const { return read_ == write_; }
    // The block's size: what the buffer holds in memory.
    std::size_t capacity() const { return capacity_; }

    // Drops the first `count` unread bytes; a count beyond size() drops all.
    void consume(std::size_t count);
    void clear() { read_ = write_ = prepared_ = 0; }

    // Free space for at least `count` bytes after the unread ones; hand the
    // number actually written to commit(). Invalidates earlier pointers
    // (see above). Raises std::length_error, changing nothing, when the
    // unread bytes and `count` together pass the largest array.
    char* prepare(std::size_t count);
    // Makes the first `count` bytes written at prepare()'s pointer unread
    // bytes; a count beyond what that prepare() asked for is cut to it. One
    // commit per prepare: a second one commits nothing.
    void commit(std::size_t count);
    void append(const char* bytes, std::size_t count);

    // The block that prepare() makes when `unread` bytes and `count` do not
    // fit the present one: exactly those plus the slack, the slack cut to
    // what is left below the largest array. Raises std::length_error when
    // `unread` and `count` together pass the largest array.
    static std::size_t grown_block_size(std::size_t unread, std::size_t count);

private:
    std::unique_ptr<char[]> block_;
    std::size_t capacity_ = 0;
    std::size_t read_ = 0;
    std::size_t write_ = 0;
    std::size_t prepared_ = 0;  // the space the last prepare() asked for, until committed
};

}  // namespace vantle::internet::transport::tcp
