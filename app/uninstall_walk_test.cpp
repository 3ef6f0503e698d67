#include "uninstall_walk.hpp"

#include <atomic>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "registry/errors.hpp"
#include "testing/uninstall_list_sandbox.hpp"
#include "testing/windows/test_support.hpp"
#include "text/unicode.hpp"

namespace {

using found_list = std::vector<std::pair<std::string, std::wstring>>;
using vantle::registry2::view;

// Everything one walk reported.
struct walk_outcome {
    std::vector<found_product> found;
    std::vector<std::string> failures;
    bool complete = false;
};

walk_outcome walk_reporting_failures() {
    walk_outcome outcome;
    outcome.complete = walk_uninstall_list([&](const found_product& product) { outcome.found.push_back(product); },
                                           [&](const std::exception& failure) {
                                               outcome.failures.push_back(failure.what());
                                           });
    return outcome;
}

// The names and commands of a walk that must meet no failure.
found_list walk() {
    const walk_outcome outcome = walk_reporting_failures();
    EXPECT_TRUE(outcome.failures.empty()) << outcome.failures.front();
    EXPECT_TRUE(outcome.complete);
    found_list found;
    for (const found_product& product : outcome.found) found.emplace_back(product.display_name, product.command);
    return found;
}

const std::string missing_list_failure =
    "registry2.key_error[RegOpenKeyEx() failed: key \"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\" (2)]";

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
    EXPECT_EQ(walk(), (found_list{{"avast! Antivirus", L"avast.exe"},
                                  {"Norton AntiVirus 2007", L"norton.exe"},
                                  {"Sophos Anti-Virus", L"sophos.exe"}}));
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
    EXPECT_EQ(walk(), (found_list{{"F-Secure Client Security", L"fs.exe"}}));
}

TEST_F(uninstall_walk_test, prefers_the_quiet_command_and_expands_environment_references) {
    list.add_product(L"quiet", L"Panda Platinum 2007", L"panda.exe");
    list.set_string(L"quiet", L"QuietUninstallString", L"panda.exe /S");
    list.set_string(L"expand", L"DisplayName", L"NOD32 antivirus system");
    list.set_string(L"expand", L"UninstallString", L"%SystemRoot%\\nod32\\u.exe", REG_EXPAND_SZ);
    wchar_t windows[MAX_PATH];
    ASSERT_GT(GetEnvironmentVariableW(L"SystemRoot", windows, MAX_PATH), 0u);
    EXPECT_EQ(walk(), (found_list{{"NOD32 antivirus system", std::wstring(windows) + L"\\nod32\\u.exe"},
                                  {"Panda Platinum 2007", L"panda.exe /S"}}));
}

TEST_F(uninstall_walk_test, reports_a_name_once_per_entry) {
    list.add_product(L"one", L"Symantec AntiVirus", L"first.exe");
    list.add_product(L"two", L"Symantec AntiVirus", L"second.exe");
    EXPECT_EQ(walk(), (found_list{{"Symantec AntiVirus", L"first.exe"}, {"Symantec AntiVirus", L"second.exe"}}));
}

TEST_F(uninstall_walk_test, reports_where_each_entry_was_found) {
    list.add_product(L"Sophos", L"Sophos Anti-Virus", L"s.exe");
    const walk_outcome outcome = walk_reporting_failures();
    ASSERT_EQ(outcome.found.size(), 1u);
    const entry_location& location = outcome.found[0].location;
    EXPECT_EQ(location.view, view::standard);
    EXPECT_EQ(location.subkey, L"Sophos");
    EXPECT_TRUE(uninstall_entry_exists(location));
    list.clear();
    EXPECT_FALSE(uninstall_entry_exists(location));
}

