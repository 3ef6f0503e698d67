#include "uninstall_list_sandbox.hpp"

#include <memory>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

#include "registry/key.hpp"
#include "testing/windows/test_support.hpp"

const wchar_t* const uninstall_list_sandbox::path = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

namespace {

using vantle::testing::owned_key;

REGSAM view_flag(list_view view) { return view == list_view::bits_64 ? KEY_WOW64_64KEY : 0; }

// Opens `name` below `parent`; null when that fails.
owned_key open_key(HKEY parent, const wchar_t* name, REGSAM access, DWORD options = 0) {
    HKEY opened = nullptr;
    if (RegOpenKeyExW(parent, name, options, access, &opened) != ERROR_SUCCESS) return nullptr;
    return owned_key(opened);
}

// Opens or creates `name` below `parent`; null when that fails.
owned_key create_key(HKEY parent, const wchar_t* name, REGSAM access, DWORD options = 0) {
    HKEY created = nullptr;
    if (RegCreateKeyExW(parent, name, 0, nullptr, options, access, nullptr, &created, nullptr) != ERROR_SUCCESS) {
        return nullptr;
    }
    return owned_key(created);
}

owned_key open_list(list_view view) {
    owned_key list = create_key(HKEY_LOCAL_MACHINE, uninstall_list_sandbox::path, KEY_ALL_ACCESS | view_flag(view));
    if (!list) throw std::runtime_error("cannot open the uninstall list");
    return list;
}

// Deletes `name` below `parent` when it is a registry link, as itself, never
// what it points to; false when it is none (or cannot be deleted).
bool delete_link(HKEY parent, const wchar_t* name, REGSAM view) {
    const owned_key link = open_key(parent, name, DELETE | KEY_QUERY_VALUE | view, REG_OPTION_OPEN_LINK);
    if (!link) return false;
    DWORD type = 0;
    if (RegQueryValueExW(link.get(), L"SymbolicLinkValue", nullptr, &type, nullptr, nullptr) != ERROR_SUCCESS ||
        type != REG_LINK) {
        return false;
    }
    return RegDeleteKeyW(link.get(), L"") == ERROR_SUCCESS;
}

void empty(HKEY key) {
    wchar_t name[256];
    for (;;) {
        DWORD count = 256;
        if (RegEnumKeyExW(key, 0, name, &count, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) return;
        if (delete_link(key, name, 0)) continue;
        if (RegDeleteTreeW(key, name) != ERROR_SUCCESS && RegDeleteKeyW(key, name) != ERROR_SUCCESS) return;
    }
}

// HKLM\SOFTWARE in one view, where the saved copies are kept.
owned_key software(list_view view) {
    owned_key key = open_key(HKEY_LOCAL_MACHINE, L"SOFTWARE", KEY_ALL_ACCESS | view_flag(view));
    if (!key) throw std::runtime_error("cannot open HKLM\\SOFTWARE");
    return key;
}

std::wstring backup_name(const std::wstring& base, list_view view) {
    return base + (view == list_view::bits_64 ? L"-64" : L"-standard");
}

// Makes `name` below `parent` a registry link to a key that does not exist.
bool make_dangling_link(HKEY parent, const wchar_t* name, REGSAM view) {
    const owned_key link = create_key(parent, name, KEY_ALL_ACCESS | KEY_CREATE_LINK | view, REG_OPTION_CREATE_LINK);
    if (!link) return false;
    const std::wstring target = L"\\Registry\\Machine\\SOFTWARE\\vantle-test-no-such-key";
    return RegSetValueExW(link.get(), L"SymbolicLinkValue", 0, REG_LINK, reinterpret_cast<const BYTE*>(target.data()),
                          // NOLINTNEXTLINE(bugprone-misplaced-widening-cast): DWORD and size_t are both 32 bits here
                          static_cast<DWORD>(target.size() * sizeof(wchar_t))) == ERROR_SUCCESS;
}

}  // namespace

uninstall_list_sandbox::uninstall_list_sandbox() {
    // Unique to the sandbox, so that a test may hold one inside another.
    static LONG serial = 0;
    backup_ = L"vantle-test-uninstall-backup-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
              std::to_wstring(InterlockedIncrement(&serial));
    views_.push_back(list_view::standard);
    if (vantle::registry2::has_64_bit_view()) views_.push_back(list_view::bits_64);
    for (const list_view view : views_) {
        const owned_key list = open_list(view);
        const owned_key backup = create_key(software(view).get(), backup_name(backup_, view).c_str(),
                                            KEY_ALL_ACCESS | view_flag(view));
        if (!backup || RegCopyTreeW(list.get(), nullptr, backup.get()) != ERROR_SUCCESS) {
            throw std::runtime_error("cannot save the uninstall list");
        }
        empty(list.get());
    }
}

uninstall_list_sandbox::~uninstall_list_sandbox() {
    for (const list_view view : views_) {
        try {
            restore_security(view);
            delete_link(HKEY_LOCAL_MACHINE, path, view_flag(view));
            const owned_key list = open_list(view);
            empty(list.get());
            const owned_key saved_in = software(view);
            const std::wstring saved = backup_name(backup_, view);
            if (const owned_key backup = open_key(saved_in.get(), saved.c_str(), KEY_ALL_ACCESS | view_flag(view))) {
                RegCopyTreeW(backup.get(), nullptr, list.get());
            }
            RegDeleteTreeW(saved_in.get(), saved.c_str());
            RegDeleteKeyExW(saved_in.get(), saved.c_str(), view_flag(view), 0);
        } catch (const std::exception&) {
            // A destructor has nobody to tell; the next view is still restored.
        }
    }
}

void uninstall_list_sandbox::set_raw(const std::wstring& subkey, const std::wstring& name, DWORD type, const void* data,
                                     DWORD size, list_view view) const {
    const owned_key list = open_list(view);
    if (const owned_key entry = create_key(list.get(), subkey.c_str(), KEY_ALL_ACCESS | view_flag(view))) {
        RegSetValueExW(entry.get(), name.c_str(), 0, type, static_cast<const BYTE*>(data), size);
    }
}

void uninstall_list_sandbox::set_string(const std::wstring& subkey, const std::wstring& name, const std::wstring& value,
                                        DWORD type, list_view view) const {
    // NOLINTNEXTLINE(bugprone-misplaced-widening-cast): DWORD and size_t are both 32 bits here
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
    return make_dangling_link(open_list(list_view::standard).get(), subkey.c_str(), 0);
}

bool uninstall_list_sandbox::has_entry(const std::wstring& subkey, list_view view) const {
    const std::wstring entry_path = std::wstring(path) + L"\\" + subkey;
    return open_key(HKEY_LOCAL_MACHINE, entry_path.c_str(), KEY_READ | view_flag(view)) != nullptr;
}

void uninstall_list_sandbox::remove_entry(const std::wstring& subkey, list_view view) const {
    const owned_key list = open_list(view);
    RegDeleteTreeW(list.get(), subkey.c_str());
    RegDeleteKeyW(list.get(), subkey.c_str());
}

void uninstall_list_sandbox::clear() const {
    for (const list_view view : views_) empty(open_list(view).get());
}

void uninstall_list_sandbox::remove_list(list_view view) const {
    empty(open_list(view).get());
    RegDeleteKeyExW(HKEY_LOCAL_MACHINE, path, view_flag(view), 0);
}

bool uninstall_list_sandbox::link_list_to_nowhere(list_view view) const {
    remove_list(view);
    return make_dangling_link(HKEY_LOCAL_MACHINE, path, view_flag(view));
}

bool uninstall_list_sandbox::deny_list(list_view view) const {
    const owned_key list = open_key(HKEY_LOCAL_MACHINE, path, READ_CONTROL | WRITE_DAC | view_flag(view));
    if (!list) return false;
    DWORD size = 0;
    RegGetKeySecurity(list.get(), DACL_SECURITY_INFORMATION, nullptr, &size);
    std::vector<BYTE> saved(size);
    if (size == 0 || RegGetKeySecurity(list.get(), DACL_SECURITY_INFORMATION, saved.data(), &size) != ERROR_SUCCESS) {
        return false;
    }
    SECURITY_DESCRIPTOR closed{};
    InitializeSecurityDescriptor(&closed, SECURITY_DESCRIPTOR_REVISION);
    ACL empty_dacl{};
    InitializeAcl(&empty_dacl, sizeof empty_dacl, ACL_REVISION);
    SetSecurityDescriptorDacl(&closed, TRUE, &empty_dacl, FALSE);  // an empty DACL: nobody is let in
    if (RegSetKeySecurity(list.get(), DACL_SECURITY_INFORMATION, &closed) != ERROR_SUCCESS) return false;
    saved_security_.emplace_back(view, std::move(saved));
    return true;
}

void uninstall_list_sandbox::restore_security(list_view view) const {
    for (const auto& [denied, descriptor] : saved_security_) {
        if (denied != view) continue;
        // The owner may always change the DACL, also when the DACL lets
        // nobody in.
        const owned_key list = open_key(HKEY_LOCAL_MACHINE, path, WRITE_DAC | view_flag(view));
        if (!list) continue;
        auto* saved = reinterpret_cast<PSECURITY_DESCRIPTOR>(const_cast<BYTE*>(descriptor.data()));
        BOOL present = FALSE;
        BOOL defaulted = FALSE;
        PACL dacl = nullptr;
        GetSecurityDescriptorDacl(saved, &present, &dacl, &defaulted);
        if (present) {
            RegSetKeySecurity(list.get(), DACL_SECURITY_INFORMATION, saved);
            continue;
        }
        // The key had no DACL at all, which lets everybody in: so does a
        // null one.
        SECURITY_DESCRIPTOR open{};
        InitializeSecurityDescriptor(&open, SECURITY_DESCRIPTOR_REVISION);
        SetSecurityDescriptorDacl(&open, TRUE, nullptr, FALSE);
        RegSetKeySecurity(list.get(), DACL_SECURITY_INFORMATION, &open);
    }
}
