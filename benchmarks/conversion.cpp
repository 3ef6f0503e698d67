// conversion [ROUNDS]: times the library's UTF-16 and UTF-8 conversions of
// about 1 MiB of mixed text beside the system's two-call idiom (ask for the
// size, then convert into a result of that size), and prints the ratios.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "text/unicode.hpp"

namespace {

std::string two_call_narrow(const std::wstring& text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                         nullptr);
    std::string result(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &result[0], size, nullptr, nullptr);
    return result;
}

std::wstring two_call_wide(const std::string& text) {
    const int size = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0);
    std::wstring result(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), &result[0], size);
    return result;
}

double seconds_of(const std::function<std::size_t()>& action, std::size_t& size) {
    LARGE_INTEGER start, end, frequency;
    QueryPerformanceCounter(&start);
    size = action();
    QueryPerformanceCounter(&end);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(end.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;
    std::wstring wide;
    const std::wstring piece =
        L"Gr\u00fc\u00dfe aus K\u00f6ln, \u65e5\u672c\u8a9e\u306e\u6587, plain ASCII text \u2014 ";
    while (vantle::unicode::to_narrow(wide, CP_UTF8).size() < (1u << 20)) {
        for (int copy = 0; copy < 4; ++copy) wide += piece;
    }
    const std::string utf8 = vantle::unicode::to_narrow(wide, CP_UTF8);

    struct row {
        const char* name;
        std::function<std::size_t()> library;
        std::function<std::size_t()> system;
    };
    const row rows[] = {
        {"to_narrow, UTF-16 to UTF-8", [&] { return vantle::unicode::to_narrow(wide, CP_UTF8).size(); },
         [&] { return two_call_narrow(wide).size(); }},
        {"to_wide, UTF-8 to UTF-16", [&] { return vantle::unicode::to_wide(utf8, CP_UTF8).size(); },
         [&] { return two_call_wide(utf8).size(); }},
    };
    std::printf("%zu bytes of UTF-8, %zu UTF-16 units; medians of %d rounds\n", utf8.size(), wide.size(), rounds);
    std::printf("%-30s %12s %12s %10s\n", "conversion", "library ms", "two-call ms", "ratio");
    for (const row& r : rows) {
        std::vector<double> library, system;
        std::size_t library_size = 0, system_size = 0;
        for (int round = 0; round < rounds; ++round) {
            library.push_back(seconds_of(r.library, library_size));
            system.push_back(seconds_of(r.system, system_size));
        }
        std::printf("%-30s %12.3f %12.3f %10.2f%s\n", r.name, median(library) * 1000, median(system) * 1000,
                    median(library) / median(system), library_size == system_size ? "" : "  (sizes differ!)");
    }
    return 0;
}
