#include "removal_dialog.hpp"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "process/run_and_wait.hpp"
#include "registry/key.hpp"
#include "resource_ids.h"
#include "testing/http_handler_sandbox.hpp"
#include "testing/uninstall_list_sandbox.hpp"
#include "testing/window_driver.hpp"
#include "testing/windows/test_support.hpp"

namespace {

using lines = std::vector<std::string>;
using vantle::testing::named_event;
using vantle::testing::own_directory;
using vantle::testing::read_file;
using vantle::testing::temporary_path;
using vantle::testing::wide;

class removal_dialog_test : public ::testing::Test {
protected:
    uninstall_list_sandbox list;
    const std::string log = temporary_path("uninstall-log") + ".txt";
    const std::string uninstaller = "\"" + own_directory() + "\\fake_uninstaller.exe\"";

    void SetUp() override { DeleteFileA(log.c_str()); }
    void TearDown() override { DeleteFileA(log.c_str()); }

    // An entry whose uninstaller logs `tag` and then does `action`.
    void add_product(const std::string& key, const std::string& name, const std::string& action,
                     const std::string& extra = "") {
        list.add_product(wide(key), wide(name),
                         wide(uninstaller + " \"" + log + "\" " + key + " " + action + " " + key + extra));
    }

    std::string uninstall_log() const { return read_file(log); }

    struct outcome {
        bool cancelled = false;
        bool window_seen = false;
    };

    // Constructs the dialog on this thread while `drive` works its window from
    // another. A window that `drive` leaves open is closed so that the test
    // ends, and the test fails.
    outcome run(const std::function<void(HWND)>& drive, bool expect_window = true) {
        outcome result;
        std::thread driver([&] {
            if (!expect_window) return;
            HWND window = wait_for_dialog(removal_dialog_title);
            result.window_seen = window != nullptr;
            if (!window) return;
            drive(window);
            if (IsWindow(window) && !wait_until([&] { return !IsWindow(window); }, 5000)) {
                ADD_FAILURE() << "the window stayed open";
                PostMessageA(window, WM_CLOSE, 0, 0);
            }
        });
        {
            removal_dialog dialog;
            result.cancelled = dialog.cancelled;
        }
        driver.join();
        return result;
    }
};

TEST_F(removal_dialog_test, without_conflicting_products_no_window_is_shown) {
    list.add_product(L"editor", L"Acme Editor", L"editor.exe");
    const outcome result = run(nullptr, false);
    EXPECT_FALSE(result.cancelled);
    EXPECT_EQ(FindWindowW(L"#32770", removal_dialog_title), nullptr);
    MSG quit;
    EXPECT_FALSE(PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE))
        << "a quit message was left for a later message loop of this thread";
}

TEST_F(removal_dialog_test, closing_choices_set_cancelled_as_the_user_meant) {
    struct row {
        const char* name;
        std::function<void(HWND)> close;
        bool cancelled;
    };
    const row rows[] = {
        {"cancel", [](HWND window) { click(window, IDC_CANCEL); }, true},
        {"close box", [](HWND window) { SendMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0); }, true},
        {"ignore", [](HWND window) { click(window, IDC_IGNORE); }, false},
    };
    add_product("nav", "Norton AntiVirus 2007", "keep");
    add_product("avast", "avast! Antivirus", "keep");
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        lines shown;
        const outcome result = run([&](HWND window) {
            shown = list_lines(window, IDC_PRODUCTS);
            r.close(window);
        });
        EXPECT_TRUE(result.window_seen);
        EXPECT_EQ(result.cancelled, r.cancelled);
        EXPECT_EQ(shown, (lines{"avast! Antivirus", "Norton AntiVirus 2007"}));
    }
    EXPECT_EQ(uninstall_log(), "") << "no uninstaller may run";
}

