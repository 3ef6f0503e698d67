#include "sync/turnstile.hpp"

#include <atomic>
#include <new>
#include <thread>

#include <gtest/gtest.h>

#include "sync/mutex.hpp"
#include "sync/scope.hpp"

namespace {

using vantle::mutex;
using vantle::scope;
using vantle::scope_semantics;
using vantle::turnstile;

// An event that a test waits on for a bounded time.
class signal {
public:
    signal() : event_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}
    ~signal() { CloseHandle(event_); }
    void raise() { SetEvent(event_); }
    bool wait(DWORD milliseconds = 10000) { return WaitForSingleObject(event_, milliseconds) == WAIT_OBJECT_0; }

private:
    HANDLE event_;
};

TEST(turnstile, is_idle_when_new_and_busy_while_someone_is_inside) {
    turnstile gate;
    EXPECT_TRUE(gate.close_and_wait(0));
    gate.lock();
    EXPECT_FALSE(gate.close_and_wait(0));
    gate.unlock();
    EXPECT_TRUE(gate.close_and_wait(0));
    gate.lock();  // entering after closing is allowed
    EXPECT_FALSE(gate.close_and_wait(0));
    gate.unlock();
}

TEST(turnstile, waits_until_the_last_of_two_threads_leaves) {
    turnstile gate;
    signal both_inside, first_may_leave, first_left, second_may_leave;
    std::atomic<int> inside{0};

    std::thread first([&] {
        scope held(&gate);
        if (++inside == 2) both_inside.raise();
        first_may_leave.wait();
        held.unlock();
        first_left.raise();
    });
    std::thread second([&] {
        scope held(&gate);
        if (++inside == 2) both_inside.raise();
        second_may_leave.wait();
    });
    // Every wait of the threads is bounded, so after a failed expectation
    // the test still goes on to join them, instead of destroying a joinable
    // thread, which would end the program.
    EXPECT_TRUE(both_inside.wait());

    first_may_leave.raise();
    EXPECT_TRUE(first_left.wait());
    EXPECT_FALSE(gate.close_and_wait(0)) << "one thread is still inside";

    std::atomic<bool> idle{false};
    std::thread owner([&] { idle = gate.close_and_wait(INFINITE); });
    second_may_leave.raise();
    owner.join();
    EXPECT_TRUE(idle);
    first.join();
    second.join();
}

TEST(turnstile, an_unbalanced_leave_keeps_the_count_at_zero) {
    turnstile gate;
    gate.unlock();
    EXPECT_TRUE(gate.close_and_wait(0));
    gate.lock();
    EXPECT_FALSE(gate.close_and_wait(0)) << "the stray leave must not cancel a later entry";
    gate.unlock();
    EXPECT_TRUE(gate.close_and_wait(0));
}

// A turnstile on memory of its own that can be taken away for a moment:
// while fenced, every touch of the object faults, so a thread still inside it
// is caught at once. Unfencing puts the same bytes back, so the turnstile is
// then destroyed as usual.
class fenced_turnstile {
public:
    fenced_turnstile()
        : page_(VirtualAlloc(nullptr, sizeof(turnstile), MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE)),
          gate_(page_ ? new (page_) turnstile : nullptr) {}
    ~fenced_turnstile() {
        if (!page_) return;
        unfence();
        gate_->~turnstile();
        VirtualFree(page_, 0, MEM_RELEASE);
    }
    fenced_turnstile(const fenced_turnstile&) = delete;
    fenced_turnstile& operator=(const fenced_turnstile&) = delete;

    turnstile* get() const { return gate_; }

    // Makes no system call that could let another thread run first, so that
    // it takes the memory away as promptly as a destructor would.
    void fence() {
        CopyMemory(saved_, page_, sizeof saved_);
        VirtualFree(page_, sizeof(turnstile), MEM_DECOMMIT);
        fenced_ = true;
    }
    void unfence() {
        if (!fenced_) return;
        VirtualAlloc(page_, sizeof(turnstile), MEM_COMMIT, PAGE_READWRITE);
        CopyMemory(page_, saved_, sizeof saved_);
        fenced_ = false;
    }

private:
    void* page_;
    turnstile* gate_;
    unsigned char saved_[sizeof(turnstile)] = {};
    bool fenced_ = false;
};

