#pragma once

#include <atomic>
#include <cstddef>
#include <thread>

namespace vantle::testing {

// The process's committed private memory (PagefileUsage), sampled every
// millisecond on a thread of its own from construction to stop(). Under Wine
// PeakPagefileUsage only repeats the current value, hence the sampling.
class memory_sampler {
public:
    memory_sampler();
    ~memory_sampler();
    memory_sampler(const memory_sampler&) = delete;
    memory_sampler& operator=(const memory_sampler&) = delete;

    // Ends the sampling; later calls do nothing.
    void stop();
    // The highest sample above the first one, in bytes (0 when memory only fell).
    std::size_t peak_growth() const;

    static std::size_t current_usage();

private:
    std::size_t baseline_;
    std::atomic<std::size_t> peak_;
    std::atomic<bool> stopping_{false};
    std::thread sampler_;
};

}  // namespace vantle::testing
