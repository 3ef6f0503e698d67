#include "uninstall_walk.hpp"

#include <memory>
#include <set>

#include <windows.h>

#include "product_rules.hpp"
#include "text/unicode.hpp"

namespace {

using vantle::registry2::key;
using vantle::registry2::view;

const wchar_t* const uninstall_list_path = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

// One subkey of the uninstall list, read on demand through its listed names.
class registry_entry : public uninstall_entry {
public:
    registry_entry(key& entry_key, std::set<std::wstring> names) : key_(entry_key), names_(std::move(names)) {}

    bool has_value(const std::wstring& name) const override { return names_.count(name) != 0; }
    std::wstring string_value(const std::wstring& name) const override {
        return key_.read_string(name, std::wstring(), false);
    }
    std::uint32_t number_value(const std::wstring& name) const override { return key_.read_dword(name, 0, false); }

private:
    key& key_;
    std::set<std::wstring> names_;
};

std::unique_ptr<key> open_uninstall_list(view chosen) {
    const key machine(HKEY_LOCAL_MACHINE, chosen);
    return std::make_unique<key>(machine, uninstall_list_path, false);
}

// The name as a list box line shows it: up to the first zero unit.
std::string shown_name(std::wstring stored) {
    const std::size_t zero = stored.find(L'\0');
    if (zero != std::wstring::npos) stored.resize(zero);
    return vantle::unicode::to_narrow_with_replacement(stored, CP_ACP);
}

// Decides one entry; raises the library's exceptions when it cannot be read.
void visit_entry(const key& list, const std::wstring& subkey_name, view chosen,
                 const std::function<void(const found_product&)>& found) {
    key entry_key(list, subkey_name, false);
    const registry_entry entry(entry_key, entry_key.values());

    std::wstring command = uninstall_command(entry);
    if (command.empty() || is_hidden_entry(entry) || !entry.has_value(L"DisplayName")) return;
    std::string display_name = shown_name(entry.string_value(L"DisplayName"));
    if (!is_conflicting_product(display_name)) return;
    found(found_product{std::move(display_name), std::move(command), entry_location{chosen, subkey_name}});
}

}  // namespace

std::vector<view> uninstall_list_views() {
    BOOL wow64 = FALSE;
    if (IsWow64Process(GetCurrentProcess(), &wow64) && wow64) return {view::standard, view::bits_64};
    return {view::standard};
}

void walk_uninstall_list(const std::function<void(const found_product&)>& found) {
    for (const view chosen : uninstall_list_views()) {
        const std::unique_ptr<key> list = open_uninstall_list(chosen);
        for (const std::wstring& subkey_name : list->subkeys()) {
            try {
                visit_entry(*list, subkey_name, chosen, found);
            } catch (const vantle::exception&) {
                // The entry's own failure: a foreign installer's wrongly typed
                // value, or an entry being deleted under the walk. The rest of
                // the list is still judged.
            }
        }
    }
}

bool uninstall_entry_exists(const entry_location& location) {
    return open_uninstall_list(location.view)->has_subkey(location.subkey);
}
