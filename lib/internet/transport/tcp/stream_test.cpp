#include "internet/transport/tcp/stream.hpp"

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "testing/portable/memory_stream.hpp"

namespace {

using vantle::internet::transport::tcp::stream;
using vantle::testing::in_pieces;
using scripted_stream = vantle::testing::memory_stream;

TEST(read_line, takes_one_line_end_of_either_order_without_filling) {
    struct row {
        const char* name;
        std::string buffered;
        std::string line;
        std::string left;
    };
    const row rows[] = {
        {"CR LF", "abc\r\n", "abc", ""},
        {"LF CR", "abc\n\r", "abc", ""},
        {"CR CR is two ends", "abc\r\rd", "abc", "\rd"},
        {"LF LF is two ends", "abc\n\nd", "abc", "\nd"},
        {"CR then text", "abc\rd", "abc", "d"},
        {"empty line", "\r\nx", "", "x"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        scripted_stream source;
        source.buffer(r.buffered);
        std::string line = "old content";
        source.read_line(line);
        EXPECT_EQ(line, r.line);
        EXPECT_EQ(source.buffered(), r.left);
        EXPECT_EQ(source.fills, 0);
    }
}

TEST(read_line, cr_cr_gives_an_empty_second_line) {
    scripted_stream source;
    source.buffer("abc\r\rd");
    std::string line;
    source.read_line(line);
    source.read_line(line);
    EXPECT_EQ(line, "");
    EXPECT_EQ(source.buffered(), "d");
}

// The end of the stream right after a line end ends that line: the line is
// delivered, and only the next read meets the end.
TEST(read_line, an_end_right_after_the_line_end_delivers_the_line) {
    using vantle::testing::stream_end;
    for (const stream_end end : {stream_end::close, stream_end::reset}) {
        for (const char* bytes : {"abc\n", "abc\r", "abc\r\n"}) {
            SCOPED_TRACE(bytes);
            scripted_stream source({bytes}, end);
            std::string line;
            source.read_line(line);
            EXPECT_EQ(line, "abc");
            EXPECT_EQ(source.buffered(), "");
            EXPECT_THROW(source.read_line(line), stream::connection_failed);
        }
    }
    // A time-out is no end of the stream: the line end's second byte may still come.
    scripted_stream stalled({"abc\n"}, stream_end::time_out);
    std::string line;
    EXPECT_THROW(stalled.read_line(line), stream::connection_timed_out);
}

// Every split of one stream into pieces gives the same lines (grinding).
TEST(read_line, gives_the_same_lines_at_every_split) {
    const std::string stream_bytes = "HTTP/1.1 200 OK\r\nfirst\n\rsecond\r\rthird\n\nlong " + std::string(9000, 'x') +
                                     "\r\nlast\r\n!";
    const std::vector<std::string> expected = {
        "HTTP/1.1 200 OK", "first", "second", "", "third", "", "long " + std::string(9000, 'x'), "last"};
    for (std::size_t piece = 1; piece <= stream_bytes.size(); piece += piece < 64 ? 1 : 997) {
        SCOPED_TRACE(piece);
        scripted_stream source(in_pieces(stream_bytes, piece));
        std::vector<std::string> lines;
        std::string line;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            source.read_line(line);
            lines.push_back(line);
        }
        EXPECT_EQ(lines, expected);
        std::string rest;
        source.read_available(rest);
        EXPECT_EQ(rest.substr(rest.size() - 1), "!");
    }
}

// A line reader with a limit stops at limit + 1 bytes without a line end,
// wherever the pieces end, and keeps no more than one piece beyond it.
TEST(read_line, with_a_limit_refuses_longer_lines_at_every_split) {
    struct row {
        std::string stream_bytes;
        bool accepted;
        std::string line;
    };
    const row rows[] = {
        {"abcde\r\n!", true, "abcde"},
        {"abcd\n!", true, "abcd"},
        {"abcdef\r\n!", false, "abcde"},
        {"abcdefghijklmnopqrstuvwxyz" + std::string(10000, 'z'), false, "abcde"},
    };
    for (const row& r : rows) {
        for (std::size_t piece = 1; piece <= 8; ++piece) {
            SCOPED_TRACE(r.stream_bytes.substr(0, 10) + " in pieces of " + std::to_string(piece));
            std::deque<std::string> pieces;
            for (std::size_t at = 0; at < r.stream_bytes.size(); at += piece) {
                pieces.push_back(r.stream_bytes.substr(at, piece));
            }
            scripted_stream source(pieces);
            std::string line;
            EXPECT_EQ(source.read_line(line, 5), r.accepted);
            EXPECT_EQ(line, r.line);
            EXPECT_LE(source.buffered().size(), 5 + piece);
        }
    }
}

TEST(read, returns_at_most_the_count_and_fills_only_when_empty) {
    scripted_stream source({"defgh", "ij"});
    source.buffer("abc");
    std::string bytes;
    source.read(5, bytes);
    EXPECT_EQ(bytes, "abc");
    EXPECT_EQ(source.fills, 0);
    source.read(2, bytes);
    EXPECT_EQ(bytes, "de");
    EXPECT_EQ(source.fills, 1);
    source.read(100, bytes);
    EXPECT_EQ(bytes, "fgh");
    EXPECT_EQ(source.fills, 1);
    source.read_available(bytes);
    EXPECT_EQ(bytes, "ij");
    EXPECT_EQ(source.fills, 2);
    EXPECT_THROW(source.read(1, bytes), stream::connection_closed);
}

TEST(peek, shows_the_buffer_without_taking_it_and_fills_only_when_empty) {
    scripted_stream source({"defgh"});
    source.buffer("abc");
    EXPECT_EQ(source.peek(), "abc");
    EXPECT_EQ(source.peek(), "abc");
    EXPECT_EQ(source.fills, 0);
    source.consume(2);
    EXPECT_EQ(source.peek(), "c");
    source.consume(5);  // more than is buffered: all of it
    EXPECT_EQ(source.peek(), "defgh");
    EXPECT_EQ(source.fills, 1);
    source.consume(5);
    EXPECT_THROW(source.peek(), stream::connection_closed);
}

std::string read_into(stream& from, std::size_t most) {
    std::string bytes(most, '\0');
    bytes.resize(from.read_into(&bytes[0], most));
    return bytes;
}

// The buffered bytes come first; then a memory stream copies as much of its
// next piece as the count allows and keeps the rest for the next receive,
// as a socket keeps what a recv did not take.
TEST(read_into, takes_the_buffered_bytes_then_one_receive_into_the_callers_memory) {
    scripted_stream source({"defgh", "ij"});
    source.buffer("abc");
    EXPECT_EQ(read_into(source, 2), "ab");
    EXPECT_EQ(read_into(source, 5), "c");
    EXPECT_EQ(source.fills, 0);
    EXPECT_EQ(read_into(source, 3), "def");
    EXPECT_EQ(source.buffered(), "");
    EXPECT_EQ(read_into(source, 100), "gh");
    EXPECT_EQ(read_into(source, 100), "ij");
    EXPECT_EQ(source.fills_into, 3);
    EXPECT_THROW(read_into(source, 1), stream::connection_closed);
}

// A stream that only fills its buffer: the bytes beyond the count stay
// buffered.
class filling_stream : public stream {
public:
    explicit filling_stream(std::deque<std::string> pieces) : pieces_(std::move(pieces)) {}
    void fill() override {
        if (pieces_.empty()) throw connection_closed("recv() failed");
        receive_buffer_.append(pieces_.front().data(), pieces_.front().size());
        pieces_.pop_front();
    }
    void flush() override {}

private:
    std::deque<std::string> pieces_;
};

TEST(read_into, fills_and_copies_where_a_stream_cannot_receive_into_it) {
    filling_stream source({"abcde", "f"});
    EXPECT_EQ(read_into(source, 3), "abc");
    EXPECT_EQ(source.buffered_count(), 2u);
    EXPECT_EQ(read_into(source, 100), "de");
    EXPECT_EQ(read_into(source, 100), "f");
    EXPECT_THROW(read_into(source, 1), stream::connection_closed);
}

TEST(write, batches_lines_until_a_flush) {
    scripted_stream source;
    source.write_line("GET / HTTP/1.1", false);
    source.write_line("Host: x", false);
    EXPECT_EQ(source.flushes, 0);
    EXPECT_EQ(source.unsent(), 25u);
    source.write_line("", true);
    EXPECT_EQ(source.flushes, 1);
    EXPECT_EQ(source.sent, "GET / HTTP/1.1\r\nHost: x\r\n\r\n");
    source.write("body");
    EXPECT_EQ(source.flushes, 2);
    EXPECT_EQ(source.sent.substr(source.sent.size() - 4), "body");
}

}  // namespace
