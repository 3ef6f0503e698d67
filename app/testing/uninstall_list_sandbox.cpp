#include "uninstall_list_sandbox.hpp"

#include <stdexcept>

const wchar_t* const uninstall_list_sandbox::path = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

namespace {

HKEY open_list() {
    HKEY list = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, uninstall_list_sandbox::path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                        &list, nullptr) != ERROR_SUCCESS) {
        throw std::runtime_error("cannot open the uninstall list");
    }
    return list;
}

void empty(HKEY key) {
    wchar_t name[256];
    for (;;) {
        DWORD count = 256;
        if (RegEnumKeyExW(key, 0, name, &count, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) return;
        if (RegDeleteTreeW(key, name) != ERROR_SUCCESS) RegDeleteKeyW(key, name);
    }
}

}  // namespace

uninstall_list_sandbox::uninstall_list_sandbox()
    : backup_(L"SOFTWARE\\vantle-test-uninstall-backup-" + std::to_wstring(GetCurrentProcessId())) {
    HKEY list = open_list();
    HKEY backup = nullptr;
    RegCreateKeyExW(HKEY_LOCAL_MACHINE, backup_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &backup, nullptr);
    const LONG copied = RegCopyTreeW(list, nullptr, backup);
    RegCloseKey(backup);
    if (copied != ERROR_SUCCESS) {
        RegCloseKey(list);
        throw std::runtime_error("cannot save the uninstall list");
    }
    empty(list);
    RegCloseKey(list);
}

uninstall_list_sandbox::~uninstall_list_sandbox() {
    HKEY list = open_list();
    empty(list);
    HKEY backup = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, backup_.c_str(), 0, KEY_ALL_ACCESS, &backup) == ERROR_SUCCESS) {
        RegCopyTreeW(backup, nullptr, list);
        RegCloseKey(backup);
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, backup_.c_str());
        RegDeleteKeyW(HKEY_LOCAL_MACHINE, backup_.c_str());
    }
    RegCloseKey(list);
}

void uninstall_list_sandbox::set_string(const std::wstring& subkey, const std::wstring& name, const std::wstring& value,
                                        DWORD type) const {
    const std::wstring entry = std::wstring(path) + L"\\" + subkey;
    RegSetKeyValueW(HKEY_LOCAL_MACHINE, entry.c_str(), name.c_str(), type, value.c_str(),
                    static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

void uninstall_list_sandbox::set_dword(const std::wstring& subkey, const std::wstring& name, std::uint32_t value) const {
    const std::wstring entry = std::wstring(path) + L"\\" + subkey;
    const DWORD number = value;
    RegSetKeyValueW(HKEY_LOCAL_MACHINE, entry.c_str(), name.c_str(), REG_DWORD, &number, sizeof number);
}

void uninstall_list_sandbox::add_product(const std::wstring& subkey, const std::wstring& display_name,
                                         const std::wstring& command) const {
    set_string(subkey, L"DisplayName", display_name);
    set_string(subkey, L"UninstallString", command);
}

bool uninstall_list_sandbox::has_entry(const std::wstring& subkey) const {
    HKEY entry = nullptr;
    const std::wstring entry_path = std::wstring(path) + L"\\" + subkey;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, entry_path.c_str(), 0, KEY_READ, &entry) != ERROR_SUCCESS) return false;
    RegCloseKey(entry);
    return true;
}

void uninstall_list_sandbox::clear() const {
    HKEY list = open_list();
    empty(list);
    RegCloseKey(list);
}
