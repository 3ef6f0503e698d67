#include "core/processor_fault.hpp"

#include <windows.h>

#include <gtest/gtest.h>

namespace {

TEST(processor_fault_name, tells_the_faults_of_code_gone_wrong_from_what_code_raises_on_purpose) {
    struct row {
        const char* name;
        std::uint32_t code;
        bool fault;
    };
    const row rows[] = {
        {"access violation", EXCEPTION_ACCESS_VIOLATION, true},
        {"illegal instruction", EXCEPTION_ILLEGAL_INSTRUCTION, true},
        {"integer divide by zero", EXCEPTION_INT_DIVIDE_BY_ZERO, true},
        {"stack overflow", EXCEPTION_STACK_OVERFLOW, true},
        {"a C++ exception of the system's compiler", 0xE06D7363, false},
        {"debug output", 0x40010006, false},
        {"wide debug output", 0x4001000A, false},
        {"a thread's name for the debugger", 0x406D1388, false},
        {"an RPC server that is not there", RPC_S_SERVER_UNAVAILABLE, false},
        {"a single step", EXCEPTION_SINGLE_STEP, false},
        {"a guard page", EXCEPTION_GUARD_PAGE, false},
        {"a debugger's break-in", DBG_CONTROL_C, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        const char* const name = vantle::processor_fault_name(r.code);
        EXPECT_EQ(name != nullptr, r.fault);
        if (r.fault && name) {
            EXPECT_STREQ(name, r.name);
        }
    }
}

}  // namespace
