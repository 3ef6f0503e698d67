// The front-end's executable, started in a folder of its own beside a fixture
// setup.exe, and driven as a user would drive it.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

#include <windows.h>
#include <psapi.h>

#include <gtest/gtest.h>

#include "registry/key.hpp"
#include "resource_ids.h"
#include "testing/http_handler_sandbox.hpp"
#include "testing/uninstall_list_sandbox.hpp"
#include "testing/window_driver.hpp"
#include "testing/windows/crash_watch.hpp"
#include "testing/windows/test_support.hpp"

namespace {

using vantle::testing::file_exists;
using vantle::testing::named_event;
using vantle::testing::own_directory;
using vantle::testing::read_file;
using vantle::testing::run_program;
using vantle::testing::temporary_path;
using vantle::testing::wide;

const char* const welcome_page = "http://www.orvanta.example/welcome\n";

// Whether the process has loaded a module of this file name.
bool has_module(HANDLE process, const char* file_name) {
    HMODULE modules[512];
    DWORD needed = 0;
    if (!EnumProcessModules(process, modules, sizeof modules, &needed)) return false;
    for (DWORD i = 0; i < needed / sizeof(HMODULE) && i < 512; ++i) {
        char name[MAX_PATH] = {};
        if (GetModuleBaseNameA(process, modules[i], name, MAX_PATH) && lstrcmpiA(name, file_name) == 0) return true;
    }
    return false;
}

class end_to_end_test : public ::testing::Test {
protected:
    uninstall_list_sandbox list;
    std::string folder;
    std::unique_ptr<http_handler_sandbox> pages;
    HANDLE front_end = nullptr;
    std::unique_ptr<vantle::testing::crash_watch> front_end_watch;

    void SetUp() override { prepare_folder(); }
    void TearDown() override { clear_folder(); }

    void prepare_folder() {
        folder = temporary_path("e2e");
        ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
        ASSERT_TRUE(CopyFileA((own_directory() + "\\install.exe").c_str(), (folder + "\\install.exe").c_str(), FALSE));
        ASSERT_TRUE(CopyFileA((own_directory() + "\\fake_setup.exe").c_str(), (folder + "\\setup.exe").c_str(), FALSE));
        pages = std::make_unique<http_handler_sandbox>(own_directory() + "\\url_recorder.exe", folder + "\\pages.txt");
    }

