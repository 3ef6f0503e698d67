#include "gui/dialog.hpp"

#include <commctrl.h>

#include "gui/fault_boundary.hpp"

namespace vantle::gui {
namespace {

// Start-up of the framework, before the program's entry point: the common
// controls, and the rich-edit library, which is never freed. It lives here so
// that every program that makes a dialog links it.
struct module_startup {
    module_startup() {
        InitCommonControls();
        LoadLibraryA("RichEd20.dll");
    }
} const startup;

}  // namespace

dialog::dialog(std::uint16_t template_id) : base(nullptr) {
    handle_ = CreateDialogParamW(GetModuleHandleA(nullptr), MAKEINTRESOURCEW(template_id), nullptr, &procedure,
                                 reinterpret_cast<LPARAM>(this));
    if (!handle_) raise_window_error("CreateDialogParam", GetLastError());
}

dialog::~dialog() {
    if (handle_) SetWindowLongA(handle_, GWL_USERDATA, 0);
}

// Inside dialog the name `control` means the lookup operation.
using control_object = class dialog::control;

control_object dialog::control(int id) const {
    HWND item = GetDlgItem(handle_, id);
    if (!item) raise_window_error("GetDlgItem", GetLastError());
    return control_object(item);
}

INT_PTR dialog::handle_message(HWND, UINT, WPARAM, LPARAM) { return 0; }

INT_PTR CALLBACK dialog::procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    // The system would drop a fault that left the procedure, and the program
    // would go on in a broken state: it ends the program instead.
    const fault_boundary boundary;
    if (message == WM_INITDIALOG) SetWindowLongA(window, GWL_USERDATA, static_cast<LONG>(lparam));
    auto* object = reinterpret_cast<dialog*>(GetWindowLongA(window, GWL_USERDATA));
    if (!object) return 0;
    // No exception may unwind into the system's frames. Every dialog message
    // reads 0 as "not handled", which lets the system do its default.
    try {
        return object->handle_message(window, message, wparam, lparam);
    } catch (...) {
        return 0;
    }
}

}  // namespace vantle::gui
