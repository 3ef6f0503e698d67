#pragma once

#include <cstdint>
#include <string>

#include <windows.h>

#include "core/exception.hpp"

namespace vantle::gui {

// One window handle, wrapped. The object does not own the window's lifetime;
// destroy() ends the window explicitly. Failing window calls raise generic
// with the call's name and the system's text for the error.
class base {
public:
    // Every failing window or dialog call.
    VANTLE_EXCEPTION(generic, vantle::exception, "gui");

    // The window's text, set through its owner.
    class text_property {
    public:
        explicit text_property(base& owner) : owner_(&owner) {}
        // Raises generic ("SetWindowTextW failed: ...").
        void set(const std::wstring& value);
        // Sets string resource `id`; a missing resource sets an empty text.
        void set(std::uint16_t id);

    private:
        base* owner_;
    };

    explicit base(HWND handle);
    virtual ~base() = default;
    // The text property points back at its object, so objects stay put.
    base(const base&) = delete;
    base& operator=(const base&) = delete;

    // ShowWindow's answer: whether the window was visible before.
    BOOL show(int command);
    // SendMessageA; from another thread, the window's own thread carries the
    // message out while the caller waits.
    LRESULT send_message(UINT message, WPARAM wparam, LPARAM lparam);
    // Destroys the window and forgets it; nothing when there is none.
    // Raises generic ("DestroyWindow failed: ..."); WM_DESTROY runs inside.
    void destroy();
    HWND handle() const { return handle_; }

    text_property text{*this};

protected:
    HWND handle_;
};

// Raises base::generic with `call`, " failed: " and the text of `error`.
[[noreturn]] void raise_window_error(const char* call, DWORD error);

}  // namespace vantle::gui
