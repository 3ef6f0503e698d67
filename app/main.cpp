// The setup front-end: the removal step, then the installer, then, when the
// installer succeeded or was cancelled by the user, the welcome page.
#include <windows.h>
#include <objbase.h>

#include "installation.hpp"
#include "removal_dialog.hpp"

// The command line and the show state are not used: the program has no options.
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    // The shell calls below need an apartment-threaded COM on their thread,
    // without OLE1 DDE.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    run_installation([] {
        removal_dialog removal;
        return removal.cancelled;
    });  // the dialog is gone, and every removal worker with it, before setup.exe starts
    if (SUCCEEDED(com)) CoUninitialize();
    return 0;
}
