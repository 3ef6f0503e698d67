#pragma once

// What the response targets share: a script of receives played to the
// response reader twice, once into the kept body and once into a sink, and
// the checks of what the reader promises. Each target is one program, so
// the definitions here live in each target's own unnamed namespace.
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "check.hpp"
#include "coding/translate.hpp"
#include "internet/http/response.hpp"
#include "internet/transport/tcp/stream.hpp"

namespace {

using namespace vantle::internet;

// readable_start keeps 64 bytes of a line and adds "..."; a message may add
// a few words around it.
constexpr std::size_t max_message_length = 256 + 64 + 3;
// A long response in tiny pieces would take most of the time for little
// news: no script has more pieces than this.
constexpr std::size_t max_pieces = 4096;

// How the stream ends once its pieces are used up, as a peer's connection
// would: each fill from then on raises the same.
enum class stream_end { close, reset, time_out };

// As much as one receive of the socket stream brings at most.
constexpr std::size_t receive_size = 16 * 1024;

struct script {
    std::vector<std::string> pieces;  // none empty, none beyond receive_size
    stream_end end = stream_end::close;
    std::string bytes;  // the response bytes, all pieces together
    std::size_t largest_piece = 0;
};

// The head that a target writes before chunks it writes.
const char* const chunked_head = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";

// The bytes after the head as chunks, each record of `records` written in
// the chunked framing; cut where a record's data is.
std::string written_chunks(const std::string& records, bool last_chunk) {
    std::string chunks;
    std::size_t at = 0;
    while (at + 8 <= records.size()) {
        std::uint64_t size = 0;
        for (int byte = 7; byte >= 0; --byte) {
            size = size << 8 | static_cast<unsigned char>(records[at + static_cast<std::size_t>(byte)]);
        }
        at += 8;
        char digits[24];
        std::snprintf(digits, sizeof digits, "%llx", static_cast<unsigned long long>(size));
        chunks += digits;
        chunks += "\r\n";
        if (records.size() - at < size) return chunks + records.substr(at);
        chunks.append(records, at, static_cast<std::size_t>(size));
        at += static_cast<std::size_t>(size);
        chunks += "\r\n";
        if (size == 0) return chunks;
    }
    if (last_chunk) chunks += "0\r\n\r\n";
    return chunks;
}

// A stream that hands over the script's pieces as a socket's receives
// come: each fill prepares room for a whole receive and commits what
// arrived. It says how many bytes its reader has taken, and holds its
// receive buffer to what the line reader promises: at most the longest line
// plus one receive (and the buffer's slack).
class receiving_stream : public transport::tcp::stream {
public:
    explicit receiving_stream(const script& played) : played_(played) {}

    void fill() override {
        if (next_ == played_.pieces.size()) {
            switch (played_.end) {
            case stream_end::close: throw connection_closed("recv() failed");
            case stream_end::reset: throw connection_reset("recv() failed");
            case stream_end::time_out: throw connection_timed_out("recv() failed");
            }
        }
        const std::string& piece = played_.pieces[next_++];
        std::copy(piece.begin(), piece.end(), receive_buffer_.prepare(receive_size));
        receive_buffer_.commit(piece.size());
        delivered_ += piece.size();
        const std::size_t bound = http::max_line_length + receive_size +
                                  receive_size / transport::tcp::receive_buffer::slack_divisor;
        FUZZ_CHECK(receive_buffer_.capacity() <= bound,
                   "the receive buffer holds " + std::to_string(receive_buffer_.capacity()) + " bytes");
    }
    void flush() override { send_buffer_.clear(); }
    std::size_t taken() const { return delivered_ - receive_buffer_.size(); }

private:
    const script& played_;
    std::size_t next_ = 0;
    std::size_t delivered_ = 0;
};

// The head as it was when the sink began.
struct sink_start {
    http::response head;
    std::optional<std::uint64_t> announced;
    std::size_t taken = 0;  // the bytes the head took from the stream
};

class checking_sink : public http::body_sink {
public:
    checking_sink(const receiving_stream& from, std::size_t largest_piece)
        : from_(from), largest_piece_(largest_piece) {}

    void begin(const http::response& head, std::optional<std::uint64_t> announced) override {
        FUZZ_CHECK(!start, "begin came twice");
        FUZZ_CHECK(head.body.empty(), "the head came with a body");
        start = sink_start{head, announced, from_.taken()};
    }
    void write(const char* bytes, std::size_t count) override {
        FUZZ_CHECK(start, "a body byte came before the head");
        FUZZ_CHECK(count >= 1 && count <= largest_piece_, "a piece of " + std::to_string(count) + " bytes");
        collected.append(bytes, count);
    }

