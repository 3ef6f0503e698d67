#include "sync/scope.hpp"

namespace vantle {

scope::scope(scope_semantics* target) : target_(target) {
    if (target_) target_->lock();
}

scope::~scope() {
    if (target_) target_->unlock();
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
