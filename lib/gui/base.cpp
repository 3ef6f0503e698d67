#include "gui/base.hpp"

#include "core/format.hpp"
#include "process/load_string.hpp"

namespace vantle::gui {

void raise_window_error(const char* call, DWORD error) {
    throw base::generic(std::string(call) + " failed: " + error_text(error));
}

base::base(HWND handle) : handle_(handle) {}

BOOL base::show(int command) { return ShowWindow(handle_, command); }

LRESULT base::send_message(UINT message, WPARAM wparam, LPARAM lparam) {
    return SendMessageA(handle_, message, wparam, lparam);
}

void base::destroy() {
    if (!handle_) return;
    if (!DestroyWindow(handle_)) raise_window_error("DestroyWindow", GetLastError());
    handle_ = nullptr;
}

void base::text_property::set(const std::wstring& value) {
    if (!SetWindowTextW(owner_->handle_, value.c_str())) raise_window_error("SetWindowTextW", GetLastError());
}

void base::text_property::set(std::uint16_t id) { set(load_string(id)); }

}  // namespace vantle::gui
