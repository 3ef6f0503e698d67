#include "process/run_and_wait.hpp"

#include <atomic>
#include <string>
#include <thread>

#include <windows.h>

#include <gtest/gtest.h>

#include "process/testing/process_test_support.hpp"
#include "registry/key.hpp"
#include "testing/windows/test_support.hpp"

namespace {

using vantle::run_and_wait;
using vantle::tree_wait;
using vantle::testing::expect_wait_for_handed_off_copy;
using vantle::testing::file_exists;
using vantle::testing::named_event;
using vantle::testing::own_directory;
using vantle::testing::process_fixture;
using vantle::testing::read_file;
using vantle::testing::scratch_folder;
using vantle::testing::wide;

// The copy is waited for by counting the job's processes alone, as when the
// job's notification is lost.
TEST(run_and_wait, waits_for_a_handed_off_copy_without_the_job_notification) {
    expect_wait_for_handed_off_copy("poll", [](const std::string& command) {
        tree_wait how;
        how.use_job_notifications = false;
        return run_and_wait(wide(command), how);
    });
}

// A child left running after the program ends: waited for while the work is
// not done, left behind after the grace period once it is.
TEST(run_and_wait, a_child_left_running_is_waited_for_until_the_work_is_done) {
    struct row {
        const char* name;
        bool notifications;
        bool work_done;
    };
    const row rows[] = {
        {"work done: the child is left running", true, true},
        {"work done, counting alone", false, true},
        {"work not done: the child is waited for", true, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        scratch_folder folder;
        const std::string marker = folder.file("child-done");
        named_event started(std::string("child-started-") + (r.notifications ? "n" : "p") + (r.work_done ? "d" : "w"));
        named_event finish(std::string("child-finish-") + (r.notifications ? "n" : "p") + (r.work_done ? "d" : "w"));
        std::atomic<int> questions{0};
        tree_wait how;
        how.use_job_notifications = r.notifications;
        how.poll_milliseconds = 50;
        how.grace_milliseconds = 300;
        how.work_done = [&] {
            ++questions;
            return r.work_done;
        };
        std::atomic<bool> returned{false};
        bool answer = false;
        bool child_done_when_returned = false;
        std::thread runner([&] {
            answer = run_and_wait(wide(process_fixture() + " leave-child " + started.name() + " " + finish.name() +
                                       " \"" + marker + "\""),
                                  how);
            child_done_when_returned = file_exists(marker);
            returned = true;
        });
        // No ASSERT while the runner is joinable: a return from here would
        // end the program. The child is released and the runner joined first.
        const bool child_started = started.wait();
        EXPECT_TRUE(child_started) << "the child did not start";
        if (child_started && r.work_done) {
            // Bounded, so that a wait that never ends fails instead of hanging.
            for (int i = 0; i < 200 && !returned; ++i) Sleep(50);
            EXPECT_TRUE(returned) << "the grace period did not end the wait";
        }
        finish.raise();
        runner.join();
        if (!child_started) continue;
        EXPECT_TRUE(answer);
        EXPECT_GT(questions.load(), 0);
        EXPECT_EQ(child_done_when_returned, !r.work_done);
        // The child itself was never stopped: it ends its own way.
        for (int i = 0; i < 200 && !file_exists(marker); ++i) Sleep(50);
        EXPECT_TRUE(file_exists(marker));
    }
}

// On 64-bit Windows a native command names the 64-bit System32, and the
// thread's redirection is back on once the program is created.
TEST(run_and_wait, a_native_command_names_the_64_bit_system_folder) {
    if (!vantle::registry2::has_64_bit_view()) GTEST_SKIP() << "32-bit Windows redirects nothing";
    wchar_t system[MAX_PATH] = {};
    wchar_t system_32_bit[MAX_PATH] = {};
    ASSERT_GT(GetSystemDirectoryW(system, MAX_PATH), 0u);
    ASSERT_GT(GetSystemWow64DirectoryW(system_32_bit, MAX_PATH), 0u);
    const std::wstring own = L"vantle-test-" + std::to_wstring(GetCurrentProcessId());
    // The program only in the 64-bit System32, a marker only in SysWOW64.
    const std::wstring program = std::wstring(system) + L"\\" + own + L"-fixture.exe";
    const std::wstring marker = std::wstring(system_32_bit) + L"\\" + own + L"-marker.txt";
    struct removed_at_the_end {
        const std::wstring& program;
        const std::wstring& marker;
        ~removed_at_the_end() {
            DeleteFileW(marker.c_str());
            const vantle::file_system_redirection_off native;
            DeleteFileW(program.c_str());
        }
    } cleanup{program, marker};
    {
        const vantle::file_system_redirection_off native;
        ASSERT_TRUE(native.off());
        ASSERT_TRUE(CopyFileW(wide(own_directory() + "\\process_fixture.exe").c_str(), program.c_str(), FALSE));
    }
    ASSERT_TRUE(CloseHandle(CreateFileW(marker.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr)));
    const std::wstring command = L"\"" + program + L"\" exit 0";
    EXPECT_FALSE(run_and_wait(command, tree_wait{})) << "found through the redirected System32";
    EXPECT_TRUE(run_and_wait(command, tree_wait{}, vantle::file_system_view::native));
    // Redirected again: this program's System32 is SysWOW64.
    EXPECT_NE(GetFileAttributesW((std::wstring(system) + L"\\" + own + L"-marker.txt").c_str()),
              INVALID_FILE_ATTRIBUTES);
}

TEST(run_and_wait, a_child_may_break_away_from_the_job) {
    scratch_folder folder;
    const std::string out = folder.file("breakaway.txt");
    ASSERT_TRUE(run_and_wait(wide(process_fixture() + " breakaway " + out), tree_wait{}));
    EXPECT_EQ(read_file(out), "started");
}

// A command line that the ANSI code page cannot hold reaches the program as
// it was given.
TEST(run_and_wait, hands_a_command_line_outside_the_ansi_code_page_over_unchanged) {
    const std::wstring folder = vantle::testing::wide_temporary_path(L"\u0414\u0435\u0438\u043d\u0441\u0442");
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    const std::wstring program = folder + L"\\\u0443\u0434\u0430\u043b\u0438\u0442\u044c.exe";
    ASSERT_TRUE(CopyFileW(wide(own_directory() + "\\process_fixture.exe").c_str(), program.c_str(), FALSE));
    scratch_folder reports;
    const std::string out = reports.file("wide.txt");
    const std::wstring command_line = L"\"" + program + L"\" report-wide " + wide(out);
    const bool answer = run_and_wait(command_line, tree_wait{});
    const std::string reported = read_file(out);
    DeleteFileW(program.c_str());
    RemoveDirectoryW(folder.c_str());
    EXPECT_TRUE(answer);
    EXPECT_EQ(reported, vantle::testing::utf8(command_line));
}

}  // namespace
