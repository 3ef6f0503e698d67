// Plays the user in the demo when there is no screen: waits for the removal
// window, pictures it, presses "&Remove All", pictures the shrinking list,
// then the screen with the installer's window that follows, closes that
// window, and tells what it saw.
//   demo_driver PICTURE_FOLDER
#include <cstdio>
#include <string>

#include <windows.h>

#include "resource_ids.h"
#include "testing/window_driver.hpp"

namespace {

const wchar_t* const setup_title = L"Orvanta Setup";

void say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += (text.empty() ? "" : ", ") + line;
    return text.empty() ? "(none)" : text;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 100;
    const std::string pictures = argv[1];
    HWND window = wait_for_dialog(removal_dialog_title, 30000);
    if (!window) {
        say("no removal window appeared: nothing conflicting was found");
        return 0;
    }
    const std::vector<std::string> listed = list_lines(window, IDC_PRODUCTS);
    say("the removal window lists: " + joined(listed));
    Sleep(500);  // lets the window finish painting before the picture
    save_window_picture(window, pictures + "\\before.bmp");

    say("pressing \"Remove All\"");
    click(window, IDC_REMOVE_ALL);
    if (wait_until([&] { return !IsWindow(window) || list_lines(window, IDC_PRODUCTS).size() < listed.size(); },
                   60000) &&
        IsWindow(window)) {
        say("while the pass runs, the list shows: " + joined(list_lines(window, IDC_PRODUCTS)));
        Sleep(200);
        save_window_picture(window, pictures + "\\during.bmp");
    }
    if (wait_until([&] { return !IsWindow(window); }, 120000)) {
        say("nothing is left to remove: the window closed by itself");
    } else {
        say("the window is still open, listing: " + joined(list_lines(window, IDC_PRODUCTS)));
        save_window_picture(window, pictures + "\\still-open.bmp");
        say("pressing \"Ignore\"");
        click(window, IDC_IGNORE);
    }

    // What the user sees next: the installer's own window.
    HWND installer = wait_for_dialog(setup_title, 30000);
    if (!installer) {
        say("no installer window appeared");
        return 0;
    }
    say("the installer's window is open; pressing \"OK\"");
    Sleep(500);
    save_window_picture(GetDesktopWindow(), pictures + "\\after.bmp");
    SendMessageA(installer, WM_COMMAND, IDOK, 0);
    return 0;
}