TEST_F(removal_dialog_test, shows_its_texts_and_a_picture_of_itself) {
    add_product("nav", "Norton AntiVirus 2007", "keep");
    add_product("sophos", "Sophos Anti-Virus", "keep");
    add_product("kav", "Kaspersky Anti-Virus", "keep");
    std::wstring title;
    lines texts;
    bool saved = false;
    run([&](HWND window) {
        wchar_t text[256] = {};
        GetWindowTextW(window, text, 256);
        title = text;
        for (const int id : {IDC_EXPLANATION, IDC_LINK, IDC_REMOVE_ALL, IDC_IGNORE, IDC_CANCEL}) {
            char control_text[512] = {};
            GetDlgItemTextA(window, id, control_text, sizeof control_text);
            texts.push_back(control_text);
        }
        RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        Sleep(300);  // lets the GUI thread finish painting before the picture
        CreateDirectoryA("artefacts", nullptr);
        saved = save_window_picture(window, "artefacts\\removal_dialog.bmp");
        click(window, IDC_IGNORE);
    });
    EXPECT_EQ(title, removal_dialog_title);
    const lines expected_texts = {
        // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): one text, split over two lines
        "To avoid software conflicts you need to remove your current antivirus product. When you press "
        "\"Remove All\", the following products will be removed from your computer:",
        "Click here to learn more about this issue.",
        "&Remove All",
        "&Ignore",
        "&Cancel",
    };
    EXPECT_EQ(texts, expected_texts);
    EXPECT_TRUE(saved);
}

TEST_F(removal_dialog_test, enter_and_esc_do_nothing) {
    add_product("nav", "Norton AntiVirus 2007", "keep");
    bool open_after_keys = false;
    const outcome result = run([&](HWND window) {
        SendMessageA(window, WM_COMMAND, IDOK, 0);
        SendMessageA(window, WM_COMMAND, IDCANCEL, 0);
        open_after_keys = IsWindow(window) && list_lines(window, IDC_PRODUCTS) == lines{"Norton AntiVirus 2007"};
        click(window, IDC_IGNORE);
    });
    EXPECT_TRUE(open_after_keys);
    EXPECT_FALSE(result.cancelled);
}

TEST_F(removal_dialog_test, the_link_line_is_blue_on_the_dialog_face_colour) {
    add_product("nav", "Norton AntiVirus 2007", "keep");
    COLORREF text_colour = 0;
    int background_mode = 0;
    COLORREF brush_colour = 0;
    LRESULT link_brush = 0;
    LRESULT other_static = 0;
    COLORREF other_text_colour = 0;
    LRESULT second_link_brush = 0;
    LRESULT big_icon = 0;
    run([&](HWND window) {
        HDC dc = CreateCompatibleDC(nullptr);
        const LRESULT brush = SendMessageA(window, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                           reinterpret_cast<LPARAM>(GetDlgItem(window, IDC_LINK)));
        text_colour = GetTextColor(dc);
        background_mode = GetBkMode(dc);
        LOGBRUSH description{};
        if (brush) GetObjectA(reinterpret_cast<HBRUSH>(brush), sizeof description, &description);
        brush_colour = description.lbColor;
        link_brush = brush;
        SetTextColor(dc, RGB(1, 2, 3));
        other_static = SendMessageA(window, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                    reinterpret_cast<LPARAM>(GetDlgItem(window, IDC_EXPLANATION)));
        other_text_colour = GetTextColor(dc);
        second_link_brush = SendMessageA(window, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                         reinterpret_cast<LPARAM>(GetDlgItem(window, IDC_LINK)));
        big_icon = SendMessageA(window, WM_GETICON, ICON_BIG, 0);
        DeleteDC(dc);
        click(window, IDC_IGNORE);
    });
    EXPECT_EQ(second_link_brush, link_brush) << "a brush made per message leaks";
    EXPECT_NE(big_icon, 0);
    EXPECT_EQ(text_colour, RGB(0, 0, 255));
    EXPECT_EQ(background_mode, TRANSPARENT);
    EXPECT_EQ(brush_colour, GetSysColor(COLOR_BTNFACE));
    // Other static texts are left to the system's colours.
    EXPECT_NE(other_static, link_brush);
    EXPECT_NE(other_text_colour, RGB(0, 0, 255));
}

