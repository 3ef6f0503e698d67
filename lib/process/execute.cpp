#include "process/execute.hpp"

#include <algorithm>
#include <vector>

#include "core/handle.hpp"
#include "text/search.hpp"

namespace vantle {
namespace {

// The two handles that process creation returns.
struct started_process {
    unique_handle process;
    unique_handle thread;
};

// A job that the waited-for program and everything it starts belong to.
// Uninstallers often hand their work to a copy of themselves and end at
// once; waiting for the job waits for the copy too. A member may start a
// child outside the job (CREATE_BREAKAWAY_FROM_JOB) rather than be refused.
class process_group {
public:
    explicit process_group(bool with_notifications) : job_(CreateJobObjectW(nullptr, nullptr)) {
        if (!job_) return;
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_BREAKAWAY_OK;
        if (!SetInformationJobObject(job_.get(), JobObjectExtendedLimitInformation, &limits, sizeof limits)) return;
        if (with_notifications) {
            port_.reset(CreateIoCompletionPort(INVALID_HANDLE_VALUE, nullptr, 0, 1));
            if (!port_) return;
            JOBOBJECT_ASSOCIATE_COMPLETION_PORT link{};
            link.CompletionKey = job_.get();
            link.CompletionPort = port_.get();
            if (!SetInformationJobObject(job_.get(), JobObjectAssociateCompletionPortInformation, &link,
                                         sizeof link)) {
                port_.reset();
            }
        }
        ready_ = true;
    }

    // False when the process could not be made a member; it then runs alone.
    bool adopt(HANDLE process) { return ready_ && AssignProcessToJobObject(job_.get(), process); }

    // The number of member processes still running; -1 when the system does
    // not say.
    long active_processes() const {
        JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting{};
        if (!QueryInformationJobObject(job_.get(), JobObjectBasicAccountingInformation, &accounting,
                                       sizeof accounting, nullptr)) {
            return -1;
        }
        return static_cast<long>(accounting.ActiveProcesses);
    }

    // Waits up to `milliseconds` for news of the job: a notification when
    // they are listened to, else just the time.
    void pause(DWORD milliseconds) {
        if (!port_) {
            Sleep(milliseconds);
            return;
        }
        DWORD message = 0;
        ULONG_PTR key = 0;
        OVERLAPPED* detail = nullptr;
        GetQueuedCompletionStatus(port_.get(), &message, &key, &detail, milliseconds);
    }

private:
    unique_handle job_;
    unique_handle port_;
    bool ready_ = false;
};

// Waits for the started program, then for the rest of its group as `how`
// says.
bool wait_for_group(process_group& group, HANDLE process, const tree_wait& how) {
    if (WaitForSingleObject(process, INFINITE) != WAIT_OBJECT_0) return false;
    bool grace_running = false;
    DWORD grace_start = 0;
    for (;;) {
        const long active = group.active_processes();
        if (active <= 0) return true;  // empty, or no longer countable
        if (!grace_running && how.work_done && how.work_done()) {
            grace_running = true;
            grace_start = GetTickCount();
        }
        DWORD pause = how.poll_milliseconds;
        if (grace_running) {
            const DWORD elapsed = GetTickCount() - grace_start;
            if (elapsed >= how.grace_milliseconds) return true;
            pause = std::min(pause, how.grace_milliseconds - elapsed);
        }
        group.pause(pause);
    }
}

// Resumes the suspended program inside a group and waits for it.
bool resume_and_wait(const started_process& started, const tree_wait& how) {
    process_group group(how.use_job_notifications);
    const bool grouped = group.adopt(started.process.get());
    if (ResumeThread(started.thread.get()) == static_cast<DWORD>(-1)) {
        TerminateProcess(started.process.get(), 1);
        return false;
    }
    if (grouped) return wait_for_group(group, started.process.get(), how);
    return WaitForSingleObject(started.process.get(), INFINITE) == WAIT_OBJECT_0;
}

// A program that is waited for starts suspended, so that it joins its group
// before it can start anything of its own.
DWORD creation_flags(bool wait) { return DETACHED_PROCESS | (wait ? CREATE_SUSPENDED : 0); }

}  // namespace

bool execute(const std::string& command, const std::string& directory, bool wait) {
    std::string command_line = directory;
    if (!directory.empty() && !ends_with(directory, "\\") && !ends_with(directory, "/")) command_line += '\\';
    command_line += command;
    std::vector<char> writable(command_line.begin(), command_line.end());
    writable.push_back('\0');

    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION created{};
    if (!CreateProcessA(nullptr, writable.data(), nullptr, nullptr, FALSE, creation_flags(wait), nullptr,
                        directory.empty() ? nullptr : directory.c_str(), &startup, &created)) {
        return false;
    }
    const started_process started{unique_handle(created.hProcess), unique_handle(created.hThread)};
    if (!wait) return true;
    return resume_and_wait(started, tree_wait{});
}

bool run_and_wait(const std::wstring& command_line, const tree_wait& how) {
    std::vector<wchar_t> writable(command_line.begin(), command_line.end());
    writable.push_back(L'\0');

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION created{};
    if (!CreateProcessW(nullptr, writable.data(), nullptr, nullptr, FALSE, creation_flags(true), nullptr, nullptr,
                        &startup, &created)) {
        return false;
    }
    const started_process started{unique_handle(created.hProcess), unique_handle(created.hThread)};
    return resume_and_wait(started, how);
}

}  // namespace vantle
