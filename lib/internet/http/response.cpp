#include "internet/http/response.hpp"

#include <algorithm>
#include <cstddef>
#include <exception>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

#include "coding/translate.hpp"
#include "text/search.hpp"

namespace vantle::internet::http {
namespace {

using stream = transport::tcp::stream;

void go_on(bool answer) {
    if (!answer) throw aborted("");
}

// The connection ended the exchange early; the transport's failure, when
// there is one being handled, travels nested inside.
[[noreturn]] void raise_closed() {
    if (std::current_exception()) std::throw_with_nested(closed(""));
    throw closed("");
}

// The start of a line, short enough for a message and with its unprintable
// bytes shown as '?'; "..." marks a line that was cut.
std::string readable_start(std::string_view line) {
    constexpr std::size_t shown = 64;
    const std::string start = printable(std::string(line.substr(0, shown)));
    return line.size() > shown ? start + "..." : start;
}

bool is_blank(char byte) { return byte == ' ' || byte == '\t'; }

// The lines of a response, read straight from the stream's buffer, each of
// at most max_line_length bytes. A line ends at CR LF or LF, and between two
// lines also at LF CR. Nothing is read beyond an LF until more of the
// response is needed, so a stream that ends right after an LF has ended the
// line: the next line drops the CR of an LF CR. Bytes that follow a line as
// data (the body after the head, a chunk after its size) come after the LF
// alone, and a CR there is data.
class line_source {
public:
    explicit line_source(stream& connection) : connection_(connection) {}

    std::string line() {
        if (after_lf_ && connection_.peek().front() == '\r') connection_.consume(1);
        after_lf_ = false;
        std::size_t scanned = 0;
        std::string_view bytes = connection_.peek();
        for (;;) {
            // No line end within the limit, or none at all (npos).
            const std::size_t end = bytes.find_first_of("\r\n", scanned);
            if (end > max_line_length) {
                if (bytes.size() > max_line_length) {
                    throw invalid_response("line longer than " + std::to_string(max_line_length) +
                                           " bytes: " + readable_start(bytes.substr(0, max_line_length)));
                }
                scanned = bytes.size();
                bytes = connection_.peek_more();
                continue;
            }
            if (bytes[end] == '\r' && end + 1 == bytes.size()) {
                // The byte after a CR decides; an end of the stream here cuts the response.
                scanned = end;
                bytes = connection_.peek_more();
                continue;
            }
            std::string text(bytes.substr(0, end));
            if (bytes[end] == '\r') {
                if (bytes[end + 1] != '\n') {
                    throw invalid_response("a CR without LF after: " + readable_start(text));
                }
                connection_.consume(end + 2);
            } else {
                connection_.consume(end + 1);
                after_lf_ = true;
            }
            return text;
        }
    }

    // Data, or a line that takes no CR of an LF CR, follows the last line:
    // its line end was complete at the LF.
    void data_follows() { after_lf_ = false; }

    stream& connection() { return connection_; }

private:
    stream& connection_;
    bool after_lf_ = false;
};

// The head's lines: all of them together, interim responses' included, each
// end counted as one byte, stay within max_head_size, and header lines
// (continuations included) within max_header_count.
class head_lines {
public:
    explicit head_lines(line_source& lines) : lines_(lines) {}