// The product that stays installed comes first, so that its line is back
// only once the rescan shows what is left.
TEST_F(removal_dialog_test, a_pass_removes_in_name_order_and_lists_what_is_left) {
    add_product("avg", "AVG 8.0", "keep");
    add_product("sophos", "Sophos Anti-Virus", "remove");
    add_product("avast", "avast! Antivirus", "remove");
    list.add_product(L"missing", L"McAfee VirusScan", L"C:\\vantle-missing\\uninstall.exe /S");
    lines before, after;
    const outcome result = run([&](HWND window) {
        before = list_lines(window, IDC_PRODUCTS);
        click(window, IDC_REMOVE_ALL);
        wait_until([&] { return list_lines(window, IDC_PRODUCTS) == lines{"AVG 8.0", "McAfee VirusScan"}; });
        after = list_lines(window, IDC_PRODUCTS);
        click(window, IDC_CANCEL);
    });
    EXPECT_EQ(before, (lines{"avast! Antivirus", "AVG 8.0", "McAfee VirusScan", "Sophos Anti-Virus"}));
    EXPECT_EQ(uninstall_log(), "avg\nsophos\navast\n") << "byte order: upper case first";
    EXPECT_EQ(after, (lines{"AVG 8.0", "McAfee VirusScan"}));
    EXPECT_FALSE(list.has_entry(L"sophos"));
    EXPECT_FALSE(list.has_entry(L"avast"));
    EXPECT_TRUE(result.cancelled);
}

TEST_F(removal_dialog_test, the_window_closes_itself_when_a_pass_leaves_nothing) {
    add_product("nav", "Norton AntiVirus 2007", "remove");
    add_product("kav", "Kaspersky Anti-Virus", "remove");
    bool closed_by_itself = false;
    const outcome result = run([&](HWND window) {
        click(window, IDC_REMOVE_ALL);
        closed_by_itself = wait_until([&] { return !IsWindow(window); });
    });
    EXPECT_TRUE(closed_by_itself);
    EXPECT_FALSE(result.cancelled);
    EXPECT_EQ(uninstall_log(), "kav\nnav\n");
}

TEST_F(removal_dialog_test, a_second_click_during_a_pass_starts_nothing) {
    named_event started("second-click-started");
    named_event finish("second-click-finish");
    add_product("nav", "Norton AntiVirus 2007", "hold", " " + started.name() + " " + finish.name());
    bool held = false;
    run([&](HWND window) {
        click(window, IDC_REMOVE_ALL);
        held = started.wait();
        click(window, IDC_REMOVE_ALL);
        click(window, IDC_REMOVE_ALL);
        finish.raise();
        wait_until([&] { return !IsWindow(window); });
    });
    EXPECT_TRUE(held);
    EXPECT_EQ(uninstall_log(), "nav\nnav done\n") << "the uninstaller ran more than once";
}

TEST_F(removal_dialog_test, closing_during_a_pass_waits_for_the_running_uninstaller_only) {
    named_event started("closing-started");
    named_event finish("closing-finish");
    add_product("Kav", "Kaspersky Anti-Virus", "hold", " " + started.name() + " " + finish.name());
    add_product("nav", "Norton AntiVirus 2007", "remove");
    std::atomic<bool> finish_raised{false};
    bool held = false;
    outcome result;
    std::thread releaser;
    result = run([&](HWND window) {
        click(window, IDC_REMOVE_ALL);
        held = started.wait();
        click(window, IDC_CANCEL);
        // Release the uninstaller only once the window is gone, while the
        // dialog's destruction is (or will be) waiting for the pass.
        releaser = std::thread([&, window] {
            wait_until([&] { return !IsWindow(window); });
            Sleep(200);
            finish_raised = true;
            finish.raise();
        });
    });
    const bool released_before_destruction_ended = finish_raised;
    releaser.join();
    EXPECT_TRUE(held);
    EXPECT_TRUE(result.cancelled);
    EXPECT_TRUE(released_before_destruction_ended) << "the dialog went before its uninstaller ended";
    EXPECT_EQ(uninstall_log(), "Kav\nKav done\n") << "no further uninstaller may start";
    EXPECT_TRUE(list.has_entry(L"nav"));
}

TEST_F(removal_dialog_test, a_broken_entry_shows_no_box_and_hides_no_product) {
    add_product("1", "Norton AntiVirus", "keep");
    add_product("2", "McAfee VirusScan", "keep");
    list.set_string(L"2", L"SystemComponent", L"1");
    add_product("3", "Sophos Anti-Virus", "keep");
    lines shown;
    bool box_shown = true;
    const outcome result = run([&](HWND window) {
        shown = list_lines(window, IDC_PRODUCTS);
        box_shown = FindWindowW(L"#32770", L"Unhandled Exception") != nullptr;
        click(window, IDC_CANCEL);
    });
    EXPECT_TRUE(result.window_seen);
    EXPECT_FALSE(box_shown);
    EXPECT_EQ(shown, (lines{"Norton AntiVirus", "Sophos Anti-Virus"}));
}

