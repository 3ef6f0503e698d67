#include "internet/environment/guard.hpp"

#include <functional>

#include <gtest/gtest.h>

#include "testing/windows/test_support.hpp"

namespace {

using vantle::testing::what_of;
using namespace vantle::internet::environment;

// Whether a socket call sees a started environment.
bool sockets_started() {
    const SOCKET probe = socket(AF_INET, SOCK_STREAM, 0);
    if (probe == INVALID_SOCKET) return WSAGetLastError() != WSANOTINITIALISED;
    closesocket(probe);
    return true;
}

TEST(guard, starts_and_cleans_up_once_each_and_nests) {
    ASSERT_FALSE(sockets_started()) << "nothing has started sockets yet";
    {
        guard outer;
        EXPECT_TRUE(sockets_started());
        { guard inner; }
        EXPECT_TRUE(sockets_started()) << "the inner guard's clean-up ended the outer's network";
    }
    EXPECT_FALSE(sockets_started());
}

TEST(guard, cleanup_without_a_start_is_silent) {
    EXPECT_NO_THROW(guard::cleanup());
    EXPECT_NO_THROW(guard::cleanup());
}

TEST(guard, codes_map_to_their_exceptions) {
    struct row {
        int code;
        std::function<void(int)> raise;
        std::string what;
    };
    const auto startup = [](int code) { raise_startup_error(code); };
    const auto cleanup = [](int code) { raise_cleanup_error(code); };
    const row rows[] = {
        {WSASYSNOTREADY, startup, "internet.environment.subsystem_not_ready[WSAStartup() failed]"},
        {WSAVERNOTSUPPORTED, startup, "internet.environment.version_not_supported[WSAStartup() failed]"},
        {WSAEPROCLIM, startup, "internet.environment[WSAStartup() returned status 0x00002753]"},
        {WSAENETDOWN, cleanup, "internet.environment.subsystem_failed[WSACleanup() failed]"},
        {WSAEINPROGRESS, cleanup, "internet.environment[WSACleanup() returned status 0x00002734]"},
        {WSANOTINITIALISED, cleanup, "nothing raised"},
        {0, cleanup, "nothing raised"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.code);
        EXPECT_EQ(what_of([&] { r.raise(r.code); }), r.what);
    }
}

}  // namespace
