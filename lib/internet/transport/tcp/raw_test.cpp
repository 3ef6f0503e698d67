#include "internet/transport/tcp/raw.hpp"

#include <functional>

#include <gtest/gtest.h>

#include "testing/windows/test_support.hpp"

#include "internet/address/ip4.hpp"
#include "internet/environment/guard.hpp"
#include "testing/windows/loopback_peer.hpp"

namespace {

using vantle::testing::loopback_peer;
using vantle::testing::unused_port;
using vantle::testing::what_of;
using namespace vantle::internet;
using transport::tcp::raw;

class raw_test : public ::testing::Test {
protected:
    environment::guard network;

    void connect(raw& stream, std::uint16_t port) {
        const address::ip4 peer("127.0.0.1", port);
        stream.open(peer);
        stream.connect(peer);
        stream.set_receive_timeout();
    }
};

TEST_F(raw_test, connecting_where_nobody_listens_is_refused) {
    raw stream;
    const address::ip4 nobody("127.0.0.1", unused_port());
    stream.open(nobody);
    EXPECT_EQ(what_of([&] { stream.connect(nobody); }),
              "internet.transport.connection_failed.connection_refused[connect() failed]");
}

TEST_F(raw_test, a_peer_closing_after_a_line_end_ends_the_line_then_the_stream) {
    loopback_peer peer([](SOCKET connection) { loopback_peer::send_all(connection, "abc\n"); });
    raw stream;
    connect(stream, peer.port());
    std::string line;
    stream.read_line(line);
    EXPECT_EQ(line, "abc");
    EXPECT_EQ(what_of([&] { stream.read_line(line); }),
              "internet.transport.connection_failed.connection_closed[recv() failed]");
    EXPECT_EQ(stream.bytes_received(), 4u);
}

TEST_F(raw_test, large_writes_arrive_whole_and_are_counted) {
    std::string pattern(3 * 1024 * 1024 + 17, '\0');
    for (std::size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<char>(i * 31 % 251);
    std::string received;
    {
        loopback_peer peer([&](SOCKET connection) {
            received = loopback_peer::receive_all(connection, pattern.size());
            loopback_peer::send_all(connection, "ok\r\n");
        });
        raw stream;
        connect(stream, peer.port());
        stream.write(pattern);
        EXPECT_EQ(stream.bytes_sent(), pattern.size());
        std::string reply;
        stream.read_line(reply);  // the peer closes after its line: closed
    }
    EXPECT_TRUE(received == pattern) << "received " << received.size() << " bytes";
}

// One recv of at most the count asked, and of at most a receive, straight
// into the caller's memory: nothing is buffered, and what that recv did not
// take comes with the next.
TEST_F(raw_test, reads_into_the_callers_memory_one_recv_at_a_time) {
    using transport::tcp::receive_size;
    std::string sent = "abcdefgh" + std::string(2 * receive_size, '\0');
    for (std::size_t i = 8; i < sent.size(); ++i) sent[i] = static_cast<char>(i * 31 % 251);
    loopback_peer peer([&](SOCKET connection) { loopback_peer::send_all(connection, sent); });
    raw stream;
    connect(stream, peer.port());
    std::string piece(2 * receive_size, '\0');
    const std::size_t first = stream.read_into(&piece[0], 5);
    ASSERT_GE(first, 1u);
    EXPECT_EQ(piece.substr(0, first), sent.substr(0, first));
    EXPECT_LE(first, 5u);
    EXPECT_EQ(stream.buffered_count(), 0u);
    std::string received = piece.substr(0, first);
    // Each recv brings a byte at least, and the receive time-out bounds the wait.
    while (received.size() < sent.size()) {
        const std::size_t count = stream.read_into(&piece[0], piece.size());
        EXPECT_LE(count, receive_size);
        received.append(piece, 0, count);
    }
    EXPECT_TRUE(received == sent) << "received " << received.size() << " bytes";
    EXPECT_EQ(stream.bytes_received(), sent.size());
    EXPECT_EQ(what_of([&] { stream.read_into(&piece[0], 1); }),
              "internet.transport.connection_failed.connection_closed[recv() failed]");
}

TEST_F(raw_test, receiving_on_an_unconnected_socket_fails_the_connection) {
    raw stream;
    stream.open(address::ip4("127.0.0.1", 1));
    std::string bytes;
    EXPECT_EQ(what_of([&] { stream.read(1, bytes); }), "internet.transport.connection_failed[recv() failed]");
}

TEST_F(raw_test, an_empty_flush_makes_no_call_and_close_twice_is_one_close) {
    raw stream;
    EXPECT_NO_THROW(stream.flush()) << "a send on no socket would have raised";
    stream.open(address::ip4("127.0.0.1", 1));
    EXPECT_TRUE(stream.is_open());
    stream.close();
    EXPECT_FALSE(stream.is_open());
    EXPECT_NO_THROW(stream.close());
}

TEST_F(raw_test, a_failed_open_leaves_no_socket) {
    raw stream;
    address::ip4 odd;
    reinterpret_cast<sockaddr*>(odd.data())->sa_family = 12345;  // no such family
    EXPECT_EQ(what_of([&] { stream.open(odd); }), "internet.transport[socket() returned status 0x0000273f]");
    EXPECT_FALSE(stream.is_open());
}

TEST_F(raw_test, opening_again_replaces_the_socket) {
    loopback_peer peer([](SOCKET connection) { loopback_peer::send_all(connection, "second\r\n\r\n"); });
    raw stream;
    stream.open(address::ip4("127.0.0.1", 1));
    connect(stream, peer.port());
    std::string line;
    stream.read_line(line);
    EXPECT_EQ(line, "second");
}

TEST(socket_errors, map_by_call_and_code) {
    using transport::raise_socket_error;
    using transport::socket_call;
    struct row {
        socket_call call;
        int code;
        std::string what;
    };
    const row rows[] = {
        {socket_call::connect, WSAENETUNREACH,
         "internet.transport.connection_failed.network_unreachable[connect() failed]"},
        {socket_call::connect, WSAEHOSTUNREACH,
         "internet.transport.connection_failed.host_unreachable[connect() failed]"},
        {socket_call::connect, WSAETIMEDOUT, "internet.transport.connection_failed.host_unreachable[connect() failed]"},
        {socket_call::connect, WSAEADDRINUSE, "internet.transport.address_in_use[connect() failed]"},
        {socket_call::connect, WSAEADDRNOTAVAIL, "internet.transport.address_not_valid[connect() failed]"},
        {socket_call::connect, WSAENOTSOCK, "internet.transport.not_a_socket[connect() failed]"},
        {socket_call::connect, WSAECONNRESET, "internet.transport[connect() returned status 0x00002746]"},
        {socket_call::socket, WSAENOTSOCK, "internet.transport[socket() returned status 0x00002736]"},
        {socket_call::socket, WSAENETDOWN, "internet.environment.subsystem_failed[socket() failed]"},
        {socket_call::socket, WSANOTINITIALISED, "internet.environment.subsystem_not_ready[socket() failed]"},
        {socket_call::setsockopt, WSAENOTSOCK, "internet.transport.not_a_socket[setsockopt() failed]"},
        {socket_call::setsockopt, WSAETIMEDOUT, "internet.transport[setsockopt() returned status 0x0000274c]"},
        {socket_call::closesocket, WSAENOTSOCK, "nothing raised"},
        {socket_call::closesocket, WSAENETDOWN, "internet.environment.subsystem_failed[closesocket() failed]"},
        {socket_call::closesocket, WSAEINTR, "internet.transport[closesocket() returned status 0x00002714]"},
        {socket_call::recv, WSAETIMEDOUT, "internet.transport.connection_failed.connection_timed_out[recv() failed]"},
        {socket_call::recv, WSAENETRESET, "internet.transport.connection_failed.connection_reset[recv() failed]"},
        {socket_call::recv, WSAECONNRESET, "internet.transport.connection_failed.connection_reset[recv() failed]"},
        {socket_call::recv, WSAECONNABORTED, "internet.transport.connection_failed.connection_reset[recv() failed]"},
        {socket_call::send, WSAECONNABORTED, "internet.transport.connection_failed.connection_reset[send() failed]"},
        {socket_call::connect, WSAECONNABORTED, "internet.transport[connect() returned status 0x00002745]"},
        {socket_call::recv, WSAESHUTDOWN, "internet.transport.connection_failed.connection_closed[recv() failed]"},
        {socket_call::recv, WSAENOTCONN, "internet.transport.connection_failed[recv() failed]"},
        {socket_call::recv, WSAECONNREFUSED, "internet.transport[recv() returned status 0x0000274d]"},
        {socket_call::send, WSAETIMEDOUT, "internet.transport.connection_failed.connection_timed_out[send() failed]"},
        {socket_call::send, WSAECONNRESET, "internet.transport.connection_failed.connection_reset[send() failed]"},
        {socket_call::send, WSAENETDOWN, "internet.environment.subsystem_failed[send() failed]"},
        {socket_call::send, WSAEHOSTUNREACH, "internet.transport[send() returned status 0x00002751]"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(what_of([&] { raise_socket_error(r.call, r.code); }), r.what);
    }
}

}  // namespace
