#pragma once

// What the response targets share: a script of receives played to the
// response reader twice, once into the kept body and once into a sink, and
// a reading of the same bytes by the rules that the reader documents,
// written here on its own, which both readings must match: how each ends
// (and with which exception), the final status and headers, where the body
// starts, the length the sink is told and every body byte delivered. Each
// target is one program, so the definitions here live in each target's own
// unnamed namespace.
#include <algorithm>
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
#include "internet/transport/tcp/receive_size.hpp"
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
constexpr std::size_t receive_size = transport::tcp::receive_size;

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

// How a reading ends: the response read, or the exception it raised.
enum class verdict { read, closed, invalid_response, chunk_extension, invalid_codeword, length_error };

const char* name_of(verdict ending) {
    switch (ending) {
    case verdict::read: return "read";
    case verdict::closed: return "closed";
    case verdict::invalid_response: return "invalid_response";
    case verdict::chunk_extension: return "chunk_extension";
    case verdict::invalid_codeword: return "invalid_codeword";
    case verdict::length_error: return "std::length_error";
    }
    return "?";
}

// A header as the rules leave it: its name, its value.
using field = std::pair<std::string, std::string>;

std::string lowered(std::string text) {
    for (char& byte : text) {
        if (byte >= 'A' && byte <= 'Z') byte = static_cast<char>(byte - 'A' + 'a');
    }
    return text;
}

// What the rules say the bytes read as.
struct expected_reading {
    verdict ending = verdict::read;
    bool begun = false;  // the final head was read and its framing accepted: the sink begins
    int status = 0;
    std::vector<field> headers;              // the final response's, each name once (letter case aside)
    std::optional<std::uint64_t> announced;  // what the sink is told
    std::size_t head_end = 0;                // the bytes up to the head's last line end
    std::string body;                        // every body byte delivered, also before a failure
};

// The rules of the reader's documentation, read over the whole of the bytes
// at once: a line ends at CR LF or LF, and after an LF that another head
// line follows, a CR at its start belongs to the LF; after the head's last
// line end and after a chunk size, the bytes are data. The stream's end
// comes where the bytes end.
class rules_reading {
public:
    rules_reading(const std::string& bytes, stream_end end) : bytes_(bytes), end_(end) {}

    expected_reading result() {
        try {
            read_response();
        } catch (const stopped& stop) {
            result_.ending = stop.ending;
        }
        return result_;
    }

private:
    struct stopped {
        verdict ending;
    };
    [[noreturn]] static void stop(verdict ending) { throw stopped{ending}; }

    static bool is_digit(char byte) { return byte >= '0' && byte <= '9'; }
    static bool is_hex_digit(char byte) {
        return is_digit(byte) || (byte >= 'a' && byte <= 'f') || (byte >= 'A' && byte <= 'F');
    }
    static bool is_blank(char byte) { return byte == ' ' || byte == '\t'; }
    static bool is_token_byte(char byte) {
        return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || is_digit(byte) ||
               (byte != '\0' && std::strchr("!#$%&'*+-.^_`|~", byte) != nullptr);
    }

    // The next line without its end. A line longer than max_line_length is
    // refused once a byte beyond the limit is there without a line end; the
    // bytes' end before a line end cuts the response, and so does one right
    // after a CR.
    std::string line() {
        if (after_lf_ && at_ < bytes_.size() && bytes_[at_] == '\r') ++at_;
        after_lf_ = false;
        std::size_t end = at_;
        while (end < bytes_.size() && bytes_[end] != '\r' && bytes_[end] != '\n') ++end;
        if (end - at_ > http::max_line_length) stop(verdict::invalid_response);
        if (end == bytes_.size()) stop(verdict::closed);
        std::string text = bytes_.substr(at_, end - at_);
        if (bytes_[end] == '\n') {
            at_ = end + 1;
            after_lf_ = true;
        } else if (end + 1 == bytes_.size()) {
            stop(verdict::closed);
        } else if (bytes_[end + 1] != '\n') {
            stop(verdict::invalid_response);
        } else {
            at_ = end + 2;
        }
        return text;
    }

    // A line of the head, all of which (interim heads too) count their
    // bytes and one byte for each line end.
    std::string head_line() {
        std::string text = line();
        head_bytes_ += text.size() + 1;
        if (head_bytes_ > http::max_head_size) stop(verdict::invalid_response);
        return text;
    }

