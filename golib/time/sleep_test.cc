// Sleep, After, timers and AfterFunc keep to their durations on the monotonic clock, and a
// stopped timer sends nothing.
#include "golib/runtime/proc.h"
#include "golib/sync/atomic/atomic.h"
#include "golib/time/sleep.h"

#include <gtest/gtest.h>

namespace golib::time {
namespace {

TEST(SleepTest, SleepAndAfterTakeAtLeastTheirDuration) {
  Time start = Now();
  Sleep(20 * Millisecond);
  EXPECT_GE(Since(start), 20 * Millisecond);
  Sleep(-Second); // returns at once
  start = Now();
  Time fired = After(15 * Millisecond).Recv();
  EXPECT_GE(fired.Sub(start), 15 * Millisecond);
  EXPECT_GE(Since(start), 15 * Millisecond);
}

TEST(TimerTest, EarliestFiresFirst) {
  Timer late = NewTimer(300 * Millisecond);
  Timer early = NewTimer(10 * Millisecond);
  int first = Select(OnRecv(late.C), OnRecv(early.C));
  EXPECT_EQ(first, 1);
  EXPECT_TRUE(late.Stop());
}

TEST(TimerTest, StopAndResetLeaveNothingStale) {
  Timer t = NewTimer(10 * Millisecond);
  EXPECT_TRUE(t.Stop());
  Sleep(30 * Millisecond);
  EXPECT_EQ(Select(OnRecv(t.C), OnDefault()), 1);
  EXPECT_FALSE(t.Stop());

  Timer f = NewTimer(Millisecond);
  while (f.C.Len() == 0) // fired: its time waits in C
    Sleep(Millisecond);
  EXPECT_FALSE(f.Reset(40 * Millisecond));
  EXPECT_EQ(Select(OnRecv(f.C), OnDefault()), 1); // Reset dropped the old time
  Time start = Now();
  f.C.Recv();
  EXPECT_GE(Since(start), 30 * Millisecond);
}

TEST(TimerTest, AfterFuncRunsOnATaskAndStopPreventsIt) {
  atomic::Int32 ran;
  auto done = MakeChan<Empty>(1);
  AfterFunc(5 * Millisecond, [&] {
    ran.Add(1);
    done.Send({});
  });
  Timer stopped = AfterFunc(30 * Millisecond, [&] { ran.Add(10); });
  EXPECT_TRUE(stopped.Stop());
  done.Recv();
  Sleep(50 * Millisecond);
  EXPECT_EQ(ran.Load(), 1);
  EXPECT_FALSE(stopped.C);
}

} // namespace
} // namespace golib::time
