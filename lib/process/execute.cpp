#include "process/execute.hpp"

#include <vector>

#include <windows.h>

#include "text/search.hpp"

namespace vantle {
namespace {

// Owns one kernel handle.
class owned_handle {
public:
    explicit owned_handle(HANDLE handle = nullptr) : handle_(handle) {}
    ~owned_handle() {
        if (handle_) CloseHandle(handle_);
    }
    owned_handle(const owned_handle&) = delete;
    owned_handle& operator=(const owned_handle&) = delete;
    HANDLE get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }

private:
    HANDLE handle_;
};

// A job that reports to a completion port when its last process has ended.
// Uninstallers often hand their work to a copy of themselves and end at once;
// waiting for the job waits for the copy too.
class process_group {
public:
    process_group()
        : job_(CreateJobObjectA(nullptr, nullptr)),
          port_(CreateIoCompletionPort(INVALID_HANDLE_VALUE, nullptr, 0, 1)) {
        if (!job_ || !port_) return;
        JOBOBJECT_ASSOCIATE_COMPLETION_PORT link{};
        link.CompletionKey = job_.get();
        link.CompletionPort = port_.get();
        ready_ = SetInformationJobObject(job_.get(), JobObjectAssociateCompletionPortInformation, &link,
                                         sizeof link) != FALSE;
    }

    // False when the process could not be made a member; it then runs alone.
    bool adopt(HANDLE process) { return ready_ && AssignProcessToJobObject(job_.get(), process); }

    // Blocks until the job reports that no member process is left.
    bool wait_until_empty() {
        for (;;) {
            DWORD message = 0;
            ULONG_PTR key = 0;
            OVERLAPPED* detail = nullptr;
            if (!GetQueuedCompletionStatus(port_.get(), &message, &key, &detail, INFINITE)) return false;
            if (key == reinterpret_cast<ULONG_PTR>(job_.get()) && message == JOB_OBJECT_MSG_ACTIVE_PROCESS_ZERO) {
                return true;
            }
        }
    }

private:
    owned_handle job_;
    owned_handle port_;
    bool ready_ = false;
};

}  // namespace

bool execute(const std::string& command, const std::string& directory, bool wait) {
    std::string command_line = directory;
    if (!directory.empty() && !ends_with(directory, "\\") && !ends_with(directory, "/")) command_line += '\\';
    command_line += command;
    std::vector<char> writable(command_line.begin(), command_line.end());
    writable.push_back('\0');

    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    // With a wait, the program starts suspended so that it joins the group
    // before it can start anything of its own.
    const DWORD flags = DETACHED_PROCESS | (wait ? CREATE_SUSPENDED : 0);
    if (!CreateProcessA(nullptr, writable.data(), nullptr, nullptr, FALSE, flags, nullptr,
                        directory.empty() ? nullptr : directory.c_str(), &startup, &started)) {
        return false;
    }
    const owned_handle process(started.hProcess);
    const owned_handle thread(started.hThread);
    if (!wait) return true;

    process_group group;
    const bool grouped = group.adopt(process.get());
    if (ResumeThread(thread.get()) == static_cast<DWORD>(-1)) {
        TerminateProcess(process.get(), 1);
        return false;
    }
    if (grouped) return group.wait_until_empty();
    return WaitForSingleObject(process.get(), INFINITE) == WAIT_OBJECT_0;
}

}  // namespace vantle
