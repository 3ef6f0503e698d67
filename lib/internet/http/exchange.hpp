#pragma once

#include <string>

#include "internet/http/request.hpp"

namespace vantle::internet::http {

// What a server answered: the final status, its headers and the body bytes
// as received (only the chunk framing removed).
struct response {
    int status = 0;
    header_map headers;
    std::string body;
};

// One exchange over a fresh connection to the request's address: writes the
// request line (`method`, the path, HTTP/1.1), the headers and the body,
// reads the response and closes the connection, whichever way it ends.
// Blocks the calling thread; every wait for data is bounded by 30 seconds.
// Raises closed (the connection failed or ended early), aborted (the
// monitor said stop), invalid_response, the code-word error of a bad chunk
// size, and the transport's other failures unchanged.
response exchange(const std::string& method, const request& to_send, monitor_type& monitor);

// exchange() with "GET".
response get(const request& to_send, monitor_type& monitor);
response get(const request& to_send);

}  // namespace vantle::internet::http
