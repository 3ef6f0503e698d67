#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>

#include <windows.h>

// Small helpers that the tests of several modules share.
namespace vantle::testing {

struct registry_key_closer {
    void operator()(HKEY key) const { RegCloseKey(key); }
};
// Sole owner of one raw registry key handle, for test code that needs access
// rights or options the library's keys do not ask for.
using owned_key = std::unique_ptr<std::remove_pointer_t<HKEY>, registry_key_closer>;

// A named manual-reset event that another process of the test can open by
// name(); the name is unique to this process and `purpose`.
class named_event {
public:
    explicit named_event(const std::string& purpose);
    ~named_event();
    named_event(const named_event&) = delete;
    named_event& operator=(const named_event&) = delete;

    const std::string& name() const { return name_; }
    void raise();
    // Whether the event was set within the time.
    bool wait(DWORD milliseconds = 20000);

private:
    std::string name_;
    HANDLE event_;
};

// For fixture programs: starts this program again, detached, with
// `arguments` and extra creation `flags`; it runs on after the caller ends.
// 0 on success, else the system's error code.
DWORD start_copy_of_this_program(const std::string& arguments, DWORD flags = 0);

// Runs `command_line` and waits at most `milliseconds` for its end: its
// exit code; empty when it could not be started, or did not end in time
// (it is then ended).
std::optional<DWORD> run_program(std::string command_line, DWORD milliseconds = 60000);

// The folder of the running test program, where its fixture programs are.
std::string own_directory();

// A path in the temporary folder that no other call, test or run has used:
// "vantle-", `purpose`, the process and a serial number. Nothing is created.
std::string temporary_path(const std::string& purpose);

// The same with a UTF-16 `purpose`, which may hold any characters.
std::wstring wide_temporary_path(const std::wstring& purpose);

// UTF-16 text as UTF-8, for comparing with what a program wrote.
std::string utf8(const std::wstring& text);

// Text of the ANSI code page (paths and command lines the tests build) as
// UTF-16, for the calls that take it.
std::wstring wide(const std::string& text);

bool file_exists(const std::string& path);

// The whole content of a file; empty when it cannot be read.
std::string read_file(const std::string& path);

// The what() text of what `action` raises, or "nothing raised".
std::string what_of(const std::function<void()>& action);

// The what() text of the `expected` exception that `action` raises; another
// exception, or none, gives a text that says so.
template <class expected, class action_type>
std::string what_of(action_type&& action) {
    try {
        action();
    } catch (const expected& failure) {
        return failure.what();
    } catch (const std::exception& other) {
        return std::string("other: ") + other.what();
    }
    return "nothing raised";
}

}  // namespace vantle::testing
