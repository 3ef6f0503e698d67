#include "removal_dialog.hpp"

#include <shellapi.h>

#include "gui/message_loop.hpp"
#include "process/execute.hpp"
#include "process/load_string.hpp"
#include "resource_ids.h"
#include "uninstall_walk.hpp"

namespace {

constexpr UINT nothing_left = WM_APP;

// The link line's background: the dialog's own face colour, so the blue text
// reads as a link on the window rather than on a black bar. Made on first
// use and kept until the program ends.
HBRUSH link_brush() {
    static const HBRUSH brush = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    return brush;
}

}  // namespace

removal_dialog::removal_dialog() : dialog(IDD_REMOVAL) {
    send_message(WM_SETICON, ICON_BIG,
                 reinterpret_cast<LPARAM>(LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDI_PRODUCT))));
    text.set(std::uint16_t{IDS_TITLE});
    control(IDC_EXPLANATION).text.set(std::uint16_t{IDS_EXPLANATION});
    control(IDC_LINK).text.set(std::uint16_t{IDS_LINK});
    control(IDC_REMOVE_ALL).text.set(std::uint16_t{IDS_REMOVE_ALL});
    control(IDC_IGNORE).text.set(std::uint16_t{IDS_IGNORE});
    control(IDC_CANCEL).text.set(std::uint16_t{IDS_CANCEL});

    if (scan_products()) {
        show(SW_SHOW);
        vantle::gui::message_loop();
    } else {
        // Nothing to offer: a hidden window that pumps no messages would only
        // stall broadcasts while the installer runs. Its WM_DESTROY posts the
        // quit message of a loop that never runs; take it back out so that it
        // cannot end a later loop of this thread.
        close_window();
        MSG quit;
        PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
    }
}

removal_dialog::~removal_dialog() {
    try {
        workers.close_and_wait(INFINITE);
    } catch (...) {
        // The wait itself failed; a destructor has no way to report it.
    }
    products.clear();
}

bool removal_dialog::scan_products() {
    try {
        walk_uninstall_list(
            [this](const std::string& display_name, const std::string& command) { record_product(display_name, command); });
    } catch (const std::exception& failure) {
        MessageBoxA(nullptr, failure.what(), "Unhandled Exception", MB_OK);
    }
    return !products.empty();
}

void removal_dialog::record_product(const std::string& display_name, const std::string& command) {
    products[display_name] = command;
    if (window_closed_) return;  // a rescan after the window was closed
    control(IDC_PRODUCTS).send_message(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(display_name.c_str()));
}

INT_PTR removal_dialog::handle_message(HWND, UINT message, WPARAM wparam, LPARAM lparam) {
    try {
        switch (message) {
        case WM_CTLCOLORSTATIC:
            if (reinterpret_cast<HWND>(lparam) != control(IDC_LINK).handle()) return 0;
            SetTextColor(reinterpret_cast<HDC>(wparam), RGB(0, 0, 0xFF));
            SetBkMode(reinterpret_cast<HDC>(wparam), TRANSPARENT);
            return reinterpret_cast<INT_PTR>(link_brush());
        case nothing_left:
            close_window();
            return 1;
        case WM_CLOSE:
            cancelled = true;
            close_window();
            return 1;
        case WM_DESTROY:
            PostQuitMessage(0);
            return 1;
        case WM_COMMAND:
            switch (wparam) {
            case IDC_CANCEL:
                cancelled = true;
                close_window();
                return 1;
            case IDC_IGNORE:
                close_window();
                return 1;
            case IDC_REMOVE_ALL:
                start_removal_pass();
                return 0;
            case IDC_LINK:
                ShellExecuteW(nullptr, L"open", vantle::load_string(IDS_HELP_ADDRESS).c_str(), nullptr, L"", SW_SHOW);
                return 0;
            default:
                return 0;  // Enter (IDOK) and Esc (IDCANCEL) included
            }
        default:
            return 0;
        }
    } catch (...) {
        return 0;
    }
}

void removal_dialog::close_window() {
    window_closed_ = true;
    destroy();
}

void removal_dialog::start_removal_pass() {
    if (pass_running_.exchange(true)) return;
    // The pass is entered here, on the GUI thread, so that a window closed
    // before the new thread runs still makes the destructor wait for it.
    try {
        workers.lock();
    } catch (...) {
        pass_running_ = false;
        throw;
    }
    HANDLE thread = CreateThread(nullptr, 0, &removal_thread, this, 0, nullptr);
    if (!thread) {
        workers.unlock();
        pass_running_ = false;
        return;
    }
    CloseHandle(thread);
}

void removal_dialog::remove_products() {
    // Leaves the turnstile that start_removal_pass entered for this pass, and
    // lets the next click start a pass, however the pass ends.
    struct pass_end {
        removal_dialog& dialog;
        ~pass_end() {
            dialog.pass_running_ = false;
            try {
                dialog.workers.unlock();
            } catch (...) {
                // Only a failing event call gets here; nothing can be done about it.
            }
        }
    } const end{*this};

    for (auto entry = products.begin(); entry != products.end();) {
        if (window_closed_) return;  // start no further uninstaller
        if (!vantle::execute(entry->second, "", true)) {
            ++entry;
            continue;
        }
        if (window_closed_) return;
        auto list = control(IDC_PRODUCTS);
        const LRESULT line = list.send_message(LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                               reinterpret_cast<LPARAM>(entry->first.c_str()));
        if (line != LB_ERR) list.send_message(LB_DELETESTRING, static_cast<WPARAM>(line), 0);
        entry = products.erase(entry);
    }

    if (window_closed_) return;
    // The rescan lists exactly what is still installed, one line per entry.
    control(IDC_PRODUCTS).send_message(LB_RESETCONTENT, 0, 0);
    products.clear();
    const bool anything_left = scan_products();
    if (!anything_left && !window_closed_) send_message(nothing_left, 0, 0);
}

DWORD WINAPI removal_thread(LPVOID dialog) {
    try {
        static_cast<removal_dialog*>(dialog)->remove_products();
    } catch (...) {
        // Only a window closed under the pass gets here; nothing is left to do.
    }
    return 0;
}
