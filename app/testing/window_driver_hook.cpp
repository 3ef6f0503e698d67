// The window driver's hook library. The driver installs its procedure on
// the thread that owns a list box, in this process or another one, and asks
// for a reading: the procedure then reads every line there, in one step of
// that thread, during which nothing else can change the list. A line's
// length and its text are therefore those of one and the same line.
#include <cstring>

#include "testing/list_reading.hpp"

namespace {

// Writes the lines of `list` into `memory` (list_reading_bytes long).
void read_lines(HWND list, unsigned char* memory) {
    list_reading_header header{reading_refused, 0};
    wchar_t* const room = reinterpret_cast<wchar_t*>(memory + sizeof header);
    std::size_t used = 0;
    const LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
    for (LRESULT index = 0; count >= 0 && index <= count; ++index) {
        if (index == count) {
            header.outcome = reading_complete;
            header.line_count = static_cast<std::uint32_t>(count);
            break;
        }
        // Calls to a window of this thread go straight to its procedure:
        // no other message is handled between the length and the text.
        const LRESULT length = SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
        if (length < 0) break;
        if (static_cast<std::size_t>(length) >= list_reading_room_units - used) {
            header.outcome = reading_too_long;
            break;
        }
        const LRESULT copied = SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(index),
                                            reinterpret_cast<LPARAM>(room + used));
        if (copied < 0 || copied > length) break;
        used += static_cast<std::size_t>(copied) + 1;
    }
    std::memcpy(memory, &header, sizeof header);
}

}  // namespace

// The WH_CALLWNDPROC procedure, by this name.
extern "C" __declspec(dllexport) LRESULT CALLBACK window_driver_list_hook(int code, WPARAM wparam, LPARAM lparam) {
    static const UINT reading_message = RegisterWindowMessageW(list_reading_message_name);
    const auto* sent = reinterpret_cast<const CWPSTRUCT*>(lparam);
    if (code == HC_ACTION && reading_message != 0 && sent->message == reading_message) {
        wchar_t name[list_reading_name_units];
        list_reading_name(name, static_cast<DWORD>(sent->wParam), static_cast<DWORD>(sent->lParam));
        if (HANDLE mapping = OpenFileMappingW(FILE_MAP_WRITE, FALSE, name)) {
            if (void* view = MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, list_reading_bytes)) {
                read_lines(sent->hwnd, static_cast<unsigned char*>(view));
                UnmapViewOfFile(view);
            }
            CloseHandle(mapping);
        }
    }
    return CallNextHookEx(nullptr, code, wparam, lparam);
}
