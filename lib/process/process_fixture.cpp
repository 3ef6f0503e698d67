// A program that the process tests start for real:
//   exit CODE                          ends with CODE
//   wait STARTED FINISH                sets STARTED, ends once FINISH is set
//   handoff STARTED FINISH MARKER      starts a copy of itself and ends at once
//   copy PARENT STARTED FINISH MARKER  once PARENT has ended, sets STARTED, then
//                                      waits for FINISH and writes MARKER
//   report FILE                        writes its command line and directory
// Every wait is bounded, so a failing test never leaves it behind.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <windows.h>

namespace {

constexpr DWORD longest_wait = 60000;

bool wait_for_event(const char* name) {
    HANDLE event = OpenEventA(SYNCHRONIZE, FALSE, name);
    if (!event) return false;
    const bool set = WaitForSingleObject(event, longest_wait) == WAIT_OBJECT_0;
    CloseHandle(event);
    return set;
}

void set_event(const char* name) {
    HANDLE event = OpenEventA(EVENT_MODIFY_STATE, FALSE, name);
    if (event) {
        SetEvent(event);
        CloseHandle(event);
    }
}

int hand_off(char** argv) {
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string command = "\"" + std::string(self) + "\" copy " + std::to_string(GetCurrentProcessId()) + " " +
                          argv[2] + " " + argv[3] + " \"" + argv[4] + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr, nullptr,
                        &startup, &started)) {
        return 2;
    }
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    return 0;
}

int copy(char** argv) {
    HANDLE parent = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(std::strtoul(argv[2], nullptr, 10)));
    if (parent) {
        WaitForSingleObject(parent, longest_wait);
        CloseHandle(parent);
    }
    set_event(argv[3]);
    if (!wait_for_event(argv[4])) return 3;
    if (FILE* marker = std::fopen(argv[5], "w")) std::fclose(marker);
    return 0;
}

int report(const char* file) {
    char directory[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, directory);
    FILE* out = std::fopen(file, "w");
    if (!out) return 4;
    std::fprintf(out, "%s\n%s\n", GetCommandLineA(), directory);
    std::fclose(out);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "exit" && argc == 3) return std::atoi(argv[2]);
    if (mode == "wait" && argc == 4) {
        set_event(argv[2]);
        return wait_for_event(argv[3]) ? 0 : 1;
    }
    if (mode == "handoff" && argc == 5) return hand_off(argv);
    if (mode == "copy" && argc == 6) return copy(argv);
    if (mode == "report" && argc == 3) return report(argv[2]);
    return 100;
}
