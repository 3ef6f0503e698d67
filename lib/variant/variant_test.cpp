#include "variant/variant.hpp"

#include <gtest/gtest.h>

namespace {

using vantle::variant;

TEST(variant, reads_decimal_text_as_an_integer) {
    struct row {
        std::string text;
        int value;
    };
    const row rows[] = {
        {"200", 200},
        {"8080/path", 8080},
        {"letters", 0},
        {"", 0},
        {"   42", 42},
        {"\t\n\v\f\r 7", 7},
        {"-1", -1},
        {"+15", 15},
        {"99999999999", 2147483647},
        {"-99999999999", -2147483647 - 1},
        {"2147483647", 2147483647},
        {"12 34", 12},
        // Decimal whatever the text looks like: no octal, no hexadecimal.
        {"010", 10},
        {"0x10", 0},
        {"-010", -10},
        {"- 5", 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.text);
        const variant value(r.text);
        EXPECT_EQ(value.kind(), variant::kind_type::narrow_string);
        EXPECT_EQ(value.as_integer(), r.value);
    }
    EXPECT_EQ(variant(std::wstring(L" -300x")).as_integer(), -300);
}

TEST(variant, other_kinds_convert_as_well) {
    EXPECT_EQ(variant().as_integer(), 0);
    EXPECT_EQ(variant(-12).as_integer(), -12);
    EXPECT_EQ(variant(2.9f).as_integer(), 2);
    EXPECT_EQ(variant(-2.9f).as_integer(), -2);
    EXPECT_EQ(variant(1e20f).as_integer(), 2147483647);
}

TEST(variant, copies_own_their_strings) {
    variant original(std::string("123"));
    variant copy(original);
    variant assigned(5);
    assigned = original;
    original = variant(std::string("9"));  // the first string is released here
    EXPECT_EQ(copy.as_integer(), 123);
    EXPECT_EQ(assigned.as_integer(), 123);
    EXPECT_EQ(original.as_integer(), 9);
    const variant& itself = assigned;  // self-assignment as it comes in real code, through a reference
    assigned = itself;
    EXPECT_EQ(assigned.as_integer(), 123);
}

}  // namespace
