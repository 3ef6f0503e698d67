#include "internet/http/url.hpp"

#include "text/search.hpp"
#include "variant/variant.hpp"

namespace vantle::internet::http {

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

}  // namespace vantle::internet::http
