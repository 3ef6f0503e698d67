#include "internet/http/exchange.hpp"

#include <exception>

#include "internet/transport/tcp/raw.hpp"

namespace vantle::internet::http {
namespace {

using connection_type = transport::tcp::raw;

void go_on(bool answer) {
    if (!answer) throw aborted("");
}

void send_request(connection_type& connection, const std::string& method, const request& to_send,
                  monitor_type& monitor) {
    go_on(monitor.on_request(method, to_send.path));
    connection.write_line(method + " " + to_send.path + " HTTP/1.1", false);
    for (const auto& [name, value] : to_send.headers) {
        go_on(monitor.on_request_header(name, value));
        connection.write_line(std::string(name).append(": ").append(value), false);
    }
    connection.write_line("", true);  // the whole head in one transmission
    if (!to_send.body.empty()) {
        const auto length = static_cast<std::uint32_t>(to_send.body.size());
        go_on(monitor.on_request_body(to_send.body, 0, length, length));
        connection.write(to_send.body);
    }
}

// The exchange, with the response read by `read_answer`.
template <class reader>
response run(const std::string& method, const request& to_send, monitor_type& monitor, reader read_answer) {
    connection_type connection;
    try {
        connection.open(to_send.address);
        connection.connect(to_send.address);
        connection.set_receive_timeout();
        send_request(connection, method, to_send, monitor);
    } catch (const connection_type::connection_failed&) {
        std::throw_with_nested(closed(""));
    }
    return read_answer(connection);
}

}  // namespace

response exchange(const std::string& method, const request& to_send, monitor_type& monitor) {
    return run(method, to_send, monitor,
               [&monitor](connection_type& connection) { return read_response(connection, monitor); });
}

response exchange(const std::string& method, const request& to_send, monitor_type& monitor, body_sink& sink) {
    return run(method, to_send, monitor,
               [&monitor, &sink](connection_type& connection) { return read_response(connection, monitor, sink); });
}

response get(const request& to_send, monitor_type& monitor) { return exchange("GET", to_send, monitor); }

response get(const request& to_send) {
    monitor_type watches_nothing;
    return exchange("GET", to_send, watches_nothing);
}

response get(const request& to_send, monitor_type& monitor, body_sink& sink) {
    return exchange("GET", to_send, monitor, sink);
}

}  // namespace vantle::internet::http
