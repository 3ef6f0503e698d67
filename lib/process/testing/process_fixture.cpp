// A program that the process tests start for real:
//   exit CODE                          ends with CODE
//   wait STARTED FINISH                sets STARTED, ends once FINISH is set
//   handoff STARTED FINISH MARKER      starts a copy of itself and ends at once
//   copy PARENT STARTED FINISH MARKER  once PARENT has ended, sets STARTED, then
//                                      waits for FINISH and writes MARKER
//   report FILE                        writes its command line and directory
//   report-wide FILE                   writes its UTF-16 command line as UTF-8
//   console FILE                       writes "console" or "no console"
//   leave-child STARTED FINISH MARKER  starts a copy that sets STARTED, waits
//                                      for FINISH and writes MARKER; ends at once
//   breakaway FILE                     starts a copy outside its job and writes
//                                      "started" or the system's error code
// Every wait is bounded, so a failing test never leaves it behind.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <windows.h>

#include "testing/windows/test_support.hpp"

namespace {

using vantle::testing::start_copy_of_this_program;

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
    const std::string arguments = "copy " + std::to_string(GetCurrentProcessId()) + " " + argv[2] + " " + argv[3] +
                                  " \"" + argv[4] + "\"";
    return start_copy_of_this_program(arguments) == 0 ? 0 : 2;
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

int write_text(const char* file, const std::string& text) {
    FILE* out = std::fopen(file, "w");
    if (!out) return 4;
    std::fputs(text.c_str(), out);
    std::fclose(out);
    return 0;
}

int report_wide(const char* file) {
    const wchar_t* line = GetCommandLineW();
    const int size = WideCharToMultiByte(CP_UTF8, 0, line, -1, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(size > 0 ? size : 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, line, -1, &text[0], size, nullptr, nullptr);
    text.resize(std::strlen(text.c_str()));
    return write_text(file, text);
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
    if (mode == "report-wide" && argc == 3) return report_wide(argv[2]);
    if (mode == "console" && argc == 3) {
        // A console shows in its window, its code page or the standard handles it gives.
        const bool console = GetConsoleWindow() || GetConsoleCP() != 0 || GetStdHandle(STD_INPUT_HANDLE);
        return write_text(argv[2], console ? "console" : "no console");
    }
    if (mode == "leave-child" && argc == 5) {
        return start_copy_of_this_program(std::string("child ") + argv[2] + " " + argv[3] + " \"" + argv[4] + "\"") == 0
                   ? 0
                   : 2;
    }
    if (mode == "child" && argc == 5) {
        set_event(argv[2]);
        if (!wait_for_event(argv[3])) return 3;
        return write_text(argv[4], "done");
    }
    if (mode == "breakaway" && argc == 3) {
        const DWORD error = start_copy_of_this_program("exit 0", CREATE_BREAKAWAY_FROM_JOB);
        return write_text(argv[2], error == 0 ? "started" : std::to_string(error));
    }
    return 100;
}
