// The exchange against servers that send more than any response needs: each
// limit just under and just over, and answers without end, which must fail
// without the client's memory growing with them.
#include "internet/http/exchange.hpp"

#include <gtest/gtest.h>

#include "internet/environment/guard.hpp"
#include "internet/http/testing/scripted_server.hpp"
#include "testing/windows/memory_sampler.hpp"

namespace {

using namespace vantle::internet;
using http::testing::endless;
using http::testing::fetch;
using http::testing::scripted_server;
using vantle::testing::memory_sampler;

// Ends with its own CRLF, so header lines or a further empty line can be appended directly.
const std::string status_200 = "HTTP/1.1 200 OK\r\n";

// Returns exactly `length` bytes: filled up with 'x', or cut when `start` is longer, so a caller
// that needs its prefix whole must ask for at least that many.
std::string padded(std::string start, std::size_t length) {
    start.resize(length, 'x');
    return start;
}

// Header lines, each end counted as one byte, that bring a head with
// `status_200` and its closing empty line to `size` bytes.
std::string headers_for_head_of(std::size_t size) {
    // The 17 bytes of `status_200` equal its 15 characters, its end counted as one and the closing
    // empty line counted as one. A `size` below 17 would wrap the unsigned difference.
    const std::size_t for_headers = size - status_200.size();
    // Rounds up, so a line stays near 60000 bytes at most, under the line limit, and the lines
    // stay few. For 262144, the 262127 bytes left make 5 lines: one of 52427 and four of 52425.
    const std::size_t lines = (for_headers + 60000) / 60001;
    std::string block;
    for (std::size_t i = 0; i < lines; ++i) {
        // The first line takes the remainder, so that the shares add up to the exact size.
        const std::size_t share = for_headers / lines + (i == 0 ? for_headers % lines : 0);
        // One byte of the share stands for the line's end, although two are sent.
        block += padded("X-" + std::to_string(i) + ": ", share - 1) + "\r\n";
    }
    return block;
}

// Fold lines of one header, each end counted as one byte, `size` bytes
// together.
std::string folds_for(std::size_t size) {
    // The same split as for headers: 262120 bytes make 5 folds of 52424, and one byte more goes to
    // the first. Zero gives no folds.
    const std::size_t lines = (size + 60000) / 60001;
    std::string block;
    for (std::size_t i = 0; i < lines; ++i) {
        const std::size_t share = size / lines + (i == 0 ? size % lines : 0);
        // The leading space makes the line continue the header before it, so the block must follow
        // a header line.
        block += padded(" " + std::to_string(i) + " ", share - 1) + "\r\n";
    }
    return block;
}

std::string headers_counted(std::size_t count) {
    std::string block;
    // Lines this short reach the count limit long before the size limit.
    for (std::size_t i = 0; i < count; ++i) block += "X-" + std::to_string(i) + ": v\r\n";
    return block;
}

// The exact failure text for `line`, of which only the first 64 bytes are quoted. The limit is
// spelled out, so a change of http::max_line_length must be matched here.
std::string overlong(const std::string& line) {
    return "http.invalid_response[line longer than 65536 bytes: " + line.substr(0, 64) + "...]";
}

class hostile_server_test : public ::testing::Test {
protected:
    // Built before each test's body and destroyed after it, so it outlives the test's servers and
    // exchanges.
    environment::guard network;
};

TEST_F(hostile_server_test, limits_hold_just_above_and_not_just_below) {
    const std::size_t line = http::max_line_length;
    const std::string long_status = padded("HTTP/1.1 200 ", line + 1);
    const std::string long_header = padded("X-Long: ", line + 1);
    const std::string chunked = status_200 + "Transfer-Encoding: chunked\r\n\r\n";
    struct row {
        const char* name;
        std::string reply;
        // Empty when the exchange must succeed and deliver "body", otherwise the whole failure
        // text.
        std::string failure;
    };
    // The 7 taken off for folds is "X-A: a" with its end as one byte. A fold counts as a header
    // line: 255 headers and a fold pass, 256 and a fold fail. Either interim half is within the
    // size limit alone, but the 103 line is 9 bytes longer than the 200 line, so together they
    // count 262153. Leading zeros lengthen a chunk-size line and leave its value at 4.
    const row rows[] = {
        {"status line, limit - 1", padded("HTTP/1.1 200 ", line - 1) + "\r\n\r\nbody", ""},
        {"status line, limit + 1", long_status + "\r\n\r\nbody", overlong(long_status)},
        {"header line, limit - 1", status_200 + padded("X-Long: ", line - 1) + "\r\n\r\nbody", ""},
        {"header line, limit + 1", status_200 + long_header + "\r\n\r\nbody", overlong(long_header)},
        {"fold line, limit - 1", status_200 + "X-A: a\r\n" + padded(" b", line - 1) + "\r\n\r\nbody", ""},
        {"fold line, limit + 1", status_200 + "X-A: a\r\n" + padded(" b", line + 1) + "\r\n\r\nbody",
         overlong(padded(" b", line + 1))},
        {"header count with a fold, limit",
         status_200 + headers_counted(http::max_header_count - 1) + " folded\r\n\r\nbody", ""},
        {"header count with a fold, limit + 1",
         status_200 + headers_counted(http::max_header_count) + " folded\r\n\r\nbody",
         "http.invalid_response[more than 256 header lines]"},
        {"head size with folds, limit",
         status_200 + "X-A: a\r\n" + folds_for(http::max_head_size - status_200.size() - 7) + "\r\nbody", ""},
        {"head size with folds, limit + 1",
         status_200 + "X-A: a\r\n" + folds_for(http::max_head_size - status_200.size() - 7 + 1) + "\r\nbody",
         "http.invalid_response[response head longer than 262144 bytes]"},
        {"header count, limit", status_200 + headers_counted(http::max_header_count) + "\r\nbody", ""},
        {"header count, limit + 1", status_200 + headers_counted(http::max_header_count + 1) + "\r\nbody",
         "http.invalid_response[more than 256 header lines]"},
        {"head size, limit", status_200 + headers_for_head_of(http::max_head_size) + "\r\nbody", ""},
        {"head size, limit + 1", status_200 + headers_for_head_of(http::max_head_size + 1) + "\r\nbody",
         "http.invalid_response[response head longer than 262144 bytes]"},
        {"interim heads count",
         "HTTP/1.1 103 Early Hints\r\n" + headers_for_head_of(http::max_head_size / 2) + "\r\n" + status_200 +
             headers_for_head_of(http::max_head_size / 2) + "\r\nbody",
         "http.invalid_response[response head longer than 262144 bytes]"},
        {"chunk-size line, limit - 1", chunked + std::string(line - 2, '0') + "4\r\nbody\r\n0\r\n\r\n", ""},
        {"chunk-size line, limit + 1", chunked + std::string(line, '0') + "4\r\nbody\r\n0\r\n\r\n",
         overlong(std::string(line, '0'))},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        scripted_server server(r.reply);
        std::string failure;
        const http::response answer = fetch(server, failure);
        EXPECT_EQ(failure, r.failure);
        // A refused response must come back with an empty body, not with the bytes after its head.
        EXPECT_EQ(answer.body, r.failure.empty() ? "body" : "");
    }
}

// The bound is far below what the answers send, and far above what one
// exchange's buffers and head take.
constexpr std::size_t memory_bound = 4 * 1024 * 1024;

TEST_F(hostile_server_test, answers_without_end_fail_with_memory_bounded) {
    const std::size_t ten_mib = 10 * 1024 * 1024;
    // Fillers of many lines each, so that the server needs few sends.
    std::string short_headers, interim_heads;
    while (short_headers.size() < 60000) short_headers += "X-Some-Header: some value\r\n";
    while (interim_heads.size() < 60000) interim_heads += "HTTP/1.1 103 Early Hints\r\n\r\n";
    struct row {
        const char* name;
        std::string head;
        std::string filler;
        std::size_t limit;
        // Only the start is compared, so a row need not spell out the bytes that a message quotes.
        std::string failure_start;
    };
    // The endless fillers each meet one limit first. Short headers count 26 bytes, so 256 of them
    // take 6656, far from the size limit. Long ones count 60001, so the fifth passes 262144.
    // Interim heads hold no header lines, so only the size summed over all of them can end the
    // exchange.
    const row rows[] = {
        {"a status line of 10 MiB", "HTTP/1.1 200 ", std::string(65536, 'x'), ten_mib,
         "http.invalid_response[line longer than"},
        {"a header line of 10 MiB", status_200 + "X-Long: ", std::string(65536, 'x'), ten_mib,
         "http.invalid_response[line longer than"},
        {"endless short headers", status_200, short_headers, 16 * ten_mib, "http.invalid_response[more than"},
        {"endless long headers", status_200, padded("X-Long: ", 60000) + "\r\n", 16 * ten_mib,
         "http.invalid_response[response head longer than"},
        {"endless interim heads", "", interim_heads, 16 * ten_mib, "http.invalid_response[response head longer than"},
        {"a chunk-size line of 10 MiB", status_200 + "Transfer-Encoding: chunked\r\n\r\n", std::string(65536, '0'),
         ten_mib, "http.invalid_response[line longer than"},
        {"bytes beyond the length", status_200 + "Content-Length: 5\r\n\r\nabcde", std::string(65536, 'y'), ten_mib,
         "http.closed[]"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        // The server holds its end open: only the client's own checks end these exchanges.
        scripted_server server(endless(r.head, r.filler, r.limit), 20000);
        // Declared after the server, so that building the server's answer is not taken for growth
        // of the exchange.
        memory_sampler memory;
        const DWORD start = GetTickCount();
        std::string failure;
        fetch(server, failure);
        memory.stop();
        // An exchange that succeeds leaves `failure` empty, which differs from each expected start
        // and so fails here too.
        EXPECT_EQ(failure.substr(0, r.failure_start.size()), r.failure_start) << failure;
        EXPECT_LT(memory.peak_growth(), memory_bound);
        // Unsigned subtraction stays right even if the tick counter wraps to zero during the
        // exchange.
        EXPECT_LT(GetTickCount() - start, 10000u) << "the exchange waited for the server";
    }
}

// Counts the body pieces handed over and lets the exchange go on after each.
class counting_monitor : public http::monitor_type {
public:
    int pieces = 0;
    bool on_response_body(const std::string&, std::uint32_t, std::uint32_t, std::uint32_t) override {
        ++pieces;
        return true;
    }
};

TEST_F(hostile_server_test, a_length_the_body_cannot_hold_fails_before_any_body_byte) {
    const std::size_t most = std::string().max_size();
    struct row {
        std::string length;
        std::string failure;
    };
    // The first length is the largest 64-bit value, the second is one more than a string can hold;
    // both are refused from the header alone. The third is accepted, so the exchange fails only
    // when the connection ends after "abc".
    const row rows[] = {
        {"18446744073709551615", "Content-Length beyond the body's capacity"},
        {std::to_string(most + 1), "Content-Length beyond the body's capacity"},
        {std::to_string(most), "http.closed[]"},  // only the reservation is capped
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.length);
        scripted_server server(status_200 + "Content-Length: " + r.length + "\r\n\r\nabc");
        counting_monitor monitor;
        memory_sampler memory;
        std::string failure;
        fetch(server, failure, &monitor);
        memory.stop();
        EXPECT_EQ(failure, r.failure);
        // The accepted length lets "abc" through as one piece; a refused one must not reach the
        // monitor.
        EXPECT_EQ(monitor.pieces, r.failure == "http.closed[]" ? 1 : 0);
        // The allowance includes the capped reservation, which the accepted length may take in
        // full though three bytes arrive.
        EXPECT_LT(memory.peak_growth(), http::max_body_reservation + memory_bound);
    }
}

}  // namespace