    // "HTTP/1." and a digit, one space or more, three digits, then the end
    // or a space; no control byte but HT anywhere.
    static int status_of(const std::string& text) {
        for (const char byte : text) {
            const auto code = static_cast<unsigned char>(byte);
            if ((code < 0x20 && byte != '\t') || code == 0x7F) stop(verdict::invalid_response);
        }
        if (text.size() < 9 || text.compare(0, 7, "HTTP/1.") != 0 || !is_digit(text[7]) || text[8] != ' ') {
            stop(verdict::invalid_response);
        }
        std::size_t code = 9;
        while (code < text.size() && text[code] == ' ') ++code;
        if (text.size() - code < 3 || !is_digit(text[code]) || !is_digit(text[code + 1]) || !is_digit(text[code + 2]) ||
            (text.size() > code + 3 && text[code + 3] != ' ')) {
            stop(verdict::invalid_response);
        }
        return (text[code] - '0') * 100 + (text[code + 1] - '0') * 10 + (text[code + 2] - '0');
    }

    static std::string without_blanks_around(const std::string& text, std::size_t from) {
        std::size_t start = from, end = text.size();
        while (start < end && is_blank(text[start])) ++start;
        while (end > start && is_blank(text[end - 1])) --end;
        return text.substr(start, end - start);
    }

    // "name:value": a token before the first ':', the value after every
    // ':', space and tab that follow it, without trailing blanks.
    static field field_of(const std::string& text) {
        const std::size_t colon = text.find(':');
        if (colon == std::string::npos || colon == 0) stop(verdict::invalid_response);
        for (std::size_t at = 0; at < colon; ++at) {
            if (!is_token_byte(text[at])) stop(verdict::invalid_response);
        }
        std::size_t start = colon;
        while (start < text.size() && (text[start] == ':' || is_blank(text[start]))) ++start;
        return {text.substr(0, colon), without_blanks_around(text, start)};
    }

    // The values of the fields named `name` (lower case), letter case aside.
    static std::vector<std::string> values_named(const std::vector<field>& fields, const char* name) {
        std::vector<std::string> values;
        for (const field& each : fields) {
            if (lowered(each.first) == name) values.push_back(each.second);
        }
        return values;
    }

    // A Content-Length: decimal digits, at most 2^64 - 1.
    static std::optional<std::uint64_t> decimal_of(const std::string& text) {
        if (text.empty() || !std::all_of(text.begin(), text.end(), is_digit)) return std::nullopt;
        const std::string significant = text.substr(std::min(text.find_first_not_of('0'), text.size()));
        if (significant.size() > 20 || (significant.size() == 20 && significant > "18446744073709551615")) {
            return std::nullopt;
        }
        std::uint64_t value = 0;
        for (const char digit : significant) value = value * 10 + static_cast<std::uint64_t>(digit - '0');
        return value;
    }

    void read_response() {
        int status = 0;
        std::vector<field> fields;  // the response's, each as given
        std::size_t header_lines = 0;
        do {
            std::string status_line = head_line();
            while (status_line.empty()) status_line = head_line();
            status = status_of(status_line);
            if (status == 101) stop(verdict::invalid_response);
            fields.clear();
            for (std::string text = head_line(); !text.empty(); text = head_line()) {
                if (++header_lines > http::max_header_count) stop(verdict::invalid_response);
                if (text.find('\0') != std::string::npos) stop(verdict::invalid_response);
                if (!is_blank(text[0])) {
                    fields.push_back(field_of(text));
                    continue;
                }
                // A continuation of the field before it, joined by one space.
                if (fields.empty()) stop(verdict::invalid_response);
                const std::string more = without_blanks_around(text, 0);
                std::string& value = fields.back().second;
                if (!more.empty()) value += value.empty() ? more : " " + more;
            }
        } while (status / 100 == 1);
        result_.status = status;
        result_.head_end = at_;
        // A later field of a name replaces the value, the first one's name stays.
        for (const field& each : fields) {
            const auto same = std::find_if(result_.headers.begin(), result_.headers.end(), [&](const field& kept) {
                return lowered(kept.first) == lowered(each.first);
            });
            if (same == result_.headers.end()) {
                result_.headers.push_back(each);
            } else {
                same->second = each.second;
            }
        }

        // One target to go to: all Location fields alike.
        const std::vector<std::string> locations = values_named(fields, "location");
        for (const std::string& location : locations) {
            if (location != locations.front()) stop(verdict::invalid_response);
        }
        if (status == 204 || status == 304) {
            result_.begun = true;
            result_.announced = 0;
            return;
        }
        const std::vector<std::string> codings = values_named(fields, "transfer-encoding");
        if (!codings.empty()) {
            if (codings.size() != 1 || lowered(codings.front()) != "chunked") stop(verdict::invalid_response);
            result_.begun = true;
            read_chunks();
            return;
        }
        for (const std::string& text : values_named(fields, "content-length")) {
            const std::optional<std::uint64_t> length = decimal_of(text);
            if (!length || (result_.announced && *result_.announced != *length)) stop(verdict::invalid_response);
            result_.announced = length;
        }
        result_.begun = true;
        const std::string rest = bytes_.substr(at_);
        if (!result_.announced) {
            // Only the server's close ends a body without a length.
            result_.body = rest;
            if (end_ != stream_end::close) stop(verdict::closed);
            return;
        }
        // Exactly the length, and then the end, whichever.
        result_.body = rest.substr(0,
                                   static_cast<std::size_t>(std::min<std::uint64_t>(rest.size(), *result_.announced)));
        if (rest.size() != *result_.announced) stop(verdict::closed);
    }

