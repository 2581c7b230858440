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

// The late timer is an hour away, so that no pause of this thread, however loaded the
// machine, lets both be ready for the select to choose between.
TEST(TimerTest, EarliestFiresFirst) {
  Timer late = NewTimer(Hour);
  Timer early = NewTimer(10 * Millisecond);
  int first = Select(OnRecv(late.C), OnRecv(early.C));
  EXPECT_EQ(first, 1);
  EXPECT_TRUE(late.Stop());
}

// Each check holds whatever the load: a timer that Stop caught before its time sends
// nothing past it, and one that had fired has its time in C; the time received after a
// Reset is the new one, not the old one Reset dropped.
TEST(TimerTest, StopAndResetLeaveNothingStale) {
  Timer t = NewTimer(10 * Millisecond);
  bool stopped = t.Stop();
  Sleep(30 * Millisecond);
  EXPECT_EQ(Select(OnRecv(t.C), OnDefault()), stopped ? 1 : 0);
  EXPECT_FALSE(t.Stop());

  Timer f = NewTimer(Millisecond);
  while (f.C.Len() == 0) // fired: its time waits in C
    Sleep(Millisecond);
  Time start = Now();
  EXPECT_FALSE(f.Reset(40 * Millisecond));
  Time fired = f.C.Recv();
  EXPECT_GE(fired.Sub(start), 40 * Millisecond);
  EXPECT_GE(Since(start), 40 * Millisecond);
}

TEST(TimerTest, AfterFuncRunsOnATaskAndStopPreventsIt) {
  atomic::Int32 ran;
  auto done = MakeChan<Empty>(1);
  AfterFunc(5 * Millisecond, [&] {
    ran.Add(1);
    done.Send({});
  });
  // An hour away: Stop catches it however long this thread is held up.
  Timer stopped = AfterFunc(Hour, [&] { ran.Add(10); });
  EXPECT_TRUE(stopped.Stop());
  done.Recv();
  EXPECT_EQ(ran.Load(), 1);
  EXPECT_FALSE(stopped.C);
}

} // namespace
} // namespace golib::time
