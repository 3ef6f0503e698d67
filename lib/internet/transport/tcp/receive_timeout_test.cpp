#include "internet/transport/tcp/raw.hpp"

#include <gtest/gtest.h>

#include "internet/address/ip4.hpp"
#include "internet/environment/guard.hpp"
#include "testing/windows/loopback_peer.hpp"

namespace {

using namespace vantle::internet;
using vantle::testing::loopback_peer;

TEST(receive_timeout, a_silent_peer_times_the_receive_out_after_30_seconds) {
    environment::guard network;
    HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    {
        // The peer keeps the connection open, silent, until the test is over.
        loopback_peer peer([done](SOCKET) { WaitForSingleObject(done, 60000); });
        transport::tcp::raw stream;
        const address::ip4 address("127.0.0.1", peer.port());
        stream.open(address);
        stream.connect(address);
        stream.set_receive_timeout();
        const DWORD start = GetTickCount();
        std::string what;
        try {
            std::string line;
            stream.read_line(line);
        } catch (const std::exception& failure) {
            what = failure.what();
        }
        const DWORD waited = GetTickCount() - start;
        SetEvent(done);
        EXPECT_EQ(what, "internet.transport.connection_failed.connection_timed_out[recv() failed]");
        EXPECT_GE(waited, transport::tcp::receive_timeout_milliseconds - 1000) << "the receive gave up early";
    }
    CloseHandle(done);
}

}  // namespace