    std::string line() {
        std::string text = lines_.line();
        bytes_ += text.size() + 1;
        if (bytes_ > max_head_size) {
            throw invalid_response("response head longer than " + std::to_string(max_head_size) + " bytes");
        }
        return text;
    }
    std::string nonempty_line() {
        std::string text;
        while (text.empty()) text = line();
        return text;
    }
    void count_header_line() {
        if (++header_lines_ > max_header_count) {
            throw invalid_response("more than " + std::to_string(max_header_count) + " header lines");
        }
    }

private:
    line_source& lines_;
    std::size_t bytes_ = 0;
    std::size_t header_lines_ = 0;
};

// 1xx responses other than 101 (which switches protocols) announce that the
// final response is still to come.
bool is_interim(int status) { return status >= 100 && status < 200 && status != 101; }

// 204 and 304 never have a body, whatever their headers say.
bool has_no_body(int status) { return status == 204 || status == 304; }

bool is_digit(char byte) { return byte >= '0' && byte <= '9'; }

// A control byte other than HT, which no part of a status line holds.
bool is_control(char byte) {
    const auto value = static_cast<unsigned char>(byte);
    return (value < 0x20 && byte != '\t') || value == 0x7F;
}

// The status of a status line: the line starts with its first word,
// "HTTP/1." and one digit, and holds no control byte but HT; its second
// word is exactly three digits.
int status_of(const std::string& status_line) {
    if (!starts_with(status_line, "HTTP/") || std::any_of(status_line.begin(), status_line.end(), is_control)) {
        throw invalid_response(readable_start(status_line));
    }
    const std::vector<std::string> words = split(status_line, " ");
    if (words.size() < 2 || words[0].size() != 8 || !starts_with(words[0], "HTTP/1.") || !is_digit(words[0][7])) {
        throw invalid_response(readable_start(status_line));
    }
    const std::string& code = words[1];
    if (code.size() != 3 || code.find_first_not_of("0123456789") != std::string::npos) {
        throw invalid_response(readable_start(status_line));
    }
    return std::stoi(code);
}

// A byte of a token, which a header's name is made of: a space, a tab or a
// separator in a name would make a different header of it.
bool is_token_byte(char byte) {
    return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || is_digit(byte) ||
           std::string_view("!#$%&'*+-.^_`|~").find(byte) != std::string_view::npos;
}

// A header line's name and value: the name before the first ':', a token of
// at least one byte; the value after the ':' and any ':', space or tab right
// after it, without its trailing spaces and tabs. Any other line is no
// header and raises invalid_response with the line.
std::pair<std::string, std::string> header_of(const std::string& line) {
    const std::string::size_type colon = line.find(':');
    if (colon == std::string::npos || colon == 0 ||
        !std::all_of(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(colon), is_token_byte)) {
        throw invalid_response(readable_start(line));
    }
    const std::string::size_type value_start = line.find_first_not_of(": \t", colon);
    if (value_start == std::string::npos) return {line.substr(0, colon), std::string()};
    const std::string::size_type value_end = line.find_last_not_of(" \t") + 1;
    return {line.substr(0, colon), line.substr(value_start, value_end - value_start)};
}

// The text of a continuation line, without the spaces and tabs around it.
std::string continued_text(const std::string& line) {
    const std::string::size_type start = line.find_first_not_of(" \t");
    if (start == std::string::npos) return std::string();
    return line.substr(start, line.find_last_not_of(" \t") + 1 - start);
}

// The values of the final response's framing headers and of its Location,
// each field's in order: repeated fields make one list, which the header
// map, keeping the last, does not show.
struct framing_fields {
    std::vector<std::string> lengths;    // "Content-Length"
    std::vector<std::string> codings;    // "Transfer-Encoding"
    std::vector<std::string> locations;  // "Location"
};

// A response names one URI: Location fields, when repeated, must agree.
void check_locations(const std::vector<std::string>& locations) {
    for (const std::string& location : locations) {
        if (location != locations.front()) {
            throw invalid_response("Location given twice, as " + readable_start(locations.front()) + " and " +
                                   readable_start(location));
        }
    }
}

// Reads status lines and header blocks until a final response, and returns
// its framing headers' values.
framing_fields read_head(line_source& source, response& answer, monitor_type& monitor) {
    head_lines head(source);
    framing_fields framing;
    std::vector<std::string>& lengths = framing.lengths;
    do {
        const std::string status_line = head.nonempty_line();
        answer.status = status_of(status_line);
        go_on(monitor.on_status(answer.status));
        if (answer.status == 101) throw invalid_response("101 Switching Protocols, which the request did not ask for");

        answer.headers.clear();  // only the final response's headers remain
        lengths.clear();
        framing.codings.clear();
        framing.locations.clear();
        // A header is told once its continuation lines, if any, have come.
        std::optional<std::pair<std::string, std::string>> pending;
        const auto tell_pending = [&] {
            if (!pending) return;
            const auto& [name, value] = *pending;
            go_on(monitor.on_response_header(name, value));
            if (equal_nocase(name, "Content-Length")) lengths.push_back(value);
            if (equal_nocase(name, "Transfer-Encoding")) framing.codings.push_back(value);
            if (equal_nocase(name, "Location")) framing.locations.push_back(value);
            answer.headers[name] = value;
            pending.reset();
        };
        for (std::string line = head.line(); !line.empty(); line = head.line()) {
            head.count_header_line();
            // RFC 9112 lets a recipient refuse a NUL in a field, or replace it.
            if (line.find('\0') != std::string::npos) throw invalid_response(readable_start(line));
            if (is_blank(line[0])) {
                if (!pending) throw invalid_response("a continuation line before any header: " + readable_start(line));
                const std::string text = continued_text(line);
                std::string& value = pending->second;
                if (!text.empty()) value += value.empty() ? text : " " + text;
                continue;
            }
            tell_pending();
            pending = header_of(line);
        }
        tell_pending();
    } while (is_interim(answer.status));
    check_locations(framing.locations);
    return framing;
}

// A "Content-Length" value as a number: decimal digits only, at most
// 2^64 - 1; empty for any other value.
std::optional<std::uint64_t> length_of(const std::string& text) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    constexpr std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t length = 0;
    for (const char byte : text) {
        const auto digit = static_cast<unsigned>(byte - '0');
        if (length > (most - digit) / 10) return std::nullopt;
        length = length * 10 + digit;
    }
    return length;
}

std::uint64_t checked_length(const std::string& text) {
    const std::optional<std::uint64_t> length = length_of(text);
    if (!length) throw invalid_response("Content-Length is no decimal number below 2^64: " + readable_start(text));
    return *length;
}

// The length that the "Content-Length" headers frame the body with: all
// of them the same number, or invalid_response.
std::optional<std::uint64_t> framing_length(const std::vector<std::string>& values) {
    std::optional<std::uint64_t> framing;
    for (const std::string& value : values) {
        const std::uint64_t length = checked_length(value);
        if (framing && *framing != length) {
            throw invalid_response("Content-Length given twice, as " + std::to_string(*framing) + " and " +
                                   std::to_string(length));
        }
        framing = length;
    }
    return framing;
}

// Where body bytes go, and the monitor's report of each piece.
class body_destination {
public:
    body_destination(monitor_type& monitor, std::optional<std::uint64_t> announced)
        : monitor_(monitor), announced_(static_cast<std::uint32_t>(announced.value_or(0))) {}
    virtual ~body_destination() = default;

