/*
 * Checks how typed values are read from and written to a registry key, from the stored bytes to
 * the text or number handed back. Tests usually store exact types and bytes through the scratch
 * key, including shapes that the class itself would not write, and read them through a `key`
 * object on the same path. The cases follow the steps of a read: find the value, check its type,
 * check its size, fetch it, then expand or convert it. Limits are tested on both sides, and errors
 * by their full message. Two tests set environment variables of this process and remove them at
 * the end.
 */
#include "registry/key.hpp"

#include <gtest/gtest.h>

#include "testing/windows/test_support.hpp"

#include "core/format.hpp"
#include "registry/value_bytes.hpp"
#include "scratch_key.hpp"
#include "text/unicode.hpp"

namespace {

using vantle::testing::what_of;
using namespace vantle::registry2;

class values_test : public ::testing::Test {
protected:
    scratch_key scratch;
    key user_root{HKEY_CURRENT_USER};
    // Must stay last: members are initialised in declaration order, and this one uses both
    // `user_root` and the path of `scratch`.
    key scratch_key_object{user_root, scratch.path(), false};
};

TEST_F(values_test, strings_read_whatever_their_stored_shape) {
    struct row {
        const char* name;
        DWORD type;
        std::wstring stored;  // exactly the units stored
        std::wstring read;
    };
    // Zeros inside the literals need the explicit length; built from the pointer alone, the string
    // would end at the first zero. At most one trailing zero is dropped on reading, so "abc" with
    // two of them reads as four units.
    const row rows[] = {
        {"with terminator", REG_SZ, std::wstring(L"abc\0", 4), L"abc"},
        {"without terminator", REG_SZ, L"abc", L"abc"},
        {"two terminators keep one", REG_SZ, std::wstring(L"abc\0\0", 5), std::wstring(L"abc\0", 4)},
        {"empty with terminator", REG_SZ, std::wstring(L"\0", 1), L""},
        {"size 0", REG_SZ, L"", L""},
        {"expand type unexpanded text", REG_EXPAND_SZ, std::wstring(L"plain\0", 6), L"plain"},
        {"percent in plain text stays", REG_SZ, std::wstring(L"%SystemRoot%\\x\0", 15), L"%SystemRoot%\\x"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        scratch.set_units(L"v", r.type, r.stored);
        // The type of the default picks the overload: a std::wstring reads wide text, a
        // std::string reads ANSI text. With `create` false the default is never returned.
        EXPECT_EQ(scratch_key_object.read_string(L"v", std::wstring(L"unused"), false), r.read);
    }
}

TEST_F(values_test, a_string_of_odd_size_reads_its_whole_units) {
    // Five bytes make two little-endian units and one byte left over. The probe and the read both
    // report 5, so there is no size mismatch, and the last byte is dropped when the text is made.
    const char bytes[] = {'a', 0, 'b', 0, 'c'};
    scratch.set_raw(L"odd", REG_SZ, bytes, sizeof bytes);
    EXPECT_EQ(scratch_key_object.read_string(L"odd", std::wstring(), false), L"ab");
}

// The value's size is another program's choice: a read takes at most
// max_string_value_bytes of memory for it.
TEST_F(values_test, a_string_past_the_size_limit_is_refused_before_it_is_read) {
    // The limit counts the terminator: most_units - 1 letters and a zero fill it exactly. One more
    // letter adds two bytes, hence the + 2 in the message below.
    const std::size_t most_units = max_string_value_bytes / sizeof(wchar_t);
    scratch.set_units(L"at the limit", REG_SZ, std::wstring(most_units - 1, L'a') + L'\0');
    EXPECT_EQ(scratch_key_object.read_string(L"at the limit", std::wstring(), false).size(), most_units - 1);
    scratch.set_units(L"past the limit", REG_SZ, std::wstring(most_units, L'a') + L'\0');
    EXPECT_EQ(what_of<size_mismatch>([&] { scratch_key_object.read_string(L"past the limit", std::wstring(), false); }),
              vantle::format("registry2.size_mismatch[Size mismatch: value \"past the limit\" expected "
                             "%u found %u]",
                             max_string_value_bytes, max_string_value_bytes + 2));
}

TEST_F(values_test, expand_strings_come_back_expanded) {
    wchar_t windows[MAX_PATH];
    // A return of 0 would mean that the variable is missing, and the comparison below would have
    // nothing to go by.
    ASSERT_GT(GetEnvironmentVariableW(L"SystemRoot", windows, MAX_PATH), 0u);
    scratch.set_units(L"path", REG_EXPAND_SZ, std::wstring(L"%SystemRoot%\\x\0", 15));
    EXPECT_EQ(scratch_key_object.read_string(L"path", std::wstring(), false), std::wstring(windows) + L"\\x");
    // The last argument, 0, is CP_ACP, the code page that the narrow read_string converts with.
    EXPECT_EQ(scratch_key_object.read_string(L"path", std::string(), false),
              vantle::unicode::to_narrow(std::wstring(windows) + L"\\x", 0));
}

// Gives an empty string when the variable is missing (0 units) and when its value does not fit,
// where the call returns the size needed instead of the length.
std::wstring environment_variable(const wchar_t* name) {
    wchar_t value[MAX_PATH] = {};
    const DWORD units = GetEnvironmentVariableW(name, value, MAX_PATH);
    return units < MAX_PATH ? std::wstring(value, units) : std::wstring();
}

// A value of the 64-bit view names the 64-bit Program Files folders, as a
// 64-bit program expands it; the standard view keeps this program's own.
TEST_F(values_test, the_64_bit_view_expands_as_a_64_bit_program) {
    const bool wow64 = has_64_bit_view();
    // One name is spelled in capitals because variable names match without regard to case, which
    // the replacement of the 64-bit names has to honour too. %SystemRoot% is not among the
    // replaced names and must come out the same in both expansions.
    scratch.set_units(L"paths", REG_EXPAND_SZ,
                      std::wstring(L"%ProgramFiles%|%COMMONPROGRAMFILES%|%PROCESSOR_ARCHITECTURE%|%SystemRoot%") +
                          L'\0');
    const std::wstring own = environment_variable(L"ProgramFiles") + L"|" +
                             environment_variable(L"CommonProgramFiles") + L"|" +
                             environment_variable(L"PROCESSOR_ARCHITECTURE") + L"|" +
                             environment_variable(L"SystemRoot");
    // Used as an expectation only under WOW64, where the system keeps the 64-bit values under
    // these names.
    const std::wstring native = environment_variable(L"ProgramW6432") + L"|" +
                                environment_variable(L"CommonProgramW6432") + L"|" +
                                environment_variable(L"PROCESSOR_ARCHITEW6432") + L"|" +
                                environment_variable(L"SystemRoot");
    if (wow64) {
        // If both texts were equal, the comparison of the two views would pass without showing any
        // difference between them.
        ASSERT_NE(own, native) << "WOW64 without the 64-bit folders in the environment";
        EXPECT_NE(own.find(L"(x86)"), std::wstring::npos);
    }
    // The value is stored once and read through both views, so the scratch path must lead to the
    // same key in each.
    const key user_64{HKEY_CURRENT_USER, view::bits_64};
    key in_64_bit_view{user_64, scratch.path(), false};
    EXPECT_EQ(scratch_key_object.read_string(L"paths", std::wstring(), false), own);
    // Outside WOW64 a key of the 64-bit view takes the ordinary expansion, so its result equals
    // `own`.
    EXPECT_EQ(in_64_bit_view.read_string(L"paths", std::wstring(), false), wow64 ? native : own);

    // The same limits hold for both expansions.
    scratch.set_units(L"long", REG_EXPAND_SZ, std::wstring(32766, L'a') + L'\0');
    // 122 is ERROR_INSUFFICIENT_BUFFER. Both expansions report the same function name and number,
    // so callers cannot tell which one ran.
    EXPECT_EQ(what_of<value_error>([&] { in_64_bit_view.read_string(L"long", std::wstring(), false); }),
              "registry2.value_error[ExpandEnvironmentStrings() failed: value \"long\" (122)]");
    scratch.set_units(L"long", REG_EXPAND_SZ, std::wstring(32765, L'a') + L'\0');
    EXPECT_EQ(in_64_bit_view.read_string(L"long", std::wstring(), false).size(), 32765u);
}

TEST_F(values_test, an_expansion_beyond_the_buffer_fails_instead_of_being_cut) {
    // Two pieces and the three marks around them make 2 * 16,000 + 3 = 32,003 units.
    const std::wstring piece(16000, L'p');
    ASSERT_TRUE(SetEnvironmentVariableW(L"VANTLE_LONG", piece.c_str()));
    // 32,003 units and the terminator fit the 32,768-unit buffer; 48,000 do not.
    scratch.set_units(L"fits", REG_EXPAND_SZ, std::wstring(L"<%VANTLE_LONG%|%VANTLE_LONG%>\0", 30));
    const std::wstring expanded = scratch_key_object.read_string(L"fits", std::wstring(), false);
    EXPECT_EQ(expanded.size(), 32003u);
    // Compared inside EXPECT_TRUE so that a failure does not print two texts of 32,003 units.
    EXPECT_TRUE(expanded == L"<" + piece + L"|" + piece + L">") << "expanded text differs";

    // The source is only 39 units long, so the check on the source lets it pass and the length of
    // the result has to stop it.
    scratch.set_units(L"too long", REG_EXPAND_SZ, std::wstring(L"%VANTLE_LONG%%VANTLE_LONG%%VANTLE_LONG%\0", 40));
    EXPECT_EQ(what_of<value_error>([&] { scratch_key_object.read_string(L"too long", std::wstring(), false); }),
              "registry2.value_error[ExpandEnvironmentStrings() failed: value \"too long\" (122)]");
    // A null value deletes the variable, so later tests in this process do not see it.
    SetEnvironmentVariableW(L"VANTLE_LONG", nullptr);
}

// The system reads at most 32,766 units of a source and may stop a result at
// that length while reporting success: whatever reaches that length fails.
TEST_F(values_test, an_expansion_that_the_system_could_have_cut_fails) {
    struct row {
        std::size_t source_units;
        std::wstring variable;  // appended: expands to a longer text
        bool whole;
    };
    // In the rows without a variable the result is as long as the source, and 32,765 is the last
    // length accepted. The two rows with one have a source shorter than that, so the length after
    // expansion decides.
    const row rows[] = {
        {32765, L"", true},
        {32766, L"", false},
        {32767, L"", false},
        {32768, L"", false},
        {40000, L"", false},
        {32750, L"%VANTLE_PIECE%", false},  // 32,763 units of source, 32,770 expanded
        {32700, L"%VANTLE_PIECE%", true},   // 32,720 expanded
    };
    // The value is exactly 20 units long, which the expected size below relies on.
    ASSERT_TRUE(SetEnvironmentVariableW(L"VANTLE_PIECE", L"twenty units of text"));
    for (const row& r : rows) {
        SCOPED_TRACE(r.source_units);
        const std::wstring source = std::wstring(r.source_units, L'a') + r.variable;
        scratch.set_units(L"long", REG_EXPAND_SZ, source + L'\0');
        if (r.whole) {
            const std::wstring expanded = scratch_key_object.read_string(L"long", std::wstring(), false);
            EXPECT_EQ(expanded.size(), r.source_units + (r.variable.empty() ? 0 : 20));
            // A percent sign left over would mean that the variable was copied instead of
            // replaced.
            EXPECT_EQ(expanded.find(L'%'), std::wstring::npos);
        } else {
            EXPECT_EQ(what_of<value_error>([&] { scratch_key_object.read_string(L"long", std::wstring(), false); }),
                      "registry2.value_error[ExpandEnvironmentStrings() failed: value \"long\" (122)]");
        }
    }
    SetEnvironmentVariableW(L"VANTLE_PIECE", nullptr);
}

TEST_F(values_test, numbers_need_a_four_byte_dword) {
    // The highest bit is set, so the number would come back changed if it passed through a signed
    // or narrower type on the way.
    scratch.set_dword(L"n", 0xDEADBEEF);
    EXPECT_EQ(scratch_key_object.read_dword(L"n", 0, false), 0xDEADBEEFu);

    // Stored as REG_DWORD, the eight bytes pass the type check, and the read into four bytes then
    // reports the real size. As REG_QWORD the same bytes fail earlier, on the type.
    const unsigned long long wide = 1;
    scratch.set_raw(L"eight", REG_DWORD, &wide, sizeof wide);
    scratch.set_raw(L"qword", REG_QWORD, &wide, sizeof wide);
    const DWORD big_endian = 1;
    // Four bytes, as expected, but in the other byte order; the type alone shows that they cannot
    // be taken as they are.
    scratch.set_raw(L"big", REG_DWORD_BIG_ENDIAN, &big_endian, sizeof big_endian);

    EXPECT_EQ(what_of<size_mismatch>([&] { scratch_key_object.read_dword(L"eight", 0, false); }),
              "registry2.size_mismatch[Size mismatch: value \"eight\" expected 4 found 8]");
    EXPECT_EQ(what_of<type_mismatch>([&] { scratch_key_object.read_dword(L"qword", 0, false); }),
              "registry2.type_mismatch[Type mismatch: value \"qword\" expected 4 found 11]");
    EXPECT_EQ(what_of<type_mismatch>([&] { scratch_key_object.read_dword(L"big", 0, false); }),
              "registry2.type_mismatch[Type mismatch: value \"big\" expected 4 found 5]");
}

TEST_F(values_test, wrong_types_and_missing_values_name_the_value) {
    // Two units take four bytes, the size of a number, so only the type keeps this text from being
    // read as one.
    scratch.set_units(L"text", REG_SZ, std::wstring(L"1\0", 2));
    scratch.set_dword(L"number", 1);
    EXPECT_EQ(what_of<type_mismatch>([&] { scratch_key_object.read_dword(L"text", 0, false); }),
              "registry2.type_mismatch[Type mismatch: value \"text\" expected 4 found 1]");
    EXPECT_EQ(what_of<type_mismatch>([&] { scratch_key_object.read_string(L"number", std::string(), false); }),
              "registry2.type_mismatch[Type mismatch: value \"number\" expected 1 found 4]");
    // A missing value is probed as REG_NONE, and the type check turns that into "Not found"
    // instead of a type mismatch.
    EXPECT_EQ(what_of<value_error>([&] { scratch_key_object.read_string(L"UninstallString", std::string(), false); }),
              "registry2.value_error[Not found: value \"UninstallString\"]");
    EXPECT_EQ(what_of<value_error>([&] { scratch_key_object.read_dword(L"SystemComponent", 0, false); }),
              "registry2.value_error[Not found: value \"SystemComponent\"]");
    EXPECT_TRUE(scratch_key_object.values().count(L"UninstallString") == 0) << "a failed read wrote nothing";
}

TEST_F(values_test, create_writes_missing_defaults_and_reads_them_back) {
    EXPECT_EQ(scratch_key_object.read_dword(L"count", 17, true), 17u);
    // The first call stored 17, so the new default of 99 is neither returned nor written.
    EXPECT_EQ(scratch_key_object.read_dword(L"count", 99, true), 17u);
    EXPECT_EQ(scratch_key_object.read_string(L"name", std::string("caf\xE9"), true), "caf\xE9");
    EXPECT_EQ(scratch_key_object.read_string(L"name", std::wstring(L"other"), true), L"caf\u00e9");

    // Stored as REG_DWORD and as REG_SZ with its terminator.
    DWORD type = 0;
    DWORD size = 0;
    // Asks the system directly, because a read through `key` would also accept text stored without
    // its terminator.
    ASSERT_EQ(RegQueryValueExW(scratch.handle(), L"count", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(size, 4u);
    ASSERT_EQ(RegQueryValueExW(scratch.handle(), L"name", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    // Four letters and the terminator, two bytes each.
    EXPECT_EQ(size, 10u);
}

TEST_F(values_test, writes_replace_and_read_back) {
    scratch_key_object.write_string(L"s", L"first");
    scratch_key_object.write_string(L"s", L"");
    // An empty string is a stored value, held as its terminator alone, so it replaces "first" and
    // is not taken for a missing one.
    EXPECT_EQ(scratch_key_object.read_string(L"s", std::wstring(L"x"), false), L"");
    scratch_key_object.write_dword(L"d", 0);
    // A stored 0 counts as present: even with `create` set, the default 5 is not used.
    EXPECT_EQ(scratch_key_object.read_dword(L"d", 5, true), 0u);
}

TEST_F(values_test, narrow_reads_raise_when_text_has_no_ansi_form) {
    scratch.set_units(L"cjk", REG_SZ, std::wstring(L"\u4e2d\0", 2));
    // Reading the wide text succeeds; the exception comes from converting it to ANSI afterwards.
    EXPECT_THROW(scratch_key_object.read_string(L"cjk", std::string(), false), vantle::unicode::unmappable_character);
}

}  // namespace
