#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "internet/http/errors.hpp"

namespace vantle::internet::http {

// A URL as a request reads it: "http://" in any letter case or nothing,
// then the host up to the first ':', '/', '?' or '#', the port after a ':'
// up to the next '/', '?' or '#', and the path from there to the first '#'.
// A host that begins with '[' is an IP literal up to its ']' (its colons
// are its own), or up to the '/', '?' or '#' when no ']' comes first. The
// fragment is the client's own and is never part of the path. Any other
// scheme is read as part of the host.
struct url_parts {
    std::string host;       // lowered; an IP literal with its brackets
    std::string port_text;  // as written after the ':'; empty without one
    // port_text read as an integer, modulo 2^16; 80 when the text is empty,
    // with or without its ':'.
    std::uint16_t port = 80;
    // Neither converted nor escaped, without its "." and ".." segments
    // (remove_dot_segments; the query keeps its own). Always begins with
    // '/': a query without a path ("http://h?x=1") is the query of "/".
    std::string path = "/";
};
url_parts dissect_url(std::string url);

// Raises invalid_url, its message worded for a user and naming the host
// (unprintable bytes shown as '?'), for a host that no name lookup should
// be asked for: an empty one, an IP literal ("[::1]": only IPv4 is spoken),
// or one with a byte outside a registered name's letters, digits and
// "-._~!$&'()*+,;=" (a space, a control byte, DEL, a byte above 0x7F, a
// bracket outside a literal, a '%' escape, which is not decoded, ...).
void check_host(const std::string& host);

// The scheme that begins `reference`, lowered; empty when there is none. A
// scheme is a letter, then letters, digits, '+', '-' or '.', then ':'. So
// "mailto:x" names "mailto", while "//h/x", "/a:b" and "1a:b" name none.
// "localhost:8080" names "localhost": a reader that takes a name and a port
// without "//" must tell that apart itself.
std::string scheme_of(const std::string& reference);

// A URI reference in its five components. An absent component differs from
// an empty one: "http://h/?" has an empty query, "http://h/" none.
struct uri_reference {
    std::optional<std::string> scheme;     // as written, without its ':'
    std::optional<std::string> authority;  // after "//", up to '/', '?' or '#'
    std::string path;                      // up to '?' or '#'; may be empty
    std::optional<std::string> query;      // after '?', up to '#'
    std::optional<std::string> fragment;   // after '#'
};

// Splits any text as the generic syntax's regular expression does
// (^(([^:/?#]+):)?(//([^/?#]*))?([^?#]*)(\?([^#]*))?(#(.*))?), except that
// the text before the first ':' is a scheme only when scheme_of reads one:
// "a b:c" is a path. Never fails; no byte is decoded.
uri_reference split_reference(const std::string& reference);

// The components joined again, each with its delimiters. So that the text
// splits back into the same components, a path without an authority that
// begins with "//" gets "/." before it, and one without a scheme either
// whose first segment would read as a scheme ("a:b") gets "./".
std::string recompose(const uri_reference& parts);

// `path` without its "." and ".." segments ("/a/./b/../c" is "/a/c"); a ".."
// above the root is dropped.
std::string remove_dot_segments(const std::string& path);

// `reference` (for instance a Location) resolved against `base`, the
// absolute URL it was found at: the target URL, recomposed, with the
// reference's fragment. Strict: a reference with a scheme stands on its own,
// also when the scheme is the base's ("http:g" stays "http:g"). `base` is
// read as it is (its fragment plays no part); without a scheme in it, the
// result has none either. Never fails.
std::string resolve_reference(const std::string& base, const std::string& reference);

}  // namespace vantle::internet::http
