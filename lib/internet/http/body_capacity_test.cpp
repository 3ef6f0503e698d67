#include "internet/http/body_capacity.hpp"

#include <gtest/gtest.h>

namespace {

using namespace vantle::internet::http;

constexpr std::size_t mib = 1024 * 1024;

TEST(grown_capacity, never_passes_the_announced_length_nor_the_largest_string) {
    const std::size_t most = std::string().max_size();
    struct row {
        const char* name;
        std::size_t capacity;
        std::size_t needed;
        std::optional<std::uint64_t> announced;
        std::size_t grown;
        std::size_t largest = std::string().max_size();
    };
    const row rows[] = {
        {"room enough", 8 * mib, 8 * mib, 65 * mib + 1, 8 * mib},
        {"4 MiB + 1, just past the reservation", 4 * mib, 4 * mib + 1, 4 * mib + 1, 4 * mib + 1},
        {"65 MiB + 1, a step of eight", 4 * mib, 4 * mib + 1, 65 * mib + 1, 32 * mib},
        {"64 MiB, a step to half goes to the length", 4 * mib, 4 * mib + 1, 64 * mib, 64 * mib},
        {"65 MiB + 1, a step past half goes to the length", 32 * mib, 32 * mib + 1, 65 * mib + 1, 65 * mib + 1},
        {"a step beyond what the step gives", 1 * mib, 9 * mib, 65 * mib, 9 * mib},
        {"520 MiB from 32 MiB", 32 * mib, 32 * mib + 1, 520 * mib, 256 * mib},
        {"520 MiB from 256 MiB", 256 * mib, 256 * mib + 1, 520 * mib, 520 * mib},
        {"no length doubles", 64 * mib, 64 * mib + 1, std::nullopt, 128 * mib},
        {"no length, near the largest string", most / 2 + 1, most / 2 + 2, std::nullopt, most},
        {"no length, at the largest string", most - 1, most, std::nullopt, most},
        // As on 32 bits, where a length may pass the largest string.
        {"a length beyond the largest string", 1u << 30, (1u << 30) + 1, std::uint64_t{1} << 40, 0xFFFFFFFFu,
         0xFFFFFFFFu},
        {"a step beyond the largest string", 1u << 28, (1u << 28) + 1, std::uint64_t{1} << 40, 0x7FFFFFFFu,
         0x7FFFFFFFu},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(grown_capacity(r.capacity, r.needed, r.announced, r.largest), r.grown);
    }
}

TEST(set_capacity, gives_exactly_the_capacity_asked_and_keeps_the_bytes) {
    for (const std::size_t asked : {16u, 29u, 30u, 100u, 4u * 1024 * 1024 + 1}) {
        SCOPED_TRACE(asked);
        std::string body = "some bytes";
        set_capacity(body, asked);
        EXPECT_EQ(body.capacity(), asked);
        EXPECT_EQ(body, "some bytes");
        // Growing again from a string that has grown, where reserve() doubles.
        set_capacity(body, asked + 1);
        EXPECT_EQ(body.capacity(), asked + 1);
        EXPECT_EQ(body, "some bytes");
    }
    std::string longer(40, 'x');
    set_capacity(longer, 20);
    EXPECT_EQ(longer, std::string(40, 'x')) << "a capacity below the size changes nothing";
}

}  // namespace
