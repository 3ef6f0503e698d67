#pragma once

#include <functional>
#include <string>
#include <vector>

#include <windows.h>

// Drives the front-end's windows from another thread or process, as a
// user's clicks would: every wait is bounded.

// Polls until `condition` holds or `milliseconds` have passed; its last answer.
bool wait_until(const std::function<bool()>& condition, DWORD milliseconds = 20000);

// The top-level dialog with this title, once it is shown; null after the time.
HWND wait_for_dialog(const std::wstring& title, DWORD milliseconds = 20000);

// The lines of list box `id` of `dialog`, in their shown order, in the ANSI
// code page: the whole list as it was at one moment, read by a hook on the
// list's own thread (window_driver_hook.dll, beside this program), in this
// process or another. A list whose lines hold more than
// list_reading_room_units units (testing/list_reading.hpp; terminators
// included), or that cannot be read, gives one line alone: the prefix below
// and why.
std::vector<std::string> list_lines(HWND dialog, int id);
constexpr const char* unread_list_prefix = "(the list could not be read: ";

// Presses button `id` of `dialog` (BM_CLICK).
void click(HWND dialog, int id);

// The texts of the static controls inside `window`.
std::vector<std::string> static_texts(HWND window);

// Writes what `window` shows into a 24-bit BMP file; false on failure.
bool save_window_picture(HWND window, const std::string& path);

// The title the removal dialog shows.
extern const wchar_t* const removal_dialog_title;
