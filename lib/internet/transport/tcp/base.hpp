#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "internet/transport/base.hpp"
#include "internet/transport/errors.hpp"
#include "internet/transport/tcp/receive_buffer.hpp"

namespace vantle::internet::transport::tcp {

// Bytes asked for by one receive call, into the receive buffer or straight
// into a reader's memory. Under Wine a recv costs the same whatever its size,
// so this sets the throughput of every stream; at 64 KiB, writing a stored
// body into fresh memory already costs a quarter or more of the time.
#ifdef VANTLE_BENCHMARK_ONLY_RECEIVE_SIZE
// Set by nothing but the benchmark's second build of the library
// (benchmarks/CMakeLists.txt), to set the client beside bare loops of
// another size; the product never defines it.
constexpr std::size_t receive_size = VANTLE_BENCHMARK_ONLY_RECEIVE_SIZE;
#else
constexpr std::size_t receive_size = 256 * 1024;
#endif

// How long one receive waits for data once set_receive_timeout() has run.
constexpr DWORD receive_timeout_milliseconds = 30000;

// A connected byte stream with a send buffer and a receive buffer. Writes
// collect in the send buffer until flush(); reads are served from the
// receive buffer, which fill() tops up. Every operation blocks its caller and
// raises the transport's exceptions (or the environment's).
class base : public transport::base {
public:
    VANTLE_EXCEPTION(connection_failed, transport::generic, "connection_failed");
    VANTLE_EXCEPTION(connection_closed, connection_failed, "connection_closed");
    VANTLE_EXCEPTION(connection_refused, connection_failed, "connection_refused");
    VANTLE_EXCEPTION(connection_reset, connection_failed, "connection_reset");
    VANTLE_EXCEPTION(connection_timed_out, connection_failed, "connection_timed_out");
    VANTLE_EXCEPTION(network_unreachable, connection_failed, "network_unreachable");
    VANTLE_EXCEPTION(host_unreachable, connection_failed, "host_unreachable");

    // Discards unsent and unread bytes.
    ~base() override;

    // A stream socket for the address's family. On an object that already
    // holds a socket, closes that one first and empties both buffers: the
    // object then stands for the new stream alone.
    void open(const address::base& address) override;
    void connect(const address::base& address);
    // Receives then wait at most receive_timeout_milliseconds.
    void set_receive_timeout();

    // Transmits the whole send buffer, which is empty afterwards.
    virtual void flush() = 0;
    // Appends at least one received byte to the receive buffer, or raises.
    virtual void fill() = 0;
    // Receives at least one and at most `size` bytes straight into
    // `destination`, past the receive buffer; returns the count or raises.
    // This one goes through fill() and the buffer; a stream that can do
    // better overrides it.
    virtual std::size_t fill_into(char* destination, std::size_t size);

    void write(const std::string& bytes);
    // Appends text, CR and LF; transmits only when `flush_now` is set.
    void write_line(const std::string& text, bool flush_now);
    // The next line, without its end (CR, LF, CR LF or LF CR). Needs one byte
    // beyond the line end: a peer that closes right after it leaves the line
    // in `line` and raises connection_closed.
    void read_line(std::string& line);
    // The same for a line of at most `limit` bytes. When no line end comes
    // within `limit` + 1 bytes, returns false with the first `limit` bytes in
    // `line`, all left unread; the receive buffer then holds at most `limit`
    // plus one receive.
    bool read_line(std::string& line, std::size_t limit);
    // At most `count` bytes; fills only when nothing is buffered.
    void read(unsigned count, std::string& bytes);
    // The same into `destination`, returning the count. With nothing
    // buffered and a count of at least receive_size, receives straight into
    // `destination` (fill_into); otherwise fills only when nothing is buffered.
    std::size_t read(char* destination, std::size_t count);
    // The same, but always through the receive buffer: a framed stream then
    // takes whole receives wherever its frames end.
    std::size_t read_buffered(char* destination, std::size_t count);
    // Everything buffered, after one fill when nothing is.
    void read_available(std::string& bytes);
    // The buffered bytes, after one fill when nothing is buffered, left in
    // the buffer: valid until the next operation on the stream. A reader
    // takes what it needs with consume(), without a copy.
    std::string_view peek();
    // Drops the first `count` buffered bytes (all of them when there are
    // fewer).
    void consume(std::size_t count) { receive_buffer_.consume(count); }

protected:
    std::string send_buffer_;
    receive_buffer receive_buffer_;
};

}  // namespace vantle::internet::transport::tcp
