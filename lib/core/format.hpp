#pragma once

#include <cstdint>
#include <string>

#if defined(__MINGW_PRINTF_FORMAT)
#define VANTLE_PRINTF(format_index, first_argument) \
    __attribute__((format(__MINGW_PRINTF_FORMAT, format_index, first_argument)))
#elif defined(__GNUC__)
#define VANTLE_PRINTF(format_index, first_argument) __attribute__((format(printf, format_index, first_argument)))
#else
#define VANTLE_PRINTF(format_index, first_argument)
#endif

namespace vantle {

// printf-style formatting into a new string, whole however long the text.
// Starts with 1,024 bytes and doubles the buffer until the text fits.
// A format that the C library cannot render at all gives an empty string.
std::string format(const char* format_text, ...) VANTLE_PRINTF(1, 2);

// The system's text for a Windows error code, without its final line break;
// empty when the system has none. Reads no last-error code itself.
std::string error_text(std::uint32_t code);

}  // namespace vantle
