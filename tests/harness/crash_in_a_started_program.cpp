// Must be judged failed: a program that the test starts crashes while the
// test passes and exits with status 0. Only Wine's report on the output that
// both share tells.
#include <string>

#include <windows.h>

#include <gtest/gtest.h>

#include "testing/windows/test_support.hpp"

TEST(crash_in_a_started_program, passes_while_the_program_crashes) {
    // Wine reports the fault before its debugger ends the program, whose
    // exit code tells nothing.
    const bool ran = vantle::testing::run_program("\"" + vantle::testing::own_directory() +
                                                  "\\harness_faulting_program.exe\"")
                         .has_value();
    EXPECT_TRUE(ran) << "the program did not start, or did not end";
}
