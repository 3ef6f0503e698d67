// The setup front-end: the removal step, then the installer, then, when the
// installer succeeded or was cancelled by the user, the welcome page.
#include <exception>
#include <string>

#include <windows.h>
#include <shellapi.h>

#include "process/load_string.hpp"
#include "removal_dialog.hpp"
#include "resource_ids.h"
#include "text/unicode.hpp"

namespace {

// Exit codes of the installer after which the welcome page opens: success,
// cancelled by the user (ERROR_INSTALL_USEREXIT), and success with a restart
// pending (ERROR_SUCCESS_REBOOT_REQUIRED).
bool opens_welcome_page(DWORD exit_code) { return exit_code == 0 || exit_code == 1602 || exit_code == 3010; }

// Starts setup.exe from the current directory and waits for it. False when it
// could not be started or waited for; the reason is not shown.
bool run_installer(DWORD& exit_code) {
    SHELLEXECUTEINFOA launch{};
    launch.cbSize = sizeof launch;
    // The shell would otherwise report a missing setup.exe in a box of its own;
    // the front-end ends without any message instead.
    launch.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    launch.lpFile = "setup.exe";
    launch.nShow = SW_SHOWNORMAL;
    if (!ShellExecuteExA(&launch)) return false;
    const bool ended = WaitForSingleObject(launch.hProcess, INFINITE) == WAIT_OBJECT_0;
    const bool read = ended && GetExitCodeProcess(launch.hProcess, &exit_code);
    if (launch.hProcess) CloseHandle(launch.hProcess);
    return read;
}

void install() {
    bool cancelled = false;
    {
        removal_dialog removal;
        cancelled = removal.cancelled;
    }  // returns once every removal worker has finished
    if (cancelled) return;

    DWORD exit_code = 0;
    if (!run_installer(exit_code) || !opens_welcome_page(exit_code)) return;
    const std::string address = vantle::unicode::to_narrow(vantle::load_string(IDS_WELCOME_ADDRESS), CP_ACP);
    ShellExecuteA(nullptr, "open", address.c_str(), nullptr, "", SW_SHOW);
}

}  // namespace

// The command line and the show state are not used: the program has no options.
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    try {
        install();
    } catch (const std::exception& failure) {
        MessageBoxA(nullptr, failure.what(), "Exception", MB_OK);
    }
    return 0;
}