// Runs the process on one core for its lifetime, and on its former cores
// again afterwards, also when an assertion ends the test half-way.
class pinned_to_one_core {
public:
    pinned_to_one_core() {
        DWORD_PTR system_mask = 0;
        if (!GetProcessAffinityMask(GetCurrentProcess(), &former_, &system_mask) || former_ == 0) return;
        DWORD_PTR one_core = 1;
        while ((one_core & former_) == 0) one_core <<= 1;
        pinned_ = SetProcessAffinityMask(GetCurrentProcess(), one_core) != FALSE;
    }
    ~pinned_to_one_core() {
        if (pinned_) SetProcessAffinityMask(GetCurrentProcess(), former_);
    }
    pinned_to_one_core(const pinned_to_one_core&) = delete;
    pinned_to_one_core& operator=(const pinned_to_one_core&) = delete;

    bool pinned() const { return pinned_; }

private:
    DWORD_PTR former_ = 0;
    bool pinned_ = false;
};

// The owner's wait must not return while the last thread out is still inside
// unlock(): the owner destroys the turnstile right after it. Enter on one
// thread, leave on another, wait and take the memory away on a third, all on
// one core so that the waiter runs the moment the idle event is set.
TEST(turnstile, close_and_wait_returns_only_after_the_last_leaver_is_out) {
    const pinned_to_one_core pinned;
    ASSERT_TRUE(pinned.pinned());

    constexpr int rounds = 1000;
    int finished = 0;
    for (int round = 0; round < rounds; ++round) {
        fenced_turnstile fenced;
        ASSERT_NE(fenced.get(), nullptr);
        turnstile* gate = fenced.get();
        std::thread entering([gate] { gate->lock(); });
        entering.join();
        std::thread leaving([gate] { gate->unlock(); });
        const bool idle = gate->close_and_wait(10000);
        fenced.fence();  // a leaver still inside faults now
        leaving.join();
        fenced.unfence();
        ASSERT_TRUE(idle) << "round " << round;
        ++finished;
    }
    EXPECT_EQ(finished, rounds);
}

// Counts the calls it receives.
class counting_lock : public scope_semantics {
public:
    int locks = 0;
    int unlocks = 0;
    void lock() override { ++locks; }
    void unlock() override { ++unlocks; }
};

TEST(scope, locks_at_once_and_unlocks_when_it_goes) {
    counting_lock target;
    {
        scope held(&target);
        EXPECT_EQ(target.locks, 1);
        EXPECT_EQ(target.unlocks, 0);
    }
    EXPECT_EQ(target.unlocks, 1);
}

TEST(scope, an_early_unlock_forgets_the_target) {
    counting_lock target;
    {
        scope held(&target);
        held.unlock();
        held.unlock();
        held.lock();
    }
    EXPECT_EQ(target.locks, 1);
    EXPECT_EQ(target.unlocks, 1);
}

TEST(scope, relocks_its_target_while_it_has_one) {
    counting_lock target;
    {
        scope held(&target);
        held.lock();
    }
    EXPECT_EQ(target.locks, 2);
    EXPECT_EQ(target.unlocks, 1);
}

TEST(scope, over_null_does_nothing) {
    scope held(nullptr);
    held.lock();
    held.unlock();
    held.lock();
}

TEST(mutex, is_reentrant_and_excludes_other_threads) {
    mutex lock;
    lock.lock();
    lock.lock();  // would block forever if not re-entrant
    std::atomic<bool> acquired{false};
    signal tried;
    std::thread other([&] {
        tried.raise();
        scope held(&lock);
        acquired = true;
    });
    // Not an assertion: the test must go on to unlock and join the thread.
    EXPECT_TRUE(tried.wait());
    lock.unlock();
    Sleep(50);  // gives the other thread a chance to take the lock too early
    EXPECT_FALSE(acquired) << "one unlock of two released the mutex";
    lock.unlock();
    other.join();
    EXPECT_TRUE(acquired);
}

}  // namespace