    // Stores `count` (at least 1) body bytes and tells the monitor.
    virtual void store(const char* bytes, std::size_t count) = 0;
    // Takes at most `most` (at least 1) body bytes from `connection`, from
    // one receive at most, tells the monitor and returns how many. This one
    // passes them on from the stream's buffer.
    virtual std::size_t take(stream& connection, std::uint64_t most) { return take_buffered(connection, most); }
    // The same, always through the stream's buffer.
    std::size_t take_buffered(stream& connection, std::uint64_t most) {
        const std::string_view bytes = connection.peek();
        const auto taken = static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size(), most));
        store(bytes.data(), taken);
        connection.consume(taken);
        return taken;
    }
    std::uint64_t received() const { return received_; }

protected:
    void tell(const std::string& received, std::size_t piece) {
        received_ += piece;
        go_on(monitor_.on_response_body(received, static_cast<std::uint32_t>(received_),
                                        static_cast<std::uint32_t>(piece), announced_));
    }

private:
    monitor_type& monitor_;
    std::uint32_t announced_;
    std::uint64_t received_ = 0;
};

// Into the response's string, whose capacity never passes an announced
// length: reserved up to max_body_reservation at once, grown from the bytes
// that have come.
class string_destination : public body_destination {
public:
    // `reported` is what the monitor is told; `framing`, the length that
    // frames the body (none for a chunked one), is what storage grows to.
    string_destination(std::string& body, monitor_type& monitor, std::optional<std::uint64_t> reported,
                       std::optional<std::uint64_t> framing)
        : body_destination(monitor, reported), body_(body), announced_(framing) {
        if (!framing) return;
        if (*framing > body_.max_size()) throw std::length_error("Content-Length beyond the body's capacity");
        set_capacity(body_, static_cast<std::size_t>(std::min<std::uint64_t>(*framing, max_body_reservation)));
    }

