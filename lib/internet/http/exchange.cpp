#include "internet/http/exchange.hpp"

#include <algorithm>
#include <limits>

#include "coding/translate.hpp"
#include "internet/transport/tcp/raw.hpp"
#include "variant/variant.hpp"

namespace vantle::internet::http {
namespace {

using stream = transport::tcp::raw;

void go_on(bool answer) {
    if (!answer) throw aborted("");
}

std::string next_nonempty_line(stream& connection) {
    std::string line;
    while (line.empty()) connection.read_line(line);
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

// Reads status lines and header blocks until a final (non-100) response.
void read_head(stream& connection, response& answer, monitor_type& monitor) {
    do {
        const std::string status_line = next_nonempty_line(connection);
        if (!starts_with(status_line, "HTTP/1")) throw invalid_response(status_line);
        const std::vector<std::string> words = split(status_line, " ");
        if (words.size() < 2) throw invalid_response(status_line);
        answer.status = variant(words[1]).as_integer();
        go_on(monitor.on_status(answer.status));

        answer.headers.clear();  // only the final response's headers remain
        for (;;) {
            std::string line;
            connection.read_line(line);
            const std::string::size_type colon = line.find(':');
            if (colon == std::string::npos) break;
            const std::string::size_type value_start = line.find_first_not_of(": ", colon);
            if (value_start == std::string::npos) break;
            const std::string name = line.substr(0, colon);
            const std::string value = line.substr(value_start);
            go_on(monitor.on_response_header(name, value));
            answer.headers[name] = value;
        }
    } while (answer.status == 100);
}

void append_piece(response& answer, const std::string& piece, std::uint32_t announced, monitor_type& monitor) {
    answer.body += piece;
    go_on(monitor.on_response_body(answer.body, static_cast<std::uint32_t>(answer.body.size()),
                                   static_cast<std::uint32_t>(piece.size()), announced));
}

// The body is whatever arrives until the connection ends; an announced
// length that was not met makes the response incomplete.
void read_to_end(stream& connection, response& answer, std::uint32_t announced, monitor_type& monitor) {
    try {
        std::string piece;
        for (;;) {
            connection.read_available(piece);
            append_piece(answer, piece, announced, monitor);
        }
    } catch (const transport::tcp::base::connection_failed&) {
        if (announced != 0 && announced != answer.body.size()) throw closed("");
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

void read_chunks(stream& connection, response& answer, std::uint32_t announced, monitor_type& monitor) {
    for (;;) {
        const std::uint64_t size = chunk_size(next_nonempty_line(connection));
        if (size == 0) return;  // trailers are left unread
        std::uint64_t count = 0;
        std::string piece;
        while (count < size) {
            // read() takes a 32-bit count: a chunk of 4 GiB or more comes in several reads.
            const std::uint64_t missing = size - count;
            connection.read(static_cast<unsigned>(std::min<std::uint64_t>(missing, std::numeric_limits<unsigned>::max())),
                            piece);
            count += piece.size();
            append_piece(answer, piece, announced, monitor);
        }
    }
}

}  // namespace

response exchange(const std::string& method, const request& to_send, monitor_type& monitor) {
    stream connection;
    response answer;
    try {
        connection.open(to_send.address);
        connection.connect(to_send.address);
        connection.set_receive_timeout();
        send_request(connection, method, to_send, monitor);
        read_head(connection, answer, monitor);

        std::uint32_t announced = 0;
        const auto length = answer.headers.find("Content-Length");
        if (length != answer.headers.end()) {
            announced = static_cast<std::uint32_t>(variant(length->second).as_integer());
            answer.body.reserve(announced);
        }
        const auto coding = answer.headers.find("Transfer-Encoding");
        if (coding == answer.headers.end()) {
            read_to_end(connection, answer, announced, monitor);
        } else if (equal_nocase(coding->second, "chunked")) {
            read_chunks(connection, answer, announced, monitor);
        } else {
            throw invalid_response("unsupported transfer-encoding");
        }
    } catch (const transport::tcp::base::connection_failed&) {
        throw closed("");
    }
    return answer;
}

response get(const request& to_send, monitor_type& monitor) { return exchange("GET", to_send, monitor); }

response get(const request& to_send) {
    monitor_type watches_nothing;
    return exchange("GET", to_send, watches_nothing);
}

}  // namespace vantle::internet::http
