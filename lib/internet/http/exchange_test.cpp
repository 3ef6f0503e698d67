#include "internet/http/exchange.hpp"

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

#include <gtest/gtest.h>

#include "coding/translate.hpp"
#include "internet/environment/guard.hpp"
#include "internet/http/testing/scripted_server.hpp"
#include "internet/transport/tcp/base.hpp"

namespace {

using namespace vantle::internet;
using http::testing::fetch;
using http::testing::scripted_server;
using vantle::testing::loopback_peer;
using vantle::testing::unused_port;

// Records what the exchange tells it; can stop at the first body piece.
class recording_monitor : public http::monitor_type {
public:
    bool stop_on_body = false;
    std::vector<int> statuses;
    std::vector<std::string> response_headers;
    std::vector<std::uint32_t> announced;

    bool on_status(int status) override {
        statuses.push_back(status);
        return true;
    }
    bool on_response_header(const std::string& name, const std::string& value) override {
        response_headers.push_back(name + "=" + value);
        return true;
    }
    bool on_response_body(const std::string&, std::uint32_t, std::uint32_t, std::uint32_t length) override {
        announced.push_back(length);
        return !stop_on_body;
    }
};

class exchange_test : public ::testing::Test {
protected:
    environment::guard network;
};

TEST_F(exchange_test, sends_exactly_the_request_head_and_reads_the_answer) {
    scripted_server server("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nServer: scripted\r\n\r\nhi");
    const std::string host = "127.0.0.1:" + std::to_string(server.port());
    std::string failure;
    const http::response answer = fetch(server, failure, nullptr, "/some path");
    EXPECT_EQ(failure, "");
    EXPECT_EQ(server.request_head, "GET /some%20path HTTP/1.1\r\nConnection: close\r\nHost: " + host + "\r\n\r\n");
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body, "hi");
    EXPECT_EQ(answer.headers.at("server"), "scripted");
}

TEST_F(exchange_test, reads_status_lines_and_header_blocks) {
    struct row {
        const char* name;
        std::string reply;
        int status;
        std::string failure;
        http::header_map headers;
        std::string body;
    };
    const row rows[] = {
        {"HTTP/1.0 accepted", "HTTP/1.0 404 Not Found\r\n\r\ngone", 404, "", {}, "gone"},
        {"empty lines first", "\r\n\n\r\nHTTP/1.1  204   No Content\r\n\r\n", 204, "", {}, ""},
        {"lower case status line", "http/1.1 200 OK\r\n\r\n", 0, "http.invalid_response[http/1.1 200 OK]", {}, ""},
        {"one word", "HTTP/1.1\r\n\r\n", 0, "http.invalid_response[HTTP/1.1]", {}, ""},
        {"colon without space", "HTTP/1.1 200 OK\r\nA:1\r\nB: 2 \t\r\n\r\n", 200, "", {{"A", "1"}, {"B", "2"}}, ""},
        {"empty values are headers",
         "HTTP/1.1 200 OK\r\nA: 1\r\nB: : \r\nEmpty:\r\nC: 3\r\n\r\n",
         200,
         "",
         {{"A", "1"}, {"B", ""}, {"C", "3"}, {"Empty", ""}},
         ""},
        {"a line that starts with a space continues the header",
         "HTTP/1.1 200 OK\r\nA: 1\r\n : :\r\nC: 3\r\n\r\n",
         200,
         "",
         {{"A", "1 : :"}, {"C", "3"}},
         ""},
        {"a line without a colon is invalid",
         "HTTP/1.1 200 OK\r\nA: 1\r\nno colon\r\nC: 3\r\n\r\n",
         0,
         "http.invalid_response[no colon]",
         {},
         ""},
        {"names differ in case", "HTTP/1.1 200 OK\r\nSet: 1\r\nSET: 2\r\n\r\n", 200, "", {{"Set", "2"}}, ""},
        {"a final LF right before the close", "HTTP/1.1 200 OK\r\n\n", 200, "", {}, ""},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        scripted_server server(r.reply);
        std::string failure;
        const http::response answer = fetch(server, failure);
        EXPECT_EQ(failure, r.failure);
        EXPECT_EQ(answer.status, r.status);
        EXPECT_EQ(answer.headers, r.headers);
        if (!r.headers.empty()) {
            EXPECT_EQ(answer.headers.begin()->first, r.headers.begin()->first) << "keys keep their first spelling";
        }
        EXPECT_EQ(answer.body, r.body);
    }
}