    void store(const char* bytes, std::size_t count) override {
        make_room(body_.size() + count);
        body_.append(bytes, count);
        tell(body_, count);
    }

    // With nothing buffered, a body of known length, or a chunk that holds a
    // whole receive, is received straight into the string: one copy of each
    // byte fewer. The string is sized for the receive first (its capacity
    // never passing the length) and then cut to what came; a failed receive
    // ends the reading, and the response with it.
    std::size_t take(stream& connection, std::uint64_t most) override {
        if (connection.buffered_count() != 0 || (!announced_ && most < transport::tcp::receive_size)) {
            return take_buffered(connection, most);
        }
        const std::size_t filled = body_.size();
        const auto window = static_cast<std::size_t>(std::min<std::uint64_t>(most, transport::tcp::receive_size));
        make_room(filled + window);
        body_.resize(filled + window);
        const std::size_t count = connection.read_into(&body_[filled], window);
        body_.resize(filled + count);
        tell(body_, count);
        return count;
    }

private:
    void make_room(std::size_t needed) {
        if (needed > body_.capacity()) {
            set_capacity(body_, grown_capacity(body_.capacity(), needed, announced_, body_.max_size()));
        }
    }

    std::string& body_;
    std::optional<std::uint64_t> announced_;
};

// To the caller's sink, straight from the transport's buffer.
class sink_destination : public body_destination {
public:
    sink_destination(body_sink& sink, monitor_type& monitor, std::optional<std::uint64_t> announced)
        : body_destination(monitor, announced), sink_(sink) {}

    void store(const char* bytes, std::size_t count) override {
        sink_.write(bytes, count);
        tell(std::string(), count);
    }

private:
    body_sink& sink_;
};

// The body is whatever arrives until the connection ends. With an announced
// length, a byte beyond it ends the exchange at once, and so does an end
// before it. Without one, only the server's close says where the body
// ends: a reset or the receive time-out leaves it cut.
void read_to_end(line_source& lines, body_destination& body, std::optional<std::uint64_t> announced) {
    stream& connection = lines.connection();
    try {
        for (;;) {
            if (!announced) {
                body.take_buffered(connection, std::numeric_limits<std::uint64_t>::max());
            } else if (body.received() < *announced) {
                body.take(connection, *announced - body.received());
            } else {
                connection.peek();
                throw closed("");
            }
        }
    } catch (const stream::connection_closed&) {
        if (announced && body.received() != *announced) raise_closed();
    } catch (const stream::connection_failed&) {
        if (!announced || body.received() != *announced) raise_closed();
    }
}

// Hexadecimal digits, optional spaces or tabs, then ';': a chunk size with
// an extension.
bool has_extension(const std::string& line) {
    const std::string::size_type digits_end = line.find_first_not_of("0123456789abcdefABCDEF");
    if (digits_end == 0 || digits_end == std::string::npos) return false;
    const std::string::size_type after_blanks = line.find_first_not_of(" \t", digits_end);
    return after_blanks != std::string::npos && line[after_blanks] == ';';
}

// A chunk-size line's value. Sizes wider than 64 bits are refused rather
// than read modulo 2^64, which would end the body early; leading zeros do
// not count.
std::uint64_t chunk_size(const std::string& line) {
    std::uint64_t size = 0;
    try {
        coding::translate::decode(line, size);
    } catch (const coding::translate::invalid_codeword& bad) {
        if (has_extension(line)) throw chunk_extension(bad.message());
        throw;
    }
    const std::string::size_type significant = line.find_first_not_of('0');
    if (significant != std::string::npos && line.size() - significant > 16) {
        throw invalid_response(readable_start(line));
    }
    return size;
}

