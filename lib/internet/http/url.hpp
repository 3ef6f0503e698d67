#pragma once

#include <cstdint>
#include <string>

namespace vantle::internet::http {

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

}  // namespace vantle::internet::http
