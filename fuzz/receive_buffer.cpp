// The receive buffer driven by a sequence of operations decoded from the
// input, beside a model that is a string of the unread bytes. After each
// operation the buffer holds the model's bytes, and its block is no larger
// than its header allows: it grows only when the unread bytes and the
// space asked do not fit, and then to exactly those plus the slack.
//
// Input: operations, each an opcode byte (modulo 6) and its operands:
// 0 prepare n (two bytes) and write n bytes there; 1 commit m (two bytes);
// 2 append n (one byte) bytes taken from the input; 3 consume k (two bytes;
// with the high bit set, a count beyond any size); 4 clear; 5 prepare a
// count for which the unread bytes, the count and its slack pass the top of
// size_t: one byte chooses from where, two bytes how far from there.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>

#include "check.hpp"
#include "internet/transport/tcp/receive_buffer.hpp"

namespace {

using vantle::internet::transport::tcp::receive_buffer;

constexpr std::size_t most = std::numeric_limits<std::size_t>::max();

std::string contents(const receive_buffer& buffer) { return std::string(buffer.data(), buffer.size()); }

class checked_buffer {
public:
    void prepare(std::size_t count) {
        const std::size_t capacity_before = buffer_.capacity();
        char* const space = buffer_.prepare(count);
        check_prepared(count, capacity_before);
        // Bytes that differ from their neighbours, so that a byte out of
        // place shows.
        static const std::string cycle = [] {
            std::string bytes;
            for (std::size_t at = 0; at < 65536 + 61; ++at) bytes += static_cast<char>('A' + at % 61);
            return bytes;
        }();
        pending_ = cycle.substr(written_ % 61, count);
        written_ += count;
        std::copy(pending_.begin(), pending_.end(), space);
        check("prepare " + std::to_string(count));
    }
    void commit(std::size_t count) {
        buffer_.commit(count);
        model_ += pending_.substr(0, std::min(count, pending_.size()));
        pending_.clear();
        check("commit " + std::to_string(count));
    }
    void append(const std::string& bytes) {
        const std::size_t capacity_before = buffer_.capacity();
        buffer_.append(bytes.data(), bytes.size());
        // Appending nothing touches nothing; appending bytes prepares and
        // commits them, so that nothing is left to commit.
        if (!bytes.empty()) {
            check_prepared(0, capacity_before, bytes.size());
            pending_.clear();
        }
        model_ += bytes;
        check("append " + std::to_string(bytes.size()));
    }
    void consume(std::size_t count) {
        buffer_.consume(count);
        model_.erase(0, std::min(count, model_.size()));
        // An emptied buffer starts again at the front: what was prepared is gone.
        if (model_.empty()) pending_.clear();
        check("consume " + std::to_string(count));
    }
    void clear() {
        buffer_.clear();
        model_.clear();
        pending_.clear();
        check("clear");
    }
    // A count that no block can offer: refused, the buffer unchanged, or
    // given in full (which cannot be).
    void prepare_beyond(std::size_t count) {
        const std::size_t capacity_before = buffer_.capacity();
        try {
            buffer_.prepare(count);
        } catch (const std::length_error&) {
            check("a refused prepare " + std::to_string(count));
            return;
        } catch (const std::bad_alloc&) {
            check("a refused prepare " + std::to_string(count));
            return;
        }
        check_prepared(count, capacity_before);
        FUZZ_CHECK(false, "prepare " + std::to_string(count) + " gave a block of " +
                              std::to_string(buffer_.capacity()) + " bytes");
    }

private:
    // After a prepare of `count` (an append of `appended` bytes prepares as
    // much): room for it after the unread bytes, and a block grown only
    // when it had to, to what was asked plus the slack.
    void check_prepared(std::size_t count, std::size_t capacity_before, std::size_t appended = 0) {
        const std::size_t asked = appended ? appended : count;
        const std::size_t unread = model_.size();
        const std::size_t room = buffer_.capacity() - appended - unread;
        FUZZ_CHECK(buffer_.capacity() >= unread + appended && room >= count,
                   "room for " + std::to_string(room) + " bytes after asking for " + std::to_string(asked));
        if (capacity_before >= unread + asked || asked > most / 2) return;
        const std::size_t grown = unread + asked + asked / receive_buffer::slack_divisor;
        FUZZ_CHECK(buffer_.capacity() <= std::max(capacity_before, grown),
                   "a block of " + std::to_string(buffer_.capacity()) + " bytes for " + std::to_string(unread) +
                       " unread and " + std::to_string(asked) + " asked");
    }
    void check(const std::string& step) {
        FUZZ_CHECK(buffer_.size() == model_.size() && contents(buffer_) == model_,
                   "after " + step + ": " + fuzz::shown(contents(buffer_)) + ", not " + fuzz::shown(model_));
        FUZZ_CHECK(buffer_.empty() == model_.empty(), "after " + step + ": empty() is wrong");
    }

    receive_buffer buffer_;
    std::string model_;
    std::string pending_;  // what the last prepare wrote, until committed
    std::size_t written_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::input_bytes input(data, size);
    checked_buffer buffer;
    while (!input.empty()) {
        switch (input.byte() % 6) {
        case 0: buffer.prepare(static_cast<std::size_t>(input.number(2))); break;
        case 1: buffer.commit(static_cast<std::size_t>(input.number(2))); break;
        case 2: buffer.append(input.take(input.byte())); break;
        case 3: {
            const std::size_t count = static_cast<std::size_t>(input.number(2));
            buffer.consume(count & 0x8000 ? most - (count & 0x7FFF) : count);
            break;
        }
        case 4: buffer.clear(); break;
        case 5: {
            // From the top down, or up from where the count and its slack
            // alone reach the top.
            const std::size_t divisor = receive_buffer::slack_divisor;
            const bool from_the_top = input.byte() % 2 == 0;
            const auto distance = static_cast<std::size_t>(input.number(2));
            buffer.prepare_beyond(from_the_top ? most - distance : most / (divisor + 1) * divisor + distance);
            break;
        }
        }
    }
    return 0;
}
