// The code words: what encode gives decodes to the bytes it was given, and
// arbitrary text either decodes to the number its digits spell or raises
// invalid_codeword, with a short message that names the first byte that is
// no digit.
#include <cstddef>
#include <cstdint>
#include <string>

#include "check.hpp"
#include "coding/translate.hpp"
#include "text/search.hpp"

namespace {

using namespace vantle::coding;

bool is_lower_digit(char byte) { return (byte >= '0' && byte <= '9') || (byte >= 'a' && byte <= 'f'); }

int digit_value(char byte) {
    if (byte >= '0' && byte <= '9') return byte - '0';
    if (byte >= 'a' && byte <= 'f') return byte - 'a' + 10;
    if (byte >= 'A' && byte <= 'F') return byte - 'A' + 10;
    return -1;
}

// The number `start` followed by the digits of `text` spell, modulo 2^64.
std::uint64_t spelt(std::uint64_t start, const std::string& text) {
    for (const char byte : text) start = start * 16 + static_cast<std::uint64_t>(digit_value(byte));
    return start;
}

// The last sixteen digits of `text`, lowered, with zeros in front to make
// sixteen.
std::string last_sixteen(const std::string& text) {
    const std::string lowered = vantle::to_lower(text);
    if (lowered.size() >= 16) return lowered.substr(lowered.size() - 16);
    return std::string(16 - lowered.size(), '0') + lowered;
}

std::string big_endian(std::uint64_t number) {
    std::string bytes(8, '\0');
    for (int at = 7; at >= 0; --at, number >>= 8)
        bytes[static_cast<std::size_t>(at)] = static_cast<char>(number & 0xFF);
    return bytes;
}

void check_round_trip(const std::string& bytes) {
    const std::string text = translate::encode(bytes);
    FUZZ_CHECK(text.size() == 2 * bytes.size(), "encoded as " + std::to_string(text.size()) + " digits");
    for (const char byte : text) FUZZ_CHECK(is_lower_digit(byte), "encoded as " + fuzz::shown(text));
    // The bytes, as a number: the last eight of them, high byte first.
    std::uint64_t expected = 0;
    for (const char byte : bytes) expected = (expected << 8) | static_cast<unsigned char>(byte);
    std::uint64_t number = 0;
    translate::decode(text, number);
    FUZZ_CHECK(number == expected, "decoded " + fuzz::shown(text) + " as " + std::to_string(number));
    // Either letter case decodes alike.
    std::string upper = text;
    for (char& byte : upper) {
        if (byte >= 'a' && byte <= 'f') byte = static_cast<char>(byte - 'a' + 'A');
    }
    number = 0;
    translate::decode(upper, number);
    FUZZ_CHECK(number == expected, "decoded " + fuzz::shown(upper) + " as " + std::to_string(number));
}

void check_any_text(const std::string& text, std::uint64_t start) {
    std::size_t first_other = 0;
    while (first_other < text.size() && digit_value(text[first_other]) >= 0) ++first_other;
    std::uint64_t number = start;
    try {
        translate::decode(text, number);
    } catch (const translate::invalid_codeword& failure) {
        FUZZ_CHECK(first_other < text.size(), std::string("raised ") + failure.what() + " for digits only");
        const char* const hex = "0123456789ABCDEF";
        const auto other = static_cast<unsigned char>(text[first_other]);
        const std::string expected = std::string("translate.invalid_codeword[Invalid Codeword 0x") + hex[other >> 4] +
                                     hex[other & 15] + "]";
        FUZZ_CHECK(failure.what() == expected, std::string("raised ") + fuzz::shown(failure.what()));
        FUZZ_CHECK(number == spelt(start, text.substr(0, first_other)),
                   "left " + std::to_string(number) + " after the digits before the failure");
        return;
    }
    FUZZ_CHECK(first_other == text.size(), "decoded " + fuzz::shown(text) + " without a failure");
    FUZZ_CHECK(number == spelt(start, text), "decoded " + fuzz::shown(text) + " as " + std::to_string(number));
    if (start == 0) {
        FUZZ_CHECK(translate::encode(big_endian(number)) == last_sixteen(text),
                   "decoded " + fuzz::shown(text) + " as " + std::to_string(number));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    check_round_trip(bytes);
    check_any_text(bytes, 0);
    fuzz::input_bytes input(data, size);
    const std::uint64_t start = input.number(8);
    check_any_text(input.rest(), start);
    return 0;
}
