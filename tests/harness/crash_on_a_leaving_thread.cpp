// Must be judged failed: a thread that the test leaves behind crashes while
// the test goes on to pass, as a use after free on a leaving thread would.
// The program prints its summary and, ending before Wine's debugger stops
// it, exits with status 0: only Wine's crash report tells.
#include <windows.h>

#include <gtest/gtest.h>

namespace {

DWORD WINAPI crash(LPVOID) {
    volatile int* volatile nowhere = nullptr;
    *nowhere = 1;  // NOLINT(clang-analyzer-core.NullDereference): the crash is what this program is for
    return 0;
}

TEST(crash_on_a_leaving_thread, passes_while_its_thread_crashes) {
    HANDLE thread = CreateThread(nullptr, 0, &crash, nullptr, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    // Long enough for the fault, too short for the debugger to end us.
    EXPECT_EQ(WaitForSingleObject(thread, 100), static_cast<DWORD>(WAIT_TIMEOUT));
    CloseHandle(thread);
}

}  // namespace
