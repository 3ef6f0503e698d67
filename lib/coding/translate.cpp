#include "coding/translate.hpp"

#include <array>

#include "core/format.hpp"

namespace vantle::coding::translate {
namespace {

constexpr char alphabet[] = "0123456789abcdef";
constexpr int invalid = -1;

constexpr std::array<int, 256> decoding_table() {
    std::array<int, 256> table{};
    for (int& entry : table) entry = invalid;
    for (int digit = 0; digit < 10; ++digit) table['0' + digit] = digit;
    for (int letter = 0; letter < 6; ++letter) {
        table['a' + letter] = 10 + letter;
        table['A' + letter] = 10 + letter;
    }
    return table;
}

constexpr std::array<int, 256> digit_values = decoding_table();

}  // namespace

std::string encode(const std::string& bytes) {
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const char byte : bytes) {
        const auto value = static_cast<unsigned char>(byte);
        text += alphabet[value >> 4];
        text += alphabet[value & 0x0F];
    }
    return text;
}

void decode(const std::string& text, std::uint64_t& number) {
    for (const char byte : text) {
        const auto value = static_cast<unsigned char>(byte);
        const int digit = digit_values[value];
        if (digit == invalid) throw invalid_codeword(format("Invalid Codeword 0x%.2X", static_cast<unsigned>(value)));
        number = number * 16 + static_cast<std::uint64_t>(digit);
    }
}

}  // namespace vantle::coding::translate
