#include "internet/transport/tcp/testing/memory_stream.hpp"

#include <algorithm>
#include <utility>

namespace vantle::internet::transport::tcp::testing {

memory_stream::memory_stream(std::deque<std::string> pieces, stream_end end) : pieces_(std::move(pieces)), end_(end) {}

void memory_stream::fill() {
    ++fills;
    // An empty piece would be a receive of nothing, which no stream delivers.
    while (!pieces_.empty() && pieces_.front().empty()) pieces_.pop_front();
    if (pieces_.empty()) {
        switch (end_) {
        case stream_end::close: throw connection_closed("recv() failed");
        case stream_end::reset: throw connection_reset("recv() failed");
        case stream_end::time_out: throw connection_timed_out("recv() failed");
        }
    }
    receive_buffer_.append(pieces_.front().data(), pieces_.front().size());
    pieces_.pop_front();
}

void memory_stream::flush() {
    ++flushes;
    sent += send_buffer_;
    send_buffer_.clear();
}

void memory_stream::buffer(const std::string& bytes) { receive_buffer_.append(bytes.data(), bytes.size()); }

std::string memory_stream::buffered() const { return std::string(receive_buffer_.data(), receive_buffer_.size()); }

std::deque<std::string> in_pieces(const std::string& bytes, std::size_t piece) {
    piece = std::max<std::size_t>(piece, 1);
    std::deque<std::string> pieces;
    for (std::size_t at = 0; at < bytes.size(); at += piece) pieces.push_back(bytes.substr(at, piece));
    return pieces;
}

}  // namespace vantle::internet::transport::tcp::testing