// One broken or foreign entry, written before and after two conflicting
// products in subkey order, must hide neither of them.
TEST_F(uninstall_walk_test, a_broken_or_foreign_entry_hides_no_other) {
    const DWORD eight_bytes[2] = {1, 0};
    const std::wstring cyrillic_command = L"C:\\\u0410\u043d\u0442\u0438\u0432\u0438\u0440\u0443\u0441\\u.exe /S";
    struct row {
        const char* name;
        std::function<void(const std::wstring& key)> write;
        found_list reported;  // besides the two products, per copy of the entry
    };
    const row rows[] = {
        {"SystemComponent as a string",
         [&](const std::wstring& key) {
             list.add_product(key, L"McAfee VirusScan", L"m.exe");
             list.set_string(key, L"SystemComponent", L"1");
         },
         {}},
        {"NoModify as a string",
         [&](const std::wstring& key) {
             list.add_product(key, L"McAfee VirusScan", L"m.exe");
             list.set_string(key, L"NoModify", L"1");
             list.set_dword(key, L"NoRemove", 1);
         },
         {}},
        {"NoRemove of eight bytes",
         [&](const std::wstring& key) {
             list.add_product(key, L"McAfee VirusScan", L"m.exe");
             list.set_dword(key, L"NoModify", 1);
             list.set_raw(key, L"NoRemove", REG_DWORD, eight_bytes, sizeof eight_bytes);
         },
         {}},
        {"DisplayName as a number",
         [&](const std::wstring& key) {
             list.set_string(key, L"UninstallString", L"m.exe");
             list.set_dword(key, L"DisplayName", 7);
         },
         {}},
        {"DisplayName as a number on an entry without a command",
         [&](const std::wstring& key) { list.set_dword(key, L"DisplayName", 7); },
         {}},
        {"UninstallString as a number",
         [&](const std::wstring& key) {
             list.set_string(key, L"DisplayName", L"McAfee VirusScan");
             list.set_dword(key, L"UninstallString", 1);
         },
         {}},
        {"QuietUninstallString as binary",
         [&](const std::wstring& key) {
             list.add_product(key, L"McAfee VirusScan", L"m.exe");
             list.set_raw(key, L"QuietUninstallString", REG_BINARY, eight_bytes, sizeof eight_bytes);
         },
         {}},
        {"an ordinary program with a name outside the code page",
         [&](const std::wstring& key) { list.add_product(key, L"\u5fae\u4fe1 (WeChat)", L"wechat.exe"); },
         {}},
        {"a product with a name outside the code page",
         [&](const std::wstring& key) { list.add_product(key, L"Kaspersky Anti-Virus \u4e2d\u6587", L"k.exe"); },
         {{"Kaspersky Anti-Virus ??", L"k.exe"}}},
        {"a product with a command outside the code page",
         [&](const std::wstring& key) { list.add_product(key, L"McAfee VirusScan", cyrillic_command); },
         {{"McAfee VirusScan", cyrillic_command}}},
        {"a zero unit inside the name",
         [&](const std::wstring& key) {
             list.add_product(key, std::wstring(L"Norton Utilities\0 AntiVirus", 27), L"n.exe");
         },
         {}},
        {"a command the expansion would cut",
         [&](const std::wstring& key) {
             list.add_product(key, L"McAfee VirusScan", L"m.exe");
             list.set_string(key, L"QuietUninstallString", std::wstring(40000, L'q'), REG_EXPAND_SZ);
         },
         {}},
        {"an entry that is gone when it is read",
         [&](const std::wstring& key) { ASSERT_TRUE(list.add_dangling_link(key)) << "no registry links here"; },
         {}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        list.clear();
        list.add_product(L"m-norton", L"Norton AntiVirus", L"n.exe");
        list.add_product(L"s-sophos", L"Sophos Anti-Virus", L"s.exe");
        r.write(L"a-entry");
        r.write(L"z-entry");
        found_list expected = r.reported;
        expected.emplace_back("Norton AntiVirus", L"n.exe");
        expected.emplace_back("Sophos Anti-Virus", L"s.exe");
        expected.insert(expected.end(), r.reported.begin(), r.reported.end());
        found_list found;
        EXPECT_NO_THROW(found = walk());
        EXPECT_EQ(found, expected);
    }
}

// What `found` raises is the caller's own, even when it is one of the
// library's: it ends the walk, and is neither an unreadable entry nor a
// list's failure.
TEST_F(uninstall_walk_test, what_found_raises_ends_the_walk) {
    list.add_product(L"a-norton", L"Norton AntiVirus", L"n.exe");
    list.add_product(L"b-sophos", L"Sophos Anti-Virus", L"s.exe");
    std::vector<std::string> reported;
    std::vector<std::string> failures;
    EXPECT_THROW(walk_uninstall_list(
                     [&](const found_product& product) {
                         reported.push_back(product.display_name);
                         throw vantle::registry2::value_error("the caller stops");
                     },
                     [&](const std::exception& failure) { failures.push_back(failure.what()); }),
                 vantle::registry2::value_error);
    EXPECT_EQ(reported, std::vector<std::string>{"Norton AntiVirus"});
    EXPECT_TRUE(failures.empty());
}

// No list in any view is one failure, that of the standard view's list.
TEST_F(uninstall_walk_test, without_any_list_the_walk_fails_once) {
    for (const list_view view : {list_view::standard, list_view::bits_64}) list.remove_list(view);
    const walk_outcome outcome = walk_reporting_failures();
    EXPECT_EQ(outcome.failures, std::vector<std::string>{missing_list_failure});
    EXPECT_FALSE(outcome.complete);
    EXPECT_TRUE(outcome.found.empty());
}

// Under WOW64 each view's list is walked on its own: a list that is missing
// leaves the other view's products found, one that cannot be opened is a
// failure of its own, and the walk goes on.
TEST_F(uninstall_walk_test, one_views_list_hides_nothing_of_the_other) {
    if (!vantle::registry2::has_64_bit_view()) GTEST_SKIP() << "a 32-bit system has one view only";
    struct row {
        const char* name;
        list_view broken;
        std::function<bool(const uninstall_list_sandbox&, list_view)> break_list;
        std::vector<std::string> failures;
        bool complete;
    };
    const std::string denied =
        "registry2.key_error[RegOpenKeyEx() failed: key \"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\" (5)]";
    const auto remove = [](const uninstall_list_sandbox& lists, list_view v) {
        lists.remove_list(v);
        return true;
    };
    const auto link = [](const uninstall_list_sandbox& lists, list_view v) { return lists.link_list_to_nowhere(v); };
    const auto deny = [](const uninstall_list_sandbox& lists, list_view v) { return lists.deny_list(v); };
    const row rows[] = {
        {"standard list missing", list_view::standard, remove, {}, true},
        {"64-bit list missing", list_view::bits_64, remove, {}, true},
        {"standard list a link to nowhere", list_view::standard, link, {}, true},
        {"standard list denied", list_view::standard, deny, {denied}, false},
        {"64-bit list denied", list_view::bits_64, deny, {denied}, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        // Its own sandbox, which mends the broken list when it goes.
        const uninstall_list_sandbox lists;
        const list_view intact = r.broken == list_view::standard ? list_view::bits_64 : list_view::standard;
        lists.add_product(L"a-norton", L"Norton AntiVirus", L"n.exe", intact);
        ASSERT_TRUE(r.break_list(lists, r.broken));
        const walk_outcome outcome = walk_reporting_failures();
        EXPECT_EQ(outcome.failures, r.failures);
        EXPECT_EQ(outcome.complete, r.complete);
        ASSERT_EQ(outcome.found.size(), 1u);
        EXPECT_EQ(outcome.found[0].display_name, "Norton AntiVirus");
    }
}

// A list that keeps changing under its listings (uninstallers deleting their
// entries) is never taken as read whole.
TEST_F(uninstall_walk_test, a_list_that_never_settles_makes_the_walk_incomplete) {
    for (int i = 0; i < 1000; ++i) list.add_product(L"entry-" + std::to_wstring(i), L"Acme Tool", L"t.exe");
    list.add_product(L"z-norton", L"Norton AntiVirus", L"n.exe");
    std::atomic<bool> walked{false};
    std::atomic<int> rounds{0};
    // Several threads change the list, so that a listing meets a change
    // even when the machine leaves one of them unscheduled for a while.
    // Each round changes the list twice. Bounded: ends with the walk, or
    // after a minute at most.
    const auto churn = [&](const std::wstring& name) {
        const vantle::registry2::key machine(HKEY_LOCAL_MACHINE);
        const vantle::registry2::key uninstall(machine, uninstall_list_sandbox::path, false);
        const DWORD start = GetTickCount();
        while (!walked && GetTickCount() - start < 60000) {
            { const vantle::registry2::key entry(uninstall, name, true); }
            list.remove_entry(name);
            ++rounds;
        }
    };
    constexpr int churner_count = 4;
    std::vector<std::thread> churners;
    churners.reserve(churner_count);
    for (int i = 0; i < churner_count; ++i) churners.emplace_back(churn, L"churn-" + std::to_wstring(i));
    // The listings run while entries come and go.
    for (int i = 0; i < 1000 && rounds == 0; ++i) Sleep(10);
    const walk_outcome outcome = walk_reporting_failures();
    walked = true;
    for (std::thread& churner : churners) churner.join();
    EXPECT_FALSE(outcome.complete);
    EXPECT_TRUE(outcome.failures.empty());
}

// The saved copies of the sandboxes that exist, in one view.
std::set<std::wstring> saved_copies(list_view in) {
    const vantle::registry2::key machine(HKEY_LOCAL_MACHINE, in == list_view::bits_64 ? view::bits_64 : view::standard);
    std::set<std::wstring> copies;
    for (const std::wstring& name : vantle::registry2::key(machine, L"SOFTWARE", false).subkeys()) {
        if (name.rfind(L"vantle-test-uninstall-backup-", 0) == 0) copies.insert(name);
    }
    return copies;
}

// A sandbox puts back what it saved and leaves no copy behind, in every view.
TEST_F(uninstall_walk_test, a_sandbox_leaves_no_saved_copy_behind) {
    std::vector<list_view> views = {list_view::standard};
    if (vantle::registry2::has_64_bit_view()) views.push_back(list_view::bits_64);
    for (const list_view in : views) list.add_product(L"kept", L"Norton AntiVirus", L"n.exe", in);
    std::vector<std::set<std::wstring>> before;
    before.reserve(views.size());
    for (const list_view in : views) before.push_back(saved_copies(in));
    { uninstall_list_sandbox inner; }
    for (std::size_t i = 0; i < views.size(); ++i) {
        SCOPED_TRACE(views[i] == list_view::bits_64 ? "64-bit view" : "standard view");
        EXPECT_TRUE(list.has_entry(L"kept", views[i]));
        EXPECT_EQ(saved_copies(views[i]), before[i]);
    }
}

// Under WOW64 the walk reads the 64-bit view after the standard one.
TEST_F(uninstall_walk_test, products_of_the_64_bit_view_follow_the_standard_view) {
    if (!vantle::registry2::has_64_bit_view()) GTEST_SKIP() << "a 32-bit system has one view only";
    list.add_product(L"z-sophos", L"Sophos Anti-Virus", L"s32.exe");
    list.add_product(L"a-norton", L"Norton AntiVirus", L"n64.exe", list_view::bits_64);
    list.add_product(L"both", L"Kaspersky Anti-Virus", L"k32.exe");
    list.add_product(L"both", L"Kaspersky Anti-Virus", L"k64.exe", list_view::bits_64);
    const std::vector<found_product> found = walk_reporting_failures().found;
    ASSERT_EQ(found.size(), 4u);
    const std::pair<std::wstring, view> seen[] = {{found[0].command, found[0].location.view},
                                                  {found[1].command, found[1].location.view},
                                                  {found[2].command, found[2].location.view},
                                                  {found[3].command, found[3].location.view}};
    EXPECT_EQ(seen[0], std::make_pair(std::wstring(L"k32.exe"), view::standard));
    EXPECT_EQ(seen[1], std::make_pair(std::wstring(L"s32.exe"), view::standard));
    EXPECT_EQ(seen[2], std::make_pair(std::wstring(L"n64.exe"), view::bits_64));
    EXPECT_EQ(seen[3], std::make_pair(std::wstring(L"k64.exe"), view::bits_64));
    EXPECT_TRUE(uninstall_entry_exists(found[2].location));
    EXPECT_FALSE(uninstall_entry_exists(entry_location{view::standard, L"a-norton"}));
}

}  // namespace
