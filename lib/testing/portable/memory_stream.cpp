#include "testing/portable/memory_stream.hpp"

#include <algorithm>
#include <utility>

namespace vantle::testing {

memory_stream::memory_stream(std::deque<std::string> pieces, stream_end end) : pieces_(std::move(pieces)), end_(end) {}

std::string& memory_stream::next_piece() {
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
    return pieces_.front();
}

void memory_stream::fill() {
    const std::string& piece = next_piece();
    receive_buffer_.append(piece.data(), piece.size());
    pieces_.pop_front();
}

std::size_t memory_stream::fill_into(char* into, std::size_t most) {
    std::string& piece = next_piece();
    ++fills_into;
    const std::size_t taken = std::min(most, piece.size());
    std::copy_n(piece.data(), taken, into);
    piece.erase(0, taken);
    if (piece.empty()) pieces_.pop_front();
    return taken;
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

}  // namespace vantle::testing