    // A chunk size: hexadecimal digits, at most 16 of them significant. A
    // size, blanks and ';' begin an extension.
    static std::uint64_t chunk_size_of(const std::string& text) {
        if (text.empty()) stop(verdict::invalid_response);
        std::size_t digits = 0;
        while (digits < text.size() && is_hex_digit(text[digits])) ++digits;
        if (digits < text.size()) {
            std::size_t after = digits;
            while (after < text.size() && is_blank(text[after])) ++after;
            stop(digits > 0 && after < text.size() && text[after] == ';' ? verdict::chunk_extension
                                                                         : verdict::invalid_codeword);
        }
        const std::size_t significant = std::min(text.find_first_not_of('0'), text.size());
        if (text.size() - significant > 16) stop(verdict::invalid_response);
        std::uint64_t size = 0;
        for (std::size_t at = significant; at < text.size(); ++at) {
            const char digit = text[at];
            const int value = is_digit(digit) ? digit - '0' : (digit | 0x20) - 'a' + 10;
            size = size * 16 + static_cast<std::uint64_t>(value);
        }
        return size;
    }

    // Size lines, each chunk's data and exactly one line end after it, up to
    // the size 0; what follows that is left unread.
    void read_chunks() {
        after_lf_ = false;  // a CR after the head starts the first size line
        for (;;) {
            const std::uint64_t size = chunk_size_of(line());
            if (size == 0) return;
            const std::size_t left = bytes_.size() - at_;
            if (left < size) {
                result_.body += bytes_.substr(at_);
                stop(verdict::closed);
            }
            result_.body.append(bytes_, at_, static_cast<std::size_t>(size));
            at_ += static_cast<std::size_t>(size);
            if (at_ == bytes_.size()) stop(verdict::closed);
            if (bytes_[at_] == '\n') {
                ++at_;
                continue;
            }
            if (bytes_[at_] != '\r') stop(verdict::invalid_response);
            if (at_ + 1 == bytes_.size()) stop(verdict::closed);
            if (bytes_[at_ + 1] != '\n') stop(verdict::invalid_response);
            at_ += 2;
        }
    }

    const std::string& bytes_;
    stream_end end_;
    std::size_t at_ = 0;
    bool after_lf_ = false;
    std::size_t head_bytes_ = 0;
    expected_reading result_;
};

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
    explicit checking_monitor(const expected_reading& model, bool kept) : model_(model), kept_(kept) {}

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
        if (!kept_) return true;
        FUZZ_CHECK(received.size() == length,
                   "told " + std::to_string(length) + " of " + std::to_string(received.size()) + " bytes");
        // The kept body's storage never passes the announced length.
        if (model_.announced) {
            const std::uint64_t most = std::max<std::uint64_t>(*model_.announced, std::string().capacity());
            FUZZ_CHECK(received.capacity() <= most, "a capacity of " + std::to_string(received.capacity()) +
                                                        " for a length of " + std::to_string(*model_.announced));
        }
        return true;
    }

private:
    const expected_reading& model_;
    bool kept_;
    std::size_t header_lines_ = 0;
    std::size_t head_bytes_ = 0;
};

struct outcome {
    verdict ending = verdict::read;
    std::string what;
    http::response answer;
};

template <class reading>
outcome read_catching(reading read) {
    outcome result;
    try {
        result.answer = read();
    } catch (const std::length_error& failure) {
        result.ending = verdict::length_error;
        result.what = failure.what();
    } catch (const vantle::exception& failure) {
        result.what = failure.what();
        if (dynamic_cast<const http::closed*>(&failure) != nullptr) {
            result.ending = verdict::closed;
        } else if (dynamic_cast<const http::invalid_response*>(&failure) != nullptr) {
            result.ending = verdict::invalid_response;
        } else if (dynamic_cast<const http::chunk_extension*>(&failure) != nullptr) {
            result.ending = verdict::chunk_extension;
        } else if (dynamic_cast<const vantle::coding::translate::invalid_codeword*>(&failure) != nullptr) {
            result.ending = verdict::invalid_codeword;
        } else {
            FUZZ_CHECK(false, std::string("raised ") + failure.what());
        }
    } catch (const std::exception& failure) {
        FUZZ_CHECK(false, std::string("raised ") + typeid(failure).name() + ": " + failure.what());
    }
    return result;
}

