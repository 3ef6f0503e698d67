#include "removal_dialog.hpp"

#include <memory>

#include <shellapi.h>

#include "gui/message_loop.hpp"
#include "process/execute.hpp"
#include "process/load_string.hpp"
#include "resource_ids.h"
#include "sync/scope.hpp"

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

// One pass's place in `workers`: entered on the GUI thread before the worker
// thread exists, so that a window closed before the thread runs still makes
// the destructor wait for it, and left, with the next click allowed, by
// whoever holds the ticket last.
class removal_dialog::pass_ticket {
public:
    explicit pass_ticket(removal_dialog& dialog) : dialog_(dialog), entry_(&dialog.workers) {}
    // Allows the next click, then leaves the turnstile (the guard swallows a
    // failing leave).
    ~pass_ticket() { dialog_.pass_running_ = false; }
    pass_ticket(const pass_ticket&) = delete;
    pass_ticket& operator=(const pass_ticket&) = delete;

    removal_dialog& dialog() const { return dialog_; }

private:
    removal_dialog& dialog_;
    vantle::scope entry_;
};

removal_dialog::removal_dialog() : dialog(IDD_REMOVAL) {
    window_copy_ = handle();
    list_ = control(IDC_PRODUCTS).handle();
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
    walk_products();
    return !products.empty();
}

bool removal_dialog::walk_products() {
    try {
        walk_uninstall_list([this](const found_product& product) { record_product(product); });
        return true;
    } catch (const std::exception& failure) {
        // After the window has gone nobody is there to answer a box.
        if (!window_closed_) MessageBoxA(nullptr, failure.what(), "Unhandled Exception", MB_OK);
        return false;
    }
}

void removal_dialog::record_product(const found_product& product) {
    products[product.display_name] = offered_product{product.command, product.location};
    SendMessageA(list_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(product.display_name.c_str()));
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
    std::unique_ptr<pass_ticket> ticket;
    try {
        ticket = std::make_unique<pass_ticket>(*this);
    } catch (...) {
        pass_running_ = false;
        throw;
    }
    HANDLE thread = CreateThread(nullptr, 0, &removal_thread, ticket.get(), 0, nullptr);
    if (!thread) return;  // the ticket leaves the turnstile here
    ticket.release();     // the thread owns it now
    CloseHandle(thread);
}

void removal_dialog::remove_products() {
    for (auto entry = products.begin(); entry != products.end();) {
        if (window_closed_) return;  // start no further uninstaller
        vantle::tree_wait how;
        how.grace_milliseconds = uninstaller_grace_milliseconds;
        how.work_done = [location = entry->second.location] {
            try {
                return !uninstall_entry_exists(location);
            } catch (const std::exception&) {
                return false;  // cannot tell: wait for the whole tree
            }
        };
        if (!vantle::run_and_wait(entry->second.command, how)) {
            ++entry;
            continue;
        }
        const LRESULT line = SendMessageA(list_, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                          reinterpret_cast<LPARAM>(entry->first.c_str()));
        if (line != LB_ERR) SendMessageA(list_, LB_DELETESTRING, static_cast<WPARAM>(line), 0);
        entry = products.erase(entry);
    }

    if (window_closed_) return;
    // The rescan lists exactly what is still installed, one line per entry.
    SendMessageA(list_, LB_RESETCONTENT, 0, 0);
    products.clear();
    const bool complete = walk_products();
    // After a failed rescan the list may lack what is still installed: the
    // window stays open with what was found.
    if (complete && products.empty()) SendMessageA(window_copy_, nothing_left, 0, 0);
}

DWORD WINAPI removal_thread(LPVOID pass) {
    const std::unique_ptr<removal_dialog::pass_ticket> ticket(static_cast<removal_dialog::pass_ticket*>(pass));
    try {
        ticket->dialog().remove_products();
    } catch (...) {
        // Nothing in a pass raises; no exception may leave a thread procedure.
    }
    return 0;
}
