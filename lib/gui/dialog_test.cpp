#include "gui/dialog.hpp"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/format.hpp"
#include "gui/message_loop.hpp"
#include "testing/windows/test_support.hpp"

namespace {

using vantle::gui::base;
using vantle::gui::dialog;

constexpr std::uint16_t test_template = 200;
constexpr UINT record_thread = WM_APP + 1;
constexpr UINT record_focus = WM_APP + 2;
constexpr UINT ping = WM_APP + 3;
constexpr UINT_PTR watchdog = 1;

// A dialog that records what reaches its handler. The loop-ending messages
// post WM_QUIT; a watchdog timer ends a loop that would otherwise hang.
class recording_dialog : public dialog {
public:
    std::vector<UINT> messages;
    DWORD handling_thread = 0;
    int focused_id = 0;
    bool watchdog_fired = false;

    recording_dialog() : dialog(test_template) {}

    INT_PTR handle_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam) override {
        messages.push_back(message);
        switch (message) {
        case record_thread:
            handling_thread = GetCurrentThreadId();
            PostQuitMessage(0);
            return 1;
        case record_focus:
            focused_id = GetDlgCtrlID(GetFocus());
            PostQuitMessage(0);
            return 1;
        case WM_TIMER:
            if (wparam == watchdog) {
                watchdog_fired = true;
                PostQuitMessage(0);
            }
            return 1;
        default: return dialog::handle_message(window, message, wparam, lparam);
        }
    }

    // Runs the message loop, ended by a handler or after ten seconds.
    void run_loop() {
        SetTimer(handle(), watchdog, 10000, nullptr);
        vantle::gui::message_loop();
        KillTimer(handle(), watchdog);
    }
};

template <class action>
std::string gui_error_of(action&& act) {
    try {
        act();
    } catch (const base::generic& failure) {
        return failure.message();
    }
    return "nothing raised";
}

TEST(module_startup, loaded_the_rich_edit_library) { EXPECT_NE(GetModuleHandleA("RichEd20.dll"), nullptr); }

TEST(dialog, is_created_hidden_until_shown) {
    recording_dialog window;
    ASSERT_NE(window.handle(), nullptr);
    EXPECT_FALSE(IsWindowVisible(window.handle()));
    EXPECT_FALSE(window.show(SW_SHOW));
    EXPECT_TRUE(IsWindowVisible(window.handle()));
    window.destroy();
}

TEST(dialog, a_missing_template_raises_with_the_system_text) {
    const std::string message = gui_error_of([] { dialog missing(999); });
    EXPECT_EQ(message, "CreateDialogParam failed: " + vantle::error_text(ERROR_RESOURCE_NAME_NOT_FOUND));
}

TEST(dialog, control_finds_controls_and_raises_for_missing_ones) {
    recording_dialog window;
    EXPECT_EQ(window.control(12).handle(), GetDlgItem(window.handle(), 12));
    // The message carries the system's text for the code the lookup left.
    SetLastError(0);
    ASSERT_EQ(GetDlgItem(window.handle(), 4711), nullptr);
    const std::string system_text = vantle::error_text(GetLastError());
    ASSERT_FALSE(system_text.empty());
    EXPECT_EQ(gui_error_of([&] { window.control(4711); }), "GetDlgItem failed: " + system_text);
    window.destroy();
}

TEST(dialog, destroy_twice_does_nothing_more_and_control_then_raises) {
    recording_dialog window;
    const HWND handle = window.handle();
    window.destroy();
    EXPECT_FALSE(IsWindow(handle));
    EXPECT_EQ(window.handle(), nullptr);
    window.destroy();
    EXPECT_EQ(gui_error_of([&] { window.control(11); }),
              "GetDlgItem failed: " + vantle::error_text(ERROR_INVALID_WINDOW_HANDLE));
}

TEST(dialog, destroying_from_another_thread_raises) {
    recording_dialog window;
    std::string message;
    std::thread other([&] { message = gui_error_of([&] { window.destroy(); }); });
    other.join();
    EXPECT_EQ(message, "DestroyWindow failed: " + vantle::error_text(ERROR_ACCESS_DENIED));
    EXPECT_NE(window.handle(), nullptr);
    window.destroy();
}

std::wstring text_of(HWND window) {
    wchar_t text[256] = {};
    GetWindowTextW(window, text, 256);
    return text;
}

TEST(dialog, texts_come_directly_or_from_the_string_table) {
    recording_dialog window;
    window.text.set(std::wstring(L"Title \u00e9"));
    EXPECT_EQ(text_of(window.handle()), L"Title \u00e9");
    window.control(13).text.set(std::uint16_t{1});
    EXPECT_EQ(text_of(GetDlgItem(window.handle(), 13)), L"from the table \u00e9");
    window.control(13).text.set(std::uint16_t{7});  // no such string
    EXPECT_EQ(text_of(GetDlgItem(window.handle(), 13)), L"");
    window.destroy();
}

