// A program whose dialog faults in its handler, which the dialog tests start
// for real:
//   faulting_dialog REPORT FAULT HOW
// FAULT is "null-write" or "trap"; HOW says how the message that faults
// reaches the dialog: "sent" from another thread, or "posted" and dispatched
// by the message loop. The program's unhandled-exception filter writes
// "unhandled CODE" (hexadecimal) to the file REPORT; a program that is left
// to go on writes "survived" and ends with 0.
#include <cstdio>
#include <string>
#include <thread>

#include <windows.h>

#include "gui/dialog.hpp"
#include "gui/message_loop.hpp"

namespace {

constexpr std::uint16_t test_template = 200;
constexpr UINT fault_now = WM_APP;
constexpr UINT finish = WM_APP + 1;

const char* report_path = nullptr;

void report(const std::string& text) {
    HANDLE file = CreateFileA(report_path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
}

// The filter lets the fault end the program without asking for a debugger.
LONG WINAPI note_unhandled(EXCEPTION_POINTERS* pointers) {
    char text[32];
    std::snprintf(text, sizeof text, "unhandled %08lx", pointers->ExceptionRecord->ExceptionCode);
    report(text);
    return EXCEPTION_EXECUTE_HANDLER;
}

class faulting_dialog : public vantle::gui::dialog {
public:
    explicit faulting_dialog(bool trap) : dialog(test_template), trap_(trap) {}

    INT_PTR handle_message(HWND, UINT message, WPARAM, LPARAM) override {
        if (message == fault_now) {
            if (trap_) __builtin_trap();
            volatile int* volatile nowhere = nullptr;
            *nowhere = 1;  // NOLINT(clang-analyzer-core.NullDereference): the fault is what this program is for
            return 1;
        }
        if (message == finish) {
            PostQuitMessage(0);
            return 1;
        }
        return 0;
    }

private:
    bool trap_;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    report_path = argv[1];
    const bool trap = std::string(argv[2]) == "trap";
    const bool sent = std::string(argv[3]) == "sent";
    SetUnhandledExceptionFilter(&note_unhandled);
    faulting_dialog window(trap);
    if (sent) {
        std::thread sender([&window] {
            window.send_message(fault_now, 0, 0);
            PostMessageA(window.handle(), finish, 0, 0);
        });
        vantle::gui::message_loop();
        sender.join();
    } else {
        PostMessageA(window.handle(), fault_now, 0, 0);
        PostMessageA(window.handle(), finish, 0, 0);
        vantle::gui::message_loop();
    }
    window.destroy();
    report("survived");
    return 0;
}
