#include "registry/key.hpp"

#include "core/format.hpp"
#include "text/unicode.hpp"

namespace vantle::registry2 {
namespace {

constexpr REGSAM read_write_access = KEY_READ | KEY_WRITE;  // 0x2001F
constexpr REGSAM read_only_access = KEY_READ;               // 0x20019
constexpr DWORD name_buffer_units = 260;

// Handles appear in messages as signed decimal numbers.
int printable(HKEY handle) { return static_cast<int>(reinterpret_cast<std::intptr_t>(handle)); }

std::string narrow(const std::wstring& name) { return unicode::to_narrow(name, CP_ACP); }

// The access flag that selects a view; none for the standard one.
REGSAM view_flag(view chosen) {
    switch (chosen) {
    case view::bits_32: return KEY_WOW64_32KEY;
    case view::bits_64: return KEY_WOW64_64KEY;
    default: return 0;
    }
}

// Opens with write access, or with read access alone when writing is denied.
LONG open_key(HKEY parent, const wchar_t* name, view chosen, HKEY& result) {
    LONG status = RegOpenKeyExW(parent, name, 0, read_write_access | view_flag(chosen), &result);
    if (status == ERROR_ACCESS_DENIED) {
        status = RegOpenKeyExW(parent, name, 0, read_only_access | view_flag(chosen), &result);
    }
    return status;
}

// Strips the terminator some enumerations count into a name's length.
std::wstring listed_name(const wchar_t* buffer, DWORD count) {
    if (count != 0 && buffer[count - 1] == L'\0') --count;
    return std::wstring(buffer, count);
}

// What moves when a subkey is added or deleted.
struct subkey_state {
    DWORD count = 0;
    FILETIME last_write{};

    bool operator==(const subkey_state& other) const {
        return count == other.count && CompareFileTime(&last_write, &other.last_write) == 0;
    }
};

subkey_state state_of(HKEY handle) {
    subkey_state state;
    const LONG status = RegQueryInfoKeyW(handle, nullptr, nullptr, nullptr, &state.count, nullptr, nullptr, nullptr,
                                         nullptr, nullptr, nullptr, &state.last_write);
    if (status != ERROR_SUCCESS) {
        throw key_error(format("RegQueryInfoKey() failed: handle %i (%i)", printable(handle),
                               static_cast<int>(status)));
    }
    return state;
}

}  // namespace

key::key(HKEY root, view chosen) : view_(chosen) {
    const LONG status = open_key(root, nullptr, view_, handle_);
    if (status != ERROR_SUCCESS) {
        throw key_error(format("RegOpenKeyEx() failed: handle %i (%i)", printable(root), static_cast<int>(status)));
    }
}

key::key(const key& parent, const std::wstring& name, bool create) : view_(parent.view_) {
    if (create) {
        const LONG status = RegCreateKeyExW(parent.handle_, name.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                            read_write_access | view_flag(view_), nullptr, &handle_, nullptr);
        if (status != ERROR_SUCCESS) {
            throw key_error(format("RegCreateKeyEx() failed: key \"%s\" (%i)", narrow(name).c_str(),
                                   static_cast<int>(status)));
        }
        return;
    }
    const LONG status = open_key(parent.handle_, name.c_str(), view_, handle_);
    if (status != ERROR_SUCCESS) {
        throw key_error(format("RegOpenKeyEx() failed: key \"%s\" (%i)", narrow(name).c_str(),
                               static_cast<int>(status)));
    }
}

key::~key() { RegCloseKey(handle_); }

DWORD key::list_subkeys(std::set<std::wstring>& names, const std::function<void(DWORD)>& before_read) const {
    wchar_t buffer[name_buffer_units];
    for (DWORD index = 0;; ++index) {
        if (before_read) before_read(index);
        DWORD count = name_buffer_units;
        FILETIME last_write;
        const LONG status = RegEnumKeyExW(handle_, index, buffer, &count, nullptr, nullptr, nullptr, &last_write);
        if (status == ERROR_NO_MORE_ITEMS) return index;
        if (status != ERROR_SUCCESS) {
            throw key_error(format("RegEnumKeyEx() failed: handle %i (%i)", printable(handle_),
                                   static_cast<int>(status)));
        }
        names.insert(listed_name(buffer, count));
    }
}

std::set<std::wstring> key::subkeys() const {
    std::set<std::wstring> names;
    list_subkeys(names, nullptr);
    return names;
}

subkey_listing key::settled_subkeys(unsigned attempts, const std::function<void(DWORD)>& before_read) const {
    subkey_listing listing;
    for (unsigned attempt = 0; attempt < attempts; ++attempt) {
        listing.names.clear();
        const subkey_state before = state_of(handle_);
        const DWORD read = list_subkeys(listing.names, before_read);
        listing.settled = read == before.count && state_of(handle_) == before;
        if (listing.settled) break;
    }
    return listing;
}

std::set<std::wstring> key::values() const {
    std::set<std::wstring> names;
    wchar_t buffer[name_buffer_units];
    for (DWORD index = 0;; ++index) {
        DWORD count = name_buffer_units;
        const LONG status = RegEnumValueW(handle_, index, buffer, &count, nullptr, nullptr, nullptr, nullptr);
        if (status == ERROR_NO_MORE_ITEMS) return names;
        if (status != ERROR_SUCCESS) {
            throw key_error(format("RegEnumValue() failed: handle %i (%i)", printable(handle_),
                                   static_cast<int>(status)));
        }
        names.insert(listed_name(buffer, count));
    }
}

bool has_64_bit_view() {
    BOOL wow64 = FALSE;
    return IsWow64Process(GetCurrentProcess(), &wow64) && wow64;
}

bool key::has_subkey(const std::wstring& name) const {
    HKEY subkey = nullptr;
    const LONG status = RegOpenKeyExW(handle_, name.c_str(), 0, KEY_QUERY_VALUE | view_flag(view_), &subkey);
    if (status == ERROR_SUCCESS) RegCloseKey(subkey);
    if (status == ERROR_SUCCESS || status == ERROR_ACCESS_DENIED) return true;
    if (status == ERROR_FILE_NOT_FOUND) return false;
    throw key_error(format("RegOpenKeyEx() failed: key \"%s\" (%i)", narrow(name).c_str(), static_cast<int>(status)));
}

}  // namespace vantle::registry2
