#include "process/load_string.hpp"

#include <gtest/gtest.h>

namespace {

TEST(load_string, reads_the_programs_own_string_table) {
    EXPECT_EQ(vantle::load_string(1), L"short");
    EXPECT_EQ(vantle::load_string(2), L"caf\u00e9");
}

TEST(load_string, a_missing_string_is_empty) {
    EXPECT_EQ(vantle::load_string(7), L"");
    EXPECT_EQ(vantle::load_string(65535), L"");
}

TEST(load_string, a_text_longer_than_the_buffer_is_cut_to_8191_units) {
    const std::wstring text = vantle::load_string(9);
    EXPECT_EQ(text.size(), 8191u);
    EXPECT_EQ(text.find_first_not_of(L'x'), std::wstring::npos);
}

}  // namespace
