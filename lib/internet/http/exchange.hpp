#pragma once

#include <string>

#include "internet/http/request.hpp"
#include "internet/http/response.hpp"

namespace vantle::internet::http {

// One exchange over a fresh connection to the request's address: writes the
// request line (`method`, the path, HTTP/1.1), the headers and the body,
// reads the response (read_response) and closes the connection, whichever
// way it ends. Blocks the calling thread; every wait for data is bounded by
// transport::tcp::receive_timeout_milliseconds.
// Raises what read_response raises, closed for a connection that fails
// (the transport's failure nested in it), and the transport's other
// failures unchanged.
response exchange(const std::string& method, const request& to_send, monitor_type& monitor);
// The same with the body handed to `sink` (read_response with a sink).
response exchange(const std::string& method, const request& to_send, monitor_type& monitor, body_sink& sink);

// exchange() with "GET".
response get(const request& to_send, monitor_type& monitor);
response get(const request& to_send);
response get(const request& to_send, monitor_type& monitor, body_sink& sink);

}  // namespace vantle::internet::http
