#pragma once

#include <functional>
#include <string>

#include <windows.h>

namespace vantle {

// Starts `command` (ANSI), after `directory` and a "\" when the directory is
// not empty and does not end in a path separator; the directory, when given,
// is also the new program's current directory. A console program gets no
// console. With `wait`, blocks without a time limit until the program and
// every process it started have ended (or, where the system cannot track
// them as a group, until the program itself has ended), pumping no messages.
// True when the program started and, with `wait`, ended; its exit code is not
// looked at. Raises nothing of its own.
bool execute(const std::string& command, const std::string& directory, bool wait);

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

// Starts `command_line` (UTF-16, handed to the system unchanged) in the
// caller's current directory, with no console, and waits for it and the
// processes it starts as `how` says: they run in a job of their own, which
// lets a child break away from it on request. Where the program cannot be
// put in a job (it is already in one that forbids it), waits for the program
// alone. True when the program started and the wait ended as `how` says.
// Raises what `work_done` raises, nothing else.
bool run_and_wait(const std::wstring& command_line, const tree_wait& how);

}  // namespace vantle
