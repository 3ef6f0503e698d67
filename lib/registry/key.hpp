#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>

#include <windows.h>

#include "registry/errors.hpp"

namespace vantle::registry2 {

// Which view of the registry a key and the keys opened below it read. On
// 64-bit Windows a 32-bit program normally sees the 32-bit view of
// HKLM\SOFTWARE; the other views ask the system for one view explicitly.
// On 32-bit Windows only `standard` has a meaning.
enum class view { standard, bits_32, bits_64 };

// Whether this program runs under WOW64 (a 32-bit program on 64-bit
// Windows), where `view::bits_64` is a view of its own beside the standard
// one.
bool has_64_bit_view();

// The subkey names of a key that other programs may change while it is
// listed.
struct subkey_listing {
    std::set<std::wstring> names;
    // False when subkeys were added or deleted during every listing: `names`
    // is then the last listing's, which may lack names or hold deleted ones.
    bool settled = false;
};

// Owner of one open registry key handle, closed by the destructor. Not
// copyable and not movable: exactly one object closes each handle.
class key {
public:
    // Opens a new handle to a predefined root such as HKEY_LOCAL_MACHINE,
    // read-write, or read-only when write access is denied, in registry view
    // `chosen`. Raises key_error.
    explicit key(HKEY root, view chosen = view::standard);
    // Opens the subkey `name` (a path below `parent`) in the parent's view,
    // read-write or, when write access is denied, read-only. With `create`,
    // creates it if missing, always read-write. Raises key_error.
    key(const key& parent, const std::wstring& name, bool create);
    ~key();

    key(const key&) = delete;
    key& operator=(const key&) = delete;

    // The names of the direct subkeys, or of the values (the default value as
    // the empty name), in UTF-16 unit order. Raises key_error; a name of 260
    // units or more fails the whole listing.
    std::set<std::wstring> subkeys() const;
    std::set<std::wstring> values() const;
    // The subkeys as subkeys() lists them, but a listing during which the key
    // changed (its subkey count or last write time moved, or the names ran
    // out before the count) is taken again, `attempts` times in all at most:
    // listing by index skips a name when one before it is deleted.
    // `before_read`, when given, is called before each index is read.
    // Raises key_error.
    subkey_listing settled_subkeys(unsigned attempts,
                                   const std::function<void(DWORD index)>& before_read = nullptr) const;
    // Whether the subkey `name` exists in this key's view (also when it may
    // not be read). Raises key_error when the system cannot tell.
    bool has_subkey(const std::wstring& name) const;
    view registry_view() const { return view_; }

    // Reads a REG_SZ or REG_EXPAND_SZ value (the latter expanded; in a key of
    // the 64-bit view under WOW64 as a 64-bit program would expand it, with
    // the 64-bit Program Files folders). When the value is missing and
    // `create` is set, writes the default and returns it.
    // Raises value_error, type_mismatch or size_mismatch.
    std::wstring read_string(const std::wstring& name, const std::wstring& default_value, bool create);
    // The same in the ANSI code page; conversion failures raise unicode errors.
    std::string read_string(const std::wstring& name, const std::string& default_value, bool create);
    // Reads a REG_DWORD of exactly 4 bytes; `create` as for read_string.
    std::uint32_t read_dword(const std::wstring& name, std::uint32_t default_value, bool create);

    // Store REG_SZ (with its terminator) and REG_DWORD. Raise value_error.
    void write_string(const std::wstring& name, const std::wstring& value);
    void write_dword(const std::wstring& name, std::uint32_t value);

private:
    // One listing of the subkeys into `names`; the number of names read.
    DWORD list_subkeys(std::set<std::wstring>& names, const std::function<void(DWORD)>& before_read) const;
    bool probe(const std::wstring& name, DWORD& type, DWORD& size) const;
    void check_type(DWORD found_type, const std::wstring& name, DWORD expected_type) const;
    void read_raw(const std::wstring& name, void* buffer, DWORD expected_size) const;
    void write_raw(const std::wstring& name, DWORD type, const void* data, DWORD size);

    HKEY handle_ = nullptr;
    view view_ = view::standard;
};

}  // namespace vantle::registry2
