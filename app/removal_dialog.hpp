#pragma once

#include <atomic>
#include <map>
#include <string>

#include <windows.h>

#include "gui/dialog.hpp"
#include "sync/turnstile.hpp"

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
    // `products` and the list box; true when `products` is not empty. Shows
    // a failure in an "Unhandled Exception" box and never raises.
    bool scan_products();
    // One removal pass, on a worker thread inside `workers`.
    void remove_products();

    // Entered for the whole of every removal pass.
    vantle::turnstile workers;
    // Display name to uninstall command, in byte order of the names.
    std::map<std::string, std::string> products;
    // Set by "&Cancel" and the close box; never reset.
    bool cancelled = false;

private:
    void record_product(const std::string& display_name, const std::string& command);
    void start_removal_pass();
    void close_window();

    // True from a "&Remove All" click until its pass has ended; a click
    // meanwhile starts nothing.
    std::atomic<bool> pass_running_{false};
    // True once the GUI thread destroys the window; a worker then touches it
    // no more.
    std::atomic<bool> window_closed_{false};
};

// Thread entry of a removal pass; the argument is the removal_dialog.
DWORD WINAPI removal_thread(LPVOID dialog);
