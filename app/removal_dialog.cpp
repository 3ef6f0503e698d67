#include "removal_dialog.hpp"

#include <memory>
#include <vector>

#include <shellapi.h>

#include "gui/message_loop.hpp"
#include "process/load_string.hpp"
#include "process/run_and_wait.hpp"
#include "resource_ids.h"
#include "sync/scope.hpp"

namespace {

// Private messages of the window. `nothing_left` is what a worker sends when
// its rescan found nothing; the others carry a worker's requests to the GUI
// thread.
constexpr UINT nothing_left = WM_APP;
// lParam: the walk_result of a pass's rescan, or null when the pass ended
// without one; wParam: 1 when nothing is left, so that the window is about to
// close (the worker decides it once, and sends `nothing_left` next).
constexpr UINT rescan_done = WM_APP + 1;
// lParam: the text of a walk's failure, shown in the "Unhandled Exception" box.
constexpr UINT failure_to_show = WM_APP + 2;

// The link line's background: the dialog's own face colour, so the blue text
// reads as a link on the window rather than on a black bar. Made on first
// use and kept until the program ends.
HBRUSH link_brush() {
    static const HBRUSH brush = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    return brush;
}

}  // namespace

// What one walk of the uninstall list found.
struct removal_dialog::walk_result {
    std::vector<found_product> found;
    // False when a list could not be read whole: what is missing from
    // `found` may still be installed.
    bool complete = false;
};

// One pass's place in `workers`: entered on the GUI thread before the worker
// thread exists, so that a window closed before the thread runs still makes
// the destructor wait for it, and left when the pass's thread ends (or at
// once when the thread cannot be started).
class removal_dialog::pass_ticket {
public:
    explicit pass_ticket(removal_dialog& dialog) : dialog_(dialog), entry_(&dialog.workers) {}
    pass_ticket(const pass_ticket&) = delete;
    pass_ticket& operator=(const pass_ticket&) = delete;

    removal_dialog& dialog() const { return dialog_; }

private:
    removal_dialog& dialog_;
    vantle::scope entry_;
};

removal_dialog::removal_dialog() : dialog(IDD_REMOVAL) {
    window_ = handle();
    list_ = control(IDC_PRODUCTS).handle();
    gui_thread_ = GetCurrentThreadId();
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
        show_products(walk_products());
    } catch (const std::exception& failure) {
        show_failure(failure.what());
    }
    return !products.empty();
}

removal_dialog::walk_result removal_dialog::walk_products() {
    walk_result walked;
    try {
        walked.complete = walk_uninstall_list([&](const found_product& product) { walked.found.push_back(product); },
                                              [this](const std::exception& failure) { show_failure(failure.what()); });
    } catch (const std::exception& failure) {
        walked.complete = false;
        show_failure(failure.what());
    }
    return walked;
}

void removal_dialog::show_products(const walk_result& walked) {
    SendMessageA(list_, LB_RESETCONTENT, 0, 0);
    products.clear();
    for (const found_product& product : walked.found) {
        products[product.display_name] = offered_product{product.command, product.location};
        SendMessageA(list_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(product.display_name.c_str()));
    }
}

void removal_dialog::show_failure(const char* message) {
    if (GetCurrentThreadId() == gui_thread_) {
        MessageBoxA(nullptr, message, "Unhandled Exception", MB_OK);
        return;
    }
    // A window that has gone (or goes before the GUI thread gets to this)
    // answers nothing and shows nothing: nobody would be left to answer the
    // box, and the GUI thread waits for this worker.
    SendMessageA(window_, failure_to_show, 0, reinterpret_cast<LPARAM>(message));
}

