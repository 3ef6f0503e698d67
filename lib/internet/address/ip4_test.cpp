#include "internet/address/ip4.hpp"

#include <chrono>
#include <functional>
#include <future>
#include <thread>

#include <ws2tcpip.h>

#include <gtest/gtest.h>

#include "testing/windows/test_support.hpp"

#include "internet/environment/guard.hpp"

namespace {

using vantle::testing::what_of;
using namespace vantle::internet;
using address::ip4;

// Runs `action` on its own thread and gives up waiting after 20 seconds, so a
// slow resolver cannot hang the test. The thread owns everything it touches
// (its copy of `action`, the promise and a socket environment of its own),
// since it may outlive the test.
std::string bounded_answer(std::function<std::string()> action) {
    auto outcome = std::make_shared<std::promise<std::string>>();
    auto answer = outcome->get_future();
    std::thread([action, outcome] {
        const environment::guard own_network;
        std::string text;
        const std::string raised = what_of([&] { text = action(); });
        outcome->set_value(raised == "nothing raised" ? text : raised);
    }).detach();
    if (answer.wait_for(std::chrono::seconds(20)) != std::future_status::ready) return "no answer within 20 s";
    return answer.get();
}

class ip4_test : public ::testing::Test {
protected:
    environment::guard network;
};

TEST_F(ip4_test, resolves_dotted_decimal_text_and_sets_the_port) {
    const ip4 address("127.0.0.1", 80);
    EXPECT_EQ(address.port(), 80);
    EXPECT_EQ(address.size(), 16);
    const auto* bytes = static_cast<const unsigned char*>(address.data());
    EXPECT_EQ(bytes[2], 0x00);
    EXPECT_EQ(bytes[3], 0x50);
    EXPECT_EQ(address.to_string(NI_NUMERICHOST), "127.0.0.1");
    EXPECT_EQ(ip4("127.0.0.1", 0).port(), 0);
}

TEST_F(ip4_test, resolves_localhost_to_a_loopback_address) {
    const ip4 address("localhost", 8080);
    EXPECT_EQ(static_cast<const unsigned char*>(address.data())[4], 127);
    EXPECT_EQ(address.port(), 8080);
}

TEST_F(ip4_test, lookups_that_give_no_ipv4_address_raise) {
    EXPECT_EQ(what_of([] { ip4("::1", 80); }), "internet.address[GetAddrInfoA() walk failed]");
    EXPECT_EQ(bounded_answer([] {
                  ip4("vantle-no-such-host.invalid", 80);
                  return std::string("nothing raised");
              }),
              "internet.address.host_not_found[GetAddrInfoA() failed]");
}

TEST_F(ip4_test, reverse_lookup_falls_back_to_the_numeric_text) {
    const ip4 address("192.0.2.1", 80);  // documentation range: no reverse name
    EXPECT_EQ(bounded_answer([address] { return address.to_string(NI_NAMEREQD); }), "192.0.2.1");
}

TEST_F(ip4_test, assign_takes_exactly_sixteen_bytes) {
    ip4 address("127.0.0.1", 80);
    const ip4 other("10.1.2.3", 99);
    unsigned char bytes[28] = {};
    for (const unsigned size : {15u, 28u, 0u}) {
        SCOPED_TRACE(size);
        EXPECT_EQ(what_of([&] { address.assign(bytes, size); }),
                  "internet.address.invalid_address_format[Size mismatch]");
        EXPECT_EQ(address, ip4("127.0.0.1", 80)) << "the previous address remains";
    }
    address.assign(other.data(), 16);
    EXPECT_EQ(address, other);
    EXPECT_EQ(address.to_string(NI_NUMERICHOST), "10.1.2.3");
}

TEST_F(ip4_test, orders_by_port_then_address) {
    const ip4 low_port("10.0.0.9", 80);
    const ip4 high_port("10.0.0.1", 81);
    EXPECT_TRUE(low_port < high_port);
    EXPECT_FALSE(high_port < low_port);
    EXPECT_TRUE(ip4("1.0.0.1", 81) < high_port);
    EXPECT_TRUE(ip4("10.0.0.1", 255) < ip4("10.0.0.1", 256)) << "ports compare as numbers";
    EXPECT_TRUE(low_port != high_port);
    const ip4 first, second;
    EXPECT_TRUE(first == second);
    EXPECT_FALSE(first < second);
    EXPECT_FALSE(second < first);
    EXPECT_EQ(first.to_string(NI_NUMERICHOST), "0.0.0.0");
}

TEST(ip4_codes, map_to_their_exceptions) {
    struct row {
        int code;
        std::string lookup;
        std::string reverse;
    };
    const row rows[] = {
        {WSANOTINITIALISED, "internet.environment.subsystem_not_ready[GetAddrInfoA() failed]",
         "internet.environment.subsystem_not_ready[GetNameInfoA() failed]"},
        {WSATYPE_NOT_FOUND, "internet.address.service_not_found[GetAddrInfoA() failed]",
         "internet.address[GetNameInfoA() returned status 0x0000277d]"},
        {WSAHOST_NOT_FOUND, "internet.address.host_not_found[GetAddrInfoA() failed]",
         "internet.address.host_not_found[GetNameInfoA() failed]"},
        {WSANO_DATA, "internet.address.host_not_found[GetAddrInfoA() failed]",
         "internet.address.host_not_found[GetNameInfoA() failed]"},
        {WSATRY_AGAIN, "internet.address[GetAddrInfoA() returned status 0x00002afa]",
         "internet.address[GetNameInfoA() returned status 0x00002afa]"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.code);
        EXPECT_EQ(what_of([&] { address::raise_lookup_error(r.code); }), r.lookup);
        EXPECT_EQ(what_of([&] { address::raise_reverse_lookup_error(r.code); }), r.reverse);
    }
}

}  // namespace
