// Typed reading and writing of the values of a registry key.
#include "registry/key.hpp"

#include <cwchar>
#include <memory>
#include <utility>
#include <vector>

#include <winternl.h>

#include "core/format.hpp"
#include "registry/value_bytes.hpp"
#include "text/unicode.hpp"

namespace vantle::registry2 {
namespace {

// The portable reading names the system's numbers on its own.
static_assert(value_type::none == REG_NONE && value_type::string == REG_SZ &&
              value_type::expand_string == REG_EXPAND_SZ && value_type::dword == REG_DWORD);
static_assert(expansion_cut_error == ERROR_INSUFFICIENT_BUFFER);
// Text is 16-bit units here, which the system reads and writes in place.
static_assert(sizeof(wchar_t) == 2);

std::string narrow(const std::wstring& name) { return unicode::to_narrow(name, CP_ACP); }

// The whole expansion of REG_EXPAND_SZ text, or value_error naming the value:
// a text that the system would cut, or could have cut, is never returned.
std::wstring expand(const std::wstring& text, const std::wstring& name) {
    if (!expansion_source_fits(text.size())) raise_expansion_error(narrow(name), expansion_cut_error);
    std::vector<wchar_t> buffer(expansion_buffer_units);
    const DWORD count = ExpandEnvironmentStringsW(text.c_str(), buffer.data(), expansion_buffer_units);
    const DWORD error = GetLastError();
    if (count == 0) raise_expansion_error(narrow(name), error);
    if (!expansion_is_whole(count - 1)) raise_expansion_error(narrow(name), expansion_cut_error);
    return std::wstring(buffer.data(), count - 1);
}

struct environment_release {
    void operator()(wchar_t* block) const { FreeEnvironmentStringsW(block); }
};

// This process's environment as a 64-bit program of the same session sees
// it. Under WOW64 the system gives a 32-bit program the (x86) folders in
// ProgramFiles and CommonProgramFiles, and x86 in PROCESSOR_ARCHITECTURE,
// and keeps the 64-bit values under the names of `native_names`.
std::vector<wchar_t> native_environment() {
    static const std::pair<const wchar_t*, const wchar_t*> native_names[] = {
        {L"ProgramFiles", L"ProgramW6432"},
        {L"CommonProgramFiles", L"CommonProgramW6432"},
        {L"PROCESSOR_ARCHITECTURE", L"PROCESSOR_ARCHITEW6432"},
    };
    const std::unique_ptr<wchar_t, environment_release> block(GetEnvironmentStringsW());
    std::vector<wchar_t> native;
    for (const wchar_t* entry = block.get(); entry && *entry; entry += wcslen(entry) + 1) {
        // A name may begin with "=" (the current folders of the drives).
        const wchar_t* equals = wcschr(entry + 1, L'=');
        std::wstring line = entry;
        if (equals) {
            const std::wstring variable(entry, equals);
            for (const auto& names : native_names) {
                if (CompareStringOrdinal(variable.c_str(), -1, names.first, -1, TRUE) != CSTR_EQUAL) continue;
                wchar_t value[MAX_PATH];
                const DWORD units = GetEnvironmentVariableW(names.second, value, MAX_PATH);
                if (units != 0 && units < MAX_PATH) line = variable + L"=" + value;
            }
        }
        native.insert(native.end(), line.begin(), line.end());
        native.push_back(L'\0');
    }
    native.push_back(L'\0');
    return native;
}

using expand_in_environment = LONG(WINAPI*)(const wchar_t* environment, const UNICODE_STRING* source,
                                            UNICODE_STRING* destination, ULONG* bytes);

// The expansion of `text` as a 64-bit program would expand it, with the
// same limits and failures as `expand`. The system's own expansion reads
// this process's environment only; its kernel takes another one.
std::wstring expand_natively(const std::wstring& text, const std::wstring& name) {
    // Also keeps the source's bytes within the 16-bit length below.
    if (!expansion_source_fits(text.size())) raise_expansion_error(narrow(name), expansion_cut_error);
    static const auto expand_in = reinterpret_cast<expand_in_environment>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlExpandEnvironmentStrings_U")));
    if (!expand_in) raise_expansion_error(narrow(name), ERROR_PROC_NOT_FOUND);
    // Read afresh each time: the environment may have changed.
    const std::vector<wchar_t> environment = native_environment();
    std::vector<wchar_t> buffer(expansion_limit_units);
    // Up to the first zero unit, where the system's own expansion stops too.
    const auto source_bytes = static_cast<USHORT>(wcslen(text.c_str()) * sizeof(wchar_t));
    UNICODE_STRING source{source_bytes, source_bytes, const_cast<wchar_t*>(text.c_str())};
    UNICODE_STRING result{0, static_cast<USHORT>((expansion_limit_units) * sizeof(wchar_t) - sizeof(wchar_t)),
                          buffer.data()};
    ULONG bytes = 0;
    if (expand_in(environment.data(), &source, &result, &bytes) < 0) {
        raise_expansion_error(narrow(name), expansion_cut_error);
    }
    const std::size_t units = result.Length / sizeof(wchar_t);
    if (!expansion_is_whole(units)) raise_expansion_error(narrow(name), expansion_cut_error);
    return std::wstring(buffer.data(), units);
}

}  // namespace

bool key::probe(const std::wstring& name, DWORD& type, DWORD& size) const {
    type = 0;
    size = 0;
    const LONG status = RegQueryValueExW(handle_, name.c_str(), nullptr, &type, nullptr, &size);
    if (status == ERROR_FILE_NOT_FOUND) type = REG_NONE;
    return status == ERROR_SUCCESS;
}

void key::check_type(DWORD found_type, const std::wstring& name, DWORD expected_type) const {
    if (!type_fits(found_type, expected_type)) raise_type_error(found_type, expected_type, narrow(name));
}

void key::read_raw(const std::wstring& name, void* buffer, DWORD expected_size) const {
    DWORD size = expected_size;
    const LONG status = RegQueryValueExW(handle_, name.c_str(), nullptr, nullptr, static_cast<BYTE*>(buffer), &size);
    // A value that grew since it was probed reports its new size: a size mismatch.
    if (size != expected_size) raise_size_mismatch(expected_size, size, narrow(name));
    if (status != ERROR_SUCCESS) {
        throw value_error(format("RegQueryValueEx() failed: value \"%s\" (%i)", narrow(name).c_str(),
                                 static_cast<int>(status)));
    }
}

void key::write_raw(const std::wstring& name, DWORD type, const void* data, DWORD size) {
    const LONG status = RegSetValueExW(handle_, name.c_str(), 0, type, static_cast<const BYTE*>(data), size);
    if (status != ERROR_SUCCESS) {
        throw value_error(format("RegSetValueEx() failed: value \"%s\" (%i)", narrow(name).c_str(),
                                 static_cast<int>(status)));
    }
}

std::wstring key::read_string(const std::wstring& name, const std::wstring& default_value, bool create) {
    DWORD type = 0;
    DWORD size = 0;
    const bool present = probe(name, type, size);
    if (!present && create) {
        write_string(name, default_value);
        return default_value;
    }
    check_type(type, name, REG_SZ);
    if (size > max_string_value_bytes) raise_size_mismatch(max_string_value_bytes, size, narrow(name));
    // Every probed byte, also an odd last one (which is no unit of the text).
    std::vector<unsigned char> bytes(size);
    read_raw(name, bytes.data(), size);
    std::wstring text = text_of_bytes(bytes.data(), bytes.size());
    if (type == REG_EXPAND_SZ) {
        // A value of the 64-bit view names what a 64-bit program would.
        if (view_ == view::bits_64 && has_64_bit_view()) return expand_natively(text, name);
        return expand(text, name);
    }
    return text;
}

std::string key::read_string(const std::wstring& name, const std::string& default_value, bool create) {
    const std::wstring wide_default = unicode::to_wide(default_value, CP_ACP);
    return unicode::to_narrow(read_string(name, wide_default, create), CP_ACP);
}

std::uint32_t key::read_dword(const std::wstring& name, std::uint32_t default_value, bool create) {
    DWORD type = 0;
    DWORD size = 0;
    const bool present = probe(name, type, size);
    if (!present && create) {
        write_dword(name, default_value);
        return default_value;
    }
    check_type(type, name, REG_DWORD);
    DWORD number = 0;
    read_raw(name, &number, sizeof number);
    return number;
}

void key::write_string(const std::wstring& name, const std::wstring& value) {
    // NOLINTNEXTLINE(bugprone-misplaced-widening-cast): DWORD and size_t are both 32 bits here
    write_raw(name, REG_SZ, value.c_str(), static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

void key::write_dword(const std::wstring& name, std::uint32_t value) {
    const DWORD number = value;
    write_raw(name, REG_DWORD, &number, sizeof number);
}

}  // namespace vantle::registry2
