#include "coding/translate.hpp"

#include <gtest/gtest.h>

namespace {

using namespace vantle::coding::translate;

TEST(encode, gives_two_lower_case_digits_per_byte) {
    EXPECT_EQ(encode("abc"), "616263");
    EXPECT_EQ(encode("\xE9"), "e9");
    EXPECT_EQ(encode(std::string("\0\xFF\x0A", 3)), "00ff0a");
    EXPECT_EQ(encode(""), "");
}

TEST(decode, accumulates_hexadecimal_digits) {
    struct row {
        std::string text;
        std::uint64_t start;
        std::uint64_t result;
    };
    const row rows[] = {
        {"1A", 0, 26},
        {"1a", 0, 26},
        {"ABCDEF", 0, 0xABCDEF},
        {"abcdef", 0, 0xABCDEF},
        {"ff", 1, 511},
        {"", 7, 7},
        {"ffffffffffffffff", 0, 0xFFFFFFFFFFFFFFFFull},
        {"11111111111111111", 0, 0x1111111111111111ull},  // seventeen digits wrap
        {"0000000000000000000000001", 0, 1},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.text);
        std::uint64_t number = r.start;
        decode(r.text, number);
        EXPECT_EQ(number, r.result);
    }
}

TEST(decode, stops_at_the_first_byte_outside_the_alphabet) {
    struct row {
        std::string text;
        std::string what;
        std::uint64_t before;
    };
    const row rows[] = {
        {"1A;ext", "translate.invalid_codeword[Invalid Codeword 0x3B]", 26},
        {"\xE9", "translate.invalid_codeword[Invalid Codeword 0xE9]", 0},
        {" 1", "translate.invalid_codeword[Invalid Codeword 0x20]", 0},
        {"0x1", "translate.invalid_codeword[Invalid Codeword 0x78]", 0},
        {"g", "translate.invalid_codeword[Invalid Codeword 0x67]", 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        std::uint64_t number = 0;
        try {
            decode(r.text, number);
            ADD_FAILURE() << "nothing raised";
        } catch (const invalid_codeword& failure) {
            EXPECT_EQ(failure.what(), r.what);
        }
        EXPECT_EQ(number, r.before);
    }
}

}  // namespace
