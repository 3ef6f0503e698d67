#pragma once

#include <string>

#include <windows.h>

// A registry key of the test's own below HKEY_CURRENT_USER\Software, unique to
// the process and the moment, removed with everything below it when the
// object goes. Values of exact stored shapes are written with the raw calls.
class scratch_key {
public:
    scratch_key();
    ~scratch_key();
    scratch_key(const scratch_key&) = delete;
    scratch_key& operator=(const scratch_key&) = delete;

    // The key's path below HKEY_CURRENT_USER.
    const std::wstring& path() const { return path_; }
    HKEY handle() const { return handle_; }

    // Stores `size` bytes of `data` under `name` with `type`, as given.
    void set_raw(const std::wstring& name, DWORD type, const void* data, DWORD size) const;
    // Stores the units of `text` without a terminator unless `text` has one.
    void set_units(const std::wstring& name, DWORD type, const std::wstring& text) const;
    void set_dword(const std::wstring& name, DWORD value) const;
    // Creates an empty subkey.
    void add_subkey(const std::wstring& name) const;

private:
    std::wstring path_;
    HKEY handle_ = nullptr;
};
