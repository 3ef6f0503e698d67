// A body of 520 MiB with "Content-Length", kept whole in memory: the
// body's growth must stay within the length, or its last step asks for
// more than a 32-bit process can hold beside what it has. A process of its
// own, so that its memory inflates no other test.
#include "internet/http/exchange.hpp"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

#include <gtest/gtest.h>

#include "internet/environment/guard.hpp"

namespace {

using namespace vantle::internet;

std::string setting(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

TEST(large_body, a_body_of_520_mib_with_a_length_arrives_whole) {
    const std::string port = setting("VANTLE_NGINX_PORT");
    if (port.empty()) GTEST_SKIP() << "no nginx in this run: the test command starts one";
    const std::size_t length = std::size_t{520} << 20;
    environment::guard network;
    const http::response answer = http::get(http::request("http://127.0.0.1:" + port + "/body-520m.bin"));
    ASSERT_EQ(answer.status, 200);
    ASSERT_EQ(answer.body.size(), length);
    EXPECT_LE(answer.body.capacity(), length);

    std::ifstream served(setting("VANTLE_HTTP_ROOT") + "\\body-520m.bin", std::ios::binary);
    std::vector<char> piece(1 << 20);
    std::size_t compared = 0;
    while (served.read(piece.data(), static_cast<std::streamsize>(piece.size())) || served.gcount() > 0) {
        const auto count = static_cast<std::size_t>(served.gcount());
        ASSERT_LE(compared + count, length);
        ASSERT_EQ(std::memcmp(answer.body.data() + compared, piece.data(), count), 0)
            << "the body differs from the file in the MiB from " << compared;
        compared += count;
    }
    EXPECT_EQ(compared, length);
}

}  // namespace
