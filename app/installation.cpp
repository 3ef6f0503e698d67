#include "installation.hpp"

#include <exception>
#include <string>
#include <vector>

#include <windows.h>
#include <shellapi.h>

#include "core/handle.hpp"
#include "process/load_string.hpp"
#include "resource_ids.h"
#include "text/unicode.hpp"

namespace {

// Exit codes of the installer after which the welcome page opens: success,
// cancelled by the user (ERROR_INSTALL_USEREXIT), and success with a restart
// pending (ERROR_SUCCESS_REBOOT_REQUIRED).
bool opens_welcome_page(DWORD exit_code) { return exit_code == 0 || exit_code == 1602 || exit_code == 3010; }

// setup.exe in the current directory, by its full path: a bare name would be
// looked up in the front-end's own folder first, which may hold another
// program of that name.
std::wstring installer_path() {
    const DWORD needed = GetCurrentDirectoryW(0, nullptr);
    if (needed == 0) return std::wstring();
    std::vector<wchar_t> directory(needed);
    const DWORD length = GetCurrentDirectoryW(needed, directory.data());
    if (length == 0 || length >= needed) return std::wstring();
    std::wstring path(directory.data(), length);
    if (path.back() != L'\\') path += L'\\';
    return path + L"setup.exe";
}

// Starts setup.exe and waits for it. False when it could not be started or
// waited for; the reason is not shown.
bool run_installer(DWORD& exit_code) {
    const std::wstring path = installer_path();
    if (path.empty()) return false;
    SHELLEXECUTEINFOW launch{};
    launch.cbSize = sizeof launch;
    // The shell would otherwise report a missing setup.exe in a box of its own;
    // the front-end ends without any message instead.
    launch.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    launch.lpFile = path.c_str();
    launch.nShow = SW_SHOWNORMAL;
    if (!ShellExecuteExW(&launch)) return false;
    const vantle::unique_handle installer(launch.hProcess);
    if (!installer) return false;
    return WaitForSingleObject(installer.get(), INFINITE) == WAIT_OBJECT_0 &&
           GetExitCodeProcess(installer.get(), &exit_code);
}

void install(const std::function<bool()>& removal_step) {
    if (removal_step()) return;  // cancelled

    DWORD exit_code = 0;
    if (!run_installer(exit_code) || !opens_welcome_page(exit_code)) return;
    const std::string address = vantle::unicode::to_narrow(vantle::load_string(IDS_WELCOME_ADDRESS), CP_ACP);
    ShellExecuteA(nullptr, "open", address.c_str(), nullptr, "", SW_SHOW);
}

}  // namespace

void run_installation(const std::function<bool()>& removal_step) {
    try {
        install(removal_step);
    } catch (const std::exception& failure) {
        MessageBoxA(nullptr, failure.what(), "Exception", MB_OK);
    }
}
