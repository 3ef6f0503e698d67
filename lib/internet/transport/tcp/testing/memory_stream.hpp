#pragma once

#include <cstddef>
#include <deque>
#include <string>

#include "internet/transport/tcp/stream.hpp"

namespace vantle::internet::transport::tcp::testing {

// How a memory stream ends once its pieces are used up, as a peer's
// connection would: each fill from then on raises the same.
enum class stream_end { close, reset, time_out };

// A stream in memory: each fill hands over the next scripted piece, and
// with none left the stream ends as told. flush keeps what was sent.
class memory_stream : public stream {
public:
    explicit memory_stream(std::deque<std::string> pieces = {}, stream_end end = stream_end::close);

    void fill() override;
    void flush() override;

    // Bytes placed in the receive buffer as if received, without a fill.
    void buffer(const std::string& bytes);
    std::string buffered() const;
    std::size_t unsent() const { return send_buffer_.size(); }

    int fills = 0;
    int flushes = 0;
    std::string sent;

private:
    std::deque<std::string> pieces_;
    stream_end end_;
};

// `bytes` cut into pieces of `piece` bytes (at least 1), the last one shorter.
std::deque<std::string> in_pieces(const std::string& bytes, std::size_t piece);

}  // namespace vantle::internet::transport::tcp::testing
