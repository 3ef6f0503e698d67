/*
 * Checks against the live registry how keys are opened, created and listed, and which errors come
 * out when that fails. Most tests prepare the scratch key through its helper or plain Windows
 * calls and then look at it through a `key`, so that setup and check take different routes.
 * Expected messages end in the system's error number, which tells one cause of failure from
 * another. The view test works outside the scratch key, below HKEY_LOCAL_MACHINE, and deletes the
 * key it made. Read-only behaviour has a derived fixture that prepares a locked subkey first and
 * skips the test where the lock has no effect.
 */
#include "registry/key.hpp"

#include <functional>
#include <set>
#include <string>

#include <sddl.h>

#include <gtest/gtest.h>

#include "testing/windows/test_support.hpp"

#include "scratch_key.hpp"
#include "text/unicode.hpp"

namespace {

using vantle::testing::what_of;
using vantle::registry2::key;
using vantle::registry2::key_error;
using vantle::registry2::value_error;
using vantle::registry2::view;

class key_test : public ::testing::Test {
protected:
    // Members are destroyed in reverse order, so `user_root` closes its handle before the scratch
    // key is destroyed.
    scratch_key scratch;
    key user_root{HKEY_CURRENT_USER};
    // `key` can be neither copied nor moved. Returning it by value works because the unnamed
    // result is built directly in the caller's object; a named local returned here would not
    // compile.
    key opened() { return key(user_root, scratch.path(), false); }
};

TEST_F(key_test, opening_a_missing_subkey_names_it_and_the_code) {
    const key parent(user_root, scratch.path(), false);
    // 2 is ERROR_FILE_NOT_FOUND. The message carries the name as it was passed, not the full path
    // below the root.
    EXPECT_EQ(what_of<key_error>([&] { key missing(parent, L"Missing", false); }),
              "registry2.key_error[RegOpenKeyEx() failed: key \"Missing\" (2)]");
}

// The subkey is missing as well, but its name has to become ANSI text for the message, and that
// conversion fails first. This needs an ANSI code page without U+4E2D, such as Windows-1252.
TEST_F(key_test, a_name_without_ansi_form_raises_the_conversion_error) {
    const key parent(user_root, scratch.path(), false);
    EXPECT_THROW(key missing(parent, L"\u4e2d", false), vantle::unicode::unmappable_character);
}

TEST_F(key_test, opening_a_root_that_is_no_key_names_the_handle) {
    // The message shows the handle in decimal: 0x7654321 is 124076833. Error 6 is
    // ERROR_INVALID_HANDLE.
    const HKEY bogus = reinterpret_cast<HKEY>(static_cast<std::intptr_t>(0x7654321));
    EXPECT_EQ(what_of<key_error>([&] { key root(bogus); }),
              "registry2.key_error[RegOpenKeyEx() failed: handle 124076833 (6)]");
    // Passes with and without administrator rights, because a root that refuses write access is
    // opened read-only.
    EXPECT_NO_THROW(key machine(HKEY_LOCAL_MACHINE));
}

TEST_F(key_test, has_subkey_tells_whether_a_subkey_exists) {
    scratch.add_subkey(L"present");
    const key parent(user_root, scratch.path(), false);
    EXPECT_TRUE(parent.has_subkey(L"present"));
    // Registry names are compared without regard to case, so a lookup must find the key under
    // another spelling.
    EXPECT_TRUE(parent.has_subkey(L"PRESENT"));
    EXPECT_FALSE(parent.has_subkey(L"absent"));
}

// Under WOW64 the 64-bit view of HKLM\SOFTWARE is another tree than the one
// the standard view shows; on 32-bit Windows there is one tree only.
TEST(key_views, the_64_bit_view_reaches_its_own_tree_only_under_wow64) {
    // The process id keeps test runs that overlap from sharing one key.
    const std::wstring name = L"SOFTWARE\\vantle-test-view-" + std::to_wstring(GetCurrentProcessId());
    {
        const key machine(HKEY_LOCAL_MACHINE, view::bits_64);
        EXPECT_EQ(machine.registry_view(), view::bits_64);
        // Creating below HKLM\SOFTWARE asks for read-write access, so without the right to write
        // there this line raises key_error and the test fails.
        key created(machine, name, true);
        EXPECT_EQ(created.registry_view(), view::bits_64);
        created.write_dword(L"seen", 64);
    }
    const key standard_machine(HKEY_LOCAL_MACHINE);
    const key machine_32(HKEY_LOCAL_MACHINE, view::bits_32);
    const key machine_64(HKEY_LOCAL_MACHINE, view::bits_64);
    // The three answers are taken while the key exists and are compared after its deletion, so a
    // failed expectation does not leave the key behind.
    const bool in_standard = standard_machine.has_subkey(name);
    const bool in_32 = machine_32.has_subkey(name);
    const bool in_64 = machine_64.has_subkey(name);
    // The deletion must name the view the key was created in, or under WOW64 it would look in the
    // 32-bit tree. The key holds a value but no subkeys, which this call would refuse to delete.
    RegDeleteKeyExW(HKEY_LOCAL_MACHINE, name.c_str(), KEY_WOW64_64KEY, 0);
    EXPECT_TRUE(in_64);
    // Under WOW64 has_64_bit_view() is true, so the standard and the 32-bit view must both miss
    // the key. With a single tree it is false and both must find it.
    EXPECT_EQ(in_standard, !vantle::registry2::has_64_bit_view());
    EXPECT_EQ(in_32, !vantle::registry2::has_64_bit_view());
}

TEST_F(key_test, create_opens_an_existing_key_and_makes_a_missing_one) {
    // This value shows below that `create` on an existing key opens it and leaves its contents
    // alone.
    scratch.set_dword(L"kept", 7);
    {
        key existing(user_root, scratch.path(), true);
        EXPECT_EQ(existing.values(), std::set<std::wstring>{L"kept"});
        key made(existing, L"a\\b", true);  // a path two levels deep
        made.write_dword(L"n", 3);
    }
    const key parent(user_root, scratch.path(), false);
    // Opened with `create` false, so this succeeds only if the earlier call stored both levels,
    // `a` and `b` below it.
    const key reopened(parent, L"a\\b", false);
    EXPECT_EQ(reopened.values(), std::set<std::wstring>{L"n"});
}

TEST_F(key_test, listings_are_in_unit_order_and_empty_when_nothing_is_there) {
    const key empty = opened();
    EXPECT_TRUE(empty.subkeys().empty());
    EXPECT_TRUE(empty.values().empty());

    // Subkeys and values have separate name spaces, so the same four names can serve for both
    // listings.
    for (const wchar_t* name : {L"alpha", L"Zeta", L"Beta", L"\u00e9t\u00e9"}) {
        scratch.add_subkey(name);
        scratch.set_dword(name, 1);
    }
    scratch.set_dword(L"", 1);  // the default value
    const key filled = opened();
    const std::set<std::wstring> subkeys = filled.subkeys();
    EXPECT_EQ(std::vector<std::wstring>(subkeys.begin(), subkeys.end()),
              (std::vector<std::wstring>{L"Beta", L"Zeta", L"alpha", L"\u00e9t\u00e9"}));
    const std::set<std::wstring> values = filled.values();
    EXPECT_EQ(std::vector<std::wstring>(values.begin(), values.end()),
              (std::vector<std::wstring>{L"", L"Beta", L"Zeta", L"alpha", L"\u00e9t\u00e9"}));
}

// Listing by index skips the name after one that is deleted before the
// current index. A listing that notices the change lists again; one that is
// changed every time is given back unsettled after its last attempt.
TEST_F(key_test, a_listing_that_the_key_changed_under_is_taken_again) {
    struct row {
        const char* name;
        // Changes the key before index 5 is read, in the listings numbered
        // here (from 0); the scratch key's path is below HKEY_CURRENT_USER.
        std::function<void(unsigned listing)> change;
        std::set<std::wstring> names;
        bool settled;
        unsigned listings;
    };
    const std::wstring all = L"abcdefghij";
    // `gone` is a set of letters, not one name: names_but(L"abh") leaves out the three names "a",
    // "b" and "h".
    auto names_but = [&](const std::wstring& gone) {
        std::set<std::wstring> names;
        for (const wchar_t name : all) {
            if (gone.find(name) == std::wstring::npos) names.insert(std::wstring(1, name));
        }
        return names;
    };
    auto remove = [&](const std::wstring& name) {
        RegDeleteKeyW(HKEY_CURRENT_USER, (scratch.path() + L"\\" + name).c_str());
    };
    // Indexes count from 0, so five names have been read when the change happens. Deleting "b"
    // then moves "g" to index 5 and "f" is missed; adding "a0" moves "e" there, which is read
    // twice. In the last row the third listing starts at "c", reads up to "g", and after the
    // deletion finds "i" at index 5.
    const row rows[] = {
        {"nothing changes", [](unsigned) {}, names_but(L""), true, 1},
        {"a name before the index is deleted in the first listing",
         [&](unsigned listing) {
             if (listing == 0) remove(L"b");
         },
         names_but(L"b"), true, 2},
        {"a name before the index is added in the first listing",
         [&](unsigned listing) {
             if (listing == 0) scratch.add_subkey(L"a0");
         },
         [&] {
             auto names = names_but(L"");
             names.insert(L"a0");
             return names;
         }(),
         true, 2},
        // The last listing's names: "c", deleted during it, is there and "h",
        // which slid to a read index, is not.
        // The count is as before; the last write time tells.
        {"a name is added and deleted again in the first listing",
         [&](unsigned listing) {
             if (listing != 0) return;
             scratch.add_subkey(L"a0");
             remove(L"a0");
         },
         names_but(L""), true, 2},
        {"names are deleted in every listing", [&](unsigned listing) { remove(std::wstring(1, all[listing])); },
         names_but(L"abh"), false, 3},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        // Restores the full set of ten, since earlier rows delete some of the names.
        for (const wchar_t name : all) scratch.add_subkey(std::wstring(1, name));
        // Removes what the row that adds "a0" left behind. In the other rows there is nothing to
        // delete, and the result is ignored.
        RegDeleteKeyW(HKEY_CURRENT_USER, (scratch.path() + L"\\a0").c_str());
        const key parent = opened();
        unsigned listings = 0;
        const vantle::registry2::subkey_listing listing = parent.settled_subkeys(3, [&](DWORD index) {
            // Index 0 is read once per listing, so it marks the start of a new one. The count is
            // therefore already 1 during the first listing, and `change` gets it less one.
            if (index == 0) ++listings;
            if (index == 5) r.change(listings - 1);
        });
        EXPECT_EQ(listing.names, r.names);
        EXPECT_EQ(listing.settled, r.settled);
        EXPECT_EQ(listings, r.listings);
    }
}

TEST_F(key_test, a_value_name_of_260_units_fails_the_listing) {
    // 259 units is the longest name that can be listed; one unit more makes the whole call fail,
    // although the shorter name is still there.
    scratch.set_dword(std::wstring(259, L'n'), 1);
    EXPECT_EQ(opened().values().size(), 1u);

    scratch.set_dword(std::wstring(260, L'm'), 1);
    const key listed = opened();
    const std::string what = what_of<key_error>([&] { listed.values(); });
    // The handle's number differs from run to run, so only the text before it and the error after
    // it are compared. 234 is ERROR_MORE_DATA.
    EXPECT_EQ(what.rfind("registry2.key_error[RegEnumValue() failed: handle ", 0), 0u) << what;
    EXPECT_NE(what.find(" (234)]"), std::string::npos) << what;
}

// A key that grants everybody read access and deletion only, so that a
// write-access open is refused.
class read_only_key_test : public key_test {
protected:
    void SetUp() override {
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:(A;;0x30019;;;WD)", SDDL_REVISION_1,
                                                                         &descriptor, nullptr));
        SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
        HKEY made = nullptr;
        // The creating call receives the access it asks for whatever the new descriptor says, so
        // the value can still be written through `made`. Later opens are checked against the
        // descriptor.
        const LONG status = RegCreateKeyExW(scratch.handle(), L"locked", 0, nullptr, 0, KEY_ALL_ACCESS, &attributes,
                                            &made, nullptr);
        // Freed before the assertion, which returns from the function when it fails.
        LocalFree(descriptor);
        ASSERT_EQ(status, ERROR_SUCCESS);
        const DWORD number = 42;
        RegSetValueExW(made, L"n", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
        RegCloseKey(made);

        // Tries the lock with a plain write-access open. Where that is not refused, the test below
        // would have nothing to show, and a skip in SetUp keeps its body from running.
        HKEY probe = nullptr;
        const LONG write_open = RegOpenKeyExW(scratch.handle(), L"locked", 0, KEY_READ | KEY_WRITE, &probe);
        if (write_open == ERROR_SUCCESS) RegCloseKey(probe);
        if (write_open != ERROR_ACCESS_DENIED) {
            GTEST_SKIP() << "the prefix grants write access despite the key's security descriptor";
        }
    }
};

TEST_F(read_only_key_test, opens_read_only_and_then_refuses_writes) {
    const key parent = opened();
    key locked(parent, L"locked", false);
    EXPECT_EQ(locked.read_dword(L"n", 0, false), 42u);
    // Opening fell back to read-only without an error, so the refusal first appears at the write.
    // 5 is ERROR_ACCESS_DENIED.
    EXPECT_EQ(what_of<value_error>([&] { locked.write_dword(L"n", 1); }),
              "registry2.value_error[RegSetValueEx() failed: value \"n\" (5)]");
    // With `create` there is no read-only fallback, so the constructor itself fails.
    EXPECT_EQ(what_of<key_error>([&] { key child(locked, L"child", true); }),
              "registry2.key_error[RegCreateKeyEx() failed: key \"child\" (5)]");
    // A read that would write its default fails the same way.
    EXPECT_THROW(locked.read_dword(L"absent", 1, true), value_error);
}

}  // namespace
