#include "internet/http/exchange.hpp"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <limits>
#include <memory>
#include <stdexcept>
#include <vector>

#include "coding/translate.hpp"
#include "internet/transport/tcp/raw.hpp"
#include "variant/variant.hpp"

namespace vantle::internet::http {
namespace {

using stream = transport::tcp::raw;
using transport::tcp::receive_size;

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

std::string limited_line(stream& connection) {
    std::string line;
    if (!connection.read_line(line, max_line_length)) {
        throw invalid_response("line longer than " + std::to_string(max_line_length) + " bytes: " + readable_start(line));
    }
    return line;
}

std::string next_nonempty_line(stream& connection) {
    std::string line;
    while (line.empty()) line = limited_line(connection);
    return line;
}

void send_request(stream& connection, const std::string& method, const request& to_send, monitor_type& monitor) {
    go_on(monitor.on_request(method, to_send.path));
    connection.write_line(method + " " + to_send.path + " HTTP/1.1", false);
    for (const auto& [name, value] : to_send.headers) {
        go_on(monitor.on_request_header(name, value));
        connection.write_line(name + ": " + value, false);
    }
    connection.write_line("", true);  // the whole head in one transmission
    if (!to_send.body.empty()) {
        const auto length = static_cast<std::uint32_t>(to_send.body.size());
        go_on(monitor.on_request_body(to_send.body, 0, length, length));
        connection.write(to_send.body);
    }
}

// Reads the lines of a response head, interim responses included, within
// the head's limits.
class head_reader {
public:
    explicit head_reader(stream& connection) : connection_(connection) {}

    std::string line() {
        std::string text = limited_line(connection_);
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
    void count_header() {
        if (++headers_ > max_header_count) {
            throw invalid_response("more than " + std::to_string(max_header_count) + " header lines");
        }
    }

private:
    stream& connection_;
    std::size_t bytes_ = 0;
    std::size_t headers_ = 0;
};

// 1xx responses other than 101 (which switches protocols) announce that the
// final response is still to come.
bool is_interim(int status) { return status >= 100 && status < 200 && status != 101; }

// Reads status lines and header blocks until a final response.
void read_head(stream& connection, response& answer, monitor_type& monitor) {
    head_reader head(connection);
    do {
        const std::string status_line = head.nonempty_line();
        if (!starts_with(status_line, "HTTP/1")) throw invalid_response(status_line);
        const std::vector<std::string> words = split(status_line, " ");
        if (words.size() < 2) throw invalid_response(status_line);
        answer.status = variant(words[1]).as_integer();
        go_on(monitor.on_status(answer.status));

        answer.headers.clear();  // only the final response's headers remain
        for (;;) {
            const std::string line = head.line();
            const std::string::size_type colon = line.find(':');
            if (colon == std::string::npos) break;
            const std::string::size_type value_start = line.find_first_not_of(": ", colon);
            if (value_start == std::string::npos) break;
            head.count_header();
            const std::string name = line.substr(0, colon);
            const std::string value = line.substr(value_start);
            go_on(monitor.on_response_header(name, value));
            answer.headers[name] = value;
        }
    } while (is_interim(answer.status));
}

// The body's length as "Content-Length" gives it. A negative number is read
// as the huge unsigned number that its 32 bits make; a number beyond the
// 32-bit range, which as_integer holds at its limit, is read in full.
struct announcement {
    bool made = false;
    std::uint64_t length = 0;
};

announcement announced_length(const header_map& headers) {
    const auto header = headers.find("Content-Length");
    if (header == headers.end()) return {};
    const int value = variant(header->second).as_integer();
    if (value < 0) return {true, static_cast<std::uint32_t>(value)};
    if (value < std::numeric_limits<int>::max()) return {true, static_cast<std::uint64_t>(value)};
    return {true, std::strtoull(header->second.c_str(), nullptr, 10)};
}

// Where body bytes go, and the monitor's report of each piece.
class body_destination {
public:
    body_destination(monitor_type& monitor, std::uint64_t announced)
        : monitor_(monitor), announced_(static_cast<std::uint32_t>(announced)) {}
    virtual ~body_destination() = default;

    // Receives at least one and at most `count` body bytes (at most one
    // receive's worth) and hands them on; returns how many came. `framed`
    // bodies are read through the transport's buffer, so that every receive
    // is a whole one whatever the framing; others go straight into memory.
    virtual std::size_t receive(stream& connection, std::size_t count, bool framed) = 0;
    std::uint64_t received() const { return received_; }

protected:
    static std::size_t read(stream& connection, char* into, std::size_t count, bool framed) {
        return framed ? connection.read_buffered(into, count) : connection.read(into, count);
    }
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

// Into the response's string, received straight into its free end.
class string_destination : public body_destination {
public:
    string_destination(std::string& body, monitor_type& monitor, const announcement& length)
        : body_destination(monitor, length.length), body_(body), length_(length) {
        if (!length.made) return;
        if (length.length > body_.max_size()) throw std::length_error("Content-Length beyond the body's capacity");
        body_.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(length.length, max_body_reservation)));
    }

