// The response reader on a server's bytes: the fuzzer's bytes, or a
// response the target writes from them, handed over in pieces of sizes it
// chooses, then ended by close, reset or time-out, read once into the
// response's body and once into a sink. Both readings must end as the
// rules read the same bytes, with the same head, length and body, and what
// the reader promises must hold: its limits, a short message, a kept body
// within its announced length (response_checks.hpp).
//
// Input: a control byte (bits 0-1: the stream's end, 0 close, 1 reset,
// 2 time-out, 3 close; bits 2-5: how many piece sizes follow; bits 6-7: 0,
// 1, 3 or 6 stretches follow), a framing byte (bit 3: the target writes the
// response, from the rest of the input as written_response below reads
// it; otherwise bit 0: the body's chunks are written by the target, see
// below; bit 1: then the last chunk follows them; bit 2: the head is
// written by the target as well, a 200 with chunks, and all response bytes
// are records), the piece sizes (one byte each: below 128, a piece of
// byte + 1 bytes, else of (byte - 127) times 2 KiB; used in turn, none: one
// piece; a long response in pieces of at least its 4096th part), then,
// unless the target writes the response, the stretches (five bytes each: a
// two-byte position in the response bytes and a three-byte count, the byte
// there repeated that many times more unless it is CR or LF, so that a
// short input reaches the line and head limits), then the response bytes.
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

// The lines of a response as the target writes them, each with the line end
// that the next two bits of a 16-bit pattern choose (0 and 2: CR LF, 1: LF,
// 3: LF and a CR before the next line), and what the head's limits count.
class head_writer {
public:
    explicit head_writer(std::uint16_t line_ends) : line_ends_(line_ends) {}

    void line(const std::string& text) {
        bytes += text;
        const unsigned end = line_ends_ >> (2 * (lines_++ % 8)) & 3;
        bytes += end == 1 ? "\n" : end == 3 ? "\n\r" : "\r\n";
        head_bytes += text.size() + 1;
    }
    void header_line(const std::string& text) {
        line(text);
        ++header_lines;
    }

    std::string bytes;
    std::size_t head_bytes = 0;    // each line and one byte for its end
    std::size_t header_lines = 0;  // continuation lines too

private:
    std::uint16_t line_ends_;
    unsigned lines_ = 0;
};

// A number from -2 to 2.
int offset_of(std::uint8_t byte) { return byte % 5 - 2; }

std::string decimal(std::uint64_t value, unsigned zeros) { return std::string(zeros, '0') + std::to_string(value); }

// One header from two bytes (and a number's two more): the first chooses a
// name (bits 0-3) and a value (bits 4-7), the second the separator
// (bits 0-2; 5 adds blanks after the value, 6 a space inside), a fold (bits 3-4: none, the value's second half on a
// continuation line, the whole value on one, an empty continuation after
// it) and for a number its leading zeros or its distance from the body's
// length, -3 to 4 (bits 5-7).
void write_header(fuzz::input_bytes& input, head_writer& head, std::size_t body_length) {
    static const char* const names[] = {"Content-Length",
                                        "content-length",
                                        "CONTENT-LENGTH",
                                        "Transfer-Encoding",
                                        "transfer-encoding",
                                        "Location",
                                        "LOCATION",
                                        "X-Note",
                                        "x-note",
                                        "Content-Type",
                                        "!#$%&'*+-.^_`|~09",
                                        "Bad Name",
                                        "",
                                        "X\x7FY",
                                        " folded",
                                        "Connection"};
    static const char* const separators[] = {": ", ":", ":\t", "::", ": :\t", ": ", ": ", ":   "};
    const std::uint8_t kind = input.byte();
    const std::uint8_t shape = input.byte();
    const unsigned extra = shape >> 5;
    std::string value;
    switch (kind >> 4) {
    case 0: value = decimal(body_length, extra); break;
    case 1:
        value = std::to_string(static_cast<std::size_t>(std::max<long>(0, static_cast<long>(body_length + extra) - 3)));
        break;
    case 2: value = decimal(input.number(2), extra); break;
    case 3: value = "18446744073709551615"; break;
    case 4: value = "18446744073709551616"; break;
    case 5: value = ""; break;
    case 6: value = "chunked"; break;
    case 7: value = extra & 1 ? "CHUNKED" : "Chunked"; break;
    case 8: value = "gzip"; break;
    case 9: value = "gzip, chunked"; break;
    case 10: value = "chunked, chunked"; break;
    case 11: value = "/first"; break;
    case 12: value = "/second"; break;
    case 13: value = "x\x01y"; break;
    case 14: value = std::string("a\0b", 3); break;
    default: value = "a\rb"; break;
    }
    const unsigned separator = shape & 7;
    if (separator == 5) value += " \t";
    if (separator == 6 && !value.empty()) value.insert(value.size() / 2, " ");
    const std::string name = names[kind & 15];
    switch (shape >> 3 & 3) {
    case 0: head.header_line(name + separators[separator] + value); break;
    case 1:
        head.header_line(name + separators[separator] + value.substr(0, value.size() / 2));
        head.header_line(" " + value.substr(value.size() / 2));
        break;
    case 2:
        head.header_line(name + ":");
        head.header_line("\t" + value);
        break;
    default:
        head.header_line(name + separators[separator] + value);
        head.header_line(" \t ");
        break;
    }
}

