#include "uninstall_walk.hpp"

#include <memory>
#include <set>

#include "product_rules.hpp"
#include "registry/key.hpp"

namespace {

// One subkey of the uninstall list, read on demand through its listed names.
class registry_entry : public uninstall_entry {
public:
    registry_entry(vantle::registry2::key& entry_key, std::set<std::wstring> names)
        : key_(entry_key), names_(std::move(names)) {}

    bool has_value(const std::wstring& name) const override { return names_.count(name) != 0; }
    std::string string_value(const std::wstring& name) const override {
        return key_.read_string(name, std::string(), false);
    }
    std::uint32_t number_value(const std::wstring& name) const override { return key_.read_dword(name, 0, false); }

private:
    vantle::registry2::key& key_;
    std::set<std::wstring> names_;
};

}  // namespace

void walk_uninstall_list(const std::function<void(const std::string&, const std::string&)>& found) {
    std::unique_ptr<vantle::registry2::key> uninstall_list;
    {
        const vantle::registry2::key machine(HKEY_LOCAL_MACHINE);
        uninstall_list = std::make_unique<vantle::registry2::key>(
            machine, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall", false);
    }
    for (const std::wstring& subkey_name : uninstall_list->subkeys()) {
        vantle::registry2::key entry_key(*uninstall_list, subkey_name, false);
        const registry_entry entry(entry_key, entry_key.values());

        const std::string command = uninstall_command(entry);
        if (command.empty() || is_hidden_entry(entry) || !entry.has_value(L"DisplayName")) continue;
        const std::string display_name = entry.string_value(L"DisplayName");
        if (is_conflicting_product(display_name)) found(display_name, command);
    }
}
