#pragma once

#include <string>

#include "internet/address/ip4.hpp"
#include "internet/http/errors.hpp"
#include "internet/http/header_map.hpp"
#include "internet/http/monitor.hpp"
#include "internet/http/url.hpp"

namespace vantle::internet::http {

// What the bytes of a URL's path are, which decides whether they are
// converted before they are escaped.
enum class path_bytes {
    // Text of this machine (a command line, a setting): converted from the
    // ANSI code page to UTF-8.
    ansi_text,
    // Bytes as a server sent them (a redirect's Location): taken as they
    // are, for the server that wrote them meant those bytes.
    as_sent,
};

// A GET request built from a URL: the server's address (resolved once, at
// construction), the escaped path, the headers and a body. Change
// `headers` or `body` freely before an exchange; it reads them as they are.
struct request {
    // Dissects "http://host:port/path?query#fragment" (the scheme in any
    // case, or left out; port 80 by default) and resolves the host; the
    // path is this machine's text (path_bytes::ansi_text). Raises
    // invalid_url for a host that check_host refuses, before any lookup,
    // the address and environment exceptions of the lookup and the
    // conversion's own.
    explicit request(std::string url);
    // From a URL already dissected, its path read as `bytes` says. Raises
    // invalid_url as above, what the lookup raises, and for ansi_text what
    // the conversion raises.
    request(const url_parts& parts, path_bytes bytes);

    ::vantle::internet::address::ip4 address;
    // Begins with "/": bytes 0x00-0x20 and 0x80-0xFF percent-encoded, once
    // ("%" passes, so an escape already there stays as it was).
    std::string path;
    // "Host" (the lowered host, and ":port" for a port other than 80) and
    // "Connection: close".
    header_map headers;
    std::string body;
};

}  // namespace vantle::internet::http