INT_PTR removal_dialog::handle_message(HWND, UINT message, WPARAM wparam, LPARAM lparam) {
    try {
        switch (message) {
        case WM_CTLCOLORSTATIC:
            if (reinterpret_cast<HWND>(lparam) != control(IDC_LINK).handle()) return 0;
            SetTextColor(reinterpret_cast<HDC>(wparam), RGB(0, 0, 0xFF));
            SetBkMode(reinterpret_cast<HDC>(wparam), TRANSPARENT);
            return reinterpret_cast<INT_PTR>(link_brush());
        case nothing_left: close_window(); return 1;
        case rescan_done: {
            // The pass ends as its result appears, in one step of this
            // thread: a click on what the list now shows starts a new pass.
            // When nothing is left the window is about to close instead.
            if (wparam == 0) pass_running_ = false;
            if (lparam) show_products(*reinterpret_cast<const walk_result*>(lparam));
            return 1;
        }
        case failure_to_show:
            MessageBoxA(nullptr, reinterpret_cast<const char*>(lparam), "Unhandled Exception", MB_OK);
            return 1;
        case WM_CLOSE:
            cancelled = true;
            close_window();
            return 1;
        case WM_DESTROY: PostQuitMessage(0); return 1;
        case WM_COMMAND:
            switch (wparam) {
            case IDC_CANCEL:
                cancelled = true;
                close_window();
                return 1;
            case IDC_IGNORE: close_window(); return 1;
            case IDC_REMOVE_ALL: start_removal_pass(); return 0;
            case IDC_LINK:
                ShellExecuteW(nullptr, L"open", vantle::load_string(IDS_HELP_ADDRESS).c_str(), nullptr, L"", SW_SHOW);
                return 0;
            default: return 0;  // Enter (IDOK) and Esc (IDCANCEL) included
            }
        default: return 0;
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
    if (pass_running_) return;
    // The thread owns the ticket from its first instruction on.
    pass_ticket* const ticket = new pass_ticket(*this);
    pass_running_ = true;
    HANDLE thread = CreateThread(nullptr, 0, &removal_thread, ticket, 0, nullptr);
    if (!thread) {
        pass_running_ = false;
        delete ticket;  // leaves the turnstile
        return;
    }
    CloseHandle(thread);
}

void removal_dialog::remove_products() {
    for (auto entry = products.begin(); entry != products.end();) {
        if (window_closed_) return;  // start no further uninstaller
        vantle::tree_wait how;
        how.grace_milliseconds = uninstaller_grace_milliseconds;
        // Once the entry has gone, or nobody is left to show the rescan to,
        // a program the uninstaller left running holds the pass for the
        // grace period only.
        how.work_done = [this, location = entry->second.location] {
            if (window_closed_) return true;
            try {
                return !uninstall_entry_exists(location);
            } catch (const std::exception&) {
                return false;  // cannot tell: wait for the whole tree
            }
        };
        // A 64-bit entry's command names the 64-bit system's folders.
        const vantle::file_system_view files = entry->second.location.view == vantle::registry2::view::bits_64
                                                   ? vantle::file_system_view::native
                                                   : vantle::file_system_view::standard;
        if (!vantle::run_and_wait(entry->second.command, how, files)) {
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
    // After an incomplete one the list may lack what is still installed, so
    // the window stays open with what was found.
    const walk_result rescan = walk_products();
    const bool nothing_found = rescan.complete && rescan.found.empty();
    SendMessageA(window_, rescan_done, nothing_found ? 1 : 0, reinterpret_cast<LPARAM>(&rescan));
    if (nothing_found) SendMessageA(window_, nothing_left, 0, 0);
}

DWORD WINAPI removal_thread(LPVOID pass) {
    const std::unique_ptr<removal_dialog::pass_ticket> ticket(static_cast<removal_dialog::pass_ticket*>(pass));
    try {
        ticket->dialog().remove_products();
    } catch (...) {
        // No exception may leave a thread procedure. The pass ends without a
        // rescan; the window takes the next click.
        SendMessageA(ticket->dialog().window_, rescan_done, 0, 0);
    }
    return 0;
}
