/*
 * Checks the URL functions against tables that pair an input with the exact result expected. Each
 * test walks its rows in one loop, so a new case needs only a new row. The expected texts include
 * the messages of check_host word for word, and a change of wording there has to be made here too.
 * The split test also joins its components again, which checks recompose along the way.
 */
#include "internet/http/url.hpp"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace vantle::internet::http;

TEST(dissect_url, splits_host_port_and_path) {
    struct row {
        std::string url;
        std::string host;
        // Kept apart from the number because different texts give the same port: both an empty
        // text and "65616" give 80.
        std::string port_text;
        std::uint16_t port;
        std::string path;
    };
    const std::vector<row> rows = {
        {"http://Example.com", "example.com", "", 80, "/"},
        {"hTtP://H/Index.html", "h", "", 80, "/Index.html"},
        {"example.com:65616/a#b", "example.com", "65616", 80, "/a"},
        {"h:-1", "h", "-1", 65535, "/"},
        // An empty port is the default one.
        {"h:", "h", "", 80, "/"},
        {"http://example.com:/x", "example.com", "", 80, "/x"},
        {"h:8080/a:b", "h", "8080", 8080, "/a:b"},
        // Another scheme is read as the host.
        {"https://x/y", "https", "", 80, "//x/y"},
        {"mailto:someone@example.com", "mailto", "someone@example.com", 0, "/"},
        // A user name stays in the host, or in the port text after a ':'.
        {"user@example.com:8080", "user@example.com", "8080", 8080, "/"},
        {"http://user:secret@h/", "user", "secret@h", 0, "/"},
        // The host and the port end at '?' and '#' too; a query without a
        // path is the root's, and a fragment is never part of the path.
        {"http://h?x=1", "h", "", 80, "/?x=1"},
        {"h:81?x=1", "h", "81", 81, "/?x=1"},
        {"h?x=a@b", "h", "", 80, "/?x=a@b"},
        {"h?next=http://y/z", "h", "", 80, "/?next=http://y/z"},
        {"http://h#top", "h", "", 80, "/"},
        {"h:81#top", "h", "81", 81, "/"},
        {"h?x=1#top", "h", "", 80, "/?x=1"},
        {"h/a?b#c?d", "h", "", 80, "/a?b"},
        {"h/#only-a-fragment", "h", "", 80, "/"},
        {"h/a%20b/%zz", "h", "", 80, "/a%20b/%zz"},
        // An IP literal is the host, its colons included, up to its ']'.
        {"http://[::1]:8080/f", "[::1]", "8080", 8080, "/f"},
        {"[::1]/f", "[::1]", "", 80, "/f"},
        {"[V1.X]:81?q", "[v1.x]", "81", 81, "/?q"},
        {"[::1]x:81/", "[::1]x", "81", 81, "/"},
        {"[::1/f", "[::1", "", 80, "/f"},
        // Dot segments go from the path, not from the query.
        {"http://example.com/hello/../here", "example.com", "", 80, "/here"},
        {"h/a/./b/../../c?x=/../y", "h", "", 80, "/c?x=/../y"},
        {"h/..", "h", "", 80, "/"},
        {"h/a/.", "h", "", 80, "/a/"},
        {"h/../../a/b/..?x", "h", "", 80, "/a/?x"},
        {"", "", "", 80, "/"},
        {"http://", "", "", 80, "/"},
        {"?x", "", "", 80, "/?x"},
    };
    for (const row& r : rows) {
        // The expectations below are shared by the whole table, so a failure needs the input
        // beside it to tell which row it came from. EXPECT_EQ does not stop the test, and the
        // remaining fields and rows are still compared.
        SCOPED_TRACE(r.url);
        const url_parts parts = dissect_url(r.url);
        EXPECT_EQ(parts.host, r.host);
        EXPECT_EQ(parts.port_text, r.port_text);
        EXPECT_EQ(parts.port, r.port);
        EXPECT_EQ(parts.path, r.path);
    }
}