// Chunks, each a size line, its data and a line end, up to a size of 0.
// Their lines end at CR LF or LF alone: a CR after an LF starts the next
// line. The data must end where its size says, and every size line holds a
// size (an empty one would end the body early).
void read_chunks(line_source& lines, body_destination& body) {
    for (;;) {
        lines.data_follows();
        const std::string line = lines.line();
        if (line.empty()) throw invalid_response("an empty line where a chunk size belongs");
        const std::uint64_t size = chunk_size(line);
        if (size == 0) return;  // trailers are left unread
        for (std::uint64_t count = 0; count < size;) count += body.take(lines.connection(), size - count);
        lines.data_follows();
        stream& connection = lines.connection();
        const char next = connection.peek().front();
        if (next == '\r' || next == '\n') {
            lines.line();  // empty: the line end; a CR without LF raises
            continue;
        }
        // Data where the line end belongs: the size was miscounted, whatever
        // follows. The line that runs on names it, as far as it came before
        // the stream ended.
        std::string run_on;
        try {
            run_on = lines.line();
        } catch (const stream::connection_failed&) {
            const std::string_view buffered = connection.peek();
            run_on = buffered.substr(0, buffered.find_first_of("\r\n"));
        }
        throw invalid_response("no line end after a chunk of " + std::to_string(size) +
                               " bytes: " + readable_start(run_on));
    }
}

// The response, with the body's destination made once the head is known.
template <class make_destination>
response read(stream& from, monitor_type& monitor, make_destination destination_for) {
    response answer;
    line_source lines(from);
    try {
        const framing_fields fields = read_head(lines, answer, monitor);
        if (has_no_body(answer.status)) {
            destination_for(answer, std::nullopt, std::uint64_t{0});
            return answer;
        }
        // Every coding that the fields list, together: only chunked alone,
        // once, is one this reader undoes.
        const bool chunked = !fields.codings.empty();
        if (chunked && (fields.codings.size() != 1 || !equal_nocase(fields.codings.front(), "chunked"))) {
            throw invalid_response("unsupported transfer-encoding");
        }
        if (chunked) {
            // The chunks say how long the body is: a "Content-Length" beside
            // them frames nothing (HTTP/1.1 says to ignore it) and is only
            // reported, when it is a number.
            const auto length = answer.headers.find("Content-Length");
            const auto body = destination_for(
                answer, length == answer.headers.end() ? std::nullopt : length_of(length->second), std::nullopt);
            read_chunks(lines, *body);
        } else {
            const std::optional<std::uint64_t> framing = framing_length(fields.lengths);
            const auto body = destination_for(answer, framing, framing);
            read_to_end(lines, *body, framing);
        }
    } catch (const stream::connection_failed&) {
        raise_closed();
    }
    return answer;
}

}  // namespace

std::optional<std::uint64_t> announced_length(const header_map& headers) {
    const auto header = headers.find("Content-Length");
    if (header == headers.end()) return std::nullopt;
    return checked_length(header->second);
}

void body_sink::begin(const response&, std::optional<std::uint64_t>) {}

response read_response(stream& from, monitor_type& monitor) {
    return read(from, monitor,
                [&monitor](response& answer, std::optional<std::uint64_t> reported,
                           std::optional<std::uint64_t> framing) {
                    return std::make_unique<string_destination>(answer.body, monitor, reported, framing);
                });
}

response read_response(stream& from, monitor_type& monitor, body_sink& sink) {
    return read(from, monitor,
                [&monitor, &sink](response& answer, std::optional<std::uint64_t> reported,
                                  std::optional<std::uint64_t> framing) {
                    sink.begin(answer, framing);
                    return std::make_unique<sink_destination>(sink, monitor, reported);
                });
}

}  // namespace vantle::internet::http
