#include "internet/http/exchange.hpp"

#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "coding/translate.hpp"
#include "internet/environment/guard.hpp"
#include "internet/transport/tcp/loopback_peer.hpp"

namespace {

using namespace vantle::internet;

// A server on 127.0.0.1 that reads one request head, answers with the given
// bytes, then either closes or holds the connection open until the test is
// done with it (at most `hold_ms`).
class scripted_server {
public:
    explicit scripted_server(std::string reply, DWORD hold_ms = 0)
        : release_(CreateEventA(nullptr, TRUE, FALSE, nullptr)),
          peer_(std::make_unique<loopback_peer>([this, reply, hold_ms](SOCKET connection) {
              const DWORD patience = 5000;  // bounds every wait of the server
              setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&patience), sizeof patience);
              std::string head;
              char byte;
              while (head.find("\r\n\r\n") == std::string::npos && recv(connection, &byte, 1, 0) == 1) head += byte;
              request_head = head;
              loopback_peer::send_all(connection, reply);
              if (!hold_ms) return;  // closing at once ends a body without length
              WaitForSingleObject(release_, hold_ms);
              // Whether the client has closed its end (recv answers 0 at once).
              closed_by_client = recv(connection, &byte, 1, 0) == 0;
          })) {}
    ~scripted_server() {
        SetEvent(release_);
        peer_.reset();
        CloseHandle(release_);
    }

    std::string url(const std::string& path = "/") const {
        return "http://127.0.0.1:" + std::to_string(peer_->port()) + path;
    }
    void finish() {
        SetEvent(release_);
        peer_.reset();
    }

    std::string request_head;
    bool closed_by_client = false;

private:
    HANDLE release_;
    std::unique_ptr<loopback_peer> peer_;
};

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

    // The response to `reply`, or the what() of what the exchange raised.
    static http::response fetch(scripted_server& server, std::string& failure, http::monitor_type* monitor = nullptr,
                                const std::string& path = "/") {
        try {
            const http::request to_send(server.url(path));
            http::monitor_type plain;
            http::response answer = http::get(to_send, monitor ? *monitor : plain);
            server.finish();
            return answer;
        } catch (const std::exception& raised) {
            failure = raised.what();
        }
        server.finish();
        return {};
    }
};

TEST_F(exchange_test, sends_exactly_the_request_head_and_reads_the_answer) {
    scripted_server server("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nServer: scripted\r\n\r\nhi");
    std::string failure;
    const http::response answer = fetch(server, failure, nullptr, "/some path");
    EXPECT_EQ(failure, "");
    EXPECT_EQ(server.request_head, "GET /some%20path HTTP/1.1\r\nConnection: close\r\nHost: 127.0.0.1\r\n\r\n");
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
        {"colon without space", "HTTP/1.1 200 OK\r\nA:1\r\nB: 2 \t\r\n\r\n", 200, "", {{"A", "1"}, {"B", "2 \t"}}, ""},
        {"empty value ends the block", "HTTP/1.1 200 OK\r\nA: 1\r\nB: : \r\nC: 3\r\n\r\n", 200, "", {{"A", "1"}},
         "C: 3\r\n\r\n"},
        {"names differ in case", "HTTP/1.1 200 OK\r\nSet: 1\r\nSET: 2\r\n\r\n", 200, "", {{"Set", "2"}}, ""},
        {"a final LF right before the close", "HTTP/1.1 200 OK\r\n\n", 0, "http.closed[]", {}, ""},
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

TEST_F(exchange_test, interim_100_responses_leave_only_the_final_head) {
    scripted_server server("HTTP/1.1 100 Continue\r\nX-Interim: yes\r\n\r\nHTTP/1.1 200 OK\r\nX-Final: yes\r\n\r\nbody");
    recording_monitor monitor;
    std::string failure;
    const http::response answer = fetch(server, failure, &monitor);
    EXPECT_EQ(failure, "");
    EXPECT_EQ(monitor.statuses, (std::vector<int>{100, 200}));
    EXPECT_EQ(monitor.response_headers, (std::vector<std::string>{"X-Interim=yes", "X-Final=yes"}));
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.headers, (http::header_map{{"X-Final", "yes"}}));
    EXPECT_EQ(answer.body, "body");
}

TEST_F(exchange_test, an_announced_length_must_be_met_at_the_close) {
    struct row {
        const char* name;
        std::string reply;
        std::string failure;
        std::string body;
    };
    const row rows[] = {
        {"shorter", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nabc", "http.closed[]", ""},
        {"equal", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nabcde", "", "abcde"},
        {"longer", "HTTP/1.1 200 OK\r\ncontent-length: 5\r\n\r\nabcdefg", "http.closed[]", ""},
        {"zero", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", "", ""},
        {"no length", "HTTP/1.1 200 OK\r\n\r\nwhatever comes", "", "whatever comes"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        scripted_server server(r.reply);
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
         "translate.invalid_codeword[Invalid Codeword 0x3B]", ""},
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

TEST_F(exchange_test, trailers_are_never_read) {
    // The server holds the connection after the last chunk: waiting for a
    // trailer would take the whole receive time-out.
    scripted_server server("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nContent-Length: 99\r\n\r\n"
                           "2\r\nok\r\n0\r\n", 20000);
    recording_monitor monitor;
    std::string failure;
    const DWORD start = GetTickCount();
    const http::response answer = fetch(server, failure, &monitor);
    EXPECT_LT(GetTickCount() - start, 10000u);
    EXPECT_EQ(failure, "");
    EXPECT_EQ(answer.body, "ok");
    EXPECT_EQ(monitor.announced, std::vector<std::uint32_t>{99}) << "the monitor is told the announced length";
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

TEST_F(exchange_test, without_length_or_close_the_body_ends_with_the_receive_timeout) {
    scripted_server server("HTTP/1.1 200 OK\r\n\r\npartial", 45000);
    std::string failure;
    const DWORD start = GetTickCount();
    const http::response answer = fetch(server, failure);
    EXPECT_GE(GetTickCount() - start, 29000u);
    EXPECT_EQ(failure, "");
    EXPECT_EQ(answer.body, "partial");
}

}  // namespace
