#pragma once

#include <cstdint>

namespace vantle {

// The name of the processor fault that exception `code` stands for ("access
// violation", "illegal instruction"), or null when the code is no fault: a
// C++ exception, a debugger's notice (debug output, a thread's name), an RPC
// failure, a single step or a guard page, which code raises or handles on
// purpose.
const char* processor_fault_name(std::uint32_t code);

}  // namespace vantle
