#include "core/exception.hpp"

#include <gtest/gtest.h>

namespace {

TEST(exception, root_has_an_empty_name_and_brackets_its_message) {
    const vantle::exception failure("x");
    EXPECT_STREQ(failure.name(), "");
    EXPECT_STREQ(failure.message(), "x");
    EXPECT_STREQ(failure.what(), "[x]");
}

TEST(exception, what_is_the_same_text_on_every_call) {
    const vantle::exception failure("SetEvent returned 0x00000006");
    const std::string first = failure.what();
    EXPECT_EQ(first, failure.what());
    EXPECT_EQ(first, "[SetEvent returned 0x00000006]");
}

TEST(exception, copy_keeps_message_and_name) {
    VANTLE_EXCEPTION(child, vantle::exception, "child");
    VANTLE_EXCEPTION(grandchild, child, "grandchild");
    const grandchild original("m");
    const grandchild copy(original);  // NOLINT(performance-unnecessary-copy-initialization): the copy is under test
    EXPECT_STREQ(copy.what(), "child.grandchild[m]");
    EXPECT_STREQ(copy.name(), original.name());
}

}  // namespace
