#pragma once

#include <cstddef>
#include <deque>
#include <string>

#include "internet/transport/tcp/stream.hpp"

namespace vantle::testing {

// How a memory stream ends once its pieces are used up, as a peer's
// connection would: each fill from then on raises the same.
enum class stream_end { close, reset, time_out };

// A stream in memory: each fill hands over the next scripted piece, and
// with none left the stream ends as told; a receive into caller memory
// copies as much of the next piece as it may take there, and the rest is
// the next piece, as a socket keeps what a recv did not take. flush keeps
// what was sent.
class memory_stream : public internet::transport::tcp::stream {
public:
    explicit memory_stream(std::deque<std::string> pieces = {}, stream_end end = stream_end::close);

    void fill() override;
    void flush() override;

    // Bytes placed in the receive buffer as if received, without a fill.
    void buffer(const std::string& bytes);
    std::string buffered() const;
    std::size_t unsent() const { return send_buffer_.size(); }

    int fills = 0;       // receives of either kind
    int fills_into = 0;  // of them, those into caller memory
    int flushes = 0;
    std::string sent;

protected:
    std::size_t fill_into(char* into, std::size_t most) override;

private:
    // The next piece, none of them empty; with none left, raises as the
    // stream's end says.
    std::string& next_piece();

    std::deque<std::string> pieces_;
    stream_end end_;
};

// `bytes` cut into pieces of `piece` bytes (at least 1), the last one shorter.
std::deque<std::string> in_pieces(const std::string& bytes, std::size_t piece);

}  // namespace vantle::testing