TEST_F(removal_dialog_test, a_missing_uninstall_list_is_shown_and_nothing_is_offered) {
    for (const list_view view : {list_view::standard, list_view::bits_64}) list.remove_list(view);
    std::vector<std::string> box_texts;
    std::thread box_driver([&] {
        HWND box = wait_for_dialog(L"Unhandled Exception");
        if (!box) return;
        box_texts = static_texts(box);
        SendMessageA(box, WM_COMMAND, IDOK, 0);
    });
    const outcome result = run(nullptr, false);
    box_driver.join();
    EXPECT_NE(std::find(box_texts.begin(), box_texts.end(),
                        "registry2.key_error[RegOpenKeyEx() failed: key "
                        "\"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\" (2)]"),
              box_texts.end());
    EXPECT_FALSE(result.cancelled);
    EXPECT_EQ(FindWindowW(L"#32770", removal_dialog_title), nullptr);
}

// Two entries with one display name: two lines, one map entry, and a pass runs
// the command of the entry visited last only.
TEST_F(removal_dialog_test, one_name_twice_runs_the_last_entry_only) {
    add_product("a", "Norton AntiVirus", "keep");
    add_product("b", "Norton AntiVirus", "remove");
    lines before, after;
    run([&](HWND window) {
        before = list_lines(window, IDC_PRODUCTS);
        click(window, IDC_REMOVE_ALL);
        wait_until([&] { return uninstall_log() == "b\n" && list_lines(window, IDC_PRODUCTS).size() == 1; });
        after = list_lines(window, IDC_PRODUCTS);
        click(window, IDC_CANCEL);
    });
    EXPECT_EQ(before, (lines{"Norton AntiVirus", "Norton AntiVirus"}));
    EXPECT_EQ(uninstall_log(), "b\n");
    EXPECT_EQ(after, lines{"Norton AntiVirus"});
    EXPECT_TRUE(list.has_entry(L"a"));
}

// Uninstallers that leave processes behind: the pass waits for what matters
// to the rescan only.
TEST_F(removal_dialog_test, a_pass_waits_for_an_uninstallers_processes_while_its_entry_stays) {
    named_event started("keep-child-started");
    named_event finish("keep-child-finish");
    add_product("Kav", "Kaspersky Anti-Virus", "keep-child", " " + started.name() + " " + finish.name());
    add_product("nav", "Norton AntiVirus", "remove");
    std::string log_while_child_ran;
    run([&](HWND window) {
        click(window, IDC_REMOVE_ALL);
        if (!started.wait()) return;
        // Longer than the grace period: the entry is still there, so the
        // pass must not go on.
        Sleep(uninstaller_grace_milliseconds + 1000);
        log_while_child_ran = uninstall_log();
        finish.raise();
        wait_until([&] { return list_lines(window, IDC_PRODUCTS) == lines{"Kaspersky Anti-Virus"}; });
        click(window, IDC_CANCEL);
    });
    EXPECT_EQ(log_while_child_ran, "Kav\n") << "the next uninstaller started beside a running child";
    EXPECT_EQ(uninstall_log(), "Kav\nKav child done\nnav\n");
}

TEST_F(removal_dialog_test, a_program_left_running_after_the_entry_went_holds_the_pass_for_the_grace_only) {
    named_event started("linger-started");
    named_event finish("linger-finish");
    add_product("Kav", "Kaspersky Anti-Virus", "linger", " " + started.name() + " " + finish.name());
    bool closed_while_child_ran = false;
    run([&](HWND window) {
        click(window, IDC_REMOVE_ALL);
        if (!started.wait()) return;
        closed_while_child_ran = wait_until([&] { return !IsWindow(window); }, 20000) && uninstall_log() == "Kav\n";
    });
    const std::string log_after_the_pass = uninstall_log();
    finish.raise();
    wait_until([&] { return uninstall_log() == "Kav\nKav child done\n"; });
    EXPECT_TRUE(closed_while_child_ran) << "the window did not close by itself while the child ran";
    EXPECT_EQ(log_after_the_pass, "Kav\n");
    EXPECT_FALSE(list.has_entry(L"Kav"));
}

