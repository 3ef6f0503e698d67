// An uninstaller that the removal tests run for real:
//   fake_uninstaller LOG TAG remove KEY          logs TAG, deletes uninstall entry KEY
//   fake_uninstaller LOG TAG keep KEY            logs TAG, leaves the product installed
//   fake_uninstaller LOG TAG keep-once KEY MARKER
//                                                logs TAG; leaves the product installed
//                                                and writes MARKER when there is none,
//                                                else deletes KEY
//   fake_uninstaller LOG TAG hold KEY STARTED FINISH
//                                                logs TAG, sets STARTED, waits (bounded)
//                                                for FINISH, deletes KEY and logs
//                                                "TAG done"
//   fake_uninstaller LOG TAG linger KEY STARTED FINISH
//                                                logs TAG, deletes KEY, and leaves a
//                                                child running that sets STARTED, waits
//                                                (bounded) for FINISH and logs
//                                                "TAG child done"
//   fake_uninstaller LOG TAG keep-child KEY STARTED FINISH
//                                                the same, but leaves KEY installed
//   fake_uninstaller LOG TAG handoff KEY         logs TAG and hands off to a copy that
//                                                deletes KEY half a second later and
//                                                logs "TAG copy done"
// KEY is an entry of the standard view, "64:NAME" an entry of the 64-bit view,
// or "(list)" for the whole uninstall list of every view.
#include <cstdio>
#include <string>

#include <windows.h>

#include "testing/windows/test_support.hpp"

namespace {

using vantle::testing::start_copy_of_this_program;

void append_line(const char* log, const char* line) {
    // Several uninstallers may log one after the other; appending is enough.
    if (FILE* out = std::fopen(log, "a")) {
        std::fprintf(out, "%s\n", line);
        std::fclose(out);
    }
}

// The uninstall list, below HKLM\SOFTWARE.
const std::string uninstall_list = "Microsoft\\Windows\\CurrentVersion\\Uninstall";

void delete_key(const std::string& path, REGSAM view) {
    HKEY opened = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE", 0, KEY_ALL_ACCESS | view, &opened) != ERROR_SUCCESS) return;
    const vantle::testing::owned_key software(opened);
    RegDeleteTreeA(software.get(), path.c_str());
    RegDeleteKeyExA(software.get(), path.c_str(), view, 0);
}

// KEY names an entry of the standard view, "64:NAME" one of the 64-bit view,
// and "(list)" the uninstall list itself, in every view.
void remove_entry(const std::string& key) {
    if (key == "(list)") {
        delete_key(uninstall_list, KEY_WOW64_64KEY);
        delete_key(uninstall_list, KEY_WOW64_32KEY);
    } else if (key.compare(0, 3, "64:") == 0) {
        delete_key(uninstall_list + "\\" + key.substr(3), KEY_WOW64_64KEY);
    } else {
        delete_key(uninstall_list + "\\" + key, 0);
    }
}

void signal(const char* name) {
    if (HANDLE event = OpenEventA(EVENT_MODIFY_STATE, FALSE, name)) {
        SetEvent(event);
        CloseHandle(event);
    }
}

bool wait_for(const char* name) {
    HANDLE event = OpenEventA(SYNCHRONIZE, FALSE, name);
    if (!event) return false;
    const bool set = WaitForSingleObject(event, 60000) == WAIT_OBJECT_0;
    CloseHandle(event);
    return set;
}

std::string quoted(const char* text) { return "\"" + std::string(text) + "\""; }

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) return 100;
    const std::string action = argv[3];
    const std::string tag = argv[2];
    if (action == "child" && argc == 7) {
        signal(argv[5]);
        if (!wait_for(argv[6])) return 2;
        append_line(argv[1], (tag + " child done").c_str());
        return 0;
    }
    if (action == "late-remove") {
        Sleep(500);
        remove_entry(argv[4]);
        append_line(argv[1], (tag + " copy done").c_str());
        return 0;
    }
    append_line(argv[1], argv[2]);
    if ((action == "linger" || action == "keep-child") && argc == 7) {
        if (action == "linger") remove_entry(argv[4]);
        const std::string child = quoted(argv[1]) + " " + tag + " child " + argv[4] + " " + argv[5] + " " + argv[6];
        return start_copy_of_this_program(child) == 0 ? 0 : 2;
    }
    if (action == "handoff")
        return start_copy_of_this_program(quoted(argv[1]) + " " + tag + " late-remove " + argv[4]) == 0 ? 0 : 2;
    if (action == "remove") {
        remove_entry(argv[4]);
    } else if (action == "hold" && argc == 7) {
        signal(argv[5]);
        if (!wait_for(argv[6])) return 2;
        remove_entry(argv[4]);
        append_line(argv[1], (std::string(argv[2]) + " done").c_str());
    } else if (action == "keep-once" && argc == 6) {
        // Leaves the product installed the first time, as an uninstaller
        // that the user cancelled, and removes it the next time.
        if (GetFileAttributesA(argv[5]) != INVALID_FILE_ATTRIBUTES) {
            remove_entry(argv[4]);
        } else {
            append_line(argv[5], "kept once");
        }
    } else if (action != "keep") {
        return 100;
    }
    return 0;
}
