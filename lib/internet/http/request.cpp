#include "internet/http/request.hpp"

#include "coding/translate.hpp"
#include "text/unicode.hpp"
#include "variant/variant.hpp"

namespace vantle::internet::http {
namespace {

// Control bytes, the space and every byte above 0x7F become "%" and two
// lower-case digits; everything else, "%" included, passes unchanged.
std::string percent_encode(const std::string& utf8) {
    std::string escaped;
    escaped.reserve(utf8.size());
    for (const char byte : utf8) {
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

url_parts dissect_url(std::string url) {
    if (starts_with(to_lower(url), "http://")) url.erase(0, 7);
    url_parts parts;
    std::string::size_type split = url.find_first_of(":/");
    parts.host = to_lower(url.substr(0, split));
    if (split != std::string::npos && url[split] == ':') {
        const std::string::size_type slash = url.find('/', split);
        parts.port_text = url.substr(split + 1, slash == std::string::npos ? std::string::npos : slash - split - 1);
        // The low 16 bits of the number: "65616" is 80 and "-1" is 65535.
        parts.port = static_cast<std::uint16_t>(variant(parts.port_text).as_integer());
        split = slash;
    }
    if (split != std::string::npos) parts.path = url.substr(split);
    const std::string::size_type fragment = parts.path.find('#');
    if (fragment != std::string::npos) parts.path.erase(fragment);
    return parts;
}

request::request(std::string url) {
    const url_parts parts = dissect_url(std::move(url));
    address = ::vantle::internet::address::ip4(parts.host, parts.port);
    path = percent_encode(unicode::to_utf8(parts.path));
    // A server that builds an absolute redirect from "Host" needs the port
    // to send the client back to the same one.
    headers["Host"] = parts.port == 80 ? parts.host : parts.host + ":" + std::to_string(parts.port);
    headers["Connection"] = "close";
}

bool monitor_type::on_request(const std::string&, const std::string&) { return true; }
bool monitor_type::on_status(int) { return true; }
bool monitor_type::on_request_header(const std::string&, const std::string&) { return true; }
bool monitor_type::on_response_header(const std::string&, const std::string&) { return true; }
bool monitor_type::on_request_body(const std::string&, std::uint32_t, std::uint32_t, std::uint32_t) { return true; }
bool monitor_type::on_response_body(const std::string&, std::uint32_t, std::uint32_t, std::uint32_t) { return true; }

}  // namespace vantle::internet::http
