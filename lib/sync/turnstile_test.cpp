#include "sync/turnstile.hpp"

#include <atomic>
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
    ASSERT_TRUE(both_inside.wait());

    first_may_leave.raise();
    ASSERT_TRUE(first_left.wait());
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
    ASSERT_TRUE(tried.wait());
    lock.unlock();
    Sleep(50);  // gives the other thread a chance to take the lock too early
    EXPECT_FALSE(acquired) << "one unlock of two released the mutex";
    lock.unlock();
    other.join();
    EXPECT_TRUE(acquired);
}

}  // namespace
