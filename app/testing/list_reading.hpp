#pragma once

// What the window driver and its hook library agree on to read a list box's
// lines on the list's own thread: the message that asks for a reading, the
// shared memory that carries it back, and that memory's layout.

#include <cstddef>
#include <cstdint>

#include <windows.h>

// The most text that one reading takes, in UTF-16 units: every line's text
// and one terminator for each. A list that holds more is not read.
constexpr std::size_t list_reading_room_units = std::size_t{1} << 20;

// Registered under this name, sent to the list box with the reader's process
// id as wParam and the reading's serial number as lParam.
constexpr const wchar_t* list_reading_message_name = L"vantle-window-driver-read-lines";

// The shared memory of one reading: the header, then the lines back to back,
// each followed by its terminator.
struct list_reading_header {
    std::uint32_t outcome;
    std::uint32_t line_count;
};

enum list_reading_outcome : std::uint32_t {
    reading_not_made = 0,  // the hook never ran: the memory is as it was made
    reading_complete = 1,
    reading_too_long = 2,  // the lines need more than list_reading_room_units
    reading_refused = 3,   // the list answered LB_ERR
};

constexpr std::size_t list_reading_bytes = sizeof(list_reading_header) + list_reading_room_units * sizeof(wchar_t);

// The name of the shared memory of reading `serial` of process `reader`;
// `name` has room for list_reading_name_units units.
constexpr int list_reading_name_units = 64;
inline void list_reading_name(wchar_t (&name)[list_reading_name_units], DWORD reader, DWORD serial) {
    wsprintfW(name, L"vantle-list-reading-%lu-%lu", reader, serial);
}
