#pragma once

#include <functional>
#include <string>

#include <windows.h>

namespace vantle {

// How run_and_wait waits for the tree of processes that a program starts.
struct tree_wait {
    // How often the tree is counted and `work_done` is asked.
    DWORD poll_milliseconds = 200;
    // Asked on the waiting thread at every poll once the started program
    // itself has ended. Once it answers true, what is left of the tree is
    // waited for only `grace_milliseconds` longer, then left running. Empty:
    // the whole tree is waited for.
    std::function<bool()> work_done;
    DWORD grace_milliseconds = 0;
    // With false the job's notifications are not listened to at all and the
    // count of its processes alone decides, as when a notification is lost
    // (the system does not guarantee their delivery). They only shorten the
    // wait; the count is always what ends it.
    bool use_job_notifications = true;
};

// Which file system a command names on 64-bit Windows, where the system
// redirects a 32-bit program's System32 to SysWOW64.
enum class file_system_view {
    standard,  // this program's own: System32 redirected under WOW64
    native,    // the 64-bit system's: redirection off while the program is created
};

// Turns the calling thread's file-system redirection off for the object's
// lifetime, and back on when it goes, whatever happens meanwhile. Does
// nothing where there is none (32-bit Windows) or with `wanted` false.
// Nothing but the system calls the guard is meant for should run meanwhile:
// the system loads its own DLLs through the same redirection.
class file_system_redirection_off {
public:
    explicit file_system_redirection_off(bool wanted = true);
    ~file_system_redirection_off();
    file_system_redirection_off(const file_system_redirection_off&) = delete;
    file_system_redirection_off& operator=(const file_system_redirection_off&) = delete;

    // Whether redirection is off now because of this object.
    bool off() const { return off_; }

private:
    PVOID saved_ = nullptr;
    bool off_ = false;
};

// Starts `command_line` (UTF-16, handed to the system unchanged) in the
// caller's current directory, with no console, and waits for it and the
// processes it starts as `how` says: they run in a job of their own, which
// lets a child break away from it on request. Where the program cannot be
// put in a job (it is already in one that forbids it), waits for the program
// alone. With `files` native, the program is looked up and created with the
// calling thread's file-system redirection turned off, and the redirection
// is back on before anything else runs on this thread. True when the
// program started and the wait ended as `how` says. Raises what `work_done`
// raises, nothing else.
bool run_and_wait(const std::wstring& command_line, const tree_wait& how,
                  file_system_view files = file_system_view::standard);

// Resumes `process`, created suspended with `thread` as its first thread,
// inside a job of its own and waits for it as `how` says; run_and_wait's
// wait for a program that the caller created. A program started suspended
// never runs if its launcher dies before this call: create it right before.
bool resume_and_wait(HANDLE process, HANDLE thread, const tree_wait& how);

}  // namespace vantle