// Writes a status line from three bytes: the version, the status and the
// reason, each from a table.
void write_status_line(head_writer& head, const char* version, const char* status, std::uint8_t reason,
                       std::size_t long_line) {
    static const char* const reasons[] = {" OK",         "",
                                          " ",           " Reason  with  spaces",
                                          " Tab\there",  " Control\x01",
                                          " Delete\x7F", "\tOK"};
    std::string text = std::string(version) + " " + status + reasons[reason & 7];
    if (long_line > text.size()) text += std::string(long_line - text.size(), 'r');
    head.line(text);
}

// A response written from the input: a shape byte (bits 0-1: empty lines
// before the first status line; bits 2-3: interim responses; bits 4-5: a
// limit to meet, 0 none, 1 a line's length, 2 the head's size, 3 the
// header lines' count; bits 6-7: for a line, which one: the final status
// line, a header line, a chunk-size line), the limit's offset (a byte: -2
// to 2), the line ends (two bytes, see head_writer), the body's length
// (two bytes, up to 16 KiB) and a body byte (bits 0-1: a CR, LF or CR LF
// before the body's bytes; bit 2: the body is written as chunks; bits 3-5:
// how many; bit 6: the last chunk follows; bit 7: the response is cut by a
// number of bytes that a byte gives), each interim response (its status, a
// count of headers, the headers as write_header reads them), the final
// status line (version, status and reason bytes), a count of headers and
// the headers, then two bytes for each chunk (the first: bits 0-1 leading
// zeros, bit 2 upper-case digits, bit 3 an extension, bits 4-5 the size
// line's end; the second: the data's length, at most what is left and the
// last chunk all of it, and in bits 0-1 a size one more or one less than
// the data, in bits 2-4 what follows the data), then a byte for the last
// chunk's form and one for the cut.
std::string written_response(fuzz::input_bytes& input) {
    const std::uint8_t shape = input.byte();
    const int offset = offset_of(input.byte());
    head_writer head(static_cast<std::uint16_t>(input.number(2)));
    const std::size_t body_length = static_cast<std::size_t>(input.number(2) & 0x3FFF);
    const std::uint8_t body = input.byte();
    const unsigned limit = shape >> 4 & 3;
    const unsigned long_line = shape >> 6;
    const std::size_t at_limit = static_cast<std::size_t>(static_cast<long>(http::max_line_length) + offset);

    for (unsigned empty = shape & 3; empty > 0; --empty) head.line("");
    for (unsigned interim = shape >> 2 & 3; interim > 0; --interim) {
        static const char* const statuses[] = {"100", "102", "103", "199"};
        const std::uint8_t status = input.byte();
        write_status_line(head, "HTTP/1.1", statuses[status & 3], status >> 2, 0);
        for (unsigned count = input.byte() & 3; count > 0; --count) write_header(input, head, body_length);
        head.line("");
    }
    static const char* const versions[] = {"HTTP/1.1", "HTTP/1.1", "HTTP/1.0",  "HTTP/1.9",
                                           "HTTP/2.0", "http/1.1", " HTTP/1.1", "HTTP/1.1 "};
    static const char* const statuses[] = {"200", "200", "201", "203", "204", "206", "301", "302",
                                           "304", "404", "500", "000", "999", "100", "101", "20x"};
    const std::uint8_t version = input.byte();
    const std::uint8_t status = input.byte();
    const std::uint8_t reason = input.byte();
    write_status_line(head, versions[version & 7], statuses[status & 15], reason,
                      limit == 1 && long_line == 0 ? at_limit : 0);
    for (unsigned count = input.byte() & 15; count > 0; --count) write_header(input, head, body_length);
    if (limit == 1 && long_line == 1) head.header_line("X-Long: " + std::string(at_limit - 8, 'l'));
    if (limit == 2) {
        // Long lines up to the head's size, the empty line's byte counted,
        // none of them so short that it would be empty.
        const auto wanted = static_cast<std::size_t>(static_cast<long>(http::max_head_size) + offset) - 1;
        for (std::size_t left = wanted - std::min(wanted, head.head_bytes); left >= 3;
             left = wanted - head.head_bytes) {
            std::size_t line = std::min(left - 1, http::max_line_length);
            if (left - (line + 1) != 0 && left - (line + 1) < 3) line -= 3;
            head.header_line("X:" + std::string(line - 2, 'p'));
        }
    }
    if (limit == 3) {
        const auto wanted = static_cast<std::size_t>(static_cast<long>(http::max_header_count) + offset);
        while (head.header_lines < wanted) head.header_line("X-Fill: " + std::to_string(head.header_lines));
    }
    head.line("");

    std::string bytes = head.bytes;
    const char* const before_body[] = {"", "\r", "\n", "\r\n"};
    bytes += before_body[body & 3];
    std::string data;
    for (std::size_t at = 0; at < body_length; ++at) data += static_cast<char>('a' + (at + reason) % 26);
    if (!(body & 4)) {
        bytes += data;
    } else {
        std::size_t at = 0;
        for (unsigned chunk = body >> 3 & 7; chunk > 0; --chunk) {
            const std::uint8_t form = input.byte();
            const std::uint8_t flaw = input.byte();
            const std::size_t size = chunk == 1 ? data.size() - at : std::min<std::size_t>(data.size() - at, flaw);
            const std::size_t told = (flaw & 3) == 2 ? size + 1 : (flaw & 3) == 3 && size > 0 ? size - 1 : size;
            char digits[24];
            std::snprintf(digits, sizeof digits, form & 4 ? "%zX" : "%zx", told);
            const unsigned zeros = form & 3;
            std::string size_line = std::string(zeros == 3 ? 0 : zeros * 2, '0') + digits;
            if (limit == 1 && long_line >= 2 && chunk == 1 && at_limit > size_line.size()) {
                size_line.insert(0, at_limit - size_line.size(), '0');
            }
            if (form & 8) size_line += ";name=value";
            const char* const size_ends[] = {"\r\n", "\n", "\r\n", "\n"};
            bytes += size_line + size_ends[form >> 4 & 3];
            bytes.append(data, at, size);
            at += size;
            const char* const after_data[] = {"\r\n", "\n", "\r\n", "", "\r", "x", "\r\n\r\n", "\n\r"};
            bytes += after_data[flaw >> 2 & 7];
        }
        if (body & 0x40) {
            const char* const last_chunks[] = {"0\r\n\r\n",     "0\n\n", "000\r\nTrailer: x\r\n\r\n",
                                               "0;ext\r\n\r\n", "0\r\n", "0",
                                               "\r\n0\r\n\r\n", "0\r"};
            bytes += last_chunks[input.byte() & 7];
        }
    }
    if (body & 0x80) bytes.erase(bytes.size() - std::min<std::size_t>(bytes.size(), input.byte()));
    return bytes;
}

script read_script(const std::uint8_t* data, std::size_t size) {
    fuzz::input_bytes input(data, size);
    const std::uint8_t control = input.byte();
    const std::uint8_t framing = input.byte();
    std::vector<std::size_t> sizes;
    for (int count = (control >> 2) & 15; count > 0; --count) sizes.push_back(piece_size(input.byte()));
    if (framing & 8) return played_in_pieces(written_response(input), end_of(control), sizes);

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
