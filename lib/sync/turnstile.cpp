#include "sync/turnstile.hpp"

#include "core/exception.hpp"
#include "core/format.hpp"
#include "sync/scope.hpp"

namespace vantle {
namespace {

void set_event(HANDLE event) {
    if (!SetEvent(event)) throw exception(format("SetEvent returned 0x%08x", static_cast<unsigned>(GetLastError())));
}

void reset_event(HANDLE event) {
    if (!ResetEvent(event)) {
        throw exception(format("ResetEvent returned 0x%08x", static_cast<unsigned>(GetLastError())));
    }
}

}  // namespace

turnstile::turnstile()
    : busy_(CreateEventA(nullptr, TRUE, FALSE, nullptr)),
      idle_(CreateEventA(nullptr, TRUE, TRUE, nullptr)),
      closing_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}

turnstile::~turnstile() {
    CloseHandle(closing_);
    CloseHandle(idle_);
    CloseHandle(busy_);
}

void turnstile::lock() {
    scope held(&guard_);
    ++count_;
    set_event(busy_);
    reset_event(idle_);
}

void turnstile::unlock() {
    scope held(&guard_);
    if (count_ == 0) return;  // unbalanced: nobody to let out
    if (--count_ == 0) set_event(idle_);
}

bool turnstile::close_and_wait(DWORD milliseconds) {
    {
        scope held(&guard_);
        set_event(closing_);
    }
    const DWORD result = WaitForSingleObject(idle_, milliseconds);
    if (result == WAIT_TIMEOUT) return false;
    if (result == WAIT_FAILED) {
        throw exception(format("WaitForSingleObject returned 0x%08x", static_cast<unsigned>(GetLastError())));
    }
    return true;
}

}  // namespace vantle