TEST_F(removal_dialog_test, a_copy_that_removes_the_entry_later_is_waited_for) {
    add_product("Kav", "Kaspersky Anti-Virus", "handoff");
    bool closed_by_itself = false;
    const outcome result = run([&](HWND window) {
        click(window, IDC_REMOVE_ALL);
        closed_by_itself = wait_until([&] { return !IsWindow(window); });
    });
    EXPECT_TRUE(closed_by_itself) << "the rescan listed a product whose copy was still removing it";
    EXPECT_FALSE(result.cancelled);
    EXPECT_EQ(uninstall_log(), "Kav\nKav copy done\n");
}

// Once the window shows what a pass's rescan found, a click on "Remove All"
// starts the next pass, however many entries the rescan still had to read
// after the product it lists.
TEST_F(removal_dialog_test, a_click_on_what_the_rescan_shows_starts_a_pass) {
    add_product("Kav", "Kaspersky Anti-Virus", "keep");
    for (int i = 0; i < 300; ++i) list.add_product(L"zz-tool-" + std::to_wstring(i), L"Acme Tool", L"tool.exe");
    bool rescan_shown = false;
    bool second_pass = false;
    run([&](HWND window) {
        click(window, IDC_REMOVE_ALL);
        // The line leaves with the pass and comes back with the rescan.
        bool line_gone = false;
        const DWORD start = GetTickCount();
        while (GetTickCount() - start < 30000) {
            const LRESULT count = SendMessageA(GetDlgItem(window, IDC_PRODUCTS), LB_GETCOUNT, 0, 0);
            if (count == 0) line_gone = true;
            if (line_gone && count == 1) break;
            Sleep(1);
        }
        rescan_shown = line_gone && list_lines(window, IDC_PRODUCTS) == lines{"Kaspersky Anti-Virus"};
        click(window, IDC_REMOVE_ALL);
        second_pass = wait_until([&] { return uninstall_log() == "Kav\nKav\n"; });
        wait_until([&] { return list_lines(window, IDC_PRODUCTS).size() == 1; });
        click(window, IDC_CANCEL);
    });
    EXPECT_TRUE(rescan_shown);
    EXPECT_TRUE(second_pass) << "the click on the rescan's result started nothing";
}

// An uninstaller that takes the uninstall list with it: the rescan cannot
// read the list, says so, and the window stays open on what it found, ready
// for the next pass, whose rescan says so again.
TEST_F(removal_dialog_test, a_rescan_that_cannot_read_the_list_keeps_the_window_open) {
    list.add_product(L"Kav", L"Kaspersky Anti-Virus", wide(uninstaller + " \"" + log + "\" Kav remove (list)"));
    std::vector<std::string> box_texts;
    bool second_box = false;
    const outcome result = run([&](HWND window) {
        click(window, IDC_REMOVE_ALL);
        HWND box = wait_for_dialog(L"Unhandled Exception");
        if (!box) return;
        box_texts = static_texts(box);
        SendMessageA(box, WM_COMMAND, IDOK, 0);
        if (!wait_until([&] { return !IsWindow(box); })) return;
        // A window that had closed would take no click and show no box. The
        // pass ends just after its box is answered, with nothing to see in
        // the list (empty before and after its rescan), so a click that
        // comes first is ignored: the next one starts the pass.
        HWND again = nullptr;
        for (int tries = 0; tries < 20 && !again && IsWindow(window); ++tries) {
            click(window, IDC_REMOVE_ALL);
            again = wait_for_dialog(L"Unhandled Exception", 1000);
        }
        second_box = again != nullptr && IsWindow(window);
        if (again) SendMessageA(again, WM_COMMAND, IDOK, 0);
        click(window, IDC_CANCEL);
    });
    EXPECT_NE(std::find(box_texts.begin(), box_texts.end(),
                        "registry2.key_error[RegOpenKeyEx() failed: key "
                        "\"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\" (2)]"),
              box_texts.end());
    EXPECT_TRUE(second_box) << "an incomplete rescan closed the window";
    EXPECT_TRUE(result.cancelled);
}

