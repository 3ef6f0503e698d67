// The entry point of every test program: GoogleTest's, with a crash report.
// A processor fault on any thread ends the program at once, with a report on
// standard error and the fault's code as its exit status. Without it, a fault
// inside a window procedure, hook or other callback from the system would be
// dropped by the system's frames below it, and the test would go on, pass or
// hang. The report comes first, before any handler on the stack has seen the
// fault: in a test, a fault that some code would have caught is a fault too.
#include <windows.h>

#include <gtest/gtest.h>

#include "core/processor_fault.hpp"

namespace {

// The running test's name, where the fault handler reads it without a lock.
char running_test[256];

class test_name_keeper : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo& test) override {
        const std::string name = std::string(test.test_suite_name()) + "." + test.name();
        lstrcpynA(running_test, name.c_str(), sizeof running_test);
    }
    void OnTestEnd(const ::testing::TestInfo&) override { running_test[0] = '\0'; }
};

// One line of text built without the heap or the C runtime, whose state a
// fault may have broken.
class report_line {
public:
    report_line& operator<<(const char* text) {
        while (*text && used_ < sizeof text_) text_[used_++] = *text++;
        return *this;
    }
    report_line& hex(std::uintptr_t value) {
        char digits[2 * sizeof value + 3] = "0x";
        for (std::size_t i = 0; i < 2 * sizeof value; ++i) {
            digits[2 + i] = "0123456789abcdef"[(value >> (4 * (2 * sizeof value - 1 - i))) & 0xF];
        }
        return *this << digits;
    }
    void write(HANDLE to) const {
        DWORD written = 0;
        WriteFile(to, text_, static_cast<DWORD>(used_), &written, nullptr);
    }

private:
    char text_[512];
    std::size_t used_ = 0;
};

LONG CALLBACK end_on_fault(EXCEPTION_POINTERS* pointers) {
    const EXCEPTION_RECORD& record = *pointers->ExceptionRecord;
    const char* const fault = vantle::processor_fault_name(record.ExceptionCode);
    if (!fault) return EXCEPTION_CONTINUE_SEARCH;
    // The first fault is reported; another thread that faults after it
    // waits for the end of the process. The reporting thread itself may
    // fault again while it reports (a stack overflow leaves little room):
    // it then ends the process at once, or nobody would.
    static LONG reporting_thread = 0;
    const auto this_thread = static_cast<LONG>(GetCurrentThreadId());
    const LONG first = InterlockedCompareExchange(&reporting_thread, this_thread, 0);
    if (first == this_thread) TerminateProcess(GetCurrentProcess(), record.ExceptionCode);
    if (first != 0) Sleep(INFINITE);
    report_line line;
    // On a line of its own, whatever the output before it.
    line << "\ncrash report: " << fault << " (";
    line.hex(record.ExceptionCode) << ")";
    if (record.ExceptionCode == EXCEPTION_ACCESS_VIOLATION && record.NumberParameters >= 2) {
        line << (record.ExceptionInformation[0] == 1 ? " writing " : " reading ");
        line.hex(record.ExceptionInformation[1]);
    }
    line << " at ";
    line.hex(reinterpret_cast<std::uintptr_t>(record.ExceptionAddress)) << " in thread ";
    line.hex(GetCurrentThreadId());
    if (running_test[0]) line << " during " << running_test;
    line << "\n";
    line.write(GetStdHandle(STD_ERROR_HANDLE));
    TerminateProcess(GetCurrentProcess(), record.ExceptionCode);
    return EXCEPTION_CONTINUE_SEARCH;  // not reached
}

}  // namespace

int main(int argc, char** argv) {
    AddVectoredExceptionHandler(1, &end_on_fault);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new test_name_keeper);
    return RUN_ALL_TESTS();
}
