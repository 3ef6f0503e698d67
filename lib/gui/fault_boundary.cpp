#include "gui/fault_boundary.hpp"

#include "core/processor_fault.hpp"

#if !defined(__i386__)
#error "fault_boundary is a frame of the 32-bit x86 handler chain"
#endif

namespace vantle::gui {
namespace {

// The frame's handler, asked only when every handler inside it has declined.
EXCEPTION_DISPOSITION NTAPI end_on_unhandled_fault(EXCEPTION_RECORD* record, void*, CONTEXT* context, void*) {
    if (IS_UNWINDING(record->ExceptionFlags) || !processor_fault_name(record->ExceptionCode)) {
        return ExceptionContinueSearch;
    }
    EXCEPTION_POINTERS pointers{record, context};
    if (UnhandledExceptionFilter(&pointers) == EXCEPTION_CONTINUE_EXECUTION) return ExceptionContinueExecution;
    TerminateProcess(GetCurrentProcess(), record->ExceptionCode);
    return ExceptionContinueSearch;  // not reached
}

// The head of the thread's handler chain, the first word of its thread
// information block. The system reads the chain behind the compiler's back:
// a new head is written only once the frame it points at is complete.
EXCEPTION_REGISTRATION_RECORD* chain_head() {
    EXCEPTION_REGISTRATION_RECORD* head = nullptr;
    asm volatile("movl %%fs:0, %0" : "=r"(head));
    return head;
}

void set_chain_head(EXCEPTION_REGISTRATION_RECORD* head) { asm volatile("movl %0, %%fs:0" : : "r"(head) : "memory"); }

}  // namespace

fault_boundary::fault_boundary() {
    frame_.Next = chain_head();
    frame_.Handler = &end_on_unhandled_fault;
    set_chain_head(&frame_);
}

fault_boundary::~fault_boundary() { set_chain_head(frame_.Next); }

}  // namespace vantle::gui
