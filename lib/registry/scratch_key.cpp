#include "scratch_key.hpp"

#include <stdexcept>

scratch_key::scratch_key() {
    static int serial = 0;
    path_ = L"Software\\vantle-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
            std::to_wstring(GetTickCount()) + L"-" + std::to_wstring(++serial);
    if (RegCreateKeyExW(HKEY_CURRENT_USER, path_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle_, nullptr) !=
        ERROR_SUCCESS) {
        throw std::runtime_error("cannot create the scratch key");
    }
}

scratch_key::~scratch_key() {
    RegCloseKey(handle_);
    RegDeleteTreeW(HKEY_CURRENT_USER, path_.c_str());
    RegDeleteKeyW(HKEY_CURRENT_USER, path_.c_str());
}

void scratch_key::set_raw(const std::wstring& name, DWORD type, const void* data, DWORD size) const {
    if (RegSetValueExW(handle_, name.c_str(), 0, type, static_cast<const BYTE*>(data), size) != ERROR_SUCCESS) {
        throw std::runtime_error("cannot write a scratch value");
    }
}

void scratch_key::set_units(const std::wstring& name, DWORD type, const std::wstring& text) const {
    // NOLINTNEXTLINE(bugprone-misplaced-widening-cast): DWORD and size_t are both 32 bits here
    set_raw(name, type, text.data(), static_cast<DWORD>(text.size() * sizeof(wchar_t)));
}

void scratch_key::set_dword(const std::wstring& name, DWORD value) const {
    set_raw(name, REG_DWORD, &value, sizeof value);
}

void scratch_key::add_subkey(const std::wstring& name) const {
    HKEY subkey = nullptr;
    if (RegCreateKeyExW(handle_, name.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &subkey, nullptr) !=
        ERROR_SUCCESS) {
        throw std::runtime_error("cannot create a scratch subkey");
    }
    RegCloseKey(subkey);
}
