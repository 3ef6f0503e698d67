#pragma once

#include <string>

#include "internet/address/ip4.hpp"
#include "internet/http/errors.hpp"
#include "internet/http/header_map.hpp"
#include "internet/http/monitor.hpp"
#include "internet/http/url.hpp"

namespace vantle::internet::http {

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

}  // namespace vantle::internet::http
