#include "core/format.hpp"

#include <gtest/gtest.h>

namespace {

TEST(format, pads_hexadecimal_to_eight_digits) {
    EXPECT_EQ(vantle::format("%.8x", 10093u), "0000276d");
    EXPECT_EQ(vantle::format("SetEvent returned 0x%08x", 6u), "SetEvent returned 0x00000006");
}

TEST(format, returns_the_whole_text_at_every_length) {
    // Outputs of exactly these lengths: around the first buffer (1,024 bytes
    // with its terminator), the first doubling, and far beyond.
    for (const std::size_t length : {4u, 5u, 1022u, 1023u, 1024u, 1025u, 2047u, 2048u, 2049u, 4097u, 100000u}) {
        SCOPED_TRACE(length);
        const std::string filler(length - 4, 'q');
        const std::string text = vantle::format("<%s|%d>", filler.c_str(), 7);
        EXPECT_EQ(text.size(), length);
        EXPECT_EQ(text, "<" + filler + "|7>");
    }
}

TEST(format, keeps_embedded_arguments_after_a_retry) {
    const std::string filler(3000, 'z');
    EXPECT_EQ(vantle::format("%i %s %i", -5, filler.c_str(), 42), "-5 " + filler + " 42");
}

}  // namespace
