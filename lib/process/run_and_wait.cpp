#include "process/run_and_wait.hpp"

#include <algorithm>
#include <optional>
#include <vector>

#include "core/handle.hpp"

namespace vantle {
namespace {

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
            if (!SetInformationJobObject(job_.get(), JobObjectAssociateCompletionPortInformation, &link, sizeof link)) {
                port_.reset();
            }
        }
        ready_ = true;
    }

    // False when the process could not be made a member; it then runs alone.
    bool adopt(HANDLE process) { return ready_ && AssignProcessToJobObject(job_.get(), process); }

    // The number of member processes still running; empty when the system
    // does not say.
    std::optional<DWORD> active_processes() const {
        JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting{};
        if (!QueryInformationJobObject(job_.get(), JobObjectBasicAccountingInformation, &accounting, sizeof accounting,
                                       nullptr)) {
            return std::nullopt;
        }
        return accounting.ActiveProcesses;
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
        const std::optional<DWORD> active = group.active_processes();
        // A tree that can no longer be counted cannot be waited for: the
        // program itself has ended, which is as far as the wait can see.
        if (!active || *active == 0) return true;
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

}  // namespace

file_system_redirection_off::file_system_redirection_off(bool wanted) {
    if (wanted) off_ = Wow64DisableWow64FsRedirection(&saved_) != FALSE;
}

file_system_redirection_off::~file_system_redirection_off() {
    if (off_) Wow64RevertWow64FsRedirection(saved_);
}

bool resume_and_wait(HANDLE process, HANDLE thread, const tree_wait& how) {
    process_group group(how.use_job_notifications);
    const bool grouped = group.adopt(process);
    if (ResumeThread(thread) == static_cast<DWORD>(-1)) {
        TerminateProcess(process, 1);
        return false;
    }
    if (grouped) return wait_for_group(group, process, how);
    return WaitForSingleObject(process, INFINITE) == WAIT_OBJECT_0;
}

bool run_and_wait(const std::wstring& command_line, const tree_wait& how, file_system_view files) {
    std::vector<wchar_t> writable(command_line.begin(), command_line.end());
    writable.push_back(L'\0');

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION created{};
    BOOL started = FALSE;
    {
        const file_system_redirection_off native(files == file_system_view::native);
        // Suspended, so that it joins its job before it can start anything
        // of its own; resume_and_wait resumes it right after (a program left
        // suspended would never run if this process died first).
        started = CreateProcessW(nullptr, writable.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS | CREATE_SUSPENDED,
                                 nullptr, nullptr, &startup, &created);
    }
    if (!started) return false;
    const unique_handle process(created.hProcess);
    const unique_handle thread(created.hThread);
    return resume_and_wait(process.get(), thread.get(), how);
}

}  // namespace vantle
