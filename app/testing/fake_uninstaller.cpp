// An uninstaller that the removal tests run for real:
//   fake_uninstaller LOG TAG remove KEY          logs TAG, deletes uninstall entry KEY
//   fake_uninstaller LOG TAG keep KEY            logs TAG, leaves the product installed
//   fake_uninstaller LOG TAG hold KEY STARTED FINISH
//                                                logs TAG, sets STARTED, waits (bounded)
//                                                for FINISH, deletes KEY and logs
//                                                "TAG done"
#include <cstdio>
#include <string>

#include <windows.h>

namespace {

void append_line(const char* log, const char* line) {
    // Several uninstallers may log one after the other; appending is enough.
    if (FILE* out = std::fopen(log, "a")) {
        std::fprintf(out, "%s\n", line);
        std::fclose(out);
    }
}

void remove_entry(const char* key) {
    const std::string path = std::string("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\") + key;
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, path.c_str());
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, path.c_str());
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

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) return 100;
    const std::string action = argv[3];
    append_line(argv[1], argv[2]);
    if (action == "remove") {
        remove_entry(argv[4]);
    } else if (action == "hold" && argc == 7) {
        signal(argv[5]);
        if (!wait_for(argv[6])) return 2;
        remove_entry(argv[4]);
        append_line(argv[1], (std::string(argv[2]) + " done").c_str());
    } else if (action != "keep") {
        return 100;
    }
    return 0;
}
