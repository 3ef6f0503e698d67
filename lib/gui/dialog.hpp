#pragma once

#include <cstdint>

#include "gui/base.hpp"

namespace vantle::gui {

// A modeless dialog box from a template of the program's own resources. Its
// messages reach handle_message once WM_INITDIALOG has attached the object;
// WM_INITDIALOG itself arrives during construction and reaches this class's
// handler. The object detaches on destruction but leaves the window alone.
class dialog : public base {
public:
    // One control of a dialog; owns nothing. Look it up when needed and drop
    // it right after.
    class control : public base {
    public:
        explicit control(HWND handle) : base(handle) {}
    };

    // Creates the dialog from template `template_id` with no owner, visible
    // only if the template says so. Raises generic ("CreateDialogParam failed: ...").
    explicit dialog(std::uint16_t template_id);
    ~dialog() override;

    // Control `id`; raises generic ("GetDlgItem failed: ...") when there is no
    // such control or no window any more.
    class control control(int id) const;

    // The dialog procedure's answer for one message: non-zero when handled.
    // Called on the window's thread. An exception that escapes it is caught
    // by the framework and answers the message with 0 (not handled); a
    // processor fault that escapes it ends the program as an unhandled
    // exception does (fault_boundary).
    virtual INT_PTR handle_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

private:
    static INT_PTR CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
};

}  // namespace vantle::gui