// The window closed while a rescan still reads the lists, before it meets a
// list that cannot be opened: no box is left for a window that has gone, and
// the dialog's destruction ends. The rescan reads a long standard list first;
// the 64-bit one is denied.
TEST_F(removal_dialog_test, a_rescan_that_fails_after_the_window_closed_shows_no_box) {
    if (!vantle::registry2::has_64_bit_view()) GTEST_SKIP() << "needs a second view to fail in";
    add_product("Kav", "Kaspersky Anti-Virus", "remove");
    for (int i = 0; i < 1000; ++i) list.add_product(L"zz-tool-" + std::to_wstring(i), L"Acme Tool", L"tool.exe");
    ASSERT_TRUE(list.deny_list(list_view::bits_64));
    std::atomic<bool> watching{true};
    std::atomic<bool> window_gone{false};
    std::atomic<int> boxes_before{0};
    std::atomic<int> boxes_after{0};
    // Answers every box, so that a wrong one fails the test instead of
    // holding it; the construction's own walk shows one.
    std::thread watcher([&] {
        for (int i = 0; watching && i < 6000; ++i) {
            if (HWND box = FindWindowW(L"#32770", L"Unhandled Exception")) {
                if (IsWindowVisible(box)) {
                    ++(window_gone ? boxes_after : boxes_before);
                    SendMessageA(box, WM_COMMAND, IDOK, 0);
                }
            }
            Sleep(10);
        }
    });
    bool closed_during_the_rescan = false;
    run([&](HWND window) {
        click(window, IDC_REMOVE_ALL);
        // The pass takes the line out once the uninstaller has ended; the
        // rescan then reads the thousand entries before the denied list.
        closed_during_the_rescan = wait_until(
            [&] { return SendMessageA(GetDlgItem(window, IDC_PRODUCTS), LB_GETCOUNT, 0, 0) == 0; }, 30000);
        window_gone = true;
        click(window, IDC_CANCEL);
    });
    watching = false;
    watcher.join();
    EXPECT_TRUE(closed_during_the_rescan);
    EXPECT_EQ(boxes_before.load(), 1) << "the construction's walk shows the denied list";
    EXPECT_EQ(boxes_after.load(), 0) << "a box was shown for a window that had gone";
    EXPECT_EQ(uninstall_log(), "Kav\n");
}

// Closing the window ends the wait for a program that the uninstaller left
// running after the grace period, even while the product's entry stays; the
// uninstaller itself was waited for.
TEST_F(removal_dialog_test, closing_the_window_ends_the_wait_for_a_left_program) {
    named_event started("closing-child-started");
    named_event finish("closing-child-finish");
    add_product("Kav", "Kaspersky Anti-Virus", "keep-child", " " + started.name() + " " + finish.name());
    // Releases the child after 20 s at the latest, so that a wait for it
    // fails the test instead of holding it.
    named_event destroyed("closing-child-destroyed");
    std::atomic<bool> released_by_time{false};
    std::thread releaser([&] {
        if (!destroyed.wait(20000)) released_by_time = true;
        finish.raise();
    });
    bool child_started = false;
    const outcome result = run([&](HWND window) {
        click(window, IDC_REMOVE_ALL);
        child_started = started.wait();
        click(window, IDC_IGNORE);
    });
    const std::string log_when_destroyed = uninstall_log();
    destroyed.raise();
    releaser.join();
    EXPECT_TRUE(child_started);
    EXPECT_FALSE(result.cancelled);
    EXPECT_FALSE(released_by_time) << "the dialog waited for the program the uninstaller left";
    EXPECT_EQ(log_when_destroyed, "Kav\n");
    wait_until([&] { return uninstall_log() == "Kav\nKav child done\n"; });
}