    void clear_folder() {
        if (front_end) {
            if (WaitForSingleObject(front_end, 0) == WAIT_TIMEOUT) TerminateProcess(front_end, 1);
            front_end_watch.reset();
            CloseHandle(front_end);
            front_end = nullptr;
        }
        pages.reset();
        for (const char* name :
             {"install.exe", "setup.exe", "setup-ran.txt", "exit-code.txt", "uninstall-log.txt", "avg-kept.txt"}) {
            DeleteFileA((folder + "\\" + name).c_str());
        }
        // A program that has only just ended may still hold its files for a moment.
        wait_until([&] { return RemoveDirectoryA(folder.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND; }, 5000);
    }

    void installer_exits_with(int code) { std::ofstream(folder + "\\exit-code.txt") << code; }

    // An entry whose fake uninstaller logs into the test folder.
    void add_product(const std::string& key, const std::string& name, const std::string& action,
                     const std::string& extra = "") {
        const std::string command = "\"" + own_directory() + "\\fake_uninstaller.exe\" \"" + folder +
                                    "\\uninstall-log.txt\" " + key + " " + action + " " + key + extra;
        list.add_product(wide(key), wide(name), wide(command));
    }

    // Starts the front-end in the test folder, from `program_folder` (the
    // test folder when empty).
    void start(const std::string& arguments = "", const std::string& program_folder = "") {
        const std::string from = program_folder.empty() ? folder : program_folder;
        std::string command_line = "\"" + from + "\\install.exe\"" + arguments;
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION started{};
        ASSERT_TRUE(CreateProcessA(nullptr, &command_line[0], nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(),
                                   &startup, &started));
        CloseHandle(started.hThread);
        front_end = started.hProcess;
        front_end_watch = std::make_unique<vantle::testing::crash_watch>(front_end, "install.exe");
    }

    // Whether the front-end ended within the time, with exit code 0.
    bool ended_cleanly(DWORD milliseconds = 30000) {
        if (WaitForSingleObject(front_end, milliseconds) != WAIT_OBJECT_0) return false;
        DWORD code = 1;
        GetExitCodeProcess(front_end, &code);
        return code == 0;
    }

    // Starts the front-end with a product whose uninstaller does `action`
    // with the events `started` and `finish`, presses "Remove All" and
    // returns the window once `started` is set; null when it did not get that
    // far.
    HWND start_pass(const std::string& key, const std::string& name, const std::string& action, named_event& started,
                    named_event& finish) {
        add_product(key, name, action, " " + started.name() + " " + finish.name());
        start();
        HWND window = wait_for_dialog(removal_dialog_title);
        if (!window) return nullptr;
        click(window, IDC_REMOVE_ALL);
        return started.wait() ? window : nullptr;
    }

    // The same with a product "Kav" whose uninstaller holds until `finish`.
    HWND start_held_pass(named_event& started, named_event& finish) {
        return start_pass("Kav", "Kaspersky Anti-Virus", "hold", started, finish);
    }

    std::string setup_record() const { return read_file(folder + "\\setup-ran.txt"); }
    bool setup_ran() const { return file_exists(folder + "\\setup-ran.txt"); }

    // The pages opened: waits for one to arrive when one is expected, and a
    // little while otherwise, since the browser is started asynchronously.
    std::string pages_opened(bool expected) const {
        wait_until([&] { return !pages->opened().empty(); }, expected ? 20000 : 1500);
        return pages->opened();
    }
};

enum class user_action { none, cancel, close_box, ignore, remove_all };

struct scenario {
    const char* name;
    bool products;
    std::string arguments;
    user_action action;
    int exit_code;
    bool setup_runs;
    bool page_opens;
};

TEST_F(end_to_end_test, scenarios) {
    const scenario rows[] = {
        {"no product: no window, installer at once", false, "", user_action::none, 0, true, true},
        {"arguments change nothing", false, " /S /uninstall --help", user_action::none, 0, true, true},
        {"cancel", true, "", user_action::cancel, 0, false, false},
        {"close box", true, "", user_action::close_box, 0, false, false},
        {"ignore", true, "", user_action::ignore, 0, true, true},
        {"remove all", true, "", user_action::remove_all, 0, true, true},
        {"exit 1602 opens the page", false, "", user_action::none, 1602, true, true},
        {"exit 3010 opens the page", false, "", user_action::none, 3010, true, true},
        {"exit 1603 does not", false, "", user_action::none, 1603, true, false},
        {"exit 1 does not", false, "", user_action::none, 1, true, false},
    };
    for (const scenario& row : rows) {
        SCOPED_TRACE(row.name);
        clear_folder();
        prepare_folder();
        list.clear();
        if (row.products) add_product("nav", "Norton AntiVirus 2007", "remove");
        installer_exits_with(row.exit_code);
        start(row.arguments);

        if (row.products) {
            HWND window = wait_for_dialog(removal_dialog_title);
            ASSERT_NE(window, nullptr);
            EXPECT_EQ(list_lines(window, IDC_PRODUCTS), std::vector<std::string>{"Norton AntiVirus 2007"});
            EXPECT_TRUE(has_module(front_end, "riched20.dll")) << "the dialog framework's start-up did not run";
            switch (row.action) {
            case user_action::cancel: click(window, IDC_CANCEL); break;
            case user_action::close_box: SendMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0); break;
            case user_action::ignore: click(window, IDC_IGNORE); break;
            case user_action::remove_all: click(window, IDC_REMOVE_ALL); break;
            case user_action::none: break;
            }
        }
        ASSERT_TRUE(ended_cleanly());
        EXPECT_EQ(FindWindowW(L"#32770", removal_dialog_title), nullptr);
        EXPECT_EQ(setup_ran(), row.setup_runs);
        if (row.setup_runs) {
            EXPECT_EQ(setup_record().substr(0, 12), "arguments 0\n");
        }
        EXPECT_EQ(pages_opened(row.page_opens), row.page_opens ? welcome_page : "");
        if (row.action == user_action::remove_all) {
            EXPECT_FALSE(list.has_entry(L"nav"));
        }
    }
}

TEST_F(end_to_end_test, without_setup_exe_the_program_ends_without_a_message) {
    DeleteFileA((folder + "\\setup.exe").c_str());
    start();
    EXPECT_TRUE(ended_cleanly()) << "a message box would keep the program from ending";
    EXPECT_EQ(pages_opened(false), "");
}

TEST_F(end_to_end_test, ignore_during_a_pass_starts_the_installer_after_the_uninstaller) {
    named_event started("ignore-started");
    named_event finish("ignore-finish");
    add_product("nav", "Norton AntiVirus 2007", "remove");
    HWND window = start_held_pass(started, finish);
    ASSERT_NE(window, nullptr) << "no window, or its uninstaller did not start";
    click(window, IDC_IGNORE);
    ASSERT_TRUE(wait_until([&] { return !IsWindow(window); }));
    finish.raise();
    ASSERT_TRUE(ended_cleanly());
    // The installer saw the running uninstaller's whole log, and no other.
    EXPECT_EQ(setup_record(), "arguments 0\nKav\nKav done\n");
    EXPECT_TRUE(list.has_entry(L"nav"));
    EXPECT_EQ(pages_opened(true), welcome_page);
}

TEST_F(end_to_end_test, cancel_during_a_pass_never_starts_the_installer) {
    named_event started("cancel-started");
    named_event finish("cancel-finish");
    HWND window = start_held_pass(started, finish);
    ASSERT_NE(window, nullptr) << "no window, or its uninstaller did not start";
    click(window, IDC_CANCEL);
    ASSERT_TRUE(wait_until([&] { return !IsWindow(window); }));
    EXPECT_EQ(WaitForSingleObject(front_end, 300), static_cast<DWORD>(WAIT_TIMEOUT))
        << "the program ended while its uninstaller was still running";
    finish.raise();
    EXPECT_TRUE(ended_cleanly());
    EXPECT_FALSE(setup_ran());
    EXPECT_EQ(read_file(folder + "\\uninstall-log.txt"), "Kav\nKav done\n");
    EXPECT_EQ(pages_opened(false), "");
}

// The installer is the current directory's setup.exe, not another program
// of that name beside the front-end.
TEST_F(end_to_end_test, the_installer_comes_from_the_current_directory) {
    const std::string elsewhere = folder + "\\bin";
    ASSERT_TRUE(CreateDirectoryA(elsewhere.c_str(), nullptr));
    ASSERT_TRUE(CopyFileA((own_directory() + "\\install.exe").c_str(), (elsewhere + "\\install.exe").c_str(), FALSE));
    // A stand-in that does nothing and leaves no record.
    ASSERT_TRUE(CopyFileA((own_directory() + "\\fake_uninstaller.exe").c_str(), (elsewhere + "\\setup.exe").c_str(),
                          FALSE));
    start("", elsewhere);
    const bool ended = ended_cleanly();
    for (const char* name : {"install.exe", "setup.exe"}) DeleteFileA((elsewhere + "\\" + name).c_str());
    wait_until([&] { return RemoveDirectoryA(elsewhere.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND; }, 5000);
    EXPECT_TRUE(ended);
    EXPECT_TRUE(setup_ran()) << "the setup.exe beside the front-end ran instead";
}

TEST_F(end_to_end_test, a_missing_uninstall_list_is_shown_and_the_installer_still_runs) {
    for (const list_view view : {list_view::standard, list_view::bits_64}) list.remove_list(view);
    start();
    std::vector<std::string> box_texts;
    HWND box = wait_for_dialog(L"Unhandled Exception");
    ASSERT_NE(box, nullptr);
    box_texts = static_texts(box);
    const bool window_meanwhile = FindWindowW(L"#32770", removal_dialog_title) != nullptr &&
                                  IsWindowVisible(FindWindowW(L"#32770", removal_dialog_title));
    SendMessageA(box, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(ended_cleanly());
    EXPECT_NE(std::find(box_texts.begin(), box_texts.end(),
                        "registry2.key_error[RegOpenKeyEx() failed: key "
                        "\"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\" (2)]"),
              box_texts.end());
    EXPECT_FALSE(window_meanwhile);
    EXPECT_TRUE(setup_ran()) << "not cancelled: the installation goes on";
    EXPECT_EQ(pages_opened(true), welcome_page);
}

// An uninstaller that leaves a program running once its entry is gone (a
// browser page, a tray program) holds the installation for the grace period
// only.
TEST_F(end_to_end_test, a_program_left_running_by_an_uninstaller_does_not_hold_the_installation) {
    named_event started("linger-e2e-started");
    named_event finish("linger-e2e-finish");
    HWND window = start_pass("nav", "Norton AntiVirus 2007", "linger", started, finish);
    ASSERT_NE(window, nullptr) << "no window, or its uninstaller's child did not start";
    ASSERT_TRUE(wait_until([&] { return !list.has_entry(L"nav"); }, 5000));
    const DWORD entry_gone = GetTickCount();
    const bool closed = wait_until([&] { return !IsWindow(window); }, 20000);
    const DWORD seconds_tenths = (GetTickCount() - entry_gone) / 100;
    const bool setup_while_child_ran = wait_until([&] { return setup_ran(); }, 20000) &&
                                       read_file(folder + "\\uninstall-log.txt") == "nav\n";
    finish.raise();
    EXPECT_TRUE(closed);
    EXPECT_TRUE(ended_cleanly());
    EXPECT_TRUE(setup_while_child_ran) << "setup.exe waited for the program the uninstaller left";
    std::printf("window closed %lu.%lu s after the entry went (grace %lu ms)\n", seconds_tenths / 10,
                seconds_tenths % 10, static_cast<unsigned long>(3000));
    wait_until([&] { return read_file(folder + "\\uninstall-log.txt") == "nav\nnav child done\n"; }, 5000);
}

// "Ignore" during a pass whose uninstaller has ended but left a program
// running, its entry still in the list: the installation goes on after the
// grace period, not after that program.
TEST_F(end_to_end_test, ignore_does_not_wait_for_a_program_the_uninstaller_left) {
    named_event started("ignore-child-started");
    named_event finish("ignore-child-finish");
    HWND window = start_pass("nav", "Norton AntiVirus 2007", "keep-child", started, finish);
    ASSERT_NE(window, nullptr) << "no window, or its uninstaller's child did not start";
    click(window, IDC_IGNORE);
    const bool setup_while_child_ran = wait_until([&] { return setup_ran(); }, 20000) &&
                                       read_file(folder + "\\uninstall-log.txt") == "nav\n";
    finish.raise();
    EXPECT_TRUE(setup_while_child_ran) << "setup.exe waited for the program the uninstaller left";
    EXPECT_TRUE(ended_cleanly());
    EXPECT_TRUE(list.has_entry(L"nav"));
    wait_until([&] { return read_file(folder + "\\uninstall-log.txt") == "nav\nnav child done\n"; }, 5000);
}

const char* const package_code = "{6F1C7E9A-2B47-4D8E-9C31-5A0B7D2E4F18}";

// Products installed by real installers: two NSIS products, one with a quiet
// command and one whose plain command runs silently, and a Windows Installer
// package, whose entry runs "MsiExec.exe /I{...}" from a REG_EXPAND_SZ.
TEST_F(end_to_end_test, remove_all_runs_the_real_uninstallers) {
    const std::string installers = own_directory() + "\\installers\\";
    ASSERT_EQ(run_program("\"" + installers + "norton_setup.exe\" /S"), DWORD{0});
    ASSERT_EQ(run_program("\"" + installers + "sophos_setup.exe\" /S"), DWORD{0});
    ASSERT_EQ(run_program("msiexec.exe /i \"" + installers + "kaspersky.msi\" /qn"), DWORD{0});
    const std::wstring package_entry = wide(package_code);
    ASSERT_TRUE(list.has_entry(L"NortonAV2007") && list.has_entry(L"SophosAV") && list.has_entry(package_entry));

    start();
    HWND window = wait_for_dialog(removal_dialog_title);
    ASSERT_NE(window, nullptr);
    const std::vector<std::string> listed = list_lines(window, IDC_PRODUCTS);
    click(window, IDC_REMOVE_ALL);
    // The package's command opens the Windows Installer's maintenance mode,
    // which with no user interface of its own ends at once and leaves the
    // product installed: the pass removes the two others, and the rescan
    // lists the package again, so the window stays open with it.
    const bool pass_ended = wait_until(
        [&] {
            return !list.has_entry(L"NortonAV2007") && !list.has_entry(L"SophosAV") &&
                   list_lines(window, IDC_PRODUCTS) == std::vector<std::string>{"Kaspersky Anti-Virus 6.0"};
        },
        60000);
    const bool still_open = IsWindow(window) != FALSE;
    click(window, IDC_CANCEL);
    EXPECT_TRUE(ended_cleanly());

    EXPECT_EQ(listed,
              (std::vector<std::string>{"Kaspersky Anti-Virus 6.0", "Norton AntiVirus 2007", "Sophos Anti-Virus"}));
    EXPECT_TRUE(pass_ended);
    EXPECT_TRUE(still_open);
    EXPECT_TRUE(list.has_entry(package_entry));
    EXPECT_FALSE(setup_ran());
    char program_files[MAX_PATH];
    GetEnvironmentVariableA("ProgramFiles", program_files, MAX_PATH);
    EXPECT_FALSE(file_exists(std::string(program_files) + "\\NortonAV2007\\uninstall.exe"));
    EXPECT_FALSE(file_exists(std::string(program_files) + "\\SophosAV\\uninstall.exe"));

    EXPECT_EQ(run_program(std::string("msiexec.exe /x ") + package_code + " /qn"), DWORD{0});
    EXPECT_FALSE(list.has_entry(package_entry));
}

// Real installers in the registry views that the system has: a product whose
// folder name the ANSI code page cannot hold, a product in both views and,
// on 64-bit Windows, one in the 64-bit view only. Every product leaves with
// its real uninstaller, and setup.exe starts. A product whose uninstaller
// is cancelled once comes first, so that the rescan's result (its line back)
// is what the second click answers.
TEST_F(end_to_end_test, real_uninstallers_of_every_view_and_a_foreign_folder) {
    const std::string installers = own_directory() + "\\installers\\";
    const bool two_views = vantle::registry2::has_64_bit_view();
    ASSERT_EQ(run_program("\"" + installers + "mcafee_setup.exe\" /S"), DWORD{0});
    ASSERT_EQ(run_program("\"" + installers + "sophos_setup.exe\" /S"), DWORD{0});
    add_product("avg", "AVG 8.0", "keep-once", " \"" + folder + "\\avg-kept.txt\"");
    std::vector<std::string> expected = {"AVG 8.0", "McAfee VirusScan", "Sophos Anti-Virus"};
    std::vector<std::string> after_the_first_pass = {"AVG 8.0"};
    if (two_views) {
        ASSERT_EQ(run_program("\"" + installers + "norton64_setup.exe\" /S"), DWORD{0});
        ASSERT_EQ(run_program("\"" + installers + "sophos64_setup.exe\" /S"), DWORD{0});
        ASSERT_TRUE(list.has_entry(L"NortonAV2007", list_view::bits_64));
        ASSERT_FALSE(list.has_entry(L"NortonAV2007"));
        expected = {"AVG 8.0", "McAfee VirusScan", "Norton AntiVirus 2007", "Sophos Anti-Virus", "Sophos Anti-Virus"};
        // One name, two entries: the pass runs the entry visited last, the
        // 64-bit one, and the rescan lists the other again.
        after_the_first_pass = {"AVG 8.0", "Sophos Anti-Virus"};
    }
    ASSERT_TRUE(list.has_entry(L"McAfeeVS") && list.has_entry(L"SophosAV"));

    start();
    HWND window = wait_for_dialog(removal_dialog_title);
    ASSERT_NE(window, nullptr);
    const std::vector<std::string> listed = list_lines(window, IDC_PRODUCTS);
    click(window, IDC_REMOVE_ALL);
    const bool first_pass_shown = wait_until([&] { return list_lines(window, IDC_PRODUCTS) == after_the_first_pass; },
                                             60000);
    EXPECT_EQ(list.has_entry(L"SophosAV"), two_views);
    click(window, IDC_REMOVE_ALL);
    EXPECT_TRUE(wait_until([&] { return !IsWindow(window); }, 60000)) << "the window did not close by itself";
    EXPECT_TRUE(ended_cleanly(60000));

    EXPECT_EQ(listed, expected);
    EXPECT_TRUE(first_pass_shown);
    EXPECT_EQ(read_file(folder + "\\uninstall-log.txt"), "avg\navg\n");
    EXPECT_FALSE(list.has_entry(L"McAfeeVS"));
    EXPECT_FALSE(list.has_entry(L"SophosAV"));
    EXPECT_FALSE(list.has_entry(L"SophosAV", list_view::bits_64));
    EXPECT_FALSE(list.has_entry(L"NortonAV2007", list_view::bits_64));
    EXPECT_TRUE(setup_ran());
    EXPECT_EQ(pages_opened(true), welcome_page);
}

}  // namespace
