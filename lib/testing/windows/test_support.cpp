#include "testing/windows/test_support.hpp"

#include <exception>
#include <fstream>
#include <sstream>

namespace vantle::testing {

named_event::named_event(const std::string& purpose)
    : name_("vantle-" + std::to_string(GetCurrentProcessId()) + "-" + purpose),
      event_(CreateEventA(nullptr, TRUE, FALSE, name_.c_str())) {}

named_event::~named_event() { CloseHandle(event_); }

void named_event::raise() { SetEvent(event_); }

bool named_event::wait(DWORD milliseconds) { return WaitForSingleObject(event_, milliseconds) == WAIT_OBJECT_0; }

DWORD start_copy_of_this_program(const std::string& arguments, DWORD flags) {
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string command = "\"" + std::string(self) + "\" " + arguments;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, DETACHED_PROCESS | flags, nullptr, nullptr,
                        &startup, &started)) {
        return GetLastError();
    }
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    return 0;
}

std::optional<DWORD> run_program(std::string command_line, DWORD milliseconds) {
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!CreateProcessA(nullptr, &command_line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started)) {
        return std::nullopt;
    }
    CloseHandle(started.hThread);
    std::optional<DWORD> code;
    if (WaitForSingleObject(started.hProcess, milliseconds) == WAIT_OBJECT_0) {
        DWORD exit_code = 0;
        if (GetExitCodeProcess(started.hProcess, &exit_code)) code = exit_code;
    } else {
        TerminateProcess(started.hProcess, 1);
    }
    CloseHandle(started.hProcess);
    return code;
}

std::string own_directory() {
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    const std::string full(path);
    return full.substr(0, full.find_last_of('\\'));
}

std::string temporary_path(const std::string& purpose) {
    static LONG serial = 0;
    char folder[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    return std::string(folder) + "vantle-" + purpose + "-" + std::to_string(GetCurrentProcessId()) + "-" +
           std::to_string(GetTickCount()) + "-" + std::to_string(InterlockedIncrement(&serial));
}

std::wstring wide_temporary_path(const std::wstring& purpose) {
    static LONG serial = 0;
    wchar_t folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    return std::wstring(folder) + L"vantle-" + purpose + L"-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
           std::to_wstring(GetTickCount()) + L"-" + std::to_wstring(InterlockedIncrement(&serial));
}

std::string utf8(const std::wstring& text) {
    if (text.empty()) return std::string();
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                         nullptr);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &bytes[0], size, nullptr, nullptr);
    return bytes;
}

std::wstring wide(const std::string& text) {
    if (text.empty()) return std::wstring();
    const int size = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring units(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &units[0], size);
    return units;
}

bool file_exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string read_file(const std::string& path) {
    std::ifstream in(path);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

std::string what_of(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& failure) {
        return failure.what();
    }
    return "nothing raised";
}

}  // namespace vantle::testing
