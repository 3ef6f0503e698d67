// The response reader on a server's bytes: the fuzzer's bytes handed over in
// pieces of sizes it chooses, then ended by close, reset or time-out, read
// once into the response's body and once into a sink. Both readings must
// end alike, and what the reader promises must hold: its limits, a short
// message, a kept body within its announced length, and a body that is what
// its framing delivered (response_checks.hpp).
//
// Input: a control byte (bits 0-1: the stream's end, 0 close, 1 reset,
// 2 time-out, 3 close; bits 2-5: how many piece sizes follow; bits 6-7: 0,
// 1, 3 or 6 stretches follow), a framing byte (bit 0: the body's chunks are
// written by the target, see below; bit 1: then the last chunk follows
// them; bit 2: the head is written by the target as well, a 200 with
// chunks, and all response bytes are records), the piece sizes (one byte
// each: below 128, a piece of byte + 1 bytes, else of (byte - 127) KiB; used
// in turn, none: one piece; a long response in pieces of at least its
// 4096th part), the stretches (five bytes each: a two-byte position in the
// response bytes and a three-byte count, the byte there repeated that many
// times more unless it is CR or LF, so that a short input reaches the line
// and head limits), then the response bytes.
// With chunks written by the target, the bytes after the first empty line
// are records of a chunk each, an eight-byte size (low byte first: any size
// a chunk can announce) and as much of its data as there is, written as the
// size in hexadecimal, CR LF, the data and CR LF: the fuzzer's comparisons
// then see a chunk's size as a number of the input, which they can steer.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "check.hpp"
#include "response_checks.hpp"

namespace {

// All stretches of one input together: past the head's limit, and no more.
constexpr std::size_t max_stretch = http::max_head_size + std::size_t{64} * 1024;

script read_script(const std::uint8_t* data, std::size_t size) {
    fuzz::input_bytes input(data, size);
    const std::uint8_t control = input.byte();
    const std::uint8_t framing = input.byte();
    std::vector<std::size_t> sizes;
    for (int count = (control >> 2) & 15; count > 0; --count) sizes.push_back(piece_size(input.byte()));
    std::vector<std::pair<std::size_t, std::size_t>> positions;
    const int stretch_counts[] = {0, 1, 3, 6};
    for (int stretch = stretch_counts[control >> 6]; stretch > 0; --stretch) {
        const std::size_t position = static_cast<std::size_t>(input.number(2));
        const std::size_t count = static_cast<std::size_t>(input.number(3));
        positions.emplace_back(position, count);
    }
    std::string raw = input.rest();
    if (framing & 4) {
        raw = chunked_head + written_chunks(raw, (framing & 2) != 0);
    } else if (const std::size_t head_end = raw.find("\r\n\r\n"); (framing & 1) && head_end != std::string::npos) {
        raw = raw.substr(0, head_end + 4) + written_chunks(raw.substr(head_end + 4), (framing & 2) != 0);
    }
    std::map<std::size_t, std::size_t> stretches;
    for (const auto& [position, count] : positions) {
        if (!raw.empty()) stretches[position % raw.size()] += count;
    }
    std::string bytes;
    std::size_t stretched = 0;
    for (std::size_t at = 0; at < raw.size(); ++at) {
        bytes += raw[at];
        const auto stretch = stretches.find(at);
        // A stretch makes a line longer, never more lines, which would only
        // be slow.
        if (stretch == stretches.end() || raw[at] == '\r' || raw[at] == '\n') continue;
        const std::size_t count = std::min(stretch->second, max_stretch - stretched);
        bytes.append(count, raw[at]);
        stretched += count;
    }
    return played_in_pieces(std::move(bytes), end_of(control), sizes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    check_response(read_script(data, size));
    return 0;
}
