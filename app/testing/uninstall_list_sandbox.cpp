#include "uninstall_list_sandbox.hpp"

#include <stdexcept>

const wchar_t* const uninstall_list_sandbox::path = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

namespace {

REGSAM view_flag(list_view view) { return view == list_view::bits_64 ? KEY_WOW64_64KEY : 0; }

HKEY open_list(list_view view) {
    HKEY list = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, uninstall_list_sandbox::path, 0, nullptr, 0,
                        KEY_ALL_ACCESS | view_flag(view), nullptr, &list, nullptr) != ERROR_SUCCESS) {
        throw std::runtime_error("cannot open the uninstall list");
    }
    return list;
}

void empty(HKEY key) {
    wchar_t name[256];
    for (;;) {
        DWORD count = 256;
        if (RegEnumKeyExW(key, 0, name, &count, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) return;
        // A link is deleted as itself, never what it points to.
        HKEY link = nullptr;
        if (RegOpenKeyExW(key, name, REG_OPTION_OPEN_LINK, DELETE, &link) == ERROR_SUCCESS) {
            const LONG deleted = RegDeleteKeyW(link, L"");
            RegCloseKey(link);
            if (deleted == ERROR_SUCCESS) continue;
        }
        if (RegDeleteTreeW(key, name) != ERROR_SUCCESS && RegDeleteKeyW(key, name) != ERROR_SUCCESS) return;
    }
}

std::wstring backup_path(const std::wstring& base, list_view view) {
    return base + (view == list_view::bits_64 ? L"-64" : L"-standard");
}

}  // namespace

bool uninstall_list_sandbox::has_64_bit_view() {
    BOOL wow64 = FALSE;
    return IsWow64Process(GetCurrentProcess(), &wow64) && wow64;
}

uninstall_list_sandbox::uninstall_list_sandbox()
    : backup_(L"SOFTWARE\\vantle-test-uninstall-backup-" + std::to_wstring(GetCurrentProcessId())) {
    views_.push_back(list_view::standard);
    if (has_64_bit_view()) views_.push_back(list_view::bits_64);
    for (const list_view view : views_) {
        HKEY list = open_list(view);
        HKEY backup = nullptr;
        RegCreateKeyExW(HKEY_LOCAL_MACHINE, backup_path(backup_, view).c_str(), 0, nullptr, 0,
                        KEY_ALL_ACCESS | view_flag(view), nullptr, &backup, nullptr);
        const LONG copied = RegCopyTreeW(list, nullptr, backup);
        RegCloseKey(backup);
        if (copied != ERROR_SUCCESS) {
            RegCloseKey(list);
            throw std::runtime_error("cannot save the uninstall list");
        }
        empty(list);
        RegCloseKey(list);
    }
}

uninstall_list_sandbox::~uninstall_list_sandbox() {
    for (const list_view view : views_) {
        HKEY list = open_list(view);
        empty(list);
        HKEY backup = nullptr;
        const std::wstring saved = backup_path(backup_, view);
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, saved.c_str(), 0, KEY_ALL_ACCESS | view_flag(view), &backup) ==
            ERROR_SUCCESS) {
            RegCopyTreeW(backup, nullptr, list);
            RegCloseKey(backup);
            RegDeleteTreeW(HKEY_LOCAL_MACHINE, saved.c_str());
            RegDeleteKeyExW(HKEY_LOCAL_MACHINE, saved.c_str(), view_flag(view), 0);
        }
        RegCloseKey(list);
    }
}

void uninstall_list_sandbox::set_raw(const std::wstring& subkey, const std::wstring& name, DWORD type,
                                     const void* data, DWORD size, list_view view) const {
    HKEY list = open_list(view);
    HKEY entry = nullptr;
    if (RegCreateKeyExW(list, subkey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | view_flag(view), nullptr, &entry,
                        nullptr) == ERROR_SUCCESS) {
        RegSetValueExW(entry, name.c_str(), 0, type, static_cast<const BYTE*>(data), size);
        RegCloseKey(entry);
    }
    RegCloseKey(list);
}

void uninstall_list_sandbox::set_string(const std::wstring& subkey, const std::wstring& name, const std::wstring& value,
                                        DWORD type, list_view view) const {
    set_raw(subkey, name, type, value.c_str(), static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)), view);
}

void uninstall_list_sandbox::set_dword(const std::wstring& subkey, const std::wstring& name, std::uint32_t value,
                                       list_view view) const {
    const DWORD number = value;
    set_raw(subkey, name, REG_DWORD, &number, sizeof number, view);
}

void uninstall_list_sandbox::add_product(const std::wstring& subkey, const std::wstring& display_name,
                                         const std::wstring& command, list_view view) const {
    set_string(subkey, L"DisplayName", display_name, REG_SZ, view);
    set_string(subkey, L"UninstallString", command, REG_SZ, view);
}

bool uninstall_list_sandbox::add_dangling_link(const std::wstring& subkey) const {
    HKEY list = open_list(list_view::standard);
    HKEY link = nullptr;
    const LONG created = RegCreateKeyExW(list, subkey.c_str(), 0, nullptr, REG_OPTION_CREATE_LINK,
                                         KEY_ALL_ACCESS | KEY_CREATE_LINK, nullptr, &link, nullptr);
    RegCloseKey(list);
    if (created != ERROR_SUCCESS) return false;
    const std::wstring target = L"\\Registry\\Machine\\SOFTWARE\\vantle-test-no-such-key";
    const LONG set = RegSetValueExW(link, L"SymbolicLinkValue", 0, REG_LINK, reinterpret_cast<const BYTE*>(target.data()),
                                    static_cast<DWORD>(target.size() * sizeof(wchar_t)));
    RegCloseKey(link);
    return set == ERROR_SUCCESS;
}

bool uninstall_list_sandbox::has_entry(const std::wstring& subkey, list_view view) const {
    HKEY entry = nullptr;
    const std::wstring entry_path = std::wstring(path) + L"\\" + subkey;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, entry_path.c_str(), 0, KEY_READ | view_flag(view), &entry) !=
        ERROR_SUCCESS) {
        return false;
    }
    RegCloseKey(entry);
    return true;
}

void uninstall_list_sandbox::clear() const {
    for (const list_view view : views_) {
        HKEY list = open_list(view);
        empty(list);
        RegCloseKey(list);
    }
}

void uninstall_list_sandbox::remove_list(list_view view) const {
    clear();
    RegDeleteKeyExW(HKEY_LOCAL_MACHINE, path, view_flag(view), 0);
}
