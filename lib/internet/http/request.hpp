#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "internet/address/ip4.hpp"
#include "internet/http/errors.hpp"
#include "text/search.hpp"

namespace vantle::internet::http {

// Header names compare without regard to ASCII letter case; a key keeps the
// case it was created with. Iteration runs in ascending lowered order.
using header_map = std::map<std::string, std::string, less_nocase_order>;

// A URL as a request reads it: "http://" in any letter case or nothing,
// then the host up to the first ':' or '/', the port after a ':' up to the
// next '/', and the path from that '/' to the first '#'. Any other scheme
// is read as part of the host.
struct url_parts {
    std::string host;         // lowered
    std::string port_text;    // as written after the ':'; empty without one
    std::uint16_t port = 80;  // port_text read as an integer, modulo 2^16
    std::string path = "/";   // as written: neither converted nor escaped
};
url_parts dissect_url(std::string url);

// A GET request built from a URL: the server's address (resolved once, at
// construction), the escaped UTF-8 path, the headers and a body. Change
// `headers` or `body` freely before an exchange; it reads them as they are.
struct request {
    // Dissects "http://host:port/path#fragment" (the scheme in any case, or
    // left out; port 80 by default) and resolves the host. Raises the address
    // and environment exceptions of the lookup and the conversion's own.
    explicit request(std::string url);

    ::vantle::internet::address::ip4 address;
    // Begins with "/": UTF-8, bytes 0x00-0x20 and 0x80-0xFF percent-encoded.
    std::string path;
    // "Host" (the lowered host, and ":port" for a port other than 80) and
    // "Connection: close".
    header_map headers;
    std::string body;
};

// Told of an exchange's progress, on the exchange's thread; any operation
// that answers false stops the exchange with `aborted`. The base watches
// nothing and always answers true.
class monitor_type {
public:
    virtual ~monitor_type() = default;
    virtual bool on_request(const std::string& method, const std::string& path);
    virtual bool on_status(int status);
    virtual bool on_request_header(const std::string& name, const std::string& value);
    virtual bool on_response_header(const std::string& name, const std::string& value);
    virtual bool on_request_body(const std::string& body, std::uint32_t offset, std::uint32_t piece,
                                 std::uint32_t total);
    // `received` so far, its length, the length of the piece just appended,
    // and the announced "Content-Length" (0 when there is none).
    virtual bool on_response_body(const std::string& received, std::uint32_t length, std::uint32_t piece,
                                  std::uint32_t announced);
};

}  // namespace vantle::internet::http