    std::optional<sink_start> start;
    std::string collected;

private:
    const receiving_stream& from_;
    std::size_t largest_piece_;
};

class checking_monitor : public http::monitor_type {
public:
    // For the kept body: the framing length that the sink was given, when
    // the sink reading got that far.
    bool kept = false;
    std::optional<sink_start> framing;

    bool on_response_header(const std::string& name, const std::string& value) override {
        ++header_lines_;
        FUZZ_CHECK(header_lines_ <= http::max_header_count, "header " + std::to_string(header_lines_));
        head_bytes_ += name.size() + value.size();
        FUZZ_CHECK(head_bytes_ <= http::max_head_size, "headers of " + std::to_string(head_bytes_) + " bytes");
        return true;
    }
    bool on_response_body(const std::string& received, std::uint32_t length, std::uint32_t piece,
                          std::uint32_t) override {
        FUZZ_CHECK(piece >= 1, "an empty piece");
        if (!kept) return true;
        FUZZ_CHECK(framing, "the kept body read on where the sink did not begin");
        FUZZ_CHECK(received.size() == length,
                   "told " + std::to_string(length) + " of " + std::to_string(received.size()) + " bytes");
        if (framing->announced) {
            const std::uint64_t most = std::max<std::uint64_t>(*framing->announced, std::string().capacity());
            FUZZ_CHECK(received.capacity() <= most, "a capacity of " + std::to_string(received.capacity()) +
                                                        " for a length of " + std::to_string(*framing->announced));
        }
        return true;
    }

private:
    std::size_t header_lines_ = 0;
    std::size_t head_bytes_ = 0;
};

struct outcome {
    std::string failure;  // empty: the response was read; else the class and what()
    std::string what;
    bool length_error = false;
    bool closed = false;
    http::response answer;
};

template <class reading>
outcome read_catching(reading read) {
    outcome result;
    try {
        result.answer = read();
    } catch (const std::length_error& failure) {
        result.length_error = true;
        result.what = failure.what();
        result.failure = std::string("std::length_error ") + result.what;
    } catch (const vantle::exception& failure) {
        const bool documented = dynamic_cast<const http::closed*>(&failure) != nullptr ||
                                dynamic_cast<const http::invalid_response*>(&failure) != nullptr ||
                                dynamic_cast<const vantle::coding::translate::invalid_codeword*>(&failure) != nullptr;
        FUZZ_CHECK(documented, std::string("raised ") + failure.what());
        result.closed = dynamic_cast<const http::closed*>(&failure) != nullptr;
        result.what = failure.what();
        result.failure = std::string(typeid(failure).name()) + " " + result.what;
    } catch (const std::exception& failure) {
        FUZZ_CHECK(false, std::string("raised ") + typeid(failure).name() + ": " + failure.what());
    }
    return result;
}

// What a head of the plainest shape reads as, the same whatever finer rules
// a reader has: CR LF line ends only, "HTTP/1.0" or "HTTP/1.1", a status of
// 200 to 599 with a body (not 204 or 304) and a reason, names of token
// bytes each given once, values of printable bytes that start and end with
// no white space, and a Content-Length of digits only or "chunked" as the
// only Transfer-Encoding.
enum class head_shape { other, complete, cut, beyond_limits };

struct head_model {
    head_shape shape = head_shape::other;
    int status = 0;
    http::header_map headers;
    std::size_t length = 0;  // the head's bytes, with its last line end
};

bool is_token_byte(char byte) {
    return (byte >= '0' && byte <= '9') || (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
           (byte != '\0' && std::strchr("!#$%&'*+-.^_`|~", byte) != nullptr);
}

// Whether `name` is `expected` (lower case) but for the letter case.
bool is_named(const std::string& name, const char* expected) {
    const std::size_t size = std::strlen(expected);
    if (name.size() != size) return false;
    for (std::size_t at = 0; at < size; ++at) {
        const char byte = name[at] >= 'A' && name[at] <= 'Z' ? static_cast<char>(name[at] - 'A' + 'a') : name[at];
        if (byte != expected[at]) return false;
    }
    return true;
}
bool is_visible(char byte) { return byte > 0x20 && byte < 0x7F; }
bool is_printable(char byte) { return byte >= 0x20 && byte < 0x7F; }

bool plain_status_line(const std::string& line, int& status) {
    if (line.size() < 14 || (line.compare(0, 9, "HTTP/1.1 ") != 0 && line.compare(0, 9, "HTTP/1.0 ") != 0)) {
        return false;
    }
    if (!std::all_of(line.begin() + 9, line.begin() + 12, [](char byte) { return byte >= '0' && byte <= '9'; })) {
        return false;
    }
    status = std::stoi(line.substr(9, 3));
    if (status < 200 || status > 599 || status == 204 || status == 304) return false;
    return line[12] == ' ' && is_visible(line[13]) && std::all_of(line.begin() + 13, line.end(), is_printable);
}

bool plain_header_line(const std::string& line, std::string& name, std::string& value) {
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos || colon == 0) return false;
    name = line.substr(0, colon);
    if (!std::all_of(name.begin(), name.end(), is_token_byte)) return false;
    value = line.substr(colon + 1);
    if (!value.empty() && value[0] == ' ') value.erase(0, 1);
    if (value.empty()) return true;
    return is_visible(value.front()) && value.front() != ':' && is_visible(value.back()) &&
           std::all_of(value.begin(), value.end(), is_printable);
}

head_model read_plain_head(const std::string& bytes) {
    head_model model;
    std::size_t at = 0, head_bytes = 0, header_lines = 0;
    bool beyond_limits = false;
    for (bool first = true;; first = false) {
        const std::size_t end = bytes.find("\r\n", at);
        const std::size_t line_end = end == std::string::npos ? bytes.size() : end;
        const std::string line = bytes.substr(at, line_end - at);
        if (line.find_first_of("\r\n") != std::string::npos) return model;
        if (line.size() > http::max_line_length) beyond_limits = true;
        if (end == std::string::npos) {
            // Cut inside a line (not after a CR, which a reader may take as
            // a line end): whatever the line would have been, the response
            // ends early.
            model.shape = beyond_limits ? head_shape::beyond_limits : head_shape::cut;
            return model;
        }
        head_bytes += line.size() + 1;
        if (head_bytes > http::max_head_size) beyond_limits = true;
        at = end + 2;
        if (first) {
            if (!plain_status_line(line, model.status)) return model;
            continue;
        }
        if (line.empty()) break;
        std::string name, value;
        if (!plain_header_line(line, name, value) || model.headers.count(name) != 0) return model;
        if (++header_lines > http::max_header_count) beyond_limits = true;
        if (is_named(name, "content-length") &&
            (value.empty() || value.size() > 18 || value.find_first_not_of("0123456789") != std::string::npos)) {
            return model;
        }
        if (is_named(name, "transfer-encoding") && !is_named(value, "chunked")) return model;
        model.headers[name] = value;
    }
    model.shape = beyond_limits ? head_shape::beyond_limits : head_shape::complete;
    model.length = at;
    return model;
}

// A chunked body in the plainest framing: sizes of hexadecimal digits, each
// line ended by CR LF, each chunk's data followed by CR LF, the last chunk
// of size 0. Extensions, other line ends or anything after the data is
// beyond this model.
enum class chunks_shape { other, complete, cut };

struct chunks_model {
    chunks_shape shape = chunks_shape::other;
    std::string body;
};

chunks_model read_plain_chunks(const std::string& bytes) {
    chunks_model model;
    std::size_t at = 0;
    const auto cut = [&model] {
        model.shape = chunks_shape::cut;
        return model;
    };
    for (;;) {
        std::size_t digits_end = at;
        while (digits_end < bytes.size() && std::isxdigit(static_cast<unsigned char>(bytes[digits_end]))) ++digits_end;
        if (digits_end - at > 16) return model;
        if (digits_end == bytes.size()) return cut();
        if (digits_end == at || bytes[digits_end] != '\r') return model;
        std::uint64_t size = 0;
        vantle::coding::translate::decode(bytes.substr(at, digits_end - at), size);
        // The last size line cut right after its CR: a reader may take the
        // close as its line end.
        if (digits_end + 1 == bytes.size()) return size == 0 ? model : cut();
        if (bytes[digits_end + 1] != '\n') return model;
        at = digits_end + 2;
        if (size == 0) {
            model.shape = chunks_shape::complete;
            return model;
        }
        if (bytes.size() - at < size) return cut();
        model.body.append(bytes, at, static_cast<std::size_t>(size));
        at += static_cast<std::size_t>(size);
        if (at == bytes.size() || (bytes[at] == '\r' && at + 1 == bytes.size())) return cut();
        if (bytes[at] != '\r' || bytes[at + 1] != '\n') return model;
        at += 2;
    }
}

// The body as its framing delivered it, from the bytes after the head.
void check_framing(const script& played, const outcome& sunk, const checking_sink& sink) {
    const sink_start& start = *sink.start;
    const int status = start.head.status;
    // Informational responses, 204 and 304 read by rules this check leaves
    // to the head reader's own tests.
    if (status < 200 || status == 204 || status == 304) return;
    const std::string after_head = played.bytes.substr(start.taken);
    const bool chunked = start.head.headers.count("Transfer-Encoding") != 0;
    const std::string& body = sink.collected;
    if (chunked) {
        FUZZ_CHECK(!start.announced, "a chunked body was given a length");
        const chunks_model model = read_plain_chunks(after_head);
        if (model.shape == chunks_shape::complete) {
            FUZZ_CHECK(sunk.failure.empty(), "whole chunks failed: " + sunk.failure);
            FUZZ_CHECK(body == model.body, "chunks read as " + fuzz::shown(body) + ", not " + fuzz::shown(model.body));
        } else if (model.shape == chunks_shape::cut) {
            FUZZ_CHECK(sunk.closed, "cut chunks ended as " + (sunk.failure.empty() ? "a response" : sunk.failure));
        }
        return;
    }
    if (start.announced) {
        if (after_head.size() == *start.announced) {
            FUZZ_CHECK(sunk.failure.empty(), "a body of its length failed: " + sunk.failure);
            FUZZ_CHECK(body == after_head, "the body is " + fuzz::shown(body));
        } else {
            FUZZ_CHECK(sunk.closed, std::to_string(after_head.size()) + " bytes for a length of " +
                                        std::to_string(*start.announced) + " ended as " +
                                        (sunk.failure.empty() ? "a response" : sunk.failure));
        }
        return;
    }
    // Without a length only the close ends the body; a reset or a time-out
    // cuts it.
    if (played.end == stream_end::close) {
        FUZZ_CHECK(sunk.failure.empty(), "a body ended by the close failed: " + sunk.failure);
    } else {
        FUZZ_CHECK(sunk.closed, "a body without a length ended by a reset or a time-out ended as " +
                                    (sunk.failure.empty() ? "a response" : sunk.failure));
    }
    if (sunk.failure.empty()) FUZZ_CHECK(body == after_head, "the body is " + fuzz::shown(body));
}

void check_plain_head(const script& played, const outcome& sunk, const checking_sink& sink) {
    const head_model model = read_plain_head(played.bytes);
    switch (model.shape) {
    case head_shape::other: return;
    case head_shape::cut:
        FUZZ_CHECK(sunk.closed, "a cut head ended as " + (sunk.failure.empty() ? "a response" : sunk.failure));
        return;
    case head_shape::beyond_limits:
        FUZZ_CHECK(sunk.failure.find("invalid_response") != std::string::npos,
                   "a head beyond the limits ended as " + (sunk.failure.empty() ? "a response" : sunk.failure));
        return;
    case head_shape::complete: break;
    }
    FUZZ_CHECK(sink.start, "a plain head failed: " + sunk.failure);
    FUZZ_CHECK(sink.start->taken == model.length,
               "the head took " + std::to_string(sink.start->taken) + " bytes, not " + std::to_string(model.length));
    FUZZ_CHECK(sink.start->head.status == model.status, "status " + std::to_string(sink.start->head.status));
    FUZZ_CHECK(sink.start->head.headers == model.headers, "the headers differ");
}

// What the sink's reading must show, whatever the kept one did.
void check_sunk(const script& played, const outcome& sunk, const checking_sink& sink) {
    FUZZ_CHECK(sunk.what.size() <= max_message_length,
               "a message of " + std::to_string(sunk.what.size()) + " bytes: " + fuzz::shown(sunk.what, 100));
    FUZZ_CHECK(sunk.answer.body.empty(), "the sink's response kept a body");
    if (sink.start) {
        // Leading empty lines are counted as one byte each, their ends may be two.
        FUZZ_CHECK(sink.start->taken <= 2 * http::max_head_size + 1,
                   "a head of " + std::to_string(sink.start->taken) + " bytes");
        FUZZ_CHECK(sink.start->head.headers.size() <= http::max_header_count, "too many headers");
    }
    if (sunk.failure.empty()) {
        FUZZ_CHECK(sink.start, "a response without a head");
        FUZZ_CHECK(sunk.answer.status == sink.start->head.status && sunk.answer.headers == sink.start->head.headers,
                   "the sink began with another head");
        const bool chunked = sunk.answer.headers.count("Transfer-Encoding") != 0;
        const int status = sunk.answer.status;
        if (status == 204 || status == 304) {
            FUZZ_CHECK(sink.start->announced == std::uint64_t{0} && sink.collected.empty(),
                       "a response without a body was given one");
        } else if (!chunked) {
            // The framing length was read whole (any other value fails),
            // and every Content-Length field gave the same number.
            const std::optional<std::uint64_t> announced = http::announced_length(sunk.answer.headers);
            FUZZ_CHECK(sink.start->announced == announced, "the sink was told another length");
            if (announced) {
                FUZZ_CHECK(sink.collected.size() == *announced, "a body of " + std::to_string(sink.collected.size()) +
                                                                    " bytes for a length of " +
                                                                    std::to_string(*announced));
            }
        }
    }
    if (sink.start) check_framing(played, sunk, sink);
    check_plain_head(played, sunk, sink);
}

// `bytes` cut into pieces of the sizes given in turn (none: one piece), each
// within receive_size and at least a max_pieces-th part of the whole.
script played_in_pieces(std::string bytes, stream_end end, const std::vector<std::size_t>& sizes) {
    script result;
    result.end = end;
    result.bytes = std::move(bytes);
    const std::size_t least = result.bytes.size() / max_pieces + 1;
    for (std::size_t at = 0, turn = 0; at < result.bytes.size(); ++turn) {
        const std::size_t wanted = sizes.empty() ? result.bytes.size() : sizes[turn % sizes.size()];
        result.pieces.push_back(result.bytes.substr(at, std::min(std::max(wanted, least), receive_size)));
        at += result.pieces.back().size();
        result.largest_piece = std::max(result.largest_piece, result.pieces.back().size());
    }
    return result;
}

// A piece size as one input byte gives it: below 128, byte + 1 bytes, else
// (byte - 127) KiB.
std::size_t piece_size(std::uint8_t byte) { return byte < 128 ? byte + 1u : (byte - 127u) * 1024u; }

// How the low two bits of an input byte end the stream.
stream_end end_of(std::uint8_t byte) {
    const stream_end ends[] = {stream_end::close, stream_end::reset, stream_end::time_out, stream_end::close};
    return ends[byte & 3];
}

// Plays `played` to the reader into a sink and into the kept body, and
// checks both readings.
void check_response(const script& played) {
    receiving_stream sink_source(played);
    checking_sink sink(sink_source, played.largest_piece);
    checking_monitor sink_monitor;
    const outcome sunk = read_catching([&] { return http::read_response(sink_source, sink_monitor, sink); });
    check_sunk(played, sunk, sink);

    // The kept reading comes last, and what follows it calls into no code
    // that traces its comparisons: the fuzzer's comparison table then holds
    // the reader's own last comparisons, which its mutations steer by.
    receiving_stream kept_source(played);
    checking_monitor kept_monitor;
    kept_monitor.kept = true;
    kept_monitor.framing = sink.start;
    const outcome kept = read_catching([&] { return http::read_response(kept_source, kept_monitor); });

    // Both readings end alike; only the kept body can be too long to hold.
    if (kept.length_error) {
        FUZZ_CHECK(sink.start && sink.start->announced && *sink.start->announced > std::string().max_size(),
                   "the kept body raised " + kept.failure);
        FUZZ_CHECK(sunk.closed, "the kept body was too long, the sink ended as " + sunk.failure);
    } else {
        FUZZ_CHECK(kept.failure == sunk.failure, "kept: " + kept.failure + "; sunk: " + sunk.failure);
    }
    if (sunk.failure.empty()) {
        FUZZ_CHECK(kept.answer.status == sunk.answer.status && kept.answer.headers == sunk.answer.headers,
                   "the two heads differ");
        FUZZ_CHECK(kept.answer.body == sink.collected,
                   "kept " + fuzz::shown(kept.answer.body) + ", sunk " + fuzz::shown(sink.collected));
    }
}

}  // namespace
