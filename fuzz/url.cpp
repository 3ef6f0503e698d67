// URLs and references: the splitting into components, the removal of dot
// segments, the recomposition and the resolution of a reference against a
// base, each compared with the generic syntax's resolution (RFC 3986
// section 5.2 and 5.3) as this target states it, on texts of any bytes and
// on texts that the target writes from components.
//
// Input: a first byte; when its low bit is 0, the rest is a base, a 0 byte
// and a reference (without a 0 byte, the whole rest is a reference against
// "http://a/b/c/d;p?q"), and the shapes of a dissection are checked as
// well. When it is 1, the target writes a base and then a reference from
// the rest, each as written_reference below reads it.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "check.hpp"
#include "internet/http/url.hpp"
#include "text/search.hpp"

namespace {

using namespace vantle::internet::http;

// The components of a reference, an absent one apart from an empty one.
struct components {
    std::optional<std::string> scheme, authority;
    std::string path;
    std::optional<std::string> query, fragment;
};

bool is_letter(char byte) { return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z'); }

// Whether `text` begins with a scheme and its ':': a letter, then letters,
// digits, '+', '-' and '.'. Before another ':' (or any text that is no
// scheme) the text is a path.
std::size_t scheme_end(const std::string& text) {
    if (text.empty() || !is_letter(text[0])) return 0;
    for (std::size_t at = 1; at < text.size(); ++at) {
        const char byte = text[at];
        if (byte == ':') return at;
        if (!is_letter(byte) && !(byte >= '0' && byte <= '9') && byte != '+' && byte != '-' && byte != '.') return 0;
    }
    return 0;
}

// The generic syntax's split (its appendix B), a scheme only where one is
// spelled as above.
components split(const std::string& text) {
    components parts;
    std::string rest = text;
    if (const std::size_t colon = scheme_end(rest); colon != 0) {
        parts.scheme = rest.substr(0, colon);
        rest.erase(0, colon + 1);
    }
    if (const std::size_t hash = rest.find('#'); hash != std::string::npos) {
        parts.fragment = rest.substr(hash + 1);
        rest.erase(hash);
    }
    if (const std::size_t question = rest.find('?'); question != std::string::npos) {
        parts.query = rest.substr(question + 1);
        rest.erase(question);
    }
    if (rest.compare(0, 2, "//") == 0) {
        const std::size_t slash = rest.find('/', 2);
        parts.authority = rest.substr(2, slash == std::string::npos ? std::string::npos : slash - 2);
        rest.erase(0, slash == std::string::npos ? rest.size() : slash);
    }
    parts.path = rest;
    return parts;
}

bool starts_with(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// Section 5.2.4 step by step on an input buffer and an output buffer.
std::string without_dot_segments(std::string input) {
    std::string output;
    while (!input.empty()) {
        if (starts_with(input, "../")) {
            input.erase(0, 3);
        } else if (starts_with(input, "./")) {
            input.erase(0, 2);
        } else if (starts_with(input, "/./")) {
            input.replace(0, 3, "/");
        } else if (input == "/.") {
            input = "/";
        } else if (starts_with(input, "/../") || input == "/..") {
            input.replace(0, input == "/.." ? 3 : 4, "/");
            const std::size_t last = output.rfind('/');
            output.erase(last == std::string::npos ? 0 : last);
        } else if (input == "." || input == "..") {
            input.clear();
        } else {
            const std::size_t next = input.find('/', 1);
            output += input.substr(0, next);
            input.erase(0, next == std::string::npos ? input.size() : next);
        }
    }
    return output;
}

// Section 5.2.3.
std::string merged(const components& base, const std::string& reference_path) {
    if (base.authority && base.path.empty()) return "/" + reference_path;
    const std::size_t last = base.path.rfind('/');
    return last == std::string::npos ? reference_path : base.path.substr(0, last + 1) + reference_path;
}

// Section 5.2.2, strict.
components resolved(const components& base, const components& reference) {
    components target;
    if (reference.scheme) {
        target = reference;
        target.path = without_dot_segments(reference.path);
    } else if (reference.authority) {
        target = reference;
        target.path = without_dot_segments(reference.path);
        target.scheme = base.scheme;
    } else {
        target.scheme = base.scheme;
        target.authority = base.authority;
        if (reference.path.empty()) {
            target.path = base.path;
            target.query = reference.query ? reference.query : base.query;
        } else {
            target.path = without_dot_segments(starts_with(reference.path, "/") ? reference.path
                                                                                : merged(base, reference.path));
            target.query = reference.query;
        }
    }
    target.fragment = reference.fragment;
    return target;
}

// Section 5.3, and so that the text splits back alike: "/." before a path
// that begins with "//" where no authority is, and "./" before a path that
// begins with a scheme where neither scheme nor authority is.
std::string recomposed(const components& parts) {
    std::string text;
    if (parts.scheme) text += *parts.scheme + ':';
    if (parts.authority) text += "//" + *parts.authority;
    if (!parts.authority && starts_with(parts.path, "//")) text += "/.";
    if (!parts.scheme && !parts.authority && scheme_end(parts.path) != 0) text += "./";
    text += parts.path;
    if (parts.query) text += '?' + *parts.query;
    if (parts.fragment) text += '#' + *parts.fragment;
    return text;
}

std::string shown(const std::optional<std::string>& part) { return part ? "\"" + fuzz::shown(*part) + "\"" : "none"; }
std::string shown(const components& parts) {
    return "scheme " + shown(parts.scheme) + ", authority " + shown(parts.authority) + ", path \"" +
           fuzz::shown(parts.path) + "\", query " + shown(parts.query) + ", fragment " + shown(parts.fragment);
}

void check_against_the_rules(const std::string& base, const std::string& reference) {
    for (const std::string* text : {&base, &reference}) {
        const uri_reference split_reading = split_reference(*text);
        const components expected = split(*text);
        const components found{split_reading.scheme, split_reading.authority, split_reading.path, split_reading.query,
                               split_reading.fragment};
        FUZZ_CHECK(found.scheme == expected.scheme && found.authority == expected.authority &&
                       found.path == expected.path && found.query == expected.query &&
                       found.fragment == expected.fragment,
                   fuzz::shown(*text) + " splits into " + shown(found) + ", not " + shown(expected));
        FUZZ_CHECK(recompose(split_reading) == recomposed(expected),
                   fuzz::shown(*text) + " recomposes as " + fuzz::shown(recompose(split_reading)));
        FUZZ_CHECK(remove_dot_segments(expected.path) == without_dot_segments(expected.path),
                   fuzz::shown(expected.path) + " without dot segments is " +
                       fuzz::shown(remove_dot_segments(expected.path)) + ", not " +
                       fuzz::shown(without_dot_segments(expected.path)));
    }
    const std::string expected = recomposed(resolved(split(base), split(reference)));
    const std::string target = resolve_reference(base, reference);
    FUZZ_CHECK(target == expected, fuzz::shown(reference) + " against " + fuzz::shown(base) + " is " +
                                       fuzz::shown(target) + ", not " + fuzz::shown(expected));
}

bool has_any(const std::string& text, const char* bytes) { return text.find_first_of(bytes) != std::string::npos; }

void check_dissection(const std::string& url) {
    const url_parts parts = dissect_url(url);
    FUZZ_CHECK(!parts.path.empty() && parts.path[0] == '/', "the path " + fuzz::shown(parts.path));
    FUZZ_CHECK(!has_any(parts.path, "#"), "the path " + fuzz::shown(parts.path) + " holds a '#'");
    FUZZ_CHECK(!has_any(parts.host, "/?#"), "the host " + fuzz::shown(parts.host));
    // A ':' ends the host, but one inside a leading IP literal ("[::1]", or
    // "[::1" without its ']') is the literal's.
    const std::string::size_type colons_from = vantle::starts_with(parts.host, "[") ? parts.host.find(']') : 0;
    FUZZ_CHECK(colons_from == std::string::npos || parts.host.find(':', colons_from) == std::string::npos,
               "the host " + fuzz::shown(parts.host) + " goes on after a ':'");
    FUZZ_CHECK(parts.host == vantle::to_lower(parts.host), "the host " + fuzz::shown(parts.host) + " is not lowered");
    FUZZ_CHECK(!has_any(parts.port_text, "/?#"), "the port " + fuzz::shown(parts.port_text));
}

// A URL with "http://" (any case) and an authority dissects into the host
// before the authority's first ':' (after the ']' of a literal that begins
// it), the port text after it, and the path and query.
void check_dissection_matches(const std::string& url) {
    const components parts = split(url);
    if (!parts.scheme || vantle::to_lower(*parts.scheme) != "http" || !parts.authority) return;
    const url_parts dissected = dissect_url(url);
    const std::string& authority = *parts.authority;
    // An IP literal's colons are its own.
    const std::string::size_type literal_end = vantle::starts_with(authority, "[") ? authority.find(']') : 0;
    const std::string::size_type colon = literal_end == std::string::npos ? std::string::npos
                                                                          : authority.find(':', literal_end);
    FUZZ_CHECK(dissected.host == vantle::to_lower(authority.substr(0, colon)), "the host of " + fuzz::shown(url));
    FUZZ_CHECK(dissected.port_text == (colon == std::string::npos ? "" : authority.substr(colon + 1)),
               "the port text of " + fuzz::shown(url));
    const std::string path = parts.path.empty() ? "/" : parts.path;
    FUZZ_CHECK(dissected.path == path + (parts.query ? "?" + *parts.query : ""),
               "the path and the query of " + fuzz::shown(url));
}

// What the generic syntax makes so whatever the rules' details: a base
// resolved against itself is absolute and without dot segments, and
// resolves to itself against anything; a target splits into its
// components, takes them from the reference or the base, and is absolute
// and without dot segments in turn.
void check_properties(const std::string& raw_base, const std::string& reference) {
    const std::string base = resolve_reference(raw_base, raw_base);
    const uri_reference base_components = split_reference(base);
    if (!base_components.scheme) return;
    FUZZ_CHECK(resolve_reference(reference, base) == base,
               "the absolute base " + fuzz::shown(base) + " resolves to another");

    const std::string target = resolve_reference(base, reference);
    check_dissection(target);
    const uri_reference parts = split_reference(target);
    FUZZ_CHECK(recompose(parts) == target, fuzz::shown(target) + " does not split into its components");
    const uri_reference reference_parts = split_reference(reference);
    const bool stands_alone = reference_parts.scheme.has_value();
    FUZZ_CHECK(parts.scheme == (stands_alone ? reference_parts.scheme : base_components.scheme),
               "the scheme of " + fuzz::shown(target));
    FUZZ_CHECK(parts.authority ==
                   (stands_alone || reference_parts.authority ? reference_parts.authority : base_components.authority),
               "the authority of " + fuzz::shown(target));
    if (reference_parts.query) FUZZ_CHECK(parts.query == reference_parts.query, "the query of " + fuzz::shown(target));
    FUZZ_CHECK(parts.fragment == reference_parts.fragment, "the fragment of " + fuzz::shown(target));
    check_dissection_matches(target);
    FUZZ_CHECK(resolve_reference(raw_base, target) == target, fuzz::shown(target) + " resolves to another");
    FUZZ_CHECK(resolve_reference(reference, target) == target, fuzz::shown(target) + " resolves to another");
    // Apart from the "/." that keeps a path's "//" from reading as an
    // authority.
    const bool guarded = !parts.authority && vantle::starts_with(parts.path, "/.//");
    const std::string path = guarded ? parts.path.substr(2) : parts.path;
    FUZZ_CHECK(remove_dot_segments(path) == path, fuzz::shown(target) + " has dot segments");
}

// A reference from the input: a byte of which components it has (bit 0 a
// scheme, 1 an authority, 2 a query, 3 a fragment, 4 a path from the root,
// 5 a '/' at the path's end), a byte whose low four bits count the path's
// segments and whose high four choose the scheme (bits 4-5) and the
// authority (bits 6-7), a byte for each segment, then a byte that chooses
// the query (bits 0-3) and the fragment (bits 4-7).
std::string written_reference(fuzz::input_bytes& input) {
    static const char* const schemes[] = {"http", "HTTP", "a+b.c-d", "g"};
    static const char* const authorities[] = {"a", "", "user@h:81", "h:"};
    static const char* const segments[] = {"",   ".",  "..",  "a",   "b",   "c", "g;x", "a:b",
                                           ".a", "a.", "...", "%2E", "x=1", "@", "b:",  "d;p"};
    static const char* const queries[] = {"",  "q", "y=1", "a/b/../c", "?x", "/",  ".",  "..",
                                          "p", "%", "a:b", "//x",      "#",  "q?", "=/", "./g"};
    const std::uint8_t shape = input.byte();
    const std::uint8_t counts = input.byte();
    std::string text;
    if (shape & 1) text += std::string(schemes[counts >> 4 & 3]) + ":";
    if (shape & 2) text += std::string("//") + authorities[counts >> 6];
    std::string path = shape & 16 ? "/" : "";
    for (unsigned segment = 0; segment < (counts & 15u); ++segment) {
        path += (segment == 0 ? "" : "/") + std::string(segments[input.byte() & 15]);
    }
    if (shape & 32) path += "/";
    text += path;
    const std::uint8_t ends = input.byte();
    if (shape & 4) text += std::string("?") + queries[ends & 15];
    // A fragment's text may hold a '#' of its own.
    if (shape & 8) text += std::string("#") + queries[ends >> 4];
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::input_bytes input(data, size);
    if (input.byte() & 1) {
        const std::string base = written_reference(input);
        const std::string reference = written_reference(input);
        check_against_the_rules(base, reference);
        return 0;
    }
    const std::string rest = input.rest();
    const std::string::size_type zero = rest.find('\0');
    const std::string base = zero == std::string::npos ? "http://a/b/c/d;p?q" : rest.substr(0, zero);
    const std::string reference = zero == std::string::npos ? rest : rest.substr(zero + 1);
    check_dissection(base);
    check_dissection(reference);
    check_against_the_rules(base, reference);
    check_properties(base, reference);
    return 0;
}
