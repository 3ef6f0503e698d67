#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "internet/transport/errors.hpp"
#include "internet/transport/tcp/receive_buffer.hpp"
#include "internet/transport/tcp/receive_size.hpp"

namespace vantle::internet::transport::tcp {

// A byte stream with a send buffer and a receive buffer, whatever carries
// the bytes: writes collect in the send buffer until flush(); reads are
// served from the receive buffer, which fill() tops up. The socket stream
// (tcp::base) is one; a test's memory stream is another. Every operation
// blocks its caller and raises what fill() or flush() raises.
class stream {
public:
    VANTLE_EXCEPTION(connection_failed, transport::generic, "connection_failed");
    VANTLE_EXCEPTION(connection_closed, connection_failed, "connection_closed");
    VANTLE_EXCEPTION(connection_refused, connection_failed, "connection_refused");
    VANTLE_EXCEPTION(connection_reset, connection_failed, "connection_reset");
    VANTLE_EXCEPTION(connection_timed_out, connection_failed, "connection_timed_out");
    VANTLE_EXCEPTION(network_unreachable, connection_failed, "network_unreachable");
    VANTLE_EXCEPTION(host_unreachable, connection_failed, "host_unreachable");

    stream() = default;
    // Discards unsent and unread bytes.
    virtual ~stream();
    stream(const stream&) = delete;
    stream& operator=(const stream&) = delete;

    // Transmits the whole send buffer, which is empty afterwards.
    virtual void flush() = 0;
    // Appends at least one received byte to the receive buffer, or raises.
    virtual void fill() = 0;

    void write(const std::string& bytes);
    // Appends text, CR and LF; transmits only when `flush_now` is set.
    void write_line(const std::string& text, bool flush_now);
    // The next line, without its end (CR, LF, CR LF or LF CR). Looks at one
    // byte beyond the line end, to take the second byte of a pair; a peer
    // that closes or resets the connection right after the line end has
    // ended that line too, which is then delivered.
    void read_line(std::string& line);
    // The same for a line of at most `limit` bytes. When no line end comes
    // within `limit` + 1 bytes, returns false with the first `limit` bytes in
    // `line`, all left unread; the receive buffer then holds at most `limit`
    // plus one receive.
    bool read_line(std::string& line, std::size_t limit);
    // At most `count` bytes; fills only when nothing is buffered.
    void read(unsigned count, std::string& bytes);
    // Everything buffered, after one fill when nothing is.
    void read_available(std::string& bytes);
    // The buffered bytes, after one fill when nothing is buffered, left in
    // the buffer: valid until the next operation on the stream. A reader
    // takes what it needs with consume(), without a copy.
    std::string_view peek();
    // Fills once more, whatever is buffered, and shows everything buffered:
    // for a reader that needs more than the buffer holds.
    std::string_view peek_more();
    // Drops the first `count` buffered bytes (all of them when there are
    // fewer).
    void consume(std::size_t count) { receive_buffer_.consume(count); }
    std::size_t buffered_count() const { return receive_buffer_.size(); }
    // At most `most` (at least 1) bytes into `into`, and how many: the
    // buffered ones when there are any, else what one receive brings, which
    // goes straight into `into` where the stream can take it there.
    std::size_t read_into(char* into, std::size_t most);

protected:
    // With the receive buffer empty: one receive of at most `most` (at
    // least 1) bytes into `into`, returning the count, or raises as fill()
    // does. This one fills and copies, leaving any bytes beyond `most`
    // buffered; a stream that can receive into caller memory does so.
    virtual std::size_t fill_into(char* into, std::size_t most);

    std::string send_buffer_;
    receive_buffer receive_buffer_;
};

}  // namespace vantle::internet::transport::tcp
