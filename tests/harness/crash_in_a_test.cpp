// Must be judged failed: a test case writes through a null pointer. Wine's
// handler ends the program, which may still exit with status 0.
#include <gtest/gtest.h>

TEST(crash_in_a_test, writes_through_a_null_pointer) {
    volatile int* volatile nowhere = nullptr;
    *nowhere = 1;  // NOLINT(clang-analyzer-core.NullDereference): the crash is what this program is for
    SUCCEED();
}
