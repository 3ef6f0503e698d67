#pragma once

#include <atomic>
#include <map>
#include <string>

#include <windows.h>

#include "gui/dialog.hpp"
#include "sync/turnstile.hpp"
#include "uninstall_walk.hpp"

// How long a removal pass still waits for what is left of an uninstaller's
// process tree once the started uninstaller has ended and either the
// product's entry has left the uninstall list or the window has closed. Uninstallers often remove their entry
// shortly before deleting their last files, which takes a second or two, so
// the next one should not start at once; a program left running (a browser
// page, a restarted tray program) then costs three seconds, not its lifetime.
constexpr DWORD uninstaller_grace_milliseconds = 3000;

// A conflicting product as the window offers it.
struct offered_product {
    // The uninstall command as stored; it reaches the system unchanged.
    std::wstring command;
    // Where its entry was found, so that a pass can tell when it has gone.
    entry_location location;
};

// The front-end's one window. Constructing it performs the whole removal
// step: the hidden window from template 102, its texts, the detection, and,
// only when conflicting products were found, the window shown and the message
// loop run until it is destroyed. Raises the dialog framework's exceptions
// when the window or a control cannot be made or found.
class removal_dialog : public vantle::gui::dialog {
public:
    removal_dialog();
    // Returns only after every removal worker has finished.
    ~removal_dialog() override;

    // On the GUI thread, once the object is fully constructed. Never raises.
    INT_PTR handle_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam) override;

    // Records every conflicting product found in the uninstall list in
    // `products` and the list box, in place of what they held; true when
    // `products` is not empty. Shows a failure in an "Unhandled Exception"
    // box while the window exists, and never raises.
    bool scan_products();
    // One removal pass, on a worker thread inside `workers`.
    void remove_products();

    // Entered for the whole of every removal pass.
    vantle::turnstile workers;
    // Display name to the product's uninstall command and entry, in byte
    // order of the names.
    std::map<std::string, offered_product> products;
    // Set by "&Cancel" and the close box; never reset.
    bool cancelled = false;

private:
    class pass_ticket;
    struct walk_result;
    friend DWORD WINAPI removal_thread(LPVOID pass);

    // Walks the uninstall list on the calling thread, recording nothing.
    walk_result walk_products();
    // Puts a walk's products into `products` and the list box, replacing
    // what they held; on the GUI thread.
    void show_products(const walk_result& walked);
    // Shows a walk's failure: at once on the GUI thread, else through the
    // window, so that no box is left for a window that has gone.
    void show_failure(const char* message);
    void start_removal_pass();
    void close_window();

    // The window's handles, taken before any worker exists and never
    // changed: a worker sends to them without touching the framework object,
    // and a message to a window that has gone fails quietly.
    HWND window_ = nullptr;
    HWND list_ = nullptr;
    DWORD gui_thread_ = 0;
    // True from a "&Remove All" click until the window shows what its
    // pass's rescan found, or hears that the pass ended without one; a click
    // meanwhile starts nothing. After a rescan that found nothing it stays
    // true: the window closes next, and no click starts a pass before that.
    // Used on the GUI thread only.
    bool pass_running_ = false;
    // True once the GUI thread destroys the window; a worker then starts no
    // further uninstaller, and a program its uninstaller left running is
    // waited for only the grace period.
    std::atomic<bool> window_closed_{false};
};

// Thread entry of a removal pass; the argument is the pass's ticket, which
// the thread owns and releases when the pass ends.
DWORD WINAPI removal_thread(LPVOID pass);