    std::size_t receive(stream& connection, std::size_t count, bool framed) override {
        const std::size_t asked = std::min(count, receive_size);
        const std::size_t old_size = body_.size();
        make_room(old_size + asked);
        body_.resize(old_size + asked);
        std::size_t arrived = 0;
        try {
            arrived = read(connection, &body_[old_size], asked, framed);
        } catch (...) {
            body_.resize(old_size);
            throw;
        }
        body_.resize(old_size + arrived);
        tell(body_, arrived);
        return arrived;
    }

private:
    // Grows by doubling, but never past an announced length: bytes that
    // have arrived justify the storage, the announcement alone does not.
    void make_room(std::size_t needed) {
        if (needed <= body_.capacity()) return;
        std::size_t grown = std::max(needed, body_.capacity() * 2);
        if (length_.made && length_.length >= needed) {
            grown = static_cast<std::size_t>(std::min<std::uint64_t>(grown, length_.length));
        }
        body_.reserve(grown);
    }

    std::string& body_;
    announcement length_;
};

// To the caller's sink, through one piece buffer.
class sink_destination : public body_destination {
public:
    sink_destination(body_sink& sink, monitor_type& monitor, const announcement& length)
        : body_destination(monitor, length.length), sink_(sink), piece_(receive_size) {}

    std::size_t receive(stream& connection, std::size_t count, bool framed) override {
        const std::size_t asked = std::min(count, piece_.size());
        const std::size_t arrived = read(connection, piece_.data(), asked, framed);
        sink_.write(piece_.data(), arrived);
        tell(nothing_kept_, arrived);
        return arrived;
    }

private:
    body_sink& sink_;
    std::vector<char> piece_;
    const std::string nothing_kept_;
};

// The body is whatever arrives until the connection ends. With an announced
// length, a byte beyond it ends the exchange at once, and so does an end
// before it; a reset ends it unless the length was met.
void read_to_end(stream& connection, body_destination& body, const announcement& length) {
    try {
        for (;;) {
            if (!length.made) {
                body.receive(connection, receive_size, false);
            } else if (body.received() < length.length) {
                body.receive(connection, static_cast<std::size_t>(
                                             std::min<std::uint64_t>(length.length - body.received(), receive_size)),
                             false);
            } else {
                char excess = 0;
                connection.read(&excess, 1);
                throw closed("");
            }
        }
    } catch (const transport::tcp::base::connection_reset&) {
        if (!length.made || body.received() != length.length) raise_closed();
    } catch (const transport::tcp::base::connection_failed&) {
        if (length.made && body.received() != length.length) raise_closed();
    }
}

// A chunk-size line's value. Sizes wider than 64 bits are refused rather
// than read modulo 2^64, which would end the body early; leading zeros do
// not count.
std::uint64_t chunk_size(const std::string& line) {
    std::uint64_t size = 0;
    coding::translate::decode(line, size);
    const std::string::size_type significant = line.find_first_not_of('0');
    if (significant != std::string::npos && line.size() - significant > 16) throw invalid_response(line);
    return size;
}

void read_chunks(stream& connection, body_destination& body) {
    for (;;) {
        const std::uint64_t size = chunk_size(next_nonempty_line(connection));
        if (size == 0) return;  // trailers are left unread
        for (std::uint64_t count = 0; count < size;) {
            count += body.receive(connection, static_cast<std::size_t>(std::min<std::uint64_t>(size - count, receive_size)),
                                  true);
        }
    }
}

// The exchange, with the body's destination made once the head is known.
template <class make_destination>
response run(const std::string& method, const request& to_send, monitor_type& monitor, make_destination destination_for) {
    stream connection;
    response answer;
    try {
        connection.open(to_send.address);
        connection.connect(to_send.address);
        connection.set_receive_timeout();
        send_request(connection, method, to_send, monitor);
        read_head(connection, answer, monitor);

        const announcement length = announced_length(answer.headers);
        const auto body = destination_for(answer, length);
        const auto coding = answer.headers.find("Transfer-Encoding");
        if (coding == answer.headers.end()) {
            read_to_end(connection, *body, length);
        } else if (equal_nocase(coding->second, "chunked")) {
            read_chunks(connection, *body);
        } else {
            throw invalid_response("unsupported transfer-encoding");
        }
    } catch (const transport::tcp::base::connection_failed&) {
        raise_closed();
    }
    return answer;
}

}  // namespace

response exchange(const std::string& method, const request& to_send, monitor_type& monitor) {
    return run(method, to_send, monitor, [&monitor](response& answer, const announcement& length) {
        return std::make_unique<string_destination>(answer.body, monitor, length);
    });
}

response exchange(const std::string& method, const request& to_send, monitor_type& monitor, body_sink& sink) {
    return run(method, to_send, monitor, [&monitor, &sink](response&, const announcement& length) {
        return std::make_unique<sink_destination>(sink, monitor, length);
    });
}

response get(const request& to_send, monitor_type& monitor) { return exchange("GET", to_send, monitor); }

response get(const request& to_send) {
    monitor_type watches_nothing;
    return exchange("GET", to_send, watches_nothing);
}

response get(const request& to_send, monitor_type& monitor, body_sink& sink) {
    return exchange("GET", to_send, monitor, sink);
}

}  // namespace vantle::internet::http
