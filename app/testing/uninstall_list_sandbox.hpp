#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <windows.h>

// Which view of the uninstall list a sandbox call writes or reads: the one a
// 32-bit program sees by default, or the 64-bit one (the same list on 32-bit
// Windows).
enum class list_view { standard, bits_64 };

// Takes over the prefix's uninstall list, in every view the system has, for
// one test: saves it aside and empties it on construction, and puts the
// saved list back on destruction (a sandbox inside another keeps what the
// outer one holds). Tests that use it hold the CTest resource lock
// "uninstall_list".
class uninstall_list_sandbox {
public:
    uninstall_list_sandbox();
    ~uninstall_list_sandbox();
    uninstall_list_sandbox(const uninstall_list_sandbox&) = delete;
    uninstall_list_sandbox& operator=(const uninstall_list_sandbox&) = delete;

    // Writes one value of entry `subkey`, creating the entry when missing.
    void set_string(const std::wstring& subkey, const std::wstring& name, const std::wstring& value,
                    DWORD type = REG_SZ, list_view view = list_view::standard) const;
    void set_dword(const std::wstring& subkey, const std::wstring& name, std::uint32_t value,
                   list_view view = list_view::standard) const;
    // Stores `size` bytes as given.
    void set_raw(const std::wstring& subkey, const std::wstring& name, DWORD type, const void* data, DWORD size,
                 list_view view = list_view::standard) const;
    // An entry with a display name and an uninstall command.
    void add_product(const std::wstring& subkey, const std::wstring& display_name, const std::wstring& command,
                     list_view view = list_view::standard) const;
    // An entry that is a registry link to a key that does not exist: it is
    // listed, but opening it fails as for an entry deleted under the walk.
    // False when the system makes no such links.
    bool add_dangling_link(const std::wstring& subkey) const;
    bool has_entry(const std::wstring& subkey, list_view view = list_view::standard) const;
    void remove_entry(const std::wstring& subkey, list_view view = list_view::standard) const;
    // Removes every entry of every view.
    void clear() const;
    // Deletes the uninstall list key of `view` itself, and what it holds;
    // the destructor makes it again.
    void remove_list(list_view view = list_view::standard) const;
    // Replaces the list by a registry link to a key that does not exist, as
    // a list that is missing; false when the system makes no such links.
    bool link_list_to_nowhere(list_view view) const;
    // Gives the list an empty DACL, so that opening it is denied (error 5);
    // false when that cannot be done. The destructor puts the DACL back.
    bool deny_list(list_view view) const;

    static const wchar_t* const path;

private:
    // Puts back the DACL that deny_list replaced, if it did.
    void restore_security(list_view view) const;

    std::vector<list_view> views_;
    // The DACLs that deny_list replaced, as self-relative descriptors.
    mutable std::vector<std::pair<list_view, std::vector<BYTE>>> saved_security_;
    std::wstring backup_;
};
