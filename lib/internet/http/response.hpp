#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "internet/http/body_capacity.hpp"
#include "internet/http/errors.hpp"
#include "internet/http/header_map.hpp"
#include "internet/http/monitor.hpp"
#include "internet/transport/tcp/stream.hpp"

namespace vantle::internet::http {

// What a server can make an exchange hold, whatever it sends. A response
// beyond one of them raises invalid_response.
// A status line, header line or chunk-size line.
constexpr std::size_t max_line_length = std::size_t{64} * 1024;
// All status and header lines of a response, interim ones included, each
// line end counted as one byte.
constexpr std::size_t max_head_size = std::size_t{256} * 1024;
// Header lines of a response, interim ones and continuation lines included.
constexpr std::size_t max_header_count = 256;

// What a server answered: the final status, its headers and the body bytes
// as received (only the chunk framing removed).
struct response {
    int status = 0;
    header_map headers;
    std::string body;
};

// The body's length as "Content-Length" announces it; empty without the
// header. The value must be decimal digits and nothing else, at most
// 2^64 - 1; any other value raises invalid_response.
std::optional<std::uint64_t> announced_length(const header_map& headers);

// Takes a response body piece by piece as it arrives, in place of
// response::body, so that the body is never held whole.
class body_sink {
public:
    virtual ~body_sink() = default;
    // The final response's status and headers (its body empty) and the
    // announced length (none for a chunked body, whose chunks frame it; 0
    // for a status that has no body), once, before the first body byte;
    // also when the body turns out empty.
    // Does nothing unless overridden.
    virtual void begin(const response& head, std::optional<std::uint64_t> announced);
    // The next `count` (at least 1) bytes of the body, valid during the call
    // only.
    virtual void write(const char* bytes, std::size_t count) = 0;
};

// Reads one response from `from`, whose request has gone out: the head,
// interim responses included, then the body as its framing says. Blocks
// while `from` waits for bytes.
//
// The head is read as HTTP/1.1 (RFC 9112) reads it. A line ends at CR LF,
// at LF, and between two head lines at LF CR (the CR is taken when the next
// line is read, so the end of the stream right after an LF ends the line);
// after the empty line that ends the head, and in a chunked body, the line
// end is CR LF or the LF alone, and a CR after it is body data or starts
// the next line. A CR followed by anything but LF raises invalid_response,
// and one that the stream's end cuts off leaves the response cut. Empty
// lines before a status line are skipped. The status line starts with its
// first word, "HTTP/1." and one digit, and holds no control byte but HT;
// its second word is exactly three digits; 1xx statuses other than 101 are
// interim and skipped, their headers with them; a 101 raises
// invalid_response (this reader speaks no other protocol); 204 and 304 have
// no body, so the response ends with its head. Header lines run up to an
// empty line: "name:value" with a name that is a token (letters, digits and
// !#$%&'*+-.^_`|~) of one byte or more, the value starting after the ':'
// and any ':', space or tab right after it, its trailing spaces and tabs
// dropped; a line that starts with a space or a tab continues the header
// before it, joined with one space (the monitor and the headers get the
// whole value once); any other line, and a line with a NUL, raises
// invalid_response. Of two headers whose names differ only in letter case,
// the later one's value stays, under the first one's name; the final
// response's framing and Location fields are read together, though:
// "Transfer-Encoding" fields must be one "chunked" (letter case aside), and
// anything else raises invalid_response ("unsupported transfer-encoding");
// "Location" fields must all be the same value (invalid_response).
//
// A body with "Content-Length" must be exactly that long: more bytes raise
// closed as soon as they arrive, and so does an end of the stream before
// the length is met; once it is met, the server's close, a reset or the
// receive time-out ends it whole. Every "Content-Length" must be decimal
// digits of one and the same number below 2^64 (invalid_response
// otherwise); the body's storage never passes it. Without a length and
// without chunks, only the server's close ends the body whole: a reset or
// the receive time-out leaves it cut (closed). A chunked body is as long
// as its chunks say; a "Content-Length" beside the chunks frames nothing,
// is not checked and is only reported to the monitor. Each chunk is a size
// line (hexadecimal digits, leading zeros aside at most 16; an empty line
// there raises invalid_response), that many data bytes and exactly one line
// end; anything else after the data raises invalid_response, and an end of
// the stream before that line end leaves the body cut. A chunk of size 0
// ends the body; trailers are not read.
//
// A kept body of known length, and a chunk that holds a whole receive, are
// received straight into the body's storage once the buffered bytes are
// taken, one receive at a time.
//
// Raises closed (the stream failed or ended early; the stream's failure is
// nested in it), aborted (the monitor said stop), invalid_response (also
// for a line or head beyond the limits above), chunk_extension for a chunk
// size followed by an extension and the code-word error of any other bad
// chunk size, and std::length_error for an announced length that the
// body's string cannot hold, before any body byte.
response read_response(transport::tcp::stream& from, monitor_type& monitor);
// The same with the body handed to `sink` and left out of the response; no
// length is then too large. The monitor's on_response_body is given an empty
// text, the count of body bytes so far (modulo 2^32), the piece's length and
// the announced length (modulo 2^32).
response read_response(transport::tcp::stream& from, monitor_type& monitor, body_sink& sink);

}  // namespace vantle::internet::http
