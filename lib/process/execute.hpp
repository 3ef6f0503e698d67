#pragma once

#include <string>

#include <windows.h>

namespace vantle {

// Starts `command` (ANSI), after `directory` and a "\" when the directory is
// not empty and does not end in a path separator; the directory, when given,
// is also the new program's current directory. A console program gets no
// console. With `wait`, blocks without a time limit until the program and
// every process it started have ended (or, where the system cannot track
// them as a group, until the program itself has ended), pumping no messages.
// True when the program started and, with `wait`, ended; its exit code is not
// looked at. Raises nothing of its own.
bool execute(const std::string& command, const std::string& directory, bool wait);

}  // namespace vantle
