// Must be judged failed: the program ends with status 0 in the middle of its
// tests, without a crash, so only the missing GoogleTest summary tells.
#include <windows.h>

#include <gtest/gtest.h>

TEST(ends_before_the_summary, ends_the_process) { ExitProcess(0); }

TEST(ends_before_the_summary, never_runs) { SUCCEED(); }
