// Must be judged failed: a program that the test starts crashes while the
// test passes and exits with status 0. Only Wine's report on the output that
// both share tells.
#include <string>

#include <windows.h>

#include <gtest/gtest.h>

#include "testing/windows/test_support.hpp"

TEST(crash_in_a_started_program, passes_while_the_program_crashes) {
    std::string command = "\"" + vantle::testing::own_directory() + "\\harness_faulting_program.exe\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    ASSERT_TRUE(CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started));
    CloseHandle(started.hThread);
    // Wine reports the fault before its debugger ends the program.
    WaitForSingleObject(started.hProcess, 60000);
    CloseHandle(started.hProcess);
}
