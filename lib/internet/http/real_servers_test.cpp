// The HTTP client against third-party servers that the test command starts
// on 127.0.0.1: nginx for static files, Node.js for chunked bodies.
#include "internet/http/exchange.hpp"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "internet/environment/guard.hpp"
#include "testing/windows/memory_sampler.hpp"

namespace {

using namespace vantle::internet;

// An unset variable gives a null pointer, from which no string may be built; it becomes "", the
// same as one set to nothing.
std::string setting(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Binary mode keeps line ends as they are on disk. A file that does not open gives "", so callers
// check that the result is not empty before comparing.
std::string served_file(const std::string& name) {
    std::ifstream in(setting("VANTLE_HTTP_ROOT") + "\\" + name, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// FNV-1a over bytes given piece by piece.
class body_hash : public http::body_sink {
public:
    void write(const char* bytes, std::size_t count) override {
        // The cast stops a byte of 0x80 or more from being sign-extended over the upper bits. The
        // product wraps modulo 2^64, as the hash requires, and `value` carries over between calls,
        // so the split into pieces does not change the result.
        for (std::size_t i = 0; i < count; ++i) value = (value ^ static_cast<unsigned char>(bytes[i])) * 1099511628211u;
        size += count;
    }
    std::uint64_t value = 14695981039346656037u;
    std::uint64_t size = 0;
};

body_hash hash_of_served_file(const std::string& name) {
    std::ifstream in(setting("VANTLE_HTTP_ROOT") + "\\" + name, std::ios::binary);
    body_hash hash;
    std::string piece(1 << 20, '\0');
    // The last read usually falls short and fails, yet its bytes count: 2.5 MiB takes two full
    // reads, then one that fails with 524288 bytes, then one with none, which ends the loop.
    while (in.read(&piece[0], static_cast<std::streamsize>(piece.size())) || in.gcount() > 0) {
        hash.write(piece.data(), static_cast<std::size_t>(in.gcount()));
    }
    return hash;
}

class real_servers_test : public ::testing::Test {
protected:
    environment::guard network;

    // An empty result tells the test to skip; otherwise the URL ends in "/", ready for a file
    // name.
    std::string base_url(const char* port_setting) {
        const std::string port = setting(port_setting);
        return port.empty() ? "" : "http://127.0.0.1:" + port + "/";
    }
};

TEST_F(real_servers_test, nginx_serves_a_large_file_whole) {
    const std::string url = base_url("VANTLE_NGINX_PORT");
    if (url.empty()) GTEST_SKIP() << "no nginx in this run: the test command starts one";
    const std::string expected = served_file("medium.bin");
    ASSERT_FALSE(expected.empty());
    const http::response answer = http::get(http::request(url + "medium.bin"));
    EXPECT_EQ(answer.status, 200);
    // Lookup ignores letter case, and `at` throws when the header is absent, which fails the test.
    // With the next check, this shows that the body came by length, not in chunks.
    EXPECT_EQ(answer.headers.at("content-length"), std::to_string(expected.size()));
    EXPECT_EQ(answer.headers.count("transfer-encoding"), 0u);
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing both bodies.
    EXPECT_TRUE(answer.body == expected) << "the body differs from the file";
}

TEST_F(real_servers_test, nginx_answers_404_for_a_missing_file) {
    const std::string url = base_url("VANTLE_NGINX_PORT");
    if (url.empty()) GTEST_SKIP() << "no nginx in this run: the test command starts one";
    // The spaces are sent as "%20"; left raw, they would split the request line.
    const http::response answer = http::get(http::request(url + "no such file.txt"));
    EXPECT_EQ(answer.status, 404);
    // A 404 is an ordinary answer whose body is still read, not a failure.
    EXPECT_NE(answer.body.find("404"), std::string::npos);
}

TEST_F(real_servers_test, node_sends_chunked_bodies_that_arrive_whole) {
    const std::string url = base_url("VANTLE_NODE_PORT");
    if (url.empty()) GTEST_SKIP() << "no Node.js server in this run: the test command starts one";
    const std::string expected = served_file("medium.bin");
    ASSERT_FALSE(expected.empty());
    const http::response answer = http::get(http::request(url + "medium.bin"));
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.headers.at("transfer-encoding"), "chunked");
    EXPECT_TRUE(answer.body == expected) << "the body differs from the file";
    EXPECT_EQ(http::get(http::request(url + "missing")).status, 404);
}

TEST_F(real_servers_test, a_sink_takes_256_mib_from_nginx_with_memory_bounded) {
    const std::string url = base_url("VANTLE_NGINX_PORT");
    if (url.empty()) GTEST_SKIP() << "no nginx in this run: the test command starts one";
    const body_hash expected = hash_of_served_file("huge.bin");
    // Also catches a file that did not open, whose size would be 0.
    ASSERT_EQ(expected.size, 256u << 20);
    body_hash received;
    http::monitor_type plain;
    // Starts after the file is hashed, so that the 1 MiB read buffer is not measured.
    vantle::testing::memory_sampler memory;
    const http::response answer = http::get(http::request(url + "huge.bin"), plain, received);
    memory.stop();
    EXPECT_EQ(answer.status, 200);
    // The sink took the bytes, so the response must hold none of them.
    EXPECT_EQ(answer.body, "");
    EXPECT_EQ(received.size, expected.size);
    EXPECT_EQ(received.value, expected.value) << "the body differs from the file";
    EXPECT_LT(memory.peak_growth(), 2u << 20) << "the body was kept";
}

}  // namespace
