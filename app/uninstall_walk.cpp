#include "uninstall_walk.hpp"

#include <memory>
#include <optional>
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

// Reads one entry: the product when it is one to offer, else none. Raises
// the library's exceptions when the entry cannot be read.
std::optional<found_product> read_entry(const key& list, const std::wstring& subkey_name, view chosen) {
    key entry_key(list, subkey_name, false);
    const registry_entry entry(entry_key, entry_key.values());

    std::wstring command = uninstall_command(entry);
    if (command.empty() || is_hidden_entry(entry) || !entry.has_value(L"DisplayName")) return std::nullopt;
    std::string display_name = shown_name(entry.string_value(L"DisplayName"));
    if (!is_conflicting_product(display_name)) return std::nullopt;
    return found_product{std::move(display_name), std::move(command), entry_location{chosen, subkey_name}};
}

// Walks one view's list; false when the list could not be opened or listed
// (passed to `failed`) or stayed unsettled. Raises what `found` and `failed`
// raise.
bool walk_view(view chosen, const std::function<void(const found_product&)>& found,
               const std::function<void(const std::exception&)>& failed) {
    std::unique_ptr<key> list;
    vantle::registry2::subkey_listing listing;
    try {
        list = open_uninstall_list(chosen);
        listing = list->settled_subkeys(uninstall_listing_attempts);
    } catch (const vantle::exception& failure) {
        failed(failure);
        return false;
    }
    for (const std::wstring& subkey_name : listing.names) {
        std::optional<found_product> product;
        try {
            product = read_entry(*list, subkey_name, chosen);
        } catch (const vantle::exception&) {
            // The entry's own failure: a foreign installer's wrongly typed
            // value, or an entry being deleted under the walk. The rest of
            // the list is still judged.
        }
        // Outside the entry's catch: what the caller raises is its own.
        if (product) found(*product);
    }
    return listing.settled;
}

// Whether the view has an uninstall list at all; raises key_error when the
// system cannot tell.
bool has_uninstall_list(view chosen) { return key(HKEY_LOCAL_MACHINE, chosen).has_subkey(uninstall_list_path); }

}  // namespace

std::vector<view> uninstall_list_views() {
    if (vantle::registry2::has_64_bit_view()) return {view::standard, view::bits_64};
    return {view::standard};
}

bool walk_uninstall_list(const std::function<void(const found_product&)>& found,
                         const std::function<void(const std::exception&)>& failed) {
    std::vector<view> existing;
    bool complete = true;
    for (const view chosen : uninstall_list_views()) {
        try {
            if (has_uninstall_list(chosen)) existing.push_back(chosen);
        } catch (const vantle::exception& failure) {
            failed(failure);
            complete = false;
        }
    }
    // No list anywhere: the standard view's own failure to open it says so.
    if (existing.empty() && complete) existing.push_back(view::standard);
    for (const view chosen : existing) {
        if (!walk_view(chosen, found, failed)) complete = false;
    }
    return complete;
}

bool uninstall_entry_exists(const entry_location& location) {
    return open_uninstall_list(location.view)->has_subkey(location.subkey);
}