TEST(check_host, refuses_what_no_name_lookup_should_see) {
    // The last host holds nothing but punctuation that a registered name may have, and the "xn--"
    // one shows that an encoded name passes as plain ASCII.
    for (const std::string host : {"example.com", "127.0.0.1", "a-b_c~d.e", "xn--caf-dma.example", "!$&'()*+,;="}) {
        SCOPED_TRACE(host);
        EXPECT_NO_THROW(check_host(host));
    }
    struct row {
        std::string host;
        std::string message;
    };
    const std::vector<row> rows = {
        {"", "no host in the URL"},
        {"[::1]", "IPv6 addresses are not supported: [::1]"},
        {"[v1.x]", "IPv6 addresses are not supported: [v1.x]"},
        {"a b", "invalid host name \"a b\": it holds a space"},
        {"a\x7F", "invalid host name \"a?\": it holds the control byte 0x7f"},
        {"a\x1B]0;x\x07", "invalid host name \"a?]0;x?\": it holds the control byte 0x1b"},
        {"tab\there", "invalid host name \"tab?here\": it holds the control byte 0x09"},
        {"a[b", "invalid host name \"a[b\": it holds a '[' outside an IPv6 address"},
        {"a]", "invalid host name \"a]\": it holds a ']' outside an IPv6 address"},
        {"[::1]x", "invalid host name \"[::1]x\": it holds a '[' outside an IPv6 address"},
        {"[::1", "invalid host name \"[::1\": it holds a '[' outside an IPv6 address"},
        {"[[::1]]", "invalid host name \"[[::1]]\": it holds a '[' outside an IPv6 address"},
        {"ex%61mple.com",
         "invalid host name \"ex%61mple.com\": it holds a '%' (escapes are not decoded in host names)"},
        {"caf\xC3\xA9", "invalid host name \"caf??\": it holds the byte 0xc3, and a host name is ASCII"},
        {"user@h", "invalid host name \"user@h\": it holds a '@'"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.host);
        try {
            check_host(r.host);
            // Reached only when check_host returns. It records a failure without throwing, so the
            // handler below does not run for it and the loop goes on.
            ADD_FAILURE() << "accepted";
        } catch (const invalid_url& refused) {
            // Both sides are std::string, so the contents are compared and not the addresses of
            // two texts.
            EXPECT_EQ(std::string(refused.message()), r.message);
        }
    }
}

TEST(scheme_of, is_a_letter_then_letters_digits_plus_minus_or_dot_then_a_colon) {
    struct row {
        std::string reference;
        std::string scheme;
    };
    // The rows without a scheme fail in different ways: "1a:b" and "+a:b" at the first byte,
    // "a_b:c" at a byte inside, "http" for want of a ':' and ":x" for want of a letter. "a+b-c.9:"
    // shows that nothing need follow the colon.
    const std::vector<row> rows = {
        {"http://h/", "http"},
        {"HTTP://h/", "http"},
        {"mailto:someone@example.com", "mailto"},
        {"a+b-c.9:", "a+b-c.9"},
        {"http:g", "http"},
        {"localhost:8080/x", "localhost"},
        {"//h:80/x", ""},
        {"/a:b", ""},
        {"1a:b", ""},
        {"+a:b", ""},
        {"a b:c", ""},
        {"a_b:c", ""},
        {":x", ""},
        {"http", ""},
        {"", ""},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.reference);
        EXPECT_EQ(scheme_of(r.reference), r.scheme);
    }
}

TEST(split_reference, tells_an_absent_component_from_an_empty_one) {
    using maybe = std::optional<std::string>;
    // Gives the rows a short word for an absent component. A literal "" in the same place makes an
    // optional that is present and holds an empty string, and the two compare unequal.
    const maybe none;
    struct row {
        std::string reference;
        maybe scheme;
        maybe authority;
        std::string path;
        maybe query;
        maybe fragment;
    };
    const std::vector<row> rows = {
        {"HTTP://a:1/b/c?d=e#f", "HTTP", "a:1", "/b/c", "d=e", "f"},
        {"http://a", "http", "a", "", none, none},
        {"http://?#", "http", "", "", "", ""},
        {"//a?b", none, "a", "", "b", none},
        {"mailto:x@y", "mailto", none, "x@y", none, none},
        {"a b:c", none, none, "a b:c", none, none},
        {"g#s?t", none, none, "g", none, "s?t"},
        {"", none, none, "", none, none},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.reference);
        const uri_reference parts = split_reference(r.reference);
        EXPECT_EQ(parts.scheme, r.scheme);
        EXPECT_EQ(parts.authority, r.authority);
        EXPECT_EQ(parts.path, r.path);
        EXPECT_EQ(parts.query, r.query);
        EXPECT_EQ(parts.fragment, r.fragment);
        EXPECT_EQ(recompose(parts), r.reference);
    }
}

TEST(remove_dot_segments, drops_dot_and_dot_dot) {
    struct row {
        std::string path;
        std::string kept;
    };
    // An empty segment counts as one: "a//../b" builds "a/", the ".." takes back only that last
    // '/', and "/b" gives "a/b". Names that merely begin with dots, as in "/a/.b/..c/", are
    // ordinary segments. A ".." with nothing left to take back is dropped, so "/../../a" is "/a".
    const std::vector<row> rows = {
        {"/a/b/c/./../../g", "/a/g"},
        {"mid/content=5/../6", "mid/6"},
        {"/..", "/"},
        {"/../../a", "/a"},
        {"/a/.", "/a/"},
        {"/a/..", "/"},
        {".", ""},
        {"..", ""},
        {"../a", "a"},
        {"./a/", "a/"},
        {"/a/.b/..c/", "/a/.b/..c/"},
        {"a//../b", "a/b"},
        {"", ""},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.path);
        EXPECT_EQ(remove_dot_segments(r.path), r.kept);
    }
}

