#include "process/execute.hpp"

#include <atomic>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include <windows.h>

#include <gtest/gtest.h>

#include "process/testing/process_test_support.hpp"
#include "testing/windows/test_support.hpp"

namespace {

using vantle::execute;
using vantle::testing::expect_wait_for_handed_off_copy;
using vantle::testing::process_fixture;
using vantle::testing::scratch_folder;
using vantle::testing::named_event;
using vantle::testing::own_directory;
using vantle::testing::read_file;

TEST(execute, runs_a_program_to_its_end_whatever_its_exit_code) {
    EXPECT_TRUE(execute(process_fixture() + " exit 0", "", true));
    EXPECT_TRUE(execute(process_fixture() + " exit 1", "", true));
    EXPECT_TRUE(execute(process_fixture() + " exit 1603", "", false));
}

TEST(execute, a_missing_program_is_false_at_once) {
    EXPECT_FALSE(execute("vantle-no-such-program.exe /S", "", true));
    EXPECT_FALSE(execute("\"C:\\no such folder\\u.exe\"", "", false));
}

TEST(execute, with_wait_returns_only_after_the_program_has_ended) {
    named_event started("started");
    named_event finish("finish");
    std::atomic<bool> finish_raised{false};
    bool raised_when_returned = false;
    bool answer = false;
    std::thread runner([&] {
        answer = execute(process_fixture() + " wait " + started.name() + " " + finish.name(), "", true);
        raised_when_returned = finish_raised;
    });
    // Released and joined before anything is judged: a return while the
    // runner is joinable would end the program.
    const bool program_started = started.wait();
    finish_raised = true;
    finish.raise();
    runner.join();
    ASSERT_TRUE(program_started) << "the program did not start";
    EXPECT_TRUE(answer);
    EXPECT_TRUE(raised_when_returned) << "returned while the program was still running";
}

TEST(execute, without_wait_returns_while_the_program_runs) {
    named_event started("started-nowait");
    named_event finish("finish-nowait");
    EXPECT_TRUE(execute(process_fixture() + " wait " + started.name() + " " + finish.name(), "", false));
    EXPECT_TRUE(started.wait());
    finish.raise();
}

TEST(execute, with_wait_also_waits_for_the_copy_a_program_hands_its_work_to) {
    expect_wait_for_handed_off_copy("copy", [](const std::string& command) { return execute(command, "", true); });
}

TEST(execute, joins_directory_and_command_and_runs_in_the_directory) {
    scratch_folder folder;
    const std::string program = folder.file("u.exe");
    ASSERT_TRUE(CopyFileA((own_directory() + "\\process_fixture.exe").c_str(), program.c_str(), FALSE));
    const std::string out = folder.file("report.txt");
    std::string forward = folder.path();
    for (char& c : forward) {
        if (c == '\\') c = '/';
    }

    struct row {
        const char* name;
        std::string directory;
        std::string command_line;
    };
    const row rows[] = {
        {"plain folder", folder.path(), folder.path() + "\\u.exe report " + out},
        {"final backslash", folder.path() + "\\", folder.path() + "\\u.exe report " + out},
        {"forward slashes", forward + "/", forward + "/u.exe report " + out},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        DeleteFileA(out.c_str());
        ASSERT_TRUE(execute("u.exe report " + out, r.directory, true));
        std::istringstream report(read_file(out));
        std::string command_line, directory;
        std::getline(report, command_line);
        std::getline(report, directory);
        EXPECT_EQ(command_line, r.command_line);
        EXPECT_EQ(CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, directory.c_str(), -1, folder.path().c_str(), -1),
                  CSTR_EQUAL)
            << directory;
    }
}

TEST(execute, an_empty_directory_keeps_the_command_and_the_current_directory) {
    scratch_folder folder;
    const std::string out = folder.file("report.txt");
    ASSERT_TRUE(execute(process_fixture() + " report " + out, "", true));
    std::istringstream report(read_file(out));
    std::string command_line, directory;
    std::getline(report, command_line);
    std::getline(report, directory);
    EXPECT_EQ(command_line, process_fixture() + " report " + out);
    char current[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, current);
    EXPECT_EQ(directory, current);
}

// Even with a console of the caller's to inherit.
TEST(execute, a_console_program_gets_no_console) {
    scratch_folder folder;
    const std::string out = folder.file("console.txt");
    const bool own_console = AllocConsole() != FALSE;
    const bool answer = execute(process_fixture() + " console " + out, "", true);
    if (own_console) FreeConsole();
    ASSERT_TRUE(answer);
    EXPECT_EQ(read_file(out), "no console");
}

}  // namespace
