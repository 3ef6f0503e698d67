#pragma once

namespace vantle {

// Something that can be locked and unlocked. Objects are never deleted
// through this interface; its implementations are final, as their
// destructors are not virtual.
class scope_semantics {
public:
    virtual void lock() = 0;
    virtual void unlock() = 0;

protected:
    ~scope_semantics() = default;
};

}  // namespace vantle
