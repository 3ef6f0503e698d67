#include "sync/scope.hpp"

namespace vantle {

scope::scope(scope_semantics* target) : target_(target) {
    if (target_) target_->lock();
}

scope::~scope() {
    // Destructors never raise: a failing unlock is dropped here.
    if (!target_) return;
    try {
        target_->unlock();
    } catch (...) {
    }
}

void scope::lock() {
    if (target_) target_->lock();
}

void scope::unlock() {
    if (target_) {
        target_->unlock();
        target_ = nullptr;
    }
}

}  // namespace vantle
