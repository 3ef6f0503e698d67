#include "internet/http/response.hpp"

#include <algorithm>
#include <cctype>
#include <exception>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "coding/translate.hpp"
#include "text/search.hpp"
#include "variant/variant.hpp"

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

// The start of an overlong line, short enough for a message and with its
// unprintable bytes shown as '?'.
std::string readable_start(const std::string& line) {
    std::string start = line.substr(0, 64);
    for (char& byte : start) {
        if (byte < 0x20 || byte > 0x7E) byte = '?';
    }
    return start + "...";
}

// A line that a message names: whole when it is short, else its start.
std::string shown_line(const std::string& line) { return line.size() <= 64 ? line : readable_start(line); }

// Reads lines of at most max_line_length bytes; with a budget (the head's),
// all lines together, each end counted as one byte, stay within it.
class line_reader {
public:
    explicit line_reader(stream& connection, std::optional<std::size_t> budget = std::nullopt)
        : connection_(connection), budget_(budget) {}

    std::string line() {
        std::string text;
        if (!connection_.read_line(text, max_line_length)) {
            throw invalid_response("line longer than " + std::to_string(max_line_length) +
                                   " bytes: " + readable_start(text));
        }
        bytes_ += text.size() + 1;
        if (budget_ && bytes_ > *budget_) {
            throw invalid_response("response head longer than " + std::to_string(*budget_) + " bytes");
        }
        return text;
    }
    std::string nonempty_line() {
        std::string text;
        while (text.empty()) text = line();
        return text;
    }

private:
    stream& connection_;
    std::optional<std::size_t> budget_;
    std::size_t bytes_ = 0;
};

// 1xx responses other than 101 (which switches protocols) announce that the
// final response is still to come.
bool is_interim(int status) { return status >= 100 && status < 200 && status != 101; }

// A header line: the name before the first ':', and the value from the
// first byte after it that is neither ':' nor a space (empty when there is
// none). A line without ':', or with nothing but ':' and spaces, is no
// header: it ends the block.
bool read_header(const std::string& line, std::string& name, std::string& value) {
    const std::string::size_type colon = line.find(':');
    if (colon == std::string::npos || line.find_first_not_of(": ") == std::string::npos) return false;
    name = line.substr(0, colon);
    const std::string::size_type value_start = line.find_first_not_of(": ", colon);
    value = value_start == std::string::npos ? std::string() : line.substr(value_start);
    return true;
}

// Reads status lines and header blocks until a final response.
void read_head(stream& connection, response& answer, monitor_type& monitor) {
    line_reader head(connection, max_head_size);
    std::size_t header_lines = 0;
    do {
        const std::string status_line = head.nonempty_line();
        if (!starts_with(status_line, "HTTP/1")) throw invalid_response(shown_line(status_line));
        const std::vector<std::string> words = split(status_line, " ");
        if (words.size() < 2) throw invalid_response(shown_line(status_line));
        answer.status = variant(words[1]).as_integer();
        go_on(monitor.on_status(answer.status));

        answer.headers.clear();  // only the final response's headers remain
        std::string name, value;
        while (read_header(head.line(), name, value)) {
            if (++header_lines > max_header_count) {
                throw invalid_response("more than " + std::to_string(max_header_count) + " header lines");
            }
            go_on(monitor.on_response_header(name, value));
            answer.headers[name] = value;
        }
    } while (is_interim(answer.status));
}

// Where body bytes go, and the monitor's report of each piece. The reading
// is the caller's: a destination only stores what it is handed.
class body_destination {
public:
    body_destination(monitor_type& monitor, std::optional<std::uint64_t> announced)
        : monitor_(monitor), announced_(static_cast<std::uint32_t>(announced.value_or(0))) {}
    virtual ~body_destination() = default;

    // Stores `count` (at least 1) body bytes and tells the monitor.
    virtual void store(const char* bytes, std::size_t count) = 0;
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
        const std::size_t needed = body_.size() + count;
        if (needed > body_.capacity()) {
            set_capacity(body_, grown_capacity(body_.capacity(), needed, announced_, body_.max_size()));
        }
        body_.append(bytes, count);
        tell(body_, count);
    }

private:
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

// Hands `body` at most `most` (at least 1) bytes, from one receive at most,
// and returns how many.
std::size_t pass_on(stream& connection, body_destination& body, std::uint64_t most) {
    const std::string_view bytes = connection.peek();
    const std::size_t taken = static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size(), most));
    body.store(bytes.data(), taken);
    connection.consume(taken);
    return taken;
}

// The body is whatever arrives until the connection ends. With an announced
// length, a byte beyond it ends the exchange at once, and so does an end
// before it; a reset ends it unless the length was met.
void read_to_end(stream& connection, body_destination& body, std::optional<std::uint64_t> announced) {
    try {
        for (;;) {
            if (!announced) {
                pass_on(connection, body, std::numeric_limits<std::uint64_t>::max());
            } else if (body.received() < *announced) {
                pass_on(connection, body, *announced - body.received());
            } else {
                connection.peek();
                throw closed("");
            }
        }
    } catch (const stream::connection_reset&) {
        if (!announced || body.received() != *announced) raise_closed();
    } catch (const stream::connection_failed&) {
        if (announced && body.received() != *announced) raise_closed();
    }
}

// A chunk-size line's value. Sizes wider than 64 bits are refused rather
// than read modulo 2^64, which would end the body early; leading zeros do
// not count.
std::uint64_t chunk_size(const std::string& line) {
    std::uint64_t size = 0;
    coding::translate::decode(line, size);
    const std::string::size_type significant = line.find_first_not_of('0');
    if (significant != std::string::npos && line.size() - significant > 16) throw invalid_response(shown_line(line));
    return size;
}

void read_chunks(stream& connection, body_destination& body) {
    line_reader lines(connection);
    for (;;) {
        const std::uint64_t size = chunk_size(lines.nonempty_line());
        if (size == 0) return;  // trailers are left unread
        for (std::uint64_t count = 0; count < size;) count += pass_on(connection, body, size - count);
    }
}

// The response, with the body's destination made once the head is known.
template <class make_destination>
response read(stream& from, monitor_type& monitor, make_destination destination_for) {
    response answer;
    try {
        read_head(from, answer, monitor);

        const std::optional<std::uint64_t> announced = announced_length(answer.headers);
        const auto coding = answer.headers.find("Transfer-Encoding");
        const bool chunked = coding != answer.headers.end();
        if (chunked && !equal_nocase(coding->second, "chunked")) {
            throw invalid_response("unsupported transfer-encoding");
        }
        // With chunks, the chunks say how long the body is: a "Content-Length"
        // beside them frames nothing (HTTP/1.1 says to ignore it) and is only
        // reported.
        const std::optional<std::uint64_t> framing = chunked ? std::nullopt : announced;
        const auto body = destination_for(answer, announced, framing);
        if (chunked) {
            read_chunks(from, *body);
        } else {
            read_to_end(from, *body, announced);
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
    const std::string& text = header->second;
    std::size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    const bool negative = at < text.size() && text[at] == '-';
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) ++at;
    constexpr std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t length = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        const unsigned digit = static_cast<unsigned>(text[at] - '0');
        length = length > (most - digit) / 10 ? most : length * 10 + digit;
    }
    return negative ? 0 - length : length;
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
