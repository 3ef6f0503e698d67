#pragma once

#include "sync/scope_semantics.hpp"

namespace vantle {

// Holds a lock on its target for as long as it lives. unlock() releases the
// target early and forgets it; from then on the guard does nothing. A null
// target makes every operation a no-op. Belongs to one thread. The
// destructor swallows a failure of the final unlock; unlock() raises it.
class scope final : public scope_semantics {
public:
    explicit scope(scope_semantics* target);
    ~scope();
    scope(const scope&) = delete;
    scope& operator=(const scope&) = delete;

    // Locks the target again, if the guard still has one.
    void lock() override;
    void unlock() override;

private:
    scope_semantics* target_;
};

}  // namespace vantle
