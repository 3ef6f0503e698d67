// Must be judged failed, and at once: a window procedure traps, as code
// under the undefined-behaviour traps does, on a message sent from another
// thread. The system calls the procedure from its own frames, which drop the
// exception: the send returns and, left alone, the test passes.
#include <windows.h>

#include <thread>

#include <gtest/gtest.h>

namespace {

constexpr UINT trap_now = WM_APP;

LRESULT CALLBACK trapping_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == trap_now) __builtin_trap();
    return DefWindowProcA(window, message, wparam, lparam);
}

TEST(crash_in_a_window_procedure, traps_on_a_message_from_another_thread) {
    WNDCLASSA kind{};
    kind.lpfnWndProc = &trapping_procedure;
    kind.hInstance = GetModuleHandleA(nullptr);
    kind.lpszClassName = "trapping window";
    ASSERT_NE(RegisterClassA(&kind), 0);
    HWND window = CreateWindowA(kind.lpszClassName, "trapping window", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr,
                                nullptr, kind.hInstance, nullptr);
    ASSERT_NE(window, nullptr);
    // The loop below carries the sent message out, and ends with the
    // sender's WM_QUIT.
    std::thread sender([window] {
        SendMessageA(window, trap_now, 0, 0);
        PostMessageA(window, WM_QUIT, 0, 0);
    });
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) DispatchMessageA(&message);
    sender.join();
    DestroyWindow(window);
}

}  // namespace