// An empty value before "Content-Length" made the rest of the head the
// body, and a download reported it as a success.
TEST_F(exchange_test, an_empty_header_value_does_not_end_the_head) {
    scripted_server server("HTTP/1.1 200 OK\r\nX-Empty:\r\nContent-Length: 5\r\n\r\nhello");
    std::string failure;
    const http::response answer = fetch(server, failure);
    EXPECT_EQ(failure, "");
    EXPECT_EQ(answer.headers, (http::header_map{{"Content-Length", "5"}, {"X-Empty", ""}}));
    EXPECT_EQ(answer.body, "hello");
}

// A redirect from a real server whose "Pragma: " came before "Location".
TEST_F(exchange_test, an_empty_value_does_not_hide_a_location) {
    scripted_server server(
        "HTTP/1.1 301 Moved Permanently\r\nPragma: \r\nLocation: http://127.0.0.1/moved\r\n"
        "Content-Length: 0\r\n\r\n");
    std::string failure;
    const http::response answer = fetch(server, failure);
    EXPECT_EQ(failure, "");
    EXPECT_EQ(answer.status, 301);
    EXPECT_EQ(answer.headers.count("location"), 1u);
    EXPECT_EQ(answer.body, "");
}

TEST_F(exchange_test, interim_responses_leave_only_the_final_head) {
    struct row {
        const char* name;
        std::string interim;
        std::vector<int> statuses;
        std::vector<std::string> headers;
    };
    const row rows[] = {
        {"100 Continue",
         "HTTP/1.1 100 Continue\r\nX-Interim: yes\r\n\r\n",
         {100, 200},
         {"X-Interim=yes", "X-Final=yes"}},
        {"103 Early Hints",
         "HTTP/1.1 103 Early Hints\r\nLink: </a.css>; rel=preload\r\n\r\n",
         {103, 200},
         {"Link=</a.css>; rel=preload", "X-Final=yes"}},
        {"102 then 199",
         "HTTP/1.1 102 Processing\r\n\r\nHTTP/1.1 199 Whatever\r\n\r\n",
         {102, 199, 200},
         {"X-Final=yes"}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        scripted_server server(r.interim + "HTTP/1.1 200 OK\r\nX-Final: yes\r\n\r\nbody");
        recording_monitor monitor;
        std::string failure;
        const http::response answer = fetch(server, failure, &monitor);
        EXPECT_EQ(failure, "");
        EXPECT_EQ(monitor.statuses, r.statuses);
        EXPECT_EQ(monitor.response_headers, r.headers);
        EXPECT_EQ(answer.status, 200);
        EXPECT_EQ(answer.headers, (http::header_map{{"X-Final", "yes"}}));
        EXPECT_EQ(answer.body, "body");
    }
}

// The request never asks to switch protocols, and what follows a 101 is no
// HTTP/1.1 body.
TEST_F(exchange_test, switching_protocols_unasked_is_invalid) {
    scripted_server server("HTTP/1.1 101 Switching Protocols\r\nUpgrade: other\r\n\r\nother bytes");
    std::string failure;
    const http::response answer = fetch(server, failure);
    EXPECT_EQ(failure, "http.invalid_response[101 Switching Protocols, which the request did not ask for]");
    EXPECT_EQ(answer.body, "");
}

TEST_F(exchange_test, an_announced_length_must_be_met_at_the_end) {
    struct row {
        const char* name;
        std::string reply;
        bool reset;  // the server resets the connection instead of closing it
        std::string failure;
        std::string body;
    };
    const row rows[] = {
        {"shorter", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nabc", false, "http.closed[]", ""},
        {"equal", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nabcde", false, "", "abcde"},
        {"longer", "HTTP/1.1 200 OK\r\ncontent-length: 5\r\n\r\nabcdefg", false, "http.closed[]", ""},
        {"zero", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", false, "", ""},
        {"zero, then bytes", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\nx", false, "http.closed[]", ""},
        {"no length", "HTTP/1.1 200 OK\r\n\r\nwhatever comes", false, "", "whatever comes"},
        {"no length, reset", "HTTP/1.1 200 OK\r\n\r\nhello", true, "http.closed[]", ""},
        {"length met, reset", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", true, "", "hello"},
        {"length not met, reset", "HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nhello", true, "http.closed[]", ""},
        {"zero, reset", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", true, "", ""},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        scripted_server server = r.reset ? scripted_server(http::testing::reply_then_reset(r.reply))
                                         : scripted_server(r.reply);
        std::string failure;
        const http::response answer = fetch(server, failure);
        EXPECT_EQ(failure, r.failure);
        EXPECT_EQ(answer.body, r.body);
    }
}

TEST_F(exchange_test, chunked_bodies_lose_their_framing) {
    struct row {
        const char* name;
        std::string coding;
        std::string chunks;
        std::string failure;
        std::string body;
    };
    const row rows[] = {
        {"both letter cases", "chunked", "4\r\nWiki\r\nA\r\n0123456789\r\nb\r\nabcdefghijk\r\n0\r\n\r\n", "",
         "Wiki0123456789abcdefghijk"},
        {"capitals select chunks", "CHUNKED", "3\r\nabc\r\n0\r\n", "", "abc"},
        {"leading zeros", "chunked", "00000000000000000003\r\nabc\r\n0\r\n\r\n", "", "abc"},
        {"extension", "chunked", "4;name=value\r\nWiki\r\n0\r\n\r\n",
         "translate.invalid_codeword.chunk_extension[Invalid Codeword 0x3B]", ""},
        {"two codings", "gzip, chunked", "0\r\n\r\n", "http.invalid_response[unsupported transfer-encoding]", ""},
        {"a size beyond 64 bits", "chunked", "10000000000000000\r\nabc\r\n0\r\n\r\n",
         "http.invalid_response[10000000000000000]", ""},
        {"cut inside a chunk", "chunked", "a\r\nabc", "http.closed[]", ""},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        scripted_server server("HTTP/1.1 200 OK\r\nTransfer-Encoding: " + r.coding + "\r\n\r\n" + r.chunks);
        std::string failure;
        const http::response answer = fetch(server, failure);
        EXPECT_EQ(failure, r.failure);
        EXPECT_EQ(answer.body, r.body);
    }
}

// Every split of a chunked response into two transmissions gives the same
// body: the framing does not depend on where a receive ends.
TEST_F(exchange_test, chunks_decode_the_same_at_every_split) {
    const std::string reply =
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
        "4\r\nWiki\r\n5\r\npedia\r\nE\r\n in\r\n\r\nchunks.\r\n0\r\n\r\n";
    for (std::size_t split = 1; split < reply.size(); ++split) {
        SCOPED_TRACE(split);
        scripted_server server([&reply, split](SOCKET connection) {
            const BOOL no_delay = TRUE;
            setsockopt(connection, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&no_delay), sizeof no_delay);
            loopback_peer::send_all(connection, reply.substr(0, split));
            Sleep(20);
            loopback_peer::send_all(connection, reply.substr(split));
        });
        std::string failure;
        const http::response answer = fetch(server, failure);
        EXPECT_EQ(failure, "");
        EXPECT_EQ(answer.body, "Wikipedia in\r\n\r\nchunks.");
    }
}

// A "Content-Length" beside chunks frames nothing: the chunks say how long
// the body is, storage does not grow toward the length, and a length beyond
// any string is no failure.
TEST_F(exchange_test, a_length_beside_chunks_frames_nothing) {
    for (const char* length : {"100000000", "99999999999"}) {
        SCOPED_TRACE(length);
        scripted_server server(std::string("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nContent-Length: ") +
                               length + "\r\n\r\n2\r\nok\r\n3\r\n ok\r\n0\r\n\r\n");
        std::string failure;
        const http::response answer = fetch(server, failure);
        EXPECT_EQ(failure, "");
        EXPECT_EQ(answer.body, "ok ok");
        EXPECT_LT(answer.body.capacity(), 4096u) << "storage grew toward the announced length";
    }
}

TEST_F(exchange_test, trailers_are_never_read) {
    // The server holds the connection after the last chunk: waiting for a
    // trailer would take the whole receive time-out.
    scripted_server server(
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nContent-Length: 99\r\n\r\n"
        "2\r\nok\r\n0\r\n",
        20000);
    recording_monitor monitor;
    std::string failure;
    const DWORD start = GetTickCount();
    const http::response answer = fetch(server, failure, &monitor);
    EXPECT_LT(GetTickCount() - start, 10000u);
    EXPECT_EQ(failure, "");
    EXPECT_EQ(answer.body, "ok");
    EXPECT_EQ(monitor.announced, std::vector<std::uint32_t>{99}) << "the monitor is told the announced length";
}

// Keeps what it is given, and can fail on a chosen piece.
class collecting_sink : public http::body_sink {
public:
    std::string collected;
    int fail_on_piece = 0;
    int pieces = 0;

    void write(const char* bytes, std::size_t count) override {
        if (++pieces == fail_on_piece) throw std::runtime_error("the disk is full");
        collected.append(bytes, count);
    }
};

class length_monitor : public http::monitor_type {
public:
    std::vector<std::string> calls;
    bool on_response_body(const std::string& received, std::uint32_t length, std::uint32_t piece,
                          std::uint32_t announced) override {
        calls.push_back("'" + received + "' " + std::to_string(length) + " " + std::to_string(piece) + " " +
                        std::to_string(announced));
        return true;
    }
};

TEST_F(exchange_test, a_sink_takes_the_body_and_the_response_keeps_none) {
    struct row {
        const char* name;
        std::string reply;
        int fail_on_piece;
        std::string failure;
        std::string collected;
    };
    const row rows[] = {
        {"with a length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", 0, "", "hello"},
        {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nhe\r\n3\r\nllo\r\n0\r\n\r\n", 0, "",
         "hello"},
        {"a failing sink", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nhe\r\n3\r\nllo\r\n0\r\n\r\n", 2,
         "the disk is full", "he"},
        {"a short body", "HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nhello", 0, "http.closed[]", "hello"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        scripted_server server(r.reply);
        collecting_sink sink;
        sink.fail_on_piece = r.fail_on_piece;
        length_monitor monitor;
        std::string failure;
        http::response answer;
        try {
            answer = http::get(http::request(server.url()), monitor, sink);
        } catch (const std::exception& raised) {
            failure = raised.what();
        }
        server.finish();
        EXPECT_EQ(failure, r.failure);
        EXPECT_EQ(sink.collected, r.collected);
        EXPECT_EQ(answer.body, "");
        if (r.failure.empty()) {
            EXPECT_EQ(answer.status, 200);
        }
        if (!r.collected.empty()) {
            EXPECT_EQ(monitor.calls.back().substr(0, 5), "'' " + std::to_string(r.collected.size()) + " ");
        }
    }
}

// Byte `at` of a generated body: a byte out of place shows.
char pattern_byte(std::size_t at) { return static_cast<char>((at * 7 + at / 4093) & 0xFF); }

bool is_pattern(const std::string& body) {
    for (std::size_t at = 0; at < body.size(); ++at) {
        if (body[at] != pattern_byte(at)) return false;
    }
    return true;
}

// `head`, then `length` generated body bytes in sends of 64 KiB.
scripted_server::answer_type generated_body(std::string head, std::size_t length) {
    return [head = std::move(head), length](SOCKET connection) {
        loopback_peer::send_all(connection, head);
        std::string piece;
        for (std::size_t at = 0; at < length; at += piece.size()) {
            piece.resize(std::min<std::size_t>(64 * 1024, length - at));
            for (std::size_t i = 0; i < piece.size(); ++i) piece[i] = pattern_byte(at + i);
            if (!loopback_peer::send_all(connection, piece)) return;
        }
    };
}

// The string library's reserve() doubled any smaller request, so a body
// just past the first reservation ended with twice its length in capacity.
TEST_F(exchange_test, a_body_with_a_length_never_has_more_capacity_than_its_length) {
    for (const std::size_t length : {std::size_t{4} * 1024 * 1024 + 1, std::size_t{65} * 1024 * 1024 + 1}) {
        SCOPED_TRACE(length);
        scripted_server server(
            generated_body("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(length) + "\r\n\r\n", length));
        std::string failure;
        const http::response answer = fetch(server, failure);
        EXPECT_EQ(failure, "");
        EXPECT_EQ(answer.body.size(), length);
        EXPECT_LE(answer.body.capacity(), length);
        EXPECT_TRUE(is_pattern(answer.body)) << "the body differs from what was sent";
    }
}

// Tells each call, so that the order shows.
class head_first_sink : public http::body_sink {
public:
    std::vector<std::string> calls;
    void begin(const http::response& head, std::optional<std::uint64_t> announced) override {
        calls.push_back("begin " + std::to_string(head.status) + " " + std::to_string(head.headers.size()) + " " +
                        (announced ? std::to_string(*announced) : "none"));
    }
    void write(const char* bytes, std::size_t count) override { calls.push_back(std::string(bytes, count)); }
};

TEST_F(exchange_test, a_sink_is_shown_the_head_before_the_first_byte) {
    struct row {
        const char* name;
        std::string reply;
        std::vector<std::string> calls;
    };
    const row rows[] = {
        {"with a length", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nhi", {"begin 200 1 2", "hi"}},
        {"an empty body", "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n", {"begin 404 1 0"}},
        {"chunked",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nhi\r\n0\r\n\r\n",
         {"begin 200 1 none", "hi"}},
        {"after an interim response",
         "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\n\r\nhi",
         {"begin 200 0 none", "hi"}},
        {"a head cut short", "HTTP/1.1 200 OK\r\nServer: x\r\n", {}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        scripted_server server(r.reply);
        head_first_sink sink;
        http::monitor_type plain;
        try {
            http::get(http::request(server.url()), plain, sink);
        } catch (const http::closed&) {
        }
        server.finish();
        EXPECT_EQ(sink.calls, r.calls);
    }
}

TEST_F(exchange_test, a_refused_connection_is_closed) {
    std::string failure;
    try {
        http::get(http::request("http://127.0.0.1:" + std::to_string(unused_port()) + "/"));
    } catch (const std::exception& raised) {
        failure = raised.what();
    }
    EXPECT_EQ(failure, "http.closed[]");
}

TEST_F(exchange_test, a_monitor_can_abort_on_the_first_piece) {
    scripted_server server("HTTP/1.1 200 OK\r\n\r\n" + std::string(100000, 'x'), 20000);
    recording_monitor monitor;
    monitor.stop_on_body = true;
    std::string failure;
    fetch(server, failure, &monitor);
    EXPECT_EQ(failure, "http.aborted[]");
    EXPECT_EQ(monitor.announced.size(), 1u);
    EXPECT_TRUE(server.closed_by_client) << "the connection stays open after the abort";
}

// Waits out the whole 30-second receive time-out, which only a real socket
// gives: without a length, a server that goes silent without closing has
// not said that the body is whole, so the body is cut, not complete.
TEST_F(exchange_test, without_length_or_close_the_receive_timeout_cuts_the_body) {
    scripted_server server("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\npartial", 45000);
    std::string failure, nested;
    const DWORD start = GetTickCount();
    try {
        http::get(http::request(server.url()));
    } catch (const http::closed& cut) {
        failure = cut.what();
        try {
            std::rethrow_if_nested(cut);
        } catch (const std::exception& inner) {
            nested = inner.what();
        }
    }
    const DWORD waited = GetTickCount() - start;
    server.finish();
    EXPECT_GE(waited, transport::tcp::receive_timeout_milliseconds - 1000);
    EXPECT_EQ(failure, "http.closed[]");
    EXPECT_EQ(nested, "internet.transport.connection_failed.connection_timed_out[recv() failed]");
}

}  // namespace
