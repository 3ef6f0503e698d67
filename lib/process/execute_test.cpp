#include "process/execute.hpp"

#include <atomic>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include <windows.h>

#include <gtest/gtest.h>

#include "testing/test_support.hpp"

namespace {

using vantle::execute;
using vantle::testing::named_event;
using vantle::testing::own_directory;
using vantle::testing::file_exists;
using vantle::testing::read_file;
using vantle::testing::temporary_path;

const std::string fixture = "\"" + own_directory() + "\\process_fixture.exe\"";

// A folder of the test's own below the temporary folder, removed at the end.
class scratch_folder {
public:
    scratch_folder() {
        path_ = temporary_path("process");
        CreateDirectoryA(path_.c_str(), nullptr);
    }
    ~scratch_folder() {
        for (const std::string& file : files_) DeleteFileA(file.c_str());
        RemoveDirectoryA(path_.c_str());
    }
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) {
        files_.push_back(path_ + "\\" + name);
        return files_.back();
    }

private:
    std::string path_;
    std::vector<std::string> files_;
};

TEST(execute, runs_a_program_to_its_end_whatever_its_exit_code) {
    EXPECT_TRUE(execute(fixture + " exit 0", "", true));
    EXPECT_TRUE(execute(fixture + " exit 1", "", true));
    EXPECT_TRUE(execute(fixture + " exit 1603", "", false));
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
        answer = execute(fixture + " wait " + started.name() + " " + finish.name(), "", true);
        raised_when_returned = finish_raised;
    });
    ASSERT_TRUE(started.wait()) << "the program did not start";
    finish_raised = true;
    finish.raise();
    runner.join();
    EXPECT_TRUE(answer);
    EXPECT_TRUE(raised_when_returned) << "returned while the program was still running";
}

TEST(execute, without_wait_returns_while_the_program_runs) {
    named_event started("started-nowait");
    named_event finish("finish-nowait");
    EXPECT_TRUE(execute(fixture + " wait " + started.name() + " " + finish.name(), "", false));
    EXPECT_TRUE(started.wait());
    finish.raise();
}

// Whether `wait_for` (given the command line) returned only after the copy
// that the started program hands its work to had finished.
void expect_wait_for_handed_off_copy(const std::string& purpose,
                                     const std::function<bool(const std::string& command)>& wait_for) {
    scratch_folder folder;
    const std::string marker = folder.file("copy-done");
    named_event started(purpose + "-started");
    named_event finish(purpose + "-finish");
    bool marker_when_returned = false;
    bool answer = false;
    std::thread runner([&] {
        answer = wait_for(fixture + " handoff " + started.name() + " " + finish.name() + " \"" + marker + "\"");
        marker_when_returned = file_exists(marker);
    });
    // The copy says so once the program it came from has ended.
    ASSERT_TRUE(started.wait()) << "the copy did not start";
    finish.raise();
    runner.join();
    EXPECT_TRUE(answer);
    EXPECT_TRUE(marker_when_returned) << "returned before the copy had finished its work";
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
    ASSERT_TRUE(execute(fixture + " report " + out, "", true));
    std::istringstream report(read_file(out));
    std::string command_line, directory;
    std::getline(report, command_line);
    std::getline(report, directory);
    EXPECT_EQ(command_line, fixture + " report " + out);
    char current[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, current);
    EXPECT_EQ(directory, current);
}

}  // namespace

namespace {

using vantle::run_and_wait;
using vantle::tree_wait;

std::wstring wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// Even with a console of the caller's to inherit.
TEST(execute, a_console_program_gets_no_console) {
    scratch_folder folder;
    const std::string out = folder.file("console.txt");
    const bool own_console = AllocConsole() != FALSE;
    const bool answer = execute(fixture + " console " + out, "", true);
    if (own_console) FreeConsole();
    ASSERT_TRUE(answer);
    EXPECT_EQ(read_file(out), "no console");
}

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
            answer = run_and_wait(
                wide(fixture + " leave-child " + started.name() + " " + finish.name() + " \"" + marker + "\""), how);
            child_done_when_returned = file_exists(marker);
            returned = true;
        });
        ASSERT_TRUE(started.wait()) << "the child did not start";
        if (r.work_done) {
            // Bounded, so that a wait that never ends fails instead of hanging.
            for (int i = 0; i < 200 && !returned; ++i) Sleep(50);
            EXPECT_TRUE(returned) << "the grace period did not end the wait";
        }
        finish.raise();
        runner.join();
        EXPECT_TRUE(answer);
        EXPECT_GT(questions.load(), 0);
        EXPECT_EQ(child_done_when_returned, !r.work_done);
        // The child itself was never stopped: it ends its own way.
        for (int i = 0; i < 200 && !file_exists(marker); ++i) Sleep(50);
        EXPECT_TRUE(file_exists(marker));
    }
}

TEST(run_and_wait, a_child_may_break_away_from_the_job) {
    scratch_folder folder;
    const std::string out = folder.file("breakaway.txt");
    ASSERT_TRUE(run_and_wait(wide(fixture + " breakaway " + out), tree_wait{}));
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
