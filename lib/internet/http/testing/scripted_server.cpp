/*
 * Runs one scripted exchange for a test over a loopback connection. The callback given to
 * loopback_peer reads the request head, hands the connection to the answer, and then returns or
 * waits on release_. finish() and the destructor set that event before they reset peer_, so a held
 * connection does not keep the reset waiting for the whole hold time.
 */
#include "internet/http/testing/scripted_server.hpp"

#include <exception>
#include <utility>

namespace vantle::internet::http::testing {

scripted_server::scripted_server(answer_type answer, DWORD hold_ms)
    : release_(CreateEventA(nullptr, TRUE, FALSE, nullptr)),
      peer_(std::make_unique<loopback_peer>([this, answer = std::move(answer), hold_ms](SOCKET connection) {
          // In milliseconds, and per recv or send call: a client that sends nothing makes recv
          // fail after five seconds, which ends the loop below with a partial head.
          const DWORD patience = 5000;
          setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&patience), sizeof patience);
          setsockopt(connection, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&patience), sizeof patience);
          std::string head;
          char byte;
          while (head.find("\r\n\r\n") == std::string::npos && recv(connection, &byte, 1, 0) == 1) head += byte;
          request_head = head;
          answer(connection);
          if (!hold_ms) return;  // closing at once ends a body without length
          // The event is manual-reset and starts unset, so a SetEvent that comes before this wait
          // still ends it at once.
          WaitForSingleObject(release_, hold_ms);
          // Whether the client has closed its end (recv answers 0 at once).
          closed_by_client = recv(connection, &byte, 1, 0) == 0;
      })) {}

scripted_server::scripted_server(const std::string& reply, DWORD hold_ms)
    : scripted_server([reply](SOCKET connection) { loopback_peer::send_all(connection, reply); }, hold_ms) {}

scripted_server::~scripted_server() {
    SetEvent(release_);
    // After finish() peer_ is already null and this does nothing. The handle is closed last
    // because the callback waits on it.
    peer_.reset();
    CloseHandle(release_);
}

unsigned short scripted_server::port() const { return peer_->port(); }

std::string scripted_server::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(peer_->port()) + path;
}

void scripted_server::finish() {
    SetEvent(release_);
    peer_.reset();
}

scripted_server::answer_type reply_then_reset(std::string reply) {
    return [reply = std::move(reply)](SOCKET connection) {
        loopback_peer::send_all(connection, reply);
        Sleep(300);
        // A close with a zero linger time sends a reset.
        const linger abort_at_close{1, 0};
        setsockopt(connection, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&abort_at_close),
                   sizeof abort_at_close);
    };
}

scripted_server::answer_type endless(std::string head, std::string filler, std::size_t limit) {
    return [head = std::move(head), filler = std::move(filler), limit](SOCKET connection) {
        loopback_peer::send_all(connection, head);
        // The limit is checked before a filler goes out, so the total may pass it: a head of 100
        // bytes, a filler of 1000 and a limit of 2000 send 2100.
        for (std::size_t sent = head.size(); sent < limit; sent += filler.size()) {
            if (send(connection, filler.data(), static_cast<int>(filler.size()), 0) !=
                static_cast<int>(filler.size())) {
                return;
            }
        }
    };
}

response fetch(scripted_server& server, std::string& failure, monitor_type* monitor, const std::string& path) {
    try {
        // The URL must be built before finish(), since url() reads the port from peer_.
        const request to_send(server.url(path));
        monitor_type plain;
        response answer = get(to_send, monitor ? *monitor : plain);
        server.finish();
        return answer;
    } catch (const std::exception& raised) {
        failure = raised.what();
    }
    server.finish();
    return {};
}

}  // namespace vantle::internet::http::testing
