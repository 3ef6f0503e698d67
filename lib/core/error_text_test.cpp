// error_text is declared beside format.
#include "core/format.hpp"

#include <windows.h>

#include <gtest/gtest.h>

namespace {

TEST(error_text, gives_the_system_text_without_its_line_break) {
    const std::string text = vantle::error_text(ERROR_ACCESS_DENIED);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos);

    // Compare with what the system itself says for the same code.
    char* system_text = nullptr;
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr,
        ERROR_ACCESS_DENIED, 0, reinterpret_cast<char*>(&system_text), 0, nullptr);
    ASSERT_GT(length, 2u);
    EXPECT_EQ(text + "\r\n", std::string(system_text, length));
    LocalFree(system_text);
}

TEST(error_text, is_empty_for_a_code_without_text) { EXPECT_EQ(vantle::error_text(0x2000ABCDu), ""); }

}  // namespace
