// The weighted semaphore serves waiters first come first served and a cancelled request
// takes nothing.
#include "golib/runtime/proc.h"
#include "golib/semaphore/semaphore.h"
#include "golib/sync/atomic/atomic.h"
#include "golib/sync/sync.h"
#include "golib/time/sleep.h"

#include <gtest/gtest.h>

namespace golib::semaphore {
namespace {

using context::Background;

// Waits until a request is queued: TryAcquire refuses while anyone waits.
void wait_for_waiter(Weighted& s) {
  // A refusal proves a waiter only while at least one unit is free, since TryAcquire refuses a
  // full semaphore too: with 3 of 10 held, 7 are free, so it must be the queue that stops it.
  while (s.TryAcquire(1)) {
    s.Release(1);
    time::Sleep(time::Millisecond);
  }
}

TEST(WeightedTest, LargeRequestAtTheHeadIsServedBeforeALaterSmallOne) {
  Weighted s(10);
  ASSERT_EQ(s.Acquire(Background(), 3), nullptr);
  auto order = MakeChan<int>(2);
  sync::WaitGroup wg;
  wg.Add(2);
  Go([&] {
    EXPECT_EQ(s.Acquire(Background(), 10), nullptr);
    order.Send(10);
    // The 10 is in the channel before Release can let the smaller request in, so the order
    // received is the order granted.
    time::Sleep(10 * time::Millisecond);
    s.Release(10);
    wg.Done();
  });
  wait_for_waiter(s);
  Go([&] {
    EXPECT_EQ(s.Acquire(Background(), 1), nullptr); // 7 are free, but 10 asked first
    order.Send(1);
    s.Release(1);
    wg.Done();
  });
  time::Sleep(30 * time::Millisecond);
  EXPECT_EQ(order.Len(), 0u);
  // With nothing held, grant_waiters gives all 10 to the head and stops at the request for 1,
  // which only the first task's Release(10) lets in.
  s.Release(3);
  EXPECT_EQ(order.Recv(), 10);
  EXPECT_EQ(order.Recv(), 1);
  wg.Wait();
  EXPECT_TRUE(s.TryAcquire(10));
}

TEST(WeightedTest, CancelledAcquireReturnsTheErrorAndTakesNothing) {
  Weighted s(2);
  ASSERT_EQ(s.Acquire(Background(), 2), nullptr);
  auto [ctx, cancel] = context::WithCancel(Background());
  auto result = MakeChan<error>(1);
  // The init-capture copies ctx, because before C++20 a lambda cannot capture a structured binding
  // by name.
  Go([&, ctx = ctx] { result.Send(s.Acquire(ctx, 1)); });
  wait_for_waiter(s);
  cancel();
  EXPECT_EQ(result.Recv(), context::Canceled);
  s.Release(2);
  EXPECT_TRUE(s.TryAcquire(2)); // the cancelled request holds nothing
  s.Release(2);
  // A context already done fails even when the weight is free.
  EXPECT_EQ(s.Acquire(ctx, 1), context::Canceled);
  EXPECT_TRUE(s.TryAcquire(2));
}

TEST(WeightedTest, CancelledHeadLetsTheNextIn) {
  Weighted s(10);
  ASSERT_EQ(s.Acquire(Background(), 5), nullptr);
  auto [ctx, cancel] = context::WithCancel(Background());
  auto result = MakeChan<error>(1);
  auto small = MakeChan<error>(1);
  Go([&, ctx = ctx] { result.Send(s.Acquire(ctx, 10)); });
  wait_for_waiter(s);
  Go([&] { small.Send(s.Acquire(Background(), 5)); });
  time::Sleep(20 * time::Millisecond);
  EXPECT_EQ(small.Len(), 0u);
  cancel();
  EXPECT_EQ(result.Recv(), context::Canceled);
  // Cancelling takes the head out of the queue, and that Acquire then runs grant_waiters, which
  // raises the count from 5 to 10 for this request.
  EXPECT_EQ(small.Recv(), nullptr);
  // A request above the capacity waits for its context alone.
  auto [ctx2, cancel2] = context::WithCancel(Background());
  cancel2();
  EXPECT_EQ(s.Acquire(ctx2, 11), context::Canceled);
}

TEST(WeightedTest, HoldersNeverExceedTheCapacity) {
  Weighted s(8);
  atomic::Int64 held, peak;
  sync::WaitGroup wg;
  for (int t = 0; t < 16; ++t) {
    wg.Add(1);
    Go([&, t] {
      for (int i = 0; i < 50; ++i) {
        int64_t n = 1 + (t + i) % 4;
        ASSERT_EQ(s.Acquire(Background(), n), nullptr);
        // held rises after Acquire and falls before Release, so it never exceeds the semaphore's
        // own count, and a peak above 8 could come only from granting too much.
        int64_t now = held.Add(n);
        // Raises peak to now unless another task has stored at least as much; a failed swap
        // reloads p and compares again.
        for (int64_t p = peak.Load(); now > p && !peak.CompareAndSwap(p, now); p = peak.Load()) {
        }
        held.Add(-n);
        s.Release(n);
      }
      wg.Done();
    });
  }
  wg.Wait();
  EXPECT_LE(peak.Load(), 8);
  EXPECT_TRUE(s.TryAcquire(8));
}

TEST(WeightedDeathTest, ReleasingMoreThanHeldPanics) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(Weighted(3).Release(1), ::testing::ExitedWithCode(2),
              "^panic: semaphore: released more than held\n");
}

} // namespace
} // namespace golib::semaphore
