#include "text/search.hpp"

namespace vantle {

std::string to_lower(const std::string& text) {
    std::string lowered(text);
    for (char& byte : lowered) {
        if (byte >= 'A' && byte <= 'Z') byte = static_cast<char>(byte + ('a' - 'A'));
    }
    return lowered;
}

bool starts_with(const std::string& text, const std::string& prefix) {
    return prefix.size() <= text.size() && text.compare(0, prefix.size(), prefix) == 0;
}

bool ends_with(const std::string& text, const std::string& suffix) {
    return suffix.size() <= text.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool contains(const std::string& text, const std::string& fragment) { return text.find(fragment) != std::string::npos; }

bool equal_nocase(const std::string& left, const std::string& right) { return to_lower(left) == to_lower(right); }

bool less_nocase(const std::string& left, const std::string& right) {
    // std::string compares through char_traits<char>, which orders bytes as
    // unsigned values.
    return to_lower(left) < to_lower(right);
}

std::vector<std::string> split(const std::string& text, const std::string& delimiters) {
    std::vector<std::string> tokens;
    std::string::size_type start = text.find_first_not_of(delimiters);
    while (start != std::string::npos) {
        const std::string::size_type end = text.find_first_of(delimiters, start);
        tokens.push_back(text.substr(start, end - start));
        start = end == std::string::npos ? end : text.find_first_not_of(delimiters, end);
    }
    return tokens;
}

std::string printable(std::string text) {
    for (char& byte : text) {
        if (byte < 0x20 || byte > 0x7E) byte = '?';
    }
    return text;
}

}  // namespace vantle
