// A kept body's capacity against its rules: grown_capacity never passes the
// announced length nor the largest string, gives at least what is needed
// when that is within both, grows by at most its factor (no capacity passes
// sixteen times the bytes held) and leaves a capacity that suffices alone;
// set_capacity keeps the bytes and gives exactly the capacity asked.
//
// Input: capacity, needed, announced length and largest string, eight bytes
// each, the announced length present when the next byte is odd; then a
// body's size and a capacity for set_capacity (two bytes and three bytes).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "check.hpp"
#include "internet/http/body_capacity.hpp"

namespace {

using namespace vantle::internet::http;

std::string described(std::size_t capacity, std::size_t needed, std::optional<std::uint64_t> announced,
                      std::size_t max_size, std::size_t grown) {
    return "capacity " + std::to_string(capacity) + ", needed " + std::to_string(needed) + ", announced " +
           (announced ? std::to_string(*announced) : "none") + ", max_size " + std::to_string(max_size) +
           ": grown to " + std::to_string(grown);
}

void check_growth(std::size_t capacity, std::size_t needed, std::optional<std::uint64_t> announced,
                  std::size_t max_size) {
    // A string's capacity is within its largest size, and an announced
    // length is never passed by the bytes it frames.
    if (capacity > max_size || (announced && needed > *announced)) return;
    const std::size_t grown = grown_capacity(capacity, needed, announced, max_size);
    const std::string what = described(capacity, needed, announced, max_size, grown);
    if (needed <= capacity) {
        FUZZ_CHECK(grown == capacity, what);
        return;
    }
    if (needed > max_size) return;  // no string holds it: nothing to give
    FUZZ_CHECK(grown >= needed, what);
    FUZZ_CHECK(grown <= max_size, what);
    if (announced) {
        FUZZ_CHECK(grown <= *announced, what);
        FUZZ_CHECK(needed > max_size / 16 || grown <= 16 * needed, what);
    } else {
        FUZZ_CHECK(grown <= std::max(needed, capacity > max_size / 2 ? max_size : 2 * capacity), what);
    }
}

void check_set_capacity(std::size_t size, std::size_t capacity) {
    std::string body;
    for (std::size_t at = 0; at < size; ++at) body += static_cast<char>('a' + at % 26);
    const std::string bytes = body;
    const std::size_t before = body.capacity();
    set_capacity(body, capacity);
    FUZZ_CHECK(body == bytes, "set_capacity(" + std::to_string(capacity) + ") lost the bytes");
    // The string's inline room is the least capacity it can have.
    const std::size_t expected = capacity < size ? before : std::max(capacity, std::string().capacity());
    FUZZ_CHECK(body.capacity() == expected, "set_capacity(" + std::to_string(capacity) + ") on " +
                                                std::to_string(size) + " bytes gave " +
                                                std::to_string(body.capacity()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::input_bytes input(data, size);
    const auto capacity = static_cast<std::size_t>(input.number(8));
    const auto needed = static_cast<std::size_t>(input.number(8));
    const std::uint64_t length = input.number(8);
    const auto max_size = static_cast<std::size_t>(input.number(8));
    const std::optional<std::uint64_t> announced = input.byte() % 2 ? std::optional<std::uint64_t>(length)
                                                                    : std::nullopt;
    check_growth(capacity, needed, announced, max_size);
    // The same rules at this machine's largest string.
    check_growth(capacity, needed, announced, std::string().max_size());

    const auto body_size = static_cast<std::size_t>(input.number(2));
    const auto asked = static_cast<std::size_t>(input.number(3) % (1024 * 1024 + 1));
    check_set_capacity(body_size, asked);
    return 0;
}
