// A chunked body, read as response.cpp reads a response: the head is a 200
// with chunks, the chunks are written by the target from records of the
// input, and the checks of response_checks.hpp hold, the body equal to the
// records' data when the last chunk came and the response cut otherwise.
// Its inputs are chunk sizes and data only, so that the fuzzer's effort
// goes to them.
//
// Input: a control byte (bits 0-1: the stream's end, 0 close, 1 reset,
// 2 time-out, 3 close; bits 2-5: how many piece sizes follow; bit 6: the
// last chunk follows the records), the piece sizes (one byte each: below
// 128, a piece of byte + 1 bytes, else of (byte - 127) KiB; used in turn,
// none: one piece), then records of a chunk each: an eight-byte size (low
// byte first: any size a chunk can announce, seen by the fuzzer's
// comparisons as a number of the input) and as much of its data as there
// is, written as the size in hexadecimal, CR LF, the data and CR LF.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "check.hpp"
#include "response_checks.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::input_bytes input(data, size);
    const std::uint8_t control = input.byte();
    std::vector<std::size_t> sizes;
    for (int count = (control >> 2) & 15; count > 0; --count) sizes.push_back(piece_size(input.byte()));
    const bool last_chunk = (control & 0x40) != 0;
    check_response(played_in_pieces(chunked_head + written_chunks(input.rest(), last_chunk), end_of(control), sizes));
    return 0;
}
