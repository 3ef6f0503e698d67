#include "window_driver.hpp"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <memory>

#include "core/handle.hpp"
#include "testing/list_reading.hpp"
#include "text/unicode.hpp"

const wchar_t* const removal_dialog_title = L"Orvanta Installation - Remove Programs";

bool wait_until(const std::function<bool()>& condition, DWORD milliseconds) {
    const DWORD start = GetTickCount();
    for (;;) {
        if (condition()) return true;
        if (GetTickCount() - start >= milliseconds) return condition();
        Sleep(20);
    }
}

HWND wait_for_dialog(const std::wstring& title, DWORD milliseconds) {
    HWND found = nullptr;
    // A dialog counts once it is shown: before that it may still be filling in.
    wait_until(
        [&] {
            found = FindWindowW(L"#32770", title.c_str());
            return found != nullptr && IsWindowVisible(found);
        },
        milliseconds);
    if (found && !IsWindowVisible(found)) found = nullptr;
    return found;
}

namespace {

// How long a reading waits for the list's thread to answer.
constexpr UINT reading_milliseconds = 20000;

std::vector<std::string> unread(const std::string& reason) { return {std::string(unread_list_prefix) + reason + ")"}; }

// The hook library, beside this program; loaded once, kept until the end.
HMODULE hook_library() {
    static const HMODULE library = [] {
        wchar_t program[MAX_PATH] = {};
        const DWORD length = GetModuleFileNameW(nullptr, program, MAX_PATH);
        if (length == 0 || length >= MAX_PATH) return HMODULE{};
        std::wstring path(program, length);
        path.resize(path.rfind(L'\\') + 1);
        return LoadLibraryW((path + L"window_driver_hook.dll").c_str());
    }();
    return library;
}

// The lines that the hook wrote into `memory`; `reason` says why not.
bool lines_of(const unsigned char* memory, std::vector<std::string>& lines, std::string& reason) {
    list_reading_header header{};
    std::memcpy(&header, memory, sizeof header);
    if (header.outcome == reading_too_long) {
        reason = "its lines hold more than " + std::to_string(list_reading_room_units) + " units";
        return false;
    }
    if (header.outcome != reading_complete) {
        reason = header.outcome == reading_not_made ? "the hook did not run" : "the list refused";
        return false;
    }
    const wchar_t* const room = reinterpret_cast<const wchar_t*>(memory + sizeof header);
    std::size_t used = 0;
    for (std::uint32_t index = 0; index < header.line_count; ++index) {
        // Each line ends at its terminator, which is inside the room.
        const wchar_t* const line = room + used;
        const wchar_t* const end = std::wmemchr(line, L'\0', list_reading_room_units - used);
        if (!end) {
            reason = "the reading overran its room";
            return false;
        }
        lines.push_back(vantle::unicode::to_narrow(std::wstring(line, end), CP_ACP));
        used += static_cast<std::size_t>(end - line) + 1;
    }
    return true;
}

}  // namespace

std::vector<std::string> list_lines(HWND dialog, int id) {
    HWND list = GetDlgItem(dialog, id);
    const DWORD list_thread = list ? GetWindowThreadProcessId(list, nullptr) : 0;
    if (list_thread == 0) return unread("no such list");
    const HMODULE library = hook_library();
    if (!library) return unread("window_driver_hook.dll is missing");
    // Through void*: the procedure's own type, not the generic one.
    const auto procedure = reinterpret_cast<HOOKPROC>(
        reinterpret_cast<void*>(GetProcAddress(library, "window_driver_list_hook")));
    const UINT reading_message = RegisterWindowMessageW(list_reading_message_name);
    if (!procedure || reading_message == 0) return unread("the hook library has no hook");

    static std::atomic<DWORD> serials{0};
    const DWORD serial = ++serials;
    wchar_t name[list_reading_name_units];
    list_reading_name(name, GetCurrentProcessId(), serial);
    // Zero-filled when made: a reading that the hook never wrote says so.
    const vantle::unique_handle mapping(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                                           list_reading_bytes, name));
    if (!mapping) return unread("no shared memory");
    const std::unique_ptr<void, decltype(&UnmapViewOfFile)> view(
        MapViewOfFile(mapping.get(), FILE_MAP_READ, 0, 0, list_reading_bytes), &UnmapViewOfFile);
    if (!view) return unread("no view of the shared memory");

    HHOOK hook = SetWindowsHookExW(WH_CALLWNDPROC, procedure, library, list_thread);
    if (!hook) return unread("the hook could not be set");
    DWORD_PTR answer = 0;
    const bool answered = SendMessageTimeoutW(list, reading_message, GetCurrentProcessId(), static_cast<LPARAM>(serial),
                                              SMTO_NORMAL, reading_milliseconds, &answer) != 0;
    UnhookWindowsHookEx(hook);
    if (!answered) return unread("the list's thread did not answer");

    std::vector<std::string> lines;
    std::string reason;
    if (!lines_of(static_cast<const unsigned char*>(view.get()), lines, reason)) return unread(reason);
    return lines;
}

void click(HWND dialog, int id) { SendMessageA(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }

namespace {

BOOL CALLBACK collect_static_text(HWND child, LPARAM found) {
    char kind[32] = {};
    GetClassNameA(child, kind, sizeof kind);
    if (lstrcmpiA(kind, "Static") == 0) {
        char text[1024] = {};
        GetWindowTextA(child, text, sizeof text);
        reinterpret_cast<std::vector<std::string>*>(found)->push_back(text);
    }
    return TRUE;
}

}  // namespace

std::vector<std::string> static_texts(HWND window) {
    std::vector<std::string> texts;
    EnumChildWindows(window, &collect_static_text, reinterpret_cast<LPARAM>(&texts));
    return texts;
}

bool save_window_picture(HWND window, const std::string& path) {
    RECT bounds;
    if (!GetWindowRect(window, &bounds)) return false;
    const int width = bounds.right - bounds.left;
    const int height = bounds.bottom - bounds.top;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP picture = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ previous = SelectObject(memory, picture);
    const bool copied = BitBlt(memory, 0, 0, width, height, screen, bounds.left, bounds.top, SRCCOPY) != FALSE;
    SelectObject(memory, previous);

    BITMAPINFOHEADER info{};
    info.biSize = sizeof info;
    info.biWidth = width;
    info.biHeight = height;
    info.biPlanes = 1;
    info.biBitCount = 24;
    const int stride = (width * 3 + 3) & ~3;
    std::vector<char> pixels(static_cast<std::size_t>(stride) * static_cast<std::size_t>(height));
    const bool read = GetDIBits(memory, picture, 0, static_cast<UINT>(height), pixels.data(),
                                reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS) != 0;
    DeleteObject(picture);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    if (!copied || !read) return false;

    BITMAPFILEHEADER header{};
    header.bfType = 0x4D42;
    header.bfOffBits = sizeof header + sizeof info;
    header.bfSize = header.bfOffBits + static_cast<DWORD>(pixels.size());
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return false;
    std::fwrite(&header, sizeof header, 1, out);
    std::fwrite(&info, sizeof info, 1, out);
    std::fwrite(pixels.data(), 1, pixels.size(), out);
    return std::fclose(out) == 0;
}