// On 64-bit Windows each entry's command names the folders of its own view:
// a 64-bit entry the 64-bit Program Files in an expandable command and the
// 64-bit System32, a standard entry the System32 of this program, which the
// system redirects to SysWOW64. Each row's program is only in the folder its
// entry means.
TEST_F(removal_dialog_test, each_views_entry_runs_the_program_it_names) {
    if (!vantle::registry2::has_64_bit_view()) GTEST_SKIP() << "a 32-bit system has one view only";
    wchar_t program_files_64[MAX_PATH] = {};
    ASSERT_GT(GetEnvironmentVariableW(L"ProgramW6432", program_files_64, MAX_PATH), 0u);
    wchar_t windows[MAX_PATH] = {};
    ASSERT_GT(GetEnvironmentVariableW(L"SystemRoot", windows, MAX_PATH), 0u);
    wchar_t system_32_bit[MAX_PATH] = {};
    ASSERT_GT(GetSystemWow64DirectoryW(system_32_bit, MAX_PATH), 0u);
    const std::wstring own_name = L"vantle-test-" + std::to_wstring(GetCurrentProcessId());
    const std::wstring folder = std::wstring(program_files_64) + L"\\" + own_name;
    struct row {
        const char* name;
        list_view view;
        std::wstring program;  // where the fixture is copied, with redirection off
        std::wstring command;  // how the entry names it (REG_EXPAND_SZ)
        const char* removed;   // the entry as the fixture names it
    };
    const row rows[] = {
        {"%ProgramFiles% of a 64-bit program", list_view::bits_64, folder + L"\\uninstall.exe",
         L"\"%ProgramFiles%\\" + own_name + L"\\uninstall.exe\"", "64:nav"},
        {"the 64-bit System32", list_view::bits_64,
         std::wstring(windows) + L"\\System32\\" + own_name + L"-uninstall.exe",
         L"\"%SystemRoot%\\System32\\" + own_name + L"-uninstall.exe\"", "64:nav"},
        {"the standard view's System32, which is SysWOW64", list_view::standard,
         std::wstring(system_32_bit) + L"\\" + own_name + L"-uninstall.exe",
         L"\"%SystemRoot%\\System32\\" + own_name + L"-uninstall.exe\"", "nav"},
    };
    const std::wstring fixture = wide(own_directory() + "\\fake_uninstaller.exe");
    // Removes the program copied for a row, whatever ends the row.
    struct copied_program {
        const std::wstring& program;
        const std::wstring& folder;
        ~copied_program() {
            const vantle::file_system_redirection_off native;
            DeleteFileW(program.c_str());
            RemoveDirectoryW(folder.c_str());
        }
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        DeleteFileA(log.c_str());
        list.clear();  // a row that failed leaves no entry to the next
        const copied_program cleanup{r.program, folder};
        {
            // Copied with this thread's redirection off, so that each path
            // names the folder it spells; no other folder holds the program.
            const vantle::file_system_redirection_off native;
            ASSERT_TRUE(native.off());
            CreateDirectoryW(folder.c_str(), nullptr);
            ASSERT_TRUE(CopyFileW(fixture.c_str(), r.program.c_str(), FALSE));
        }
        list.set_string(L"nav", L"DisplayName", L"Norton AntiVirus", REG_SZ, r.view);
        list.set_string(L"nav", L"UninstallString", r.command + wide(" \"" + log + "\" nav remove " + r.removed),
                        REG_EXPAND_SZ, r.view);
        bool closed_by_itself = false;
        run([&](HWND window) {
            click(window, IDC_REMOVE_ALL);
            closed_by_itself = wait_until([&] { return !IsWindow(window); });
        });
        EXPECT_TRUE(closed_by_itself) << "the entry's program was not found";
        EXPECT_EQ(uninstall_log(), "nav\n");
        EXPECT_FALSE(list.has_entry(L"nav", r.view));
    }
}

TEST(removal_dialog_link, opens_the_help_address) {
    uninstall_list_sandbox list;
    list.add_product(L"nav", L"Norton AntiVirus 2007", L"n.exe");
    const http_handler_sandbox handler(own_directory() + "\\url_recorder.exe", temporary_path("opened") + ".txt");
    bool opened = false;
    bool open_after_click = false;
    std::thread driver([&] {
        HWND window = wait_for_dialog(removal_dialog_title);
        if (!window) return;
        HWND link = GetDlgItem(window, IDC_LINK);
        PostMessageA(link, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
        PostMessageA(link, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
        opened = wait_until([&] { return !handler.opened().empty(); });
        Sleep(200);  // a window that the click closed would be gone by now
        open_after_click = IsWindow(window) && list_lines(window, IDC_PRODUCTS) == lines{"Norton AntiVirus 2007"};
        click(window, IDC_IGNORE);
    });
    { removal_dialog dialog; }
    driver.join();
    EXPECT_TRUE(opened);
    EXPECT_TRUE(open_after_click);
    EXPECT_EQ(handler.opened(), "http://www.orvanta.example/support/conflicting-software\n");
}

TEST(removal_dialog_startup, the_framework_start_up_ran_in_this_program) {
    EXPECT_NE(GetModuleHandleA("RichEd20.dll"), nullptr);
}

}  // namespace
