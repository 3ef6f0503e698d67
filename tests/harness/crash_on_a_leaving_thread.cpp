// Must be judged failed: a thread that the test leaves behind crashes while
// the test goes on to pass, as a use after free on a leaving thread would.
// The program's own handler reports the fault and ends the program; without
// it, the program would print its summary and, ending before Wine's debugger
// stops it, exit with status 0, and only Wine's crash report would tell.
#include <windows.h>

#include <tlhelp32.h>

#include <gtest/gtest.h>

namespace {

DWORD WINAPI crash(LPVOID) {
    volatile int* volatile nowhere = nullptr;
    *nowhere = 1;  // NOLINT(clang-analyzer-core.NullDereference): the crash is what this program is for
    return 0;
}

// Whether a process that this one started is running. Nothing here starts
// one but Wine, which starts its debugger for an unhandled exception once it
// has printed its report.
bool a_child_runs() {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return false;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    bool found = false;
    for (BOOL more = Process32FirstW(snapshot, &entry); more && !found; more = Process32NextW(snapshot, &entry)) {
        found = entry.th32ParentProcessID == GetCurrentProcessId();
    }
    CloseHandle(snapshot);
    return found;
}

TEST(crash_on_a_leaving_thread, passes_while_its_thread_crashes) {
    HANDLE thread = CreateThread(nullptr, 0, &crash, nullptr, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    // The test goes on only once the fault has been reported (by Wine, when
    // nothing of ours reports it first), however long the thread takes to get
    // there. The wait needs no limit: the program ends in any case, here or
    // by the hand of its own handler or Wine's.
    while (!a_child_runs()) Sleep(10);
    CloseHandle(thread);
}

}  // namespace
