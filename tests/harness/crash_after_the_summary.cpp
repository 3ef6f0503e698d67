// Must be judged failed: every test passes and GoogleTest prints its
// summary, then the program crashes on its way out (as a use after free on a
// leaving thread would), so only Wine's crash report tells.
#include <gtest/gtest.h>

namespace {

struct crashes_at_exit {
    ~crashes_at_exit() {
        volatile int* volatile nowhere = nullptr;
        *nowhere = 1;
    }
} crash_at_exit;

TEST(crash_after_the_summary, passes) { SUCCEED(); }

}  // namespace
