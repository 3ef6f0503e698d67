#include "testing/windows/crash_watch.hpp"

#include <cstdio>
#include <utility>

#include "core/processor_fault.hpp"

namespace vantle::testing {

crash_watch::crash_watch(HANDLE process, std::string program) : process_(process), program_(std::move(program)) {
    if (!RegisterWaitForSingleObject(&wait_, process_, &on_end, this, INFINITE, WT_EXECUTEONLYONCE)) wait_ = nullptr;
}

crash_watch::~crash_watch() {
    if (wait_) UnregisterWaitEx(wait_, INVALID_HANDLE_VALUE);
}

void CALLBACK crash_watch::on_end(void* watch, BOOLEAN) {
    const auto& self = *static_cast<const crash_watch*>(watch);
    DWORD code = 0;
    if (!GetExitCodeProcess(self.process_, &code)) return;
    const char* const fault = processor_fault_name(code);
    if (!fault) return;
    std::fprintf(stderr, "\ncrash report: %s ended by %s (0x%08lx)\n", self.program_.c_str(), fault, code);
    std::fflush(stderr);
    TerminateProcess(GetCurrentProcess(), code);
}

}  // namespace vantle::testing
