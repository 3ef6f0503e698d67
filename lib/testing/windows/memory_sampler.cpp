#include "testing/windows/memory_sampler.hpp"

#include <windows.h>

#include <psapi.h>

namespace vantle::testing {

std::size_t memory_sampler::current_usage() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return counters.PagefileUsage;
}

memory_sampler::memory_sampler() : baseline_(current_usage()), peak_(baseline_) {
    sampler_ = std::thread([this] {
        while (!stopping_) {
            const std::size_t now = current_usage();
            if (now > peak_) peak_ = now;
            Sleep(1);
        }
    });
}

memory_sampler::~memory_sampler() { stop(); }

void memory_sampler::stop() {
    if (!sampler_.joinable()) return;
    stopping_ = true;
    sampler_.join();
    const std::size_t now = current_usage();
    if (now > peak_) peak_ = now;
}

std::size_t memory_sampler::peak_growth() const { return peak_ - baseline_; }

}  // namespace vantle::testing
