#include "internet/transport/tcp/base.hpp"

#include <deque>
#include <vector>

#include <gtest/gtest.h>

namespace {

using vantle::internet::transport::tcp::base;

// A stream whose fill hands out scripted pieces and counts its calls; with
// the script used up it reports the peer's close. flush keeps what it sent.
class scripted_stream : public base {
public:
    explicit scripted_stream(std::deque<std::string> pieces = {}) : pieces_(std::move(pieces)) {}

    void open(const vantle::internet::address::base&) override {}
    void fill() override {
        ++fills;
        if (pieces_.empty()) throw connection_closed("recv() failed");
        receive_buffer_.append(pieces_.front().data(), pieces_.front().size());
        pieces_.pop_front();
    }
    void flush() override {
        ++flushes;
        sent += send_buffer_;
        send_buffer_.clear();
    }

    void buffer(const std::string& bytes) { receive_buffer_.append(bytes.data(), bytes.size()); }
    std::string buffered() const { return std::string(receive_buffer_.data(), receive_buffer_.size()); }
    std::size_t unsent() const { return send_buffer_.size(); }

    int fills = 0;
    int flushes = 0;
    std::string sent;

private:
    std::deque<std::string> pieces_;
};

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
        scripted_stream stream;
        stream.buffer(r.buffered);
        std::string line = "old content";
        stream.read_line(line);
        EXPECT_EQ(line, r.line);
        EXPECT_EQ(stream.buffered(), r.left);
        EXPECT_EQ(stream.fills, 0);
    }
}

TEST(read_line, cr_cr_gives_an_empty_second_line) {
    scripted_stream stream;
    stream.buffer("abc\r\rd");
    std::string line;
    stream.read_line(line);
    stream.read_line(line);
    EXPECT_EQ(line, "");
    EXPECT_EQ(stream.buffered(), "d");
}

TEST(read_line, a_close_right_after_the_line_end_delivers_the_line_and_raises) {
    scripted_stream stream({"abc\n"});
    std::string line;
    EXPECT_THROW(stream.read_line(line), base::connection_closed);
    EXPECT_EQ(line, "abc");
    EXPECT_EQ(stream.buffered(), "");
}

// Every split of one stream into pieces gives the same lines (grinding).
TEST(read_line, gives_the_same_lines_at_every_split) {
    const std::string stream_bytes = "HTTP/1.1 200 OK\r\nfirst\n\rsecond\r\rthird\n\nlong " + std::string(9000, 'x') +
                                     "\r\nlast\r\n!";
    const std::vector<std::string> expected = {
        "HTTP/1.1 200 OK", "first", "second", "", "third", "", "long " + std::string(9000, 'x'), "last"};
    for (std::size_t piece = 1; piece <= stream_bytes.size(); piece += piece < 64 ? 1 : 997) {
        SCOPED_TRACE(piece);
        std::deque<std::string> pieces;
        for (std::size_t at = 0; at < stream_bytes.size(); at += piece)
            pieces.push_back(stream_bytes.substr(at, piece));
        scripted_stream stream(pieces);
        std::vector<std::string> lines;
        std::string line;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            stream.read_line(line);
            lines.push_back(line);
        }
        EXPECT_EQ(lines, expected);
        std::string rest;
        stream.read_available(rest);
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
            scripted_stream stream(pieces);
            std::string line;
            EXPECT_EQ(stream.read_line(line, 5), r.accepted);
            EXPECT_EQ(line, r.line);
            EXPECT_LE(stream.buffered().size(), 5 + piece);
        }
    }
}

TEST(read, into_memory_takes_the_buffer_first_then_fills) {
    scripted_stream stream({"defgh"});
    stream.buffer("abc");
    char bytes[8] = {};
    EXPECT_EQ(stream.read(bytes, 8), 3u);
    EXPECT_EQ(std::string(bytes, 3), "abc");
    EXPECT_EQ(stream.fills, 0);
    EXPECT_EQ(stream.read(bytes, 2), 2u);
    EXPECT_EQ(std::string(bytes, 2), "de");
    EXPECT_EQ(stream.fills, 1);
    EXPECT_EQ(stream.buffered(), "fgh");
}

TEST(read, returns_at_most_the_count_and_fills_only_when_empty) {
    scripted_stream stream({"defgh", "ij"});
    stream.buffer("abc");
    std::string bytes;
    stream.read(5, bytes);
    EXPECT_EQ(bytes, "abc");
    EXPECT_EQ(stream.fills, 0);
    stream.read(2, bytes);
    EXPECT_EQ(bytes, "de");
    EXPECT_EQ(stream.fills, 1);
    stream.read(100, bytes);
    EXPECT_EQ(bytes, "fgh");
    EXPECT_EQ(stream.fills, 1);
    stream.read_available(bytes);
    EXPECT_EQ(bytes, "ij");
    EXPECT_EQ(stream.fills, 2);
    EXPECT_THROW(stream.read(1, bytes), base::connection_closed);
}

TEST(peek, shows_the_buffer_without_taking_it_and_fills_only_when_empty) {
    scripted_stream stream({"defgh"});
    stream.buffer("abc");
    EXPECT_EQ(stream.peek(), "abc");
    EXPECT_EQ(stream.peek(), "abc");
    EXPECT_EQ(stream.fills, 0);
    stream.consume(2);
    EXPECT_EQ(stream.peek(), "c");
    stream.consume(5);  // more than is buffered: all of it
    EXPECT_EQ(stream.peek(), "defgh");
    EXPECT_EQ(stream.fills, 1);
    stream.consume(5);
    EXPECT_THROW(stream.peek(), base::connection_closed);
}

TEST(write, batches_lines_until_a_flush) {
    scripted_stream stream;
    stream.write_line("GET / HTTP/1.1", false);
    stream.write_line("Host: x", false);
    EXPECT_EQ(stream.flushes, 0);
    EXPECT_EQ(stream.unsent(), 25u);
    stream.write_line("", true);
    EXPECT_EQ(stream.flushes, 1);
    EXPECT_EQ(stream.sent, "GET / HTTP/1.1\r\nHost: x\r\n\r\n");
    stream.write("body");
    EXPECT_EQ(stream.flushes, 2);
    EXPECT_EQ(stream.sent.substr(stream.sent.size() - 4), "body");
}

}  // namespace