TEST(window_text, a_failing_set_names_the_call_and_the_system_text) {
    base no_window(nullptr);
    SetLastError(0);
    ASSERT_FALSE(SetWindowTextW(nullptr, L"x"));
    const DWORD code = GetLastError();
    ASSERT_NE(code, 0u);
    EXPECT_EQ(gui_error_of([&] { no_window.text.set(std::wstring(L"x")); }),
              "SetWindowTextW failed: " + vantle::error_text(code));
}

// A dialog whose handler raises: the framework answers for it.
class raising_dialog : public dialog {
public:
    raising_dialog() : dialog(test_template) {}
    INT_PTR handle_message(HWND, UINT message, WPARAM, LPARAM) override {
        if (message == ping) throw base::generic("from the handler");
        return 0;
    }
};

TEST(dialog, an_exception_from_the_handler_answers_the_message_with_zero) {
    raising_dialog window;
    EXPECT_EQ(window.send_message(ping, 0, 0), 0);
    EXPECT_TRUE(IsWindow(window.handle()));
    window.destroy();
}

// A processor fault in a handler ends the program as an unhandled exception:
// through the program's unhandled-exception filter, with the fault's code as
// exit status, also where the system would drop it (a message sent from
// another thread).
TEST(dialog, a_fault_in_the_handler_ends_the_program_as_an_unhandled_exception) {
    struct row {
        const char* name;
        const char* arguments;
        DWORD code;
    };
    const row rows[] = {
        {"a null write in a message sent from another thread", "null-write sent", EXCEPTION_ACCESS_VIOLATION},
        {"a trap in a message sent from another thread", "trap sent", EXCEPTION_ILLEGAL_INSTRUCTION},
        {"a null write in a dispatched message", "null-write posted", EXCEPTION_ACCESS_VIOLATION},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        const std::string report = vantle::testing::temporary_path("fault-report");
        const std::optional<DWORD> code = vantle::testing::run_program(
            "\"" + vantle::testing::own_directory() + "\\faulting_dialog.exe\" \"" + report + "\" " + r.arguments,
            30000);
        EXPECT_TRUE(code) << "did not start or did not end";
        EXPECT_EQ(code.value_or(0), r.code);
        char expected[32];
        std::snprintf(expected, sizeof expected, "unhandled %08lx", r.code);
        EXPECT_EQ(vantle::testing::read_file(report), expected);
        DeleteFileA(report.c_str());
    }
}

TEST(dialog, messages_reach_the_handler_only_after_initialisation) {
    recording_dialog window;
    for (const UINT early : {UINT{WM_INITDIALOG}, UINT{WM_SETFONT}}) {
        EXPECT_EQ(std::count(window.messages.begin(), window.messages.end(), early), 0) << early;
    }
    window.send_message(ping, 0, 0);
    EXPECT_EQ(std::count(window.messages.begin(), window.messages.end(), ping), 1);
    window.destroy();
}

TEST(dialog, a_destroyed_object_detaches_from_its_window) {
    HWND handle = nullptr;
    {
        recording_dialog window;
        handle = window.handle();
        EXPECT_NE(GetWindowLongA(handle, GWL_USERDATA), 0);
    }
    EXPECT_TRUE(IsWindow(handle));
    EXPECT_EQ(GetWindowLongA(handle, GWL_USERDATA), 0);
    SendMessageA(handle, ping, 0, 0);  // answered by the procedure alone
    DestroyWindow(handle);
}

TEST(message_loop, carries_out_a_message_sent_from_another_thread_on_the_window_thread) {
    recording_dialog window;
    std::thread sender([&] { window.send_message(record_thread, 0, 0); });
    window.run_loop();
    sender.join();
    EXPECT_FALSE(window.watchdog_fired);
    EXPECT_EQ(window.handling_thread, GetCurrentThreadId());
    window.destroy();
}

TEST(message_loop, tab_moves_the_focus_in_the_active_dialog) {
    recording_dialog window;
    window.show(SW_SHOW);
    SetForegroundWindow(window.handle());
    SetActiveWindow(window.handle());
    ASSERT_EQ(GetActiveWindow(), window.handle());
    SetFocus(GetDlgItem(window.handle(), 11));
    ASSERT_EQ(GetDlgCtrlID(GetFocus()), 11);

    PostMessageA(GetFocus(), WM_KEYDOWN, VK_TAB, 0);
    PostMessageA(window.handle(), record_focus, 0, 0);
    window.run_loop();
    EXPECT_FALSE(window.watchdog_fired);
    EXPECT_EQ(window.focused_id, 12);
    window.destroy();
}

}  // namespace
