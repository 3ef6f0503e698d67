#pragma once

#include <functional>
#include <memory>
#include <string>

#include <winsock2.h>

#include "internet/http/exchange.hpp"
#include "testing/windows/loopback_peer.hpp"

namespace vantle::internet::http::testing {

using vantle::testing::loopback_peer;

// A server on 127.0.0.1 that reads one request head, runs `answer` on the
// connection, then either closes it or holds it open until the test is done
// with it (at most `hold_ms`). Every wait of the server is bounded.
class scripted_server {
public:
    using answer_type = std::function<void(SOCKET)>;

    explicit scripted_server(answer_type answer, DWORD hold_ms = 0);
    // Answers with `reply` as it stands.
    explicit scripted_server(const std::string& reply, DWORD hold_ms = 0);
    ~scripted_server();
    scripted_server(const scripted_server&) = delete;
    scripted_server& operator=(const scripted_server&) = delete;

    // Both only until finish().
    std::string url(const std::string& path = "/") const;
    unsigned short port() const;
    // Lets a held connection go and waits for the server to end.
    void finish();

    std::string request_head;
    bool closed_by_client = false;

private:
    HANDLE release_;
    std::unique_ptr<loopback_peer> peer_;
};

// Answers that misbehave in the ways the tests need.
// `reply`, then a connection reset instead of an orderly close, once the
// client has had time to read the reply.
scripted_server::answer_type reply_then_reset(std::string reply);
// `head`, then `filler` over and over until `limit` bytes have gone or the
// client stops reading.
scripted_server::answer_type endless(std::string head, std::string filler, std::size_t limit);

// The response that get() gives for the server's url(path), or empty with
// the what() of the exception in `failure`. Ends the server either way.
response fetch(scripted_server& server, std::string& failure, monitor_type* monitor = nullptr,
               const std::string& path = "/");

}  // namespace vantle::internet::http::testing
