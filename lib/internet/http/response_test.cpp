#include "internet/http/response.hpp"

#include <string>

#include <gtest/gtest.h>

#include "internet/transport/tcp/testing/memory_stream.hpp"

namespace {

using namespace vantle::internet;
using transport::tcp::testing::in_pieces;
using transport::tcp::testing::memory_stream;
using transport::tcp::testing::stream_end;

// The response that `bytes` make, delivered in pieces of `piece` bytes and
// then ended as `end` says.
http::response read_from(const std::string& bytes, std::size_t piece, stream_end end = stream_end::close) {
    memory_stream from(in_pieces(bytes, piece), end);
    http::monitor_type watches_nothing;
    return http::read_response(from, watches_nothing);
}

// Every split of a response into receives reads the same (grinding).
TEST(read_response, reads_the_same_at_every_split) {
    const std::string chunked =
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nX-A: 1\r\n\r\n5\r\nhello\r\nA\r\n, world!!!\r\n0\r\n\r\n";
    const std::string framed = "HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\nhello";
    for (std::size_t piece = 1; piece <= chunked.size(); ++piece) {
        SCOPED_TRACE(piece);
        const http::response first = read_from(chunked, piece);
        EXPECT_EQ(first.status, 200);
        EXPECT_EQ(first.body, "hello, world!!!");
        EXPECT_EQ(first.headers.at("x-a"), "1");
        EXPECT_EQ(read_from(framed, piece).body, "hello");
    }
}

// A line that a failure names is named by its start when it is long: a
// server's line of 64 KiB once became the whole message.
TEST(read_response, names_a_long_line_by_its_start) {
    const std::string long_word(1000, 'x');
    const std::string start = std::string(64, 'x') + "...";
    struct row {
        const char* name;
        std::string bytes;
        std::string what;
    };
    const row rows[] = {
        {"no status line", long_word + "\r\n\r\n", "http.invalid_response[" + start + "]"},
        {"a status line of one word", "HTTP/1.1" + long_word + "\r\n\r\n",
         "http.invalid_response[HTTP/1.1" + std::string(56, 'x') + "...]"},
        {"a chunk size beyond 64 bits",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + std::string(1000, 'f') + "\r\n",
         "http.invalid_response[" + std::string(64, 'f') + "...]"},
        {"a short line whole", "HTTP/1.1\r\n\r\n", "http.invalid_response[HTTP/1.1]"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        try {
            read_from(r.bytes, r.bytes.size());
            ADD_FAILURE() << "read without a failure";
        } catch (const http::invalid_response& failure) {
            EXPECT_EQ(failure.what(), r.what);
        }
    }
}

}  // namespace