TEST(resolve_reference, reads_references_as_the_generic_syntax_does) {
    struct row {
        std::string base;
        std::string reference;
        std::string target;
    };
    // Splits into the path "/b/c/d;p" and the query "q"; the ';' has no meaning of its own. A
    // relative path therefore lands beside "d;p", under "/b/c/".
    const std::string rfc = "http://a/b/c/d;p?q";
    // For "../../../g" the merged path is "/b/c/../../../g": two steps empty the output, the third
    // finds nothing to drop, and "/g" remains. In "g;x=1/../y" the ".." removes "g;x=1" whole, but
    // after a '?' or '#' dots are plain text. In the last rows "..//g" against "/a/b" leaves
    // "//g", which would read as an authority without the "/." put before it, and "./c:d" cleans
    // to "c:d", which needs its "./" back.
    const std::vector<row> rows = {
        // Normal examples.
        {rfc, "g:h", "g:h"},
        {rfc, "g", "http://a/b/c/g"},
        {rfc, "./g", "http://a/b/c/g"},
        {rfc, "g/", "http://a/b/c/g/"},
        {rfc, "/g", "http://a/g"},
        {rfc, "//g", "http://g"},
        {rfc, "?y", "http://a/b/c/d;p?y"},
        {rfc, "g?y", "http://a/b/c/g?y"},
        {rfc, "#s", "http://a/b/c/d;p?q#s"},
        {rfc, "g#s", "http://a/b/c/g#s"},
        {rfc, "g?y#s", "http://a/b/c/g?y#s"},
        {rfc, ";x", "http://a/b/c/;x"},
        {rfc, "g;x", "http://a/b/c/g;x"},
        {rfc, "g;x?y#s", "http://a/b/c/g;x?y#s"},
        {rfc, "", "http://a/b/c/d;p?q"},
        {rfc, ".", "http://a/b/c/"},
        {rfc, "./", "http://a/b/c/"},
        {rfc, "..", "http://a/b/"},
        {rfc, "../", "http://a/b/"},
        {rfc, "../g", "http://a/b/g"},
        {rfc, "../..", "http://a/"},
        {rfc, "../../", "http://a/"},
        {rfc, "../../g", "http://a/g"},
        // Abnormal examples.
        {rfc, "../../../g", "http://a/g"},
        {rfc, "../../../../g", "http://a/g"},
        {rfc, "/./g", "http://a/g"},
        {rfc, "/../g", "http://a/g"},
        {rfc, "g.", "http://a/b/c/g."},
        {rfc, ".g", "http://a/b/c/.g"},
        {rfc, "g..", "http://a/b/c/g.."},
        {rfc, "..g", "http://a/b/c/..g"},
        {rfc, "./../g", "http://a/b/g"},
        {rfc, "./g/.", "http://a/b/c/g/"},
        {rfc, "g/./h", "http://a/b/c/g/h"},
        {rfc, "g/../h", "http://a/b/c/h"},
        {rfc, "g;x=1/./y", "http://a/b/c/g;x=1/y"},
        {rfc, "g;x=1/../y", "http://a/b/c/y"},
        {rfc, "g?y/./x", "http://a/b/c/g?y/./x"},
        {rfc, "g?y/../x", "http://a/b/c/g?y/../x"},
        {rfc, "g#s/./x", "http://a/b/c/g#s/./x"},
        {rfc, "g#s/../x", "http://a/b/c/g#s/../x"},
        {rfc, "http:g", "http:g"},
        // A redirect's shapes.
        {"http://127.0.0.1:8080/a/b", "//127.0.0.1:8081?x=1", "http://127.0.0.1:8081?x=1"},
        {"http://127.0.0.1:8080/a/b", "mailto:someone@example.com", "mailto:someone@example.com"},
        {"http://h", "g", "http://h/g"},
        {"http://h/a/b?c", "?", "http://h/a/b?"},
        {"http://h/caf%c3%a9/x", "y", "http://h/caf%c3%a9/y"},
        // Targets that must not read back as having an authority or a
        // scheme they do not have (the first two found by fuzzing).
        {"H:", ".///", "H:/.//"},
        {"../T:./u//se", "../T:./u//se", "./T:./u/T:./u//se"},
        {"http:/a/b", "..//g", "http:/.//g"},
        {"b", "./c:d", "./c:d"},
    };
    for (const row& r : rows) {
        // Many rows share a base and some share a reference, so the trace carries both.
        SCOPED_TRACE(r.base + " + " + r.reference);
        EXPECT_EQ(resolve_reference(r.base, r.reference), r.target);
    }
}

}  // namespace
