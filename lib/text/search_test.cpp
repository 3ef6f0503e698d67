#include "text/search.hpp"

#include <gtest/gtest.h>

namespace {

using vantle::contains;
using vantle::ends_with;
using vantle::equal_nocase;
using vantle::less_nocase;
using vantle::split;
using vantle::starts_with;
using vantle::to_lower;

TEST(to_lower, changes_ascii_letters_only) {
    EXPECT_EQ(to_lower("Norton AntiVirus"), "norton antivirus");
    EXPECT_EQ(to_lower("@[`{AZaz09"), "@[`{azaz09");
    EXPECT_EQ(to_lower("\xC4\xD6X"), "\xC4\xD6x");
    EXPECT_EQ(to_lower(std::string("A\0B", 3)), std::string("a\0b", 3));
}

struct affix_case {
    const char* name;
    std::string text;
    std::string piece;
    bool starts;
    bool ends;
    bool inside;
};

TEST(affixes, match_byte_for_byte) {
    const affix_case cases[] = {
        {"text shorter than piece", "norton", "norton antivirus", false, false, false},
        {"equal", "avg", "avg", true, true, true},
        {"prefix", "avg free", "avg", true, false, true},
        {"suffix", "C:\\Tools\\", "\\", false, true, true},
        {"middle", "avg free", "g f", false, false, true},
        {"case differs", "Norton", "norton", false, false, false},
        {"empty piece", "anything", "", true, true, true},
        {"both empty", "", "", true, true, true},
        {"empty text", "", "a", false, false, false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(starts_with(row.text, row.piece), row.starts);
        EXPECT_EQ(ends_with(row.text, row.piece), row.ends);
        EXPECT_EQ(contains(row.text, row.piece), row.inside);
    }
}

TEST(nocase, compares_lowered_bytes) {
    EXPECT_TRUE(equal_nocase("Chunked", "chunked"));
    EXPECT_FALSE(equal_nocase("chunked", "chunked "));
    EXPECT_FALSE(equal_nocase("\xC4", "\xE4"));  // not an ASCII letter pair

    EXPECT_FALSE(less_nocase("Host", "connection"));
    EXPECT_TRUE(less_nocase("connection", "Host"));
    EXPECT_FALSE(less_nocase("HOST", "host"));
    EXPECT_FALSE(less_nocase("host", "HOST"));
    EXPECT_TRUE(less_nocase("Host", "host-name"));  // shorter first at equal bytes
    EXPECT_TRUE(less_nocase("z", "\x80"));          // bytes compare unsigned
}

TEST(printable, shows_every_byte_outside_printable_ascii_as_a_question_mark) {
    EXPECT_EQ(vantle::printable(" ~az09"), " ~az09");
    EXPECT_EQ(vantle::printable(std::string("\x1b]0;x\x07\0\t\r\n\x7f\x80\x9b\xff", 14)), "?]0;x?????????");
    EXPECT_EQ(vantle::printable(""), "");
}

TEST(split, drops_runs_and_ends_of_delimiters) {
    using tokens = std::vector<std::string>;
    EXPECT_EQ(split("HTTP/1.1  200 OK", " "), (tokens{"HTTP/1.1", "200", "OK"}));
    EXPECT_EQ(split("   ", " "), tokens{});
    EXPECT_EQ(split("", " "), tokens{});
    EXPECT_EQ(split(" gzip, chunked ", ", "), (tokens{"gzip", "chunked"}));
    EXPECT_EQ(split("one", ""), tokens{"one"});
    EXPECT_EQ(split("a;b", ";"), (tokens{"a", "b"}));
}

}  // namespace
