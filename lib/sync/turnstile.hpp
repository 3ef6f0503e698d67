#pragma once

#include <cstdint>

#include <windows.h>

#include "core/handle.hpp"
#include "sync/mutex.hpp"

namespace vantle {

// Excludes nobody: counts the threads inside and lets an owner wait until
// none is left. lock() enters, unlock() leaves; an unlock() while nobody is
// inside is ignored and leaves the count at 0. Event failures raise
// vantle::exception ("CreateEvent returned 0x%08x", "SetEvent returned
// 0x%08x" and the like).
class turnstile final : public scope_semantics {
public:
    // Raises when one of its events cannot be made.
    turnstile();
    // Releases the events; does not wait (call close_and_wait first).
    ~turnstile();
    turnstile(const turnstile&) = delete;
    turnstile& operator=(const turnstile&) = delete;

    // Never blocks longer than the internal mutex is held.
    void lock() override;
    void unlock() override;

    // Announces the shutdown, then waits up to `milliseconds` (INFINITE for
    // no limit) until nobody is inside. False when the limit ran out first.
    // After a true answer the last thread out has also finished its unlock(),
    // so the owner may destroy the turnstile at once. Threads may still enter
    // afterwards.
    bool close_and_wait(DWORD milliseconds);

private:
    mutex guard_;
    unique_handle busy_;
    unique_handle idle_;
    unique_handle closing_;
    std::uint64_t count_ = 0;
};

}  // namespace vantle
