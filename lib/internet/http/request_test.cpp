#include "internet/http/request.hpp"

#include <ws2tcpip.h>

#include <gtest/gtest.h>

#include "internet/environment/guard.hpp"

namespace {

using namespace vantle::internet;
using http::request;

class request_test : public ::testing::Test {
protected:
    environment::guard network;
};

TEST_F(request_test, dissects_urls) {
    struct row {
        std::string url;
        std::uint16_t port;
        std::string path;
        std::string host;
    };
    // "Host" names the port whenever it is not 80, also when the URL
    // writes 80 in another way.
    const row rows[] = {
        {"127.0.0.1", 80, "/", "127.0.0.1"},
        {"HTTP://LocalHost/Index.html", 80, "/Index.html", "localhost"},
        {"hTtP://localhost", 80, "/", "localhost"},
        {"http://127.0.0.1:8080", 8080, "/", "127.0.0.1:8080"},
        {"http://127.0.0.1:80/", 80, "/", "127.0.0.1"},
        // An empty port is the default one.
        {"http://127.0.0.1:", 80, "/", "127.0.0.1"},
        {"http://127.0.0.1:/x", 80, "/x", "127.0.0.1"},
        {"127.0.0.1:65616/x", 80, "/x", "127.0.0.1"},
        {"127.0.0.1:-1", 65535, "/", "127.0.0.1:65535"},
        {"127.0.0.1:81/a/b?c=d&e=f#frag", 81, "/a/b?c=d&e=f", "127.0.0.1:81"},
        {"127.0.0.1/#only-a-fragment", 80, "/", "127.0.0.1"},
        {"127.0.0.1/a b\xE9", 80, "/a%20b%c3%a9", "127.0.0.1"},
        {"127.0.0.1/tab\there\x01", 80, "/tab%09here%01", "127.0.0.1"},
        {"127.0.0.1/%41%zz\x7F+=?", 80, "/%41%zz\x7F+=?", "127.0.0.1"},
        {"127.0.0.1?x=1", 80, "/?x=1", "127.0.0.1"},
        {"http://127.0.0.1:81?x=a@b#frag", 81, "/?x=a@b", "127.0.0.1:81"},
        // Dot segments go from the path before it is escaped; the query
        // keeps its own.
        {"127.0.0.1/hello/../here", 80, "/here", "127.0.0.1"},
        {"127.0.0.1/a/./b/../../c?x=/../y", 80, "/c?x=/../y", "127.0.0.1"},
        {"127.0.0.1/../a b/..", 80, "/", "127.0.0.1"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.url);
        const request built(r.url);
        EXPECT_EQ(built.address.port(), r.port);
        EXPECT_EQ(built.address.to_string(NI_NUMERICHOST).substr(0, 4), "127.");
        EXPECT_EQ(built.path, r.path);
        EXPECT_EQ(built.headers.at("host"), r.host);
        EXPECT_EQ(built.body, "");
    }
}

// A command line's URL is this machine's text; a Location's bytes are the
// server's, escaped as they came.
TEST_F(request_test, converts_only_a_path_of_this_machines_text) {
    struct row {
        std::string path;
        std::string from_ansi_text;
        std::string as_sent;
    };
    // Under Western European ANSI (code page 1252) C3 A9 are two letters.
    const row rows[] = {
        {"/caf\xC3\xA9", "/caf%c3%83%c2%a9", "/caf%c3%a9"},
        {"/caf\xE9 x", "/caf%c3%a9%20x", "/caf%e9%20x"},
        {"/caf%C3%A9?q=%41", "/caf%C3%A9?q=%41", "/caf%C3%A9?q=%41"},
        {"/?\x01\x7F", "/?%01\x7F", "/?%01\x7F"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.path);
        http::url_parts parts = http::dissect_url("127.0.0.1:8000");
        parts.path = r.path;
        const request from_ansi_text(parts, http::path_bytes::ansi_text);
        const request as_sent(parts, http::path_bytes::as_sent);
        EXPECT_EQ(from_ansi_text.path, r.from_ansi_text);
        EXPECT_EQ(as_sent.path, r.as_sent);
        EXPECT_EQ(as_sent.address.port(), 8000);
        EXPECT_EQ(as_sent.headers.at("host"), "127.0.0.1:8000");
    }
}

TEST_F(request_test, headers_are_connection_then_host_and_case_blind) {
    request built("http://LOCALHOST:8000/");
    std::vector<std::pair<std::string, std::string>> listed(built.headers.begin(), built.headers.end());
    EXPECT_EQ(listed,
              (std::vector<std::pair<std::string, std::string>>{{"Connection", "close"}, {"Host", "localhost:8000"}}));
    built.headers["connection"] = "keep-alive";
    EXPECT_EQ(built.headers.size(), 2u);
    EXPECT_EQ(built.headers.begin()->first, "Connection");
    EXPECT_EQ(built.headers.begin()->second, "keep-alive");
}

// Such a host ends the construction before any lookup: each would
// otherwise end as an unknown host.
TEST_F(request_test, a_host_no_lookup_should_see_ends_the_construction) {
    struct row {
        std::string url;
        std::string message;
    };
    const row rows[] = {
        {"http://[::1]:8080/f", "IPv6 addresses are not supported: [::1]"},
        {"http://[::1]/f", "IPv6 addresses are not supported: [::1]"},
        {"http://vantle-no-such host.invalid/", "invalid host name \"vantle-no-such host.invalid\": it holds a space"},
        {"http://vantle-no-such-host.invalid\x7F/",
         "invalid host name \"vantle-no-such-host.invalid?\": it holds the control byte 0x7f"},
        {"http://vantle\x1B[2J.invalid/", "invalid host name \"vantle?[2j.invalid\": it holds the control byte 0x1b"},
        {"http://vantle[x].invalid/",
         "invalid host name \"vantle[x].invalid\": it holds a '[' outside an IPv6 address"},
        {"http://vantle%2Einvalid/",
         "invalid host name \"vantle%2einvalid\": it holds a '%' (escapes are not decoded in host names)"},
        {"http:///x", "no host in the URL"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.url);
        try {
            const request built(r.url);
            ADD_FAILURE() << "built";
        } catch (const http::invalid_url& refused) {
            EXPECT_EQ(std::string(refused.message()), r.message);
        }
    }
}

TEST_F(request_test, an_unknown_host_ends_the_construction) {
    EXPECT_THROW(request("http://vantle-no-such-host.invalid/"), address::host_not_found);
}

TEST(monitor_type, watches_nothing_and_never_stops) {
    http::monitor_type plain;
    EXPECT_TRUE(plain.on_request("GET", "/"));
    EXPECT_TRUE(plain.on_status(200));
    EXPECT_TRUE(plain.on_request_header("Host", "x"));
    EXPECT_TRUE(plain.on_response_header("Server", "x"));
    EXPECT_TRUE(plain.on_request_body("b", 0, 1, 1));
    EXPECT_TRUE(plain.on_response_body("b", 1, 1, 0));
}

}  // namespace