std::string said(const outcome& reading) {
    return std::string(name_of(reading.ending)) + (reading.what.empty() ? "" : " " + fuzz::shown(reading.what, 100));
}

// The headers by their lowered names, as the rules and as a reading give them.
std::map<std::string, field> by_lowered_name(const std::vector<field>& fields) {
    std::map<std::string, field> named;
    for (const field& each : fields) named[lowered(each.first)] = each;
    return named;
}
std::map<std::string, field> by_lowered_name(const http::header_map& headers) {
    return by_lowered_name(std::vector<field>(headers.begin(), headers.end()));
}

void check_head(const http::response& head, const expected_reading& model, const char* which) {
    FUZZ_CHECK(head.status == model.status, std::string(which) + ": status " + std::to_string(head.status) + ", not " +
                                                std::to_string(model.status));
    FUZZ_CHECK(head.headers.size() == model.headers.size() &&
                   by_lowered_name(head.headers) == by_lowered_name(model.headers),
               std::string(which) + ": the headers differ");
}

// The sink's reading beside the rules': the same ending, the same head
// where the body begins, the length it was told, every byte delivered.
void check_sunk(const outcome& sunk, const checking_sink& sink, const expected_reading& model) {
    FUZZ_CHECK(sunk.what.size() <= max_message_length,
               "a message of " + std::to_string(sunk.what.size()) + " bytes: " + fuzz::shown(sunk.what, 100));
    FUZZ_CHECK(sunk.ending == model.ending, "sunk: " + said(sunk) + ", by the rules " + name_of(model.ending));
    FUZZ_CHECK(sink.start.has_value() == model.begun, sink.start ? "the sink began" : "the sink did not begin");
    if (sink.start) {
        check_head(sink.start->head, model, "the sink's head");
        FUZZ_CHECK(sink.start->taken == model.head_end, "the head took " + std::to_string(sink.start->taken) +
                                                            " bytes, not " + std::to_string(model.head_end));
        FUZZ_CHECK(sink.start->announced == model.announced, "the sink was told another length");
    }
    FUZZ_CHECK(sink.collected == model.body,
               "the body is " + fuzz::shown(sink.collected) + ", not " + fuzz::shown(model.body));
    if (sunk.ending == verdict::read) {
        check_head(sunk.answer, model, "the sink's response");
        FUZZ_CHECK(sunk.answer.body.empty(), "the sink's response kept a body");
    }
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
// (byte - 127) times 2 KiB, up to a whole receive.
std::size_t piece_size(std::uint8_t byte) { return byte < 128 ? byte + 1u : (byte - 127u) * (receive_size / 128); }

// How the low two bits of an input byte end the stream.
stream_end end_of(std::uint8_t byte) {
    const stream_end ends[] = {stream_end::close, stream_end::reset, stream_end::time_out, stream_end::close};
    return ends[byte & 3];
}

// Plays `played` to the reader into a sink and into the kept body, and
// checks both readings against the rules' reading of its bytes.
void check_response(const script& played) {
    const expected_reading model = rules_reading(played.bytes, played.end).result();

    receiving_stream sink_source(played);
    checking_sink sink(sink_source, played.largest_piece);
    checking_monitor sink_monitor(model, false);
    const outcome sunk = read_catching([&] { return http::read_response(sink_source, sink_monitor, sink); });
    check_sunk(sunk, sink, model);

    // The kept reading comes last, and what follows it calls into no code
    // that traces its comparisons: the fuzzer's comparison table then holds
    // the reader's own last comparisons, which its mutations steer by.
    receiving_stream kept_source(played);
    checking_monitor kept_monitor(model, true);
    const outcome kept = read_catching([&] { return http::read_response(kept_source, kept_monitor); });

    // Only the kept body can be too long to hold, which it says before any
    // byte.
    const bool too_long = model.begun && model.announced && *model.announced > std::string().max_size();
    const verdict expected = too_long ? verdict::length_error : model.ending;
    FUZZ_CHECK(kept.ending == expected, "kept: " + said(kept) + ", by the rules " + name_of(expected));
    if (kept.ending == verdict::read) {
        check_head(kept.answer, model, "the kept response");
        FUZZ_CHECK(kept.answer.body == model.body,
                   "kept " + fuzz::shown(kept.answer.body) + ", not " + fuzz::shown(model.body));
    }
}

}  // namespace
