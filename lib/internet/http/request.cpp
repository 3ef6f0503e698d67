#include "internet/http/request.hpp"

#include "coding/translate.hpp"
#include "text/unicode.hpp"

namespace vantle::internet::http {
namespace {

// Bytes 0x00 to 0x20 (control bytes and the space) and 0x80 to 0xFF become
// "%" and two lower-case digits; everything else, "%" and DEL included,
// passes unchanged.
std::string percent_encode(const std::string& bytes) {
    std::string escaped;
    escaped.reserve(bytes.size());
    for (const char byte : bytes) {
        const auto value = static_cast<unsigned char>(byte);
        if (value <= 0x20 || value >= 0x80) {
            escaped += '%';
            escaped += coding::translate::encode(std::string(1, byte));
        } else {
            escaped += byte;
        }
    }
    return escaped;
}

}  // namespace

request::request(std::string url) : request(dissect_url(std::move(url)), path_bytes::ansi_text) {}

request::request(const url_parts& parts, path_bytes bytes) {
    check_host(parts.host);
    address = ::vantle::internet::address::ip4(parts.host, parts.port);
    path = percent_encode(bytes == path_bytes::ansi_text ? unicode::to_utf8(parts.path) : parts.path);
    // A server that builds an absolute redirect from "Host" needs the port
    // to send the client back to the same one.
    headers["Host"] = parts.port == 80 ? parts.host : parts.host + ":" + std::to_string(parts.port);
    headers["Connection"] = "close";
}

}  // namespace vantle::internet::http
