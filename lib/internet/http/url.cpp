/*
 * Reads URLs in two ways. For a request, dissect_url takes the text apart leniently and check_host
 * then judges the host, so a bad host is not refused while splitting. For references,
 * resolve_reference splits both texts, picks each component from one or the other, cleans the path
 * and joins the result with recompose. Both ways share remove_dot_segments, and the reference side
 * relies on scheme_length to decide what counts as a scheme, both when splitting and when joining.
 */
#include "internet/http/url.hpp"

#include <algorithm>

#include "core/format.hpp"
#include "text/search.hpp"
#include "variant/variant.hpp"

namespace vantle::internet::http {
namespace {

bool is_letter(char byte) { return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z'); }

bool is_scheme_byte(char byte) {
    return is_letter(byte) || (byte >= '0' && byte <= '9') || byte == '+' || byte == '-' || byte == '.';
}

// The length of the scheme that begins `reference`, its ':' not counted; 0
// when there is none.
std::string::size_type scheme_length(const std::string& reference) {
    if (reference.empty() || !is_letter(reference[0])) return 0;
    std::string::size_type end = 1;
    while (end < reference.size() && is_scheme_byte(reference[end])) ++end;
    // The scan stops at the first byte that no scheme may hold, and only a ':' there makes a
    // scheme: "a+b:c" gives 3, while "a b:c" stops at the space and "http" at the end, and both
    // give 0.
    return end < reference.size() && reference[end] == ':' ? end : 0;
}

// The path of `reference` resolved against `base`'s: beside the base's last
// segment, or under the root of an authority without a path.
std::string merged_path(const uri_reference& base, const std::string& path) {
    if (base.authority && base.path.empty()) return "/" + path;
    const std::string::size_type slash = base.path.rfind('/');
    // The last segment goes and its '/' stays: "/b/c/d" with "g" gives "/b/c/g". A base path
    // without any '/' is replaced whole.
    return slash == std::string::npos ? path : base.path.substr(0, slash + 1) + path;
}

}  // namespace

url_parts dissect_url(std::string url) {
    // Only a copy is lowered for the comparison, so the path keeps its letter case.
    if (starts_with(to_lower(url), "http://")) url.erase(0, 7);
    // The fragment stays with the client: it is never sent.
    url.erase(std::min(url.find('#'), url.size()));
    url_parts parts;
    // Found before the port's colon, so that a ':' in the path or query is not taken for one: in
    // "h:8080/a:b" the authority ends at 6, the colon is at 1 and the port text is "8080".
    const std::string::size_type authority_end = std::min(url.find_first_of("/?"), url.size());
    // An IP literal's colons are its own: a port's ':' comes after its ']'.
    std::string::size_type port_colon = 0;
    // With no ']' before the authority's end, the search for the colon starts at that end and
    // finds no port: "[::1/f" has the host "[::1".
    if (!url.empty() && url[0] == '[') port_colon = std::min(url.find(']'), authority_end);
    port_colon = std::min(url.find(':', port_colon), authority_end);
    parts.host = to_lower(url.substr(0, port_colon));
    if (port_colon < authority_end) {
        parts.port_text = url.substr(port_colon + 1, authority_end - port_colon - 1);
        // An empty port is the scheme's default; otherwise the low 16 bits of
        // the number: "65616" is 80 and "-1" is 65535.
        if (!parts.port_text.empty()) parts.port = static_cast<std::uint16_t>(variant(parts.port_text).as_integer());
    }
    // Nothing follows the authority, so the path keeps its default "/".
    if (authority_end == url.size()) return parts;
    const std::string::size_type query = std::min(url.find('?', authority_end), url.size());
    // The dot segments are removed before the query is appended, so "/a/../c?x=/../y" becomes
    // "/c?x=/../y". Without a '?', query is the size of the text and the last substr is empty.
    parts.path = (query == authority_end ? "/"
                                         : remove_dot_segments(url.substr(authority_end, query - authority_end))) +
                 url.substr(query);
    return parts;
}

void check_host(const std::string& host) {
    if (host.empty()) throw invalid_url("no host in the URL");
    // The search from index 1 must find its first bracket at the very end, which rules out a
    // second pair: "[[::1]]" has one at index 1 and goes on to the byte check below, as does
    // "[::1]x".
    const bool one_literal = host.size() >= 2 && host.front() == '[' && host.back() == ']' &&
                             host.find_first_of("[]", 1) == host.size() - 1;
    if (one_literal) throw invalid_url("IPv6 addresses are not supported: " + printable(host));
    const std::string::size_type bad = host.find_first_not_of(
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-._~!$&'()*+,;=");
    if (bad == std::string::npos) return;
    // Where char is signed, a byte such as 0xC3 would be negative and pass for a control byte
    // below. Only the first bad byte is described.
    const auto byte = static_cast<unsigned char>(host[bad]);
    std::string held;
    if (byte == ' ') {
        held = "a space";
    } else if (byte == '%') {
        held = "a '%' (escapes are not decoded in host names)";
    } else if (byte == '[' || byte == ']') {
        held = vantle::format("a '%c' outside an IPv6 address", byte);
    } else if (byte < 0x20 || byte == 0x7F) {
        held = vantle::format("the control byte 0x%02x", byte);
    } else if (byte > 0x7F) {
        held = vantle::format("the byte 0x%02x, and a host name is ASCII", byte);
    } else {
        held = vantle::format("a '%c'", byte);
    }
    throw invalid_url("invalid host name \"" + printable(host) + "\": it holds " + held);
}

std::string scheme_of(const std::string& reference) { return to_lower(reference.substr(0, scheme_length(reference))); }

uri_reference split_reference(const std::string& reference) {
    uri_reference parts;
    std::string::size_type at = scheme_length(reference);
    if (at != 0) parts.scheme = reference.substr(0, at++);
    // Here at is at most the size, so compare cannot throw, and a shorter rest simply differs from
    // "//".
    if (reference.compare(at, 2, "//") == 0) {
        const std::string::size_type end = std::min(reference.find_first_of("/?#", at + 2), reference.size());
        parts.authority = reference.substr(at + 2, end - at - 2);
        at = end;
    }
    const std::string::size_type path_end = std::min(reference.find_first_of("?#", at), reference.size());
    parts.path = reference.substr(at, path_end - at);
    at = path_end;
    // The path ended at '?', at '#' or at the end of the text. A '#' that came first skips this
    // step, so in "g#s?t" the fragment is "s?t" and there is no query.
    if (at < reference.size() && reference[at] == '?') {
        const std::string::size_type end = std::min(reference.find('#', at), reference.size());
        parts.query = reference.substr(at + 1, end - at - 1);
        at = end;
    }
    if (at < reference.size()) parts.fragment = reference.substr(at + 1);
    return parts;
}

std::string recompose(const uri_reference& parts) {
    std::string text;
    if (parts.scheme) text += *parts.scheme + ":";
    if (parts.authority) text += "//" + *parts.authority;
    // A path that begins with "//" would read back as an authority, and a
    // first segment with a ':' as a scheme.
    if (!parts.authority && parts.path.compare(0, 2, "//") == 0) text += "/.";
    if (!parts.scheme && !parts.authority && scheme_length(parts.path) != 0) text += "./";
    text += parts.path;
    if (parts.query) text += "?" + *parts.query;
    if (parts.fragment) text += "#" + *parts.fragment;
    return text;
}

// Copies one segment at a time and takes back the last one at each "..". For "/a/b/../g" the
// output grows to "/a/b", "/.." cuts it to "/a", and "/g" makes it "/a/g".
std::string remove_dot_segments(const std::string& path) {
    // The input is path[at...]; each step takes from its front.
    std::string output;
    std::string::size_type at = 0;
    const auto input_is = [&](const char* text) { return path.compare(at, std::string::npos, text) == 0; };
    const auto input_starts = [&](const std::string& prefix) { return path.compare(at, prefix.size(), prefix) == 0; };
    // Drops the output's last segment and the '/' before it.
    const auto drop_last_segment = [&] {
        const std::string::size_type slash = output.rfind('/');
        output.erase(slash == std::string::npos ? 0 : slash);
    };
    while (at < path.size()) {
        // This case, "./" and the bare "." and ".." can match only before the first segment is
        // copied, because from then on the rest begins with '/' or is empty.
        if (input_starts("../")) {
            at += 3;
        } else if (input_starts("./") || input_starts("/./")) {
            at += 2;  // of "/./", leaves the second '/'
        } else if (input_is("/.")) {
            // A closing dot segment leaves its '/', so "/a/." gives "/a/" and not "/a".
            output += '/';
            break;
        } else if (input_starts("/../")) {
            at += 3;  // leaves the second '/'
            drop_last_segment();
        } else if (input_is("/..")) {
            drop_last_segment();
            output += '/';
            break;
        } else if (input_is(".") || input_is("..")) {
            break;
        } else {
            // The first segment, with its leading '/', up to the next '/'.
            const std::string::size_type end = std::min(path.find('/', at + 1), path.size());
            // The search began one past at, so end is greater than at and the loop moves on even
            // for an empty segment: "//b" yields "/" first and then "/b".
            output.append(path, at, end - at);
            at = end;
        }
    }
    return output;
}

// The first component the reference has, in the order scheme, authority, path, query, decides
// where the base stops contributing. What comes after it is taken from the reference, even when
// absent there.
std::string resolve_reference(const std::string& base_text, const std::string& reference_text) {
    const uri_reference base = split_reference(base_text);
    const uri_reference reference = split_reference(reference_text);
    uri_reference target;
    if (reference.scheme) {
        target.scheme = reference.scheme;
        target.authority = reference.authority;
        target.path = remove_dot_segments(reference.path);
        target.query = reference.query;
    } else {
        if (reference.authority) {
            target.authority = reference.authority;
            target.path = remove_dot_segments(reference.path);
            target.query = reference.query;
        } else {
            if (reference.path.empty()) {
                target.path = base.path;
                // Tests presence, not length: "?" carries an empty query that replaces the base's,
                // while "#s" has none and keeps it. The base's path is taken as it stands, dot
                // segments included.
                target.query = reference.query ? reference.query : base.query;
            } else {
                const bool from_root = reference.path[0] == '/';
                target.path = remove_dot_segments(from_root ? reference.path : merged_path(base, reference.path));
                target.query = reference.query;
            }
            target.authority = base.authority;
        }
        target.scheme = base.scheme;
    }
    // Outside every branch, since the base's fragment is not passed on even when the reference is
    // empty.
    target.fragment = reference.fragment;
    return recompose(target);
}

}  // namespace vantle::internet::http
