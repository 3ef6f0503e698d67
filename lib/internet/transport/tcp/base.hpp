#pragma once

#include <deque>
#include <string>

#include "internet/transport/base.hpp"
#include "internet/transport/errors.hpp"

namespace vantle::internet::transport::tcp {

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
    // Receives then wait at most 30 seconds.
    void set_receive_timeout();

    // Transmits the whole send buffer, which is empty afterwards.
    virtual void flush() = 0;
    // Appends at least one received byte to the receive buffer, or raises.
    virtual void fill() = 0;

    void write(const std::string& bytes);
    // Appends text, CR and LF; transmits only when `flush_now` is set.
    void write_line(const std::string& text, bool flush_now);
    // The next line, without its end (CR, LF, CR LF or LF CR). Needs one byte
    // beyond the line end: a peer that closes right after it leaves the line
    // in `line` and raises connection_closed.
    void read_line(std::string& line);
    // At most `count` bytes; fills only when nothing is buffered.
    void read(unsigned count, std::string& bytes);
    // Everything buffered, after one fill when nothing is.
    void read_available(std::string& bytes);

protected:
    std::deque<char> send_buffer_;
    std::deque<char> receive_buffer_;
};

}  // namespace vantle::internet::transport::tcp
