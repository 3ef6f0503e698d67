#include "uninstall_walk.hpp"

#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "registry/errors.hpp"
#include "text/unicode.hpp"
#include "testing/uninstall_list_sandbox.hpp"

namespace {

using found_list = std::vector<std::pair<std::string, std::string>>;

found_list walk() {
    found_list found;
    walk_uninstall_list([&](const std::string& name, const std::string& command) { found.emplace_back(name, command); });
    return found;
}

class uninstall_walk_test : public ::testing::Test {
protected:
    uninstall_list_sandbox list;
};

TEST_F(uninstall_walk_test, an_empty_list_reports_nothing) { EXPECT_TRUE(walk().empty()); }

TEST_F(uninstall_walk_test, reports_conflicting_entries_in_subkey_order) {
    list.add_product(L"b-sophos", L"Sophos Anti-Virus", L"sophos.exe");
    list.add_product(L"A-avast", L"avast! Antivirus", L"avast.exe");
    list.add_product(L"c-editor", L"Acme Editor", L"editor.exe");
    list.add_product(L"B-norton", L"Norton AntiVirus 2007", L"norton.exe");
    EXPECT_EQ(walk(), (found_list{{"avast! Antivirus", "avast.exe"},
                                  {"Norton AntiVirus 2007", "norton.exe"},
                                  {"Sophos Anti-Virus", "sophos.exe"}}));
}

TEST_F(uninstall_walk_test, skips_entries_that_cannot_be_removed_or_are_hidden) {
    list.set_string(L"no-command", L"DisplayName", L"McAfee VirusScan");
    list.add_product(L"empty-command", L"McAfee VirusScan", L"");
    list.add_product(L"empty-quiet", L"McAfee VirusScan", L"mcafee.exe");
    list.set_string(L"empty-quiet", L"QuietUninstallString", L"");
    list.add_product(L"system", L"Kaspersky Anti-Virus", L"k.exe");
    list.set_dword(L"system", L"SystemComponent", 1);
    list.add_product(L"locked", L"Kaspersky Anti-Virus", L"k.exe");
    list.set_dword(L"locked", L"NoModify", 1);
    list.set_dword(L"locked", L"NoRemove", 1);
    list.add_product(L"no-modify-only", L"F-Secure Client Security", L"fs.exe");
    list.set_dword(L"no-modify-only", L"NoModify", 1);
    list.set_dword(L"no-modify-only", L"SystemComponent", 0);
    list.set_string(L"no-name", L"UninstallString", L"x.exe");
    list.set_string(L"lower-case-name", L"UninstallString", L"y.exe");
    list.set_string(L"lower-case-name", L"displayname", L"Sophos Anti-Virus");
    EXPECT_EQ(walk(), (found_list{{"F-Secure Client Security", "fs.exe"}}));
}

TEST_F(uninstall_walk_test, prefers_the_quiet_command_and_expands_environment_references) {
    list.add_product(L"quiet", L"Panda Platinum 2007", L"panda.exe");
    list.set_string(L"quiet", L"QuietUninstallString", L"panda.exe /S");
    list.set_string(L"expand", L"DisplayName", L"NOD32 antivirus system");
    list.set_string(L"expand", L"UninstallString", L"%SystemRoot%\\nod32\\u.exe", REG_EXPAND_SZ);
    wchar_t windows[MAX_PATH];
    ASSERT_GT(GetEnvironmentVariableW(L"SystemRoot", windows, MAX_PATH), 0u);
    const std::string expanded = vantle::unicode::to_narrow(std::wstring(windows) + L"\\nod32\\u.exe", 0);
    EXPECT_EQ(walk(), (found_list{{"NOD32 antivirus system", expanded}, {"Panda Platinum 2007", "panda.exe /S"}}));
}

TEST_F(uninstall_walk_test, reports_a_name_once_per_entry) {
    list.add_product(L"one", L"Symantec AntiVirus", L"first.exe");
    list.add_product(L"two", L"Symantec AntiVirus", L"second.exe");
    EXPECT_EQ(walk(), (found_list{{"Symantec AntiVirus", "first.exe"}, {"Symantec AntiVirus", "second.exe"}}));
}

TEST_F(uninstall_walk_test, a_wrongly_typed_value_ends_the_walk_after_what_came_before) {
    list.add_product(L"1", L"Norton AntiVirus", L"n.exe");
    list.add_product(L"2", L"McAfee VirusScan", L"m.exe");
    list.set_string(L"2", L"SystemComponent", L"1");
    list.add_product(L"3", L"Sophos Anti-Virus", L"s.exe");
    found_list found;
    EXPECT_THROW(walk_uninstall_list([&](const std::string& name, const std::string& command) {
                     found.emplace_back(name, command);
                 }),
                 vantle::registry2::type_mismatch);
    EXPECT_EQ(found, (found_list{{"Norton AntiVirus", "n.exe"}}));
}

}  // namespace
