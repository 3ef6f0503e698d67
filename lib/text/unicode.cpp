#include "text/unicode.hpp"

#include <windows.h>

namespace vantle::unicode {
namespace {

// The conversion calls refuse their error-detection arguments for these code
// pages: MultiByteToWideChar takes no MB_ERR_INVALID_CHARS for them, and
// WideCharToMultiByte no lpUsedDefaultChar. 50220 (ISO-2022-JP) is in the
// platform's list for both calls as well.
bool converts_without_error_detection(std::uint32_t codepage) {
    switch (codepage) {
    case 42:
    case 50220:
    case 50221:
    case 50222:
    case 50225:
    case 50227:
    case 50229:
    case 52936:
    case 54936:
    case 65000:
    case 65001: return true;
    default: return codepage >= 57002 && codepage <= 57011;
    }
}

}  // namespace

namespace {

// UTF-16 units above which a conversion to narrow text measures its result first.
constexpr std::size_t long_text = 16 * 1024;

// WideCharToMultiByte straight into the result; with `strict`, a character
// that the code page lacks fails the conversion.
std::string convert_to_narrow(const std::wstring& text, std::uint32_t codepage, bool strict) {
    if (text.empty()) return std::string();

    if (codepage == direct_codepage) {
        std::string bytes(text.size(), '\0');
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] > 0xFF) {
                if (strict) throw unmappable_character("");
                bytes[i] = '?';
            } else {
                bytes[i] = static_cast<char>(text[i]);
            }
        }
        return bytes;
    }

    CPINFO info;
    if (!GetCPInfo(codepage, &info)) throw invalid_codepage("");

    BOOL used_default = FALSE;
    const bool detect = strict && !converts_without_error_detection(codepage);
    const int length = static_cast<int>(text.size());
    // A short text goes in one call into room for the worst case; a long
    // one is measured first, since zeroing the worst case would cost more
    // than the second pass.
    int size = static_cast<int>(text.size() * info.MaxCharSize);
    if (text.size() > long_text) {
        size = WideCharToMultiByte(codepage, 0, text.data(), length, nullptr, 0, nullptr,
                                   detect ? &used_default : nullptr);
    }
    int count = 0;
    std::string result;
    if (size != 0 && !used_default) {
        result.resize(static_cast<std::size_t>(size));
        count = WideCharToMultiByte(codepage, 0, text.data(), length, &result[0], size, nullptr,
                                    detect ? &used_default : nullptr);
    }
    const DWORD error = GetLastError();

    if (used_default) throw unmappable_character("");
    if (count != 0) {
        result.resize(static_cast<std::size_t>(count));
        return result;
    }
    switch (error) {
    case ERROR_INSUFFICIENT_BUFFER: throw out_of_memory("");
    case ERROR_INVALID_PARAMETER: throw unmappable_character("");
    default: throw generic("");
    }
}

}  // namespace

std::string to_narrow(const std::wstring& text, std::uint32_t codepage) {
    return convert_to_narrow(text, codepage, true);
}

std::string to_narrow_with_replacement(const std::wstring& text, std::uint32_t codepage) {
    return convert_to_narrow(text, codepage, false);
}

std::wstring to_wide(const std::string& text, std::uint32_t codepage) {
    if (text.empty()) return std::wstring();

    if (codepage == direct_codepage) {
        std::wstring units(text.size(), L'\0');
        for (std::size_t i = 0; i < text.size(); ++i) {
            units[i] = static_cast<unsigned char>(text[i]);
        }
        return units;
    }

    std::wstring result(text.size(), L'\0');
    const DWORD flags = converts_without_error_detection(codepage) ? 0 : MB_ERR_INVALID_CHARS;
    const int count = MultiByteToWideChar(codepage, flags, text.data(), static_cast<int>(text.size()), &result[0],
                                          static_cast<int>(result.size()));
    if (count != 0) {
        result.resize(static_cast<std::size_t>(count));
        return result;
    }
    switch (GetLastError()) {
    case ERROR_INSUFFICIENT_BUFFER: throw out_of_memory("");
    case ERROR_INVALID_PARAMETER: throw invalid_codepage("");
    case ERROR_NO_UNICODE_TRANSLATION: throw unmappable_character("");
    default: throw generic("");
    }
}

std::string to_utf8(const std::string& ansi_text) { return to_narrow(to_wide(ansi_text, CP_ACP), CP_UTF8); }

}  // namespace vantle::unicode
