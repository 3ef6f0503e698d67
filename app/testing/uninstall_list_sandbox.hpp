#pragma once

#include <cstdint>
#include <string>

#include <windows.h>

// Takes over the prefix's uninstall list for one test: saves it aside and
// empties it on construction, and puts the saved list back on destruction.
// Tests that use it hold the CTest resource lock "uninstall_list".
class uninstall_list_sandbox {
public:
    uninstall_list_sandbox();
    ~uninstall_list_sandbox();
    uninstall_list_sandbox(const uninstall_list_sandbox&) = delete;
    uninstall_list_sandbox& operator=(const uninstall_list_sandbox&) = delete;

    // Writes one value of entry `subkey`, creating the entry when missing.
    void set_string(const std::wstring& subkey, const std::wstring& name, const std::wstring& value,
                    DWORD type = REG_SZ) const;
    void set_dword(const std::wstring& subkey, const std::wstring& name, std::uint32_t value) const;
    // An entry with a display name and an uninstall command.
    void add_product(const std::wstring& subkey, const std::wstring& display_name, const std::wstring& command) const;
    bool has_entry(const std::wstring& subkey) const;
    // Removes every entry.
    void clear() const;

    static const wchar_t* const path;

private:
    std::wstring backup_;
};
