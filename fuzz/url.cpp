// URLs and references of any bytes: the input is a base, a 0 byte and a
// reference (without a 0 byte, the whole input is a reference against
// "http://a/b/c/d;p?q"). Checks that dissection keeps its shapes, that a
// resolved URL dissects as its components say, and that resolution is
// idempotent where the generic syntax makes it so.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "internet/http/url.hpp"
#include "text/search.hpp"

namespace {

using namespace vantle::internet::http;

void require(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "broken: %s\n", what);
    std::abort();
}

bool has_any(const std::string& text, const char* bytes) { return text.find_first_of(bytes) != std::string::npos; }

void check_dissection(const std::string& url) {
    const url_parts parts = dissect_url(url);
    require(!parts.path.empty() && parts.path[0] == '/', "the path begins with '/'");
    require(!has_any(parts.path, "#"), "the path holds no '#'");
    require(!has_any(parts.host, "/?#"), "the host ends at '/', '?' or '#'");
    // A ':' ends the host, but one inside a leading IP literal ("[::1]", or
    // "[::1" without its ']') is the literal's.
    const std::string::size_type colons_from = vantle::starts_with(parts.host, "[") ? parts.host.find(']') : 0;
    require(colons_from == std::string::npos || parts.host.find(':', colons_from) == std::string::npos,
            "the host ends at a ':' after any IP literal");
    require(parts.host == vantle::to_lower(parts.host), "the host is lowered");
    require(!has_any(parts.port_text, "/?#"), "the port ends at '/', '?' or '#'");
}

// A URL with "http://" (any case) and an authority dissects into the host
// before the authority's first ':' (after the ']' of a literal that begins
// it), the port text after it, and the path and query.
void check_dissection_matches(const std::string& url, const uri_reference& components) {
    if (!components.scheme || vantle::to_lower(*components.scheme) != "http" || !components.authority) return;
    const url_parts parts = dissect_url(url);
    const std::string& authority = *components.authority;
    // An IP literal's colons are its own.
    const std::string::size_type literal_end = vantle::starts_with(authority, "[") ? authority.find(']') : 0;
    const std::string::size_type colon = literal_end == std::string::npos ? std::string::npos
                                                                          : authority.find(':', literal_end);
    require(parts.host == vantle::to_lower(authority.substr(0, colon)), "the host is the authority's");
    require(parts.port_text == (colon == std::string::npos ? "" : authority.substr(colon + 1)),
            "the port text is the authority's");
    const std::string path = components.path.empty() ? "/" : components.path;
    require(parts.path == path + (components.query ? "?" + *components.query : ""), "the path and the query");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::string::size_type zero = input.find('\0');
    const std::string raw_base = zero == std::string::npos ? "http://a/b/c/d;p?q" : input.substr(0, zero);
    const std::string reference = zero == std::string::npos ? input : input.substr(zero + 1);
    check_dissection(raw_base);
    check_dissection(reference);

    // A base is absolute and without dot segments: the base resolved
    // against itself, when it has a scheme.
    const std::string base = resolve_reference(raw_base, raw_base);
    const uri_reference base_components = split_reference(base);
    if (!base_components.scheme) return 0;
    require(resolve_reference(reference, base) == base, "an absolute base resolves to itself");

    const std::string target = resolve_reference(base, reference);
    check_dissection(target);
    const uri_reference components = split_reference(target);
    require(recompose(components) == target, "the target splits into its components");
    // Each component read back from the text is the one it was taken from.
    const uri_reference reference_components = split_reference(reference);
    const bool stands_alone = reference_components.scheme.has_value();
    require(components.scheme == (stands_alone ? reference_components.scheme : base_components.scheme),
            "the target's scheme is the reference's or the base's");
    require(components.authority == (stands_alone || reference_components.authority ? reference_components.authority
                                                                                    : base_components.authority),
            "the target's authority is the reference's or the base's");
    if (reference_components.query) require(components.query == reference_components.query, "the query");
    require(components.fragment == reference_components.fragment, "the fragment is the reference's");
    check_dissection_matches(target, components);
    require(resolve_reference(raw_base, target) == target, "an absolute target resolves to itself");
    require(resolve_reference(reference, target) == target, "an absolute target resolves to itself anywhere");
    // Apart from the "/." that keeps a path's "//" from reading as an
    // authority.
    const bool guarded = !components.authority && vantle::starts_with(components.path, "/.//");
    const std::string path = guarded ? components.path.substr(2) : components.path;
    require(remove_dot_segments(path) == path, "a target has no dot segments");
    return 0;
}
