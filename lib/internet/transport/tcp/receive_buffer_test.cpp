#include "internet/transport/tcp/receive_buffer.hpp"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

namespace {

using vantle::internet::transport::tcp::receive_buffer;

// Distinct bytes for each position and source, so that a byte read from the
// wrong place shows.
std::string pattern(char first, std::size_t count) {
    std::string bytes(count, '\0');
    for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<char>(first + static_cast<char>(i % 61));
    return bytes;
}

std::string contents(const receive_buffer& buffer) { return std::string(buffer.data(), buffer.size()); }

// Every combination of unread bytes before a prepare, space asked, count
// committed and count consumed, each at 0, 1, n-1, n and n+1: the bytes read
// back are the bytes written, counts beyond the contract are cut, and the
// block grows only when the unread bytes and the asked space do not fit.
TEST(receive_buffer, gives_back_the_bytes_written_for_every_count) {
    const std::size_t n = 16;
    const std::size_t sizes[] = {0, 1, n - 1, n, n + 1};
    for (const std::size_t unread : sizes) {
        for (const std::size_t asked : sizes) {
            for (const std::size_t committed : sizes) {
                for (const std::size_t consumed : sizes) {
                    SCOPED_TRACE("unread " + std::to_string(unread) + ", asked " + std::to_string(asked) +
                                 ", committed " + std::to_string(committed) + ", consumed " + std::to_string(consumed));
                    receive_buffer buffer;
                    // The unread bytes sit behind n consumed ones, so that a
                    // prepare has to move or copy them.
                    const std::string first = pattern('A', n + unread);
                    buffer.append(first.data(), first.size());
                    buffer.consume(n);
                    std::string expected = first.substr(n);
                    ASSERT_EQ(contents(buffer), expected);

                    const std::size_t capacity_before = buffer.capacity();
                    const std::string second = pattern('a', asked);
                    std::copy(second.begin(), second.end(), buffer.prepare(asked));
                    buffer.commit(committed);
                    expected += second.substr(0, std::min(committed, asked));
                    EXPECT_EQ(contents(buffer), expected);
                    EXPECT_LE(buffer.capacity(), std::max(capacity_before, unread + asked + asked / 8));

                    buffer.consume(consumed);
                    expected.erase(0, std::min(consumed, expected.size()));
                    EXPECT_EQ(contents(buffer), expected);
                    EXPECT_EQ(buffer.empty(), expected.empty());

                    buffer.commit(1);  // nothing prepared any more: no change
                    EXPECT_EQ(contents(buffer), expected);
                }
            }
        }
    }
}

// A receive that leaves a few bytes unread (a chunk-size line cut in two)
// moves them down: the block stays at one receive and its slack, where
// doubling made it settle at two receives.
TEST(receive_buffer, a_few_unread_bytes_do_not_make_the_block_grow) {
    const std::size_t receive = 256 * 1024;
    receive_buffer buffer;
    for (std::size_t left = 1; left <= 64; ++left) {
        SCOPED_TRACE(left);
        std::fill_n(buffer.prepare(receive), receive, 'x');
        buffer.commit(receive);
        buffer.consume(buffer.size() - left);
        EXPECT_LE(buffer.capacity(), receive + receive / receive_buffer::slack_divisor);
    }
    EXPECT_EQ(buffer.size(), 64u);
}

// A count that no block can hold beside the unread bytes is refused before
// anything changes: with its slack it once wrapped past the top of size_t
// into a block of a few bytes, which the caller then wrote past.
TEST(receive_buffer, refuses_a_count_past_the_largest_block) {
    const std::size_t most = std::numeric_limits<std::size_t>::max();
    const std::size_t divisor = receive_buffer::slack_divisor;
    struct row {
        const char* name;
        std::size_t count;
    };
    const row rows[] = {
        {"the largest count", most},
        {"the slack wraps to a few bytes", most / (divisor + 1) * divisor + divisor},
        {"just past the largest array", static_cast<std::size_t>(std::numeric_limits<std::ptrdiff_t>::max()) - 5},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        receive_buffer buffer;
        const std::string unread = pattern('A', 6);
        buffer.append(unread.data(), unread.size());
        const std::size_t capacity = buffer.capacity();
        EXPECT_THROW(buffer.prepare(r.count), std::length_error);
        EXPECT_EQ(contents(buffer), unread);
        EXPECT_EQ(buffer.capacity(), capacity);
        buffer.commit(r.count);  // nothing was prepared
        EXPECT_EQ(contents(buffer), unread);
    }
}

}  // namespace
