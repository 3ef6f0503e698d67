#include "sync/turnstile.hpp"

#include "core/exception.hpp"
#include "core/format.hpp"
#include "sync/scope.hpp"

namespace vantle {
namespace {

[[noreturn]] void raise_event_error(const char* call) {
    throw exception(format("%s returned 0x%08x", call, static_cast<unsigned>(GetLastError())));
}

unique_handle create_event(bool initially_set) {
    unique_handle event(CreateEventA(nullptr, TRUE, initially_set ? TRUE : FALSE, nullptr));
    if (!event) raise_event_error("CreateEvent");
    return event;
}

void set_event(const unique_handle& event) {
    if (!SetEvent(event.get())) raise_event_error("SetEvent");
}

void reset_event(const unique_handle& event) {
    if (!ResetEvent(event.get())) raise_event_error("ResetEvent");
}

}  // namespace

turnstile::turnstile() : busy_(create_event(false)), idle_(create_event(true)), closing_(create_event(false)) {}

turnstile::~turnstile() = default;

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
    const DWORD result = WaitForSingleObject(idle_.get(), milliseconds);
    if (result == WAIT_TIMEOUT) return false;
    if (result == WAIT_FAILED) raise_event_error("WaitForSingleObject");
    // The last thread out sets the idle event while it still holds the
    // mutex. Taking the mutex once waits until that thread has released it,
    // so nobody is left inside any member when the caller destroys us.
    scope held(&guard_);
    return true;
}

}  // namespace vantle
