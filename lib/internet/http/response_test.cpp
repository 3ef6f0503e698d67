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

}  // namespace
