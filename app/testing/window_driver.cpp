#include "window_driver.hpp"

#include <algorithm>
#include <cstdio>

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

// LB_GETTEXT takes no buffer size, and the list may change between asking a
// line's length and its text: every line is read into room for the longest
// line the tests show, many times over.
constexpr std::size_t line_room_units = 4096;
// How often a list that keeps changing is read before its last reading is
// taken as it is.
constexpr int list_reading_attempts = 10;

// One reading of the lines; false when the count changed meanwhile.
bool read_lines(HWND list, std::vector<std::string>& lines) {
    lines.clear();
    const LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
    std::wstring line;
    for (LRESULT index = 0; index < count; ++index) {
        const LRESULT length = SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
        if (length < 0) return false;
        line.assign(std::max(static_cast<std::size_t>(length), line_room_units) + 1, L'\0');
        const LRESULT copied = SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(index),
                                            reinterpret_cast<LPARAM>(&line[0]));
        if (copied < 0) return false;
        line.resize(static_cast<std::size_t>(copied));
        lines.push_back(vantle::unicode::to_narrow(line, CP_ACP));
    }
    return SendMessageW(list, LB_GETCOUNT, 0, 0) == count;
}

}  // namespace

std::vector<std::string> list_lines(HWND dialog, int id) {
    HWND list = GetDlgItem(dialog, id);
    // Wide messages: across processes the system hands a Unicode list box's
    // lines over as UTF-16 whatever the caller asked for. A list that changes
    // while it is read is read again, a bounded number of times.
    std::vector<std::string> lines;
    for (int attempt = 0; attempt < list_reading_attempts; ++attempt) {
        if (read_lines(list, lines)) break;
    }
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
