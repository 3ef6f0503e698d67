#include "registry/value_bytes.hpp"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace vantle::registry2;

// The what() of the registry exception that `action` raises, or a text
// that says it raised none.
std::string registry_what(const std::function<void()>& action) {
    try {
        action();
    } catch (const generic& failure) {
        return failure.what();
    }
    return "nothing raised";
}

std::vector<unsigned char> bytes_of(const std::string& text) { return {text.begin(), text.end()}; }

TEST(value_bytes, text_is_the_whole_units_less_one_stored_terminator) {
    struct row {
        const char* name;
        std::string stored;  // the value's bytes, as another program wrote them
        std::u16string read;
    };
    const std::vector<row> rows = {
        {"with terminator", std::string("a\0b\0c\0\0\0", 8), u"abc"},
        {"without terminator", std::string("a\0b\0c\0", 6), u"abc"},
        {"two terminators keep one", std::string("a\0b\0\0\0\0\0", 8), std::u16string(u"ab\0", 3)},
        {"only a terminator", std::string("\0\0", 2), u""},
        {"size 0", std::string(), u""},
        {"one byte is no unit", std::string("a", 1), u""},
        {"odd size: the last byte is no unit", std::string("a\0b\0c", 5), u"ab"},
        {"odd size after a terminator", std::string("a\0\0\0x", 5), u"a"},
        {"odd zero byte after the text", std::string("a\0b\0\0", 5), u"ab"},
        {"a zero inside stays", std::string("a\0\0\0b\0\0\0", 8), std::u16string(u"a\0b", 3)},
        {"a zero byte of a unit is no terminator", std::string("\0a", 2), u"\u6100"},
        {"least significant byte first", std::string("\xe9\x00\x2d\x4e\x3d\xd8\x00\xde", 8),
         u"\u00e9\u4e2d\xd83d\xde00"},
        {"a unit of all ones", std::string("\xff\xff\0\0", 4), u"\uffff"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        const std::vector<unsigned char> stored = bytes_of(r.stored);
        const std::wstring text = text_of_bytes(stored.data(), stored.size());
        // Unit by unit, so that it holds where wchar_t has 32 bits too.
        ASSERT_EQ(text.size(), r.read.size());
        for (std::size_t at = 0; at < text.size(); ++at) {
            EXPECT_EQ(static_cast<std::uint32_t>(text[at]), static_cast<std::uint32_t>(r.read[at])) << "unit " << at;
        }
    }
}

TEST(value_bytes, reads_accept_their_own_type_and_text_to_expand_as_text) {
    struct row {
        std::uint32_t found;
        std::uint32_t expected;
        const char* raised;  // empty when the type fits
    };
    const std::vector<row> rows = {
        {value_type::string, value_type::string, ""},
        {value_type::expand_string, value_type::string, ""},
        {value_type::dword, value_type::dword, ""},
        {value_type::none, value_type::string, "registry2.value_error[Not found: value \"v\"]"},
        {value_type::none, value_type::dword, "registry2.value_error[Not found: value \"v\"]"},
        {value_type::dword, value_type::string,
         "registry2.type_mismatch[Type mismatch: value \"v\" expected 1 found 4]"},
        {value_type::string, value_type::dword,
         "registry2.type_mismatch[Type mismatch: value \"v\" expected 4 found 1]"},
        {value_type::expand_string, value_type::dword,
         "registry2.type_mismatch[Type mismatch: value \"v\" expected 4 found 2]"},
        // Text is no text to expand, and no other type is text.
        {value_type::string, value_type::expand_string,
         "registry2.type_mismatch[Type mismatch: value \"v\" expected 2 found 1]"},
        {3, value_type::string, "registry2.type_mismatch[Type mismatch: value \"v\" expected 1 found 3]"},
        {5, value_type::dword, "registry2.type_mismatch[Type mismatch: value \"v\" expected 4 found 5]"},
        {7, value_type::string, "registry2.type_mismatch[Type mismatch: value \"v\" expected 1 found 7]"},
        {11, value_type::dword, "registry2.type_mismatch[Type mismatch: value \"v\" expected 4 found 11]"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(std::to_string(r.found) + " read as " + std::to_string(r.expected));
        const bool fits = *r.raised == '\0';
        EXPECT_EQ(type_fits(r.found, r.expected), fits);
        if (!fits) {
            EXPECT_EQ(registry_what([&] { raise_type_error(r.found, r.expected, "v"); }), r.raised);
        }
    }
}

TEST(value_bytes, messages_name_the_value_as_given) {
    EXPECT_EQ(registry_what([] { raise_size_mismatch(4, 8, "eight"); }),
              "registry2.size_mismatch[Size mismatch: value \"eight\" expected 4 found 8]");
    EXPECT_EQ(registry_what([] { raise_type_error(value_type::none, value_type::string, "caf\xE9 %s"); }),
              "registry2.value_error[Not found: value \"caf\xE9 %s\"]");
    EXPECT_EQ(registry_what([] { raise_expansion_error("long", expansion_cut_error); }),
              "registry2.value_error[ExpandEnvironmentStrings() failed: value \"long\" (122)]");
}

// The system reads at most 32,766 units of a source, and a result that
// reaches that length may have been cut: both are refused at the limit.
TEST(value_bytes, expansions_are_refused_from_the_length_the_system_may_cut) {
    struct row {
        std::size_t units;
        bool source_fits;
        bool whole;
    };
    const std::vector<row> rows = {
        {0, true, true},
        {32765, true, true},   // the longest whole result
        {32766, true, false},  // a source read whole, a result that may be cut
        {32767, false, false},
        {32768, false, false},
        {expansion_buffer_units, false, false},
        {static_cast<std::size_t>(-1), false, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.units);
        EXPECT_EQ(expansion_source_fits(r.units), r.source_fits);
        EXPECT_EQ(expansion_is_whole(r.units), r.whole);
    }
    // The buffer holds every whole result and its terminator.
    EXPECT_GE(expansion_buffer_units, expansion_limit_units);
}

}  // namespace
