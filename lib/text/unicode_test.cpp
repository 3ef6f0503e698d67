#include "text/unicode.hpp"

#include <functional>

#include <windows.h>

#include <gtest/gtest.h>

namespace {

using namespace vantle::unicode;

constexpr std::uint32_t unsupported_codepage = 12345;

TEST(unicode, empty_input_is_empty_for_every_code_page) {
    for (const std::uint32_t codepage : {0u, 1252u, 65001u, unsupported_codepage, direct_codepage}) {
        SCOPED_TRACE(codepage);
        EXPECT_EQ(to_narrow(L"", codepage), "");
        EXPECT_EQ(to_wide("", codepage), L"");
    }
    EXPECT_EQ(to_utf8(""), "");
}

TEST(unicode, direct_code_page_maps_bytes_to_units_of_the_same_value) {
    EXPECT_EQ(to_narrow(L"\u00e9", direct_codepage), "\xE9");
    EXPECT_EQ(to_wide("\xFF", direct_codepage), L"\u00ff");
    EXPECT_EQ(to_wide(std::string("a\0b", 3), direct_codepage), std::wstring(L"a\0b", 3));
    EXPECT_THROW(to_narrow(L"ab\u0100", direct_codepage), unmappable_character);

    std::string every_byte;
    for (int byte = 0; byte < 256; ++byte) every_byte += static_cast<char>(byte);
    EXPECT_EQ(to_narrow(to_wide(every_byte, direct_codepage), direct_codepage), every_byte);
}

TEST(unicode, converts_through_system_code_pages) {
    EXPECT_EQ(to_narrow(L"caf\u00e9", 1252), "caf\xE9");
    EXPECT_EQ(to_wide("caf\xE9", 1252), L"caf\u00e9");
    EXPECT_EQ(to_narrow(L"\u4e2d\u6587", 65001), "\xE4\xB8\xAD\xE6\x96\x87");
    EXPECT_EQ(to_narrow(L"\U0001F600", 65001), "\xF0\x9F\x98\x80");  // a surrogate pair
    EXPECT_EQ(to_wide("\xF0\x9F\x98\x80", 65001), L"\U0001F600");
    EXPECT_EQ(to_narrow(L"\u65e5\u672c", 932), "\x93\xFA\x96\x7B");
    EXPECT_EQ(to_wide("\x93\xFA\x96\x7B", 932), L"\u65e5\u672c");
}

TEST(unicode, to_utf8_reencodes_ansi_text) {
    ASSERT_EQ(GetACP(), 1252u) << "the prefix's ANSI code page";
    EXPECT_EQ(to_utf8("\xE9"), "\xC3\xA9");
    EXPECT_EQ(to_utf8("/a b"), "/a b");
}

template <class expected>
void expect_raises(const std::function<void()>& convert) {
    try {
        convert();
        ADD_FAILURE() << "nothing raised";
    } catch (const expected& failure) {
        EXPECT_STREQ(failure.message(), "");
    } catch (const std::exception& other) {
        ADD_FAILURE() << "raised " << other.what();
    }
}

TEST(unicode, failures_raise_their_class_with_an_empty_message) {
    expect_raises<unmappable_character>([] { to_narrow(L"\u4e2d", 1252); });
    expect_raises<unmappable_character>([] { to_narrow(L"ok \u4e2d", 0); });
    expect_raises<unmappable_character>([] { to_wide("\x81\x20", 932); });
    expect_raises<invalid_codepage>([] { to_narrow(L"x", unsupported_codepage); });
    expect_raises<invalid_codepage>([] { to_wide("x", unsupported_codepage); });
    expect_raises<unmappable_character>([] { to_narrow(L"\u0100", direct_codepage); });
}

TEST(unicode, with_replacement_a_missing_character_becomes_the_default_one) {
    using vantle::unicode::to_narrow_with_replacement;
    EXPECT_EQ(to_narrow_with_replacement(L"Kaspersky \u4e2d\u6587 Anti-Virus", 1252), "Kaspersky ?? Anti-Virus");
    EXPECT_EQ(to_narrow_with_replacement(L"caf\u00e9", 1252), "caf\xe9");
    EXPECT_EQ(to_narrow_with_replacement(L"\u0100", vantle::unicode::direct_codepage), "?");
    EXPECT_EQ(to_narrow_with_replacement(L"", 1252), "");
    EXPECT_THROW(to_narrow_with_replacement(L"x", 4711), vantle::unicode::invalid_codepage);
}

TEST(unicode, utf8_runs_without_error_detection) {
    // Invalid in code page 932 and in UTF-8 alike; UTF-8 replaces instead of failing.
    EXPECT_NO_THROW(to_wide("\x81\x20", 65001));
    EXPECT_NO_THROW(to_wide("\xC3", 65001));
}

TEST(unicode, unmappable_failure_reads_as_its_dotted_name) {
    try {
        to_narrow(L"\u4e2d", 1252);
        FAIL();
    } catch (const std::exception& failure) {
        EXPECT_STREQ(failure.what(), "unicode.unmappable_character[]");
    }
}

}  // namespace
