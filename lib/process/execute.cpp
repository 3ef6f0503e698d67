#include "process/execute.hpp"

#include <vector>

#include "core/handle.hpp"
#include "process/run_and_wait.hpp"
#include "text/search.hpp"

namespace vantle {
namespace {

// A program that is waited for starts suspended, so that it joins its group
// before it can start anything of its own (resume_and_wait resumes it at
// once; a program left suspended would never run if this process died first).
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
    const unique_handle process(created.hProcess);
    const unique_handle thread(created.hThread);
    if (!wait) return true;
    return resume_and_wait(process.get(), thread.get(), tree_wait{});
}

}  // namespace vantle
