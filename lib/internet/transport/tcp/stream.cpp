#include "internet/transport/tcp/stream.hpp"

#include <algorithm>
#include <limits>

namespace vantle::internet::transport::tcp {
namespace {

bool is_line_end(char byte) { return byte == '\r' || byte == '\n'; }

}  // namespace

stream::~stream() {
    send_buffer_.clear();
    receive_buffer_.clear();
}

void stream::write(const std::string& bytes) {
    send_buffer_ += bytes;
    flush();
}

void stream::write_line(const std::string& text, bool flush_now) {
    send_buffer_ += text;
    send_buffer_ += "\r\n";
    if (flush_now) flush();
}

void stream::read_line(std::string& line) { read_line(line, std::numeric_limits<std::size_t>::max()); }

bool stream::read_line(std::string& line, std::size_t limit) {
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

    // CR LF and LF CR are one line end; CR CR and LF LF are two. The end of
    // the stream right after a line end leaves no second byte to take.
    if (receive_buffer_.empty()) {
        try {
            fill();
        } catch (const connection_closed&) {
            return true;
        } catch (const connection_reset&) {
            return true;
        }
    }
    const char next = receive_buffer_.data()[0];
    if (is_line_end(next) && next != terminator) receive_buffer_.consume(1);
    return true;
}

void stream::read(unsigned count, std::string& bytes) {
    if (receive_buffer_.empty()) fill();
    const std::size_t taken = std::min<std::size_t>(count, receive_buffer_.size());
    bytes.assign(receive_buffer_.data(), taken);
    receive_buffer_.consume(taken);
}

void stream::read_available(std::string& bytes) {
    if (receive_buffer_.empty()) fill();
    bytes.assign(receive_buffer_.data(), receive_buffer_.size());
    receive_buffer_.clear();
}

std::string_view stream::peek() {
    if (receive_buffer_.empty()) fill();
    return std::string_view(receive_buffer_.data(), receive_buffer_.size());
}

std::size_t stream::read_into(char* into, std::size_t most) {
    if (receive_buffer_.empty()) return fill_into(into, most);
    const std::size_t taken = std::min(most, receive_buffer_.size());
    std::copy_n(receive_buffer_.data(), taken, into);
    receive_buffer_.consume(taken);
    return taken;
}

std::size_t stream::fill_into(char* into, std::size_t most) {
    fill();
    return read_into(into, most);
}

std::string_view stream::peek_more() {
    fill();
    return std::string_view(receive_buffer_.data(), receive_buffer_.size());
}

}  // namespace vantle::internet::transport::tcp
