#pragma once

#include <windows.h>

#include "sync/scope_semantics.hpp"

namespace vantle {

// Mutual exclusion on a critical section. Re-entrant: the holding thread may
// lock again and must then unlock as often. Neither copied nor moved.
class mutex final : public scope_semantics {
public:
    mutex();
    ~mutex();
    mutex(const mutex&) = delete;
    mutex& operator=(const mutex&) = delete;

    void lock() override;
    void unlock() override;

private:
    CRITICAL_SECTION section_;
};

}  // namespace vantle
