#include "internet/transport/tcp/receive_buffer.hpp"

#include <algorithm>
#include <cstdint>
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

// Space asked that, with the unread bytes, no size_t can count: the sum
// wrapped to a few bytes, and the buffer handed out room for far fewer
// than it promised.
TEST(receive_buffer, refuses_space_past_the_largest_block_and_changes_nothing) {
    const std::size_t most = std::numeric_limits<std::size_t>::max();
    struct row {
        std::size_t unread;
        std::size_t asked;
    };
    const std::size_t largest = PTRDIFF_MAX;
    // The last row passes the largest array only with the unread bytes.
    const row rows[] = {{1, most}, {16, most - 15}, {16, most}, {16, largest - 15}};
    for (const row& r : rows) {
        SCOPED_TRACE("unread " + std::to_string(r.unread) + ", asked " + std::to_string(r.asked));
        receive_buffer buffer;
        const std::string unread = pattern('A', r.unread);
        buffer.append(unread.data(), unread.size());
        const std::size_t capacity_before = buffer.capacity();
        EXPECT_THROW(buffer.prepare(r.asked), std::length_error);
        EXPECT_EQ(contents(buffer), unread);
        EXPECT_EQ(buffer.capacity(), capacity_before);
        buffer.commit(r.asked);
        EXPECT_EQ(contents(buffer), unread) << "a refused prepare let a commit through";
    }
}

// The block a prepare grows to near the largest array: the unread bytes
// count towards it, and the slack is cut to what is left below it. (Such
// blocks are only reckoned here, never allocated.)
TEST(receive_buffer, grows_to_the_asked_bytes_and_a_slack_within_the_largest_array) {
    const std::size_t largest = PTRDIFF_MAX;
    const std::size_t slack = receive_buffer::slack_divisor;
    struct row {
        std::size_t unread;
        std::size_t asked;
        std::size_t block;  // 0: refused
    };
    const row rows[] = {
        {16, 800, 16 + 800 + 800 / slack},
        {16, largest - 16 - 800, largest},
        {16, largest - 16, largest},
        {16, largest - 15, 0},
        {0, largest, largest},
        {largest + 1, 0, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE("unread " + std::to_string(r.unread) + ", asked " + std::to_string(r.asked));
        if (r.block) {
            EXPECT_EQ(receive_buffer::grown_block_size(r.unread, r.asked), r.block);
        } else {
            EXPECT_THROW(receive_buffer::grown_block_size(r.unread, r.asked), std::length_error);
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

}  // namespace
