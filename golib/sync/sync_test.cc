// Locks, once, condition variables, wait groups, the concurrent map and atomics, used from
// many tasks at once (these tests also run under ThreadSanitizer).
#include "golib/runtime/chan.h"
#include "golib/runtime/proc.h"
#include "golib/sync/atomic/atomic.h"
#include "golib/sync/sync.h"
#include "golib/time/sleep.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace golib::sync {
namespace {

// Runs f(i) on n tasks and waits for all of them.
template <typename F> void on_tasks(int n, F f) {
  WaitGroup wg;
  // The whole count goes in before a task starts, so Wait cannot find zero while some are still to
  // be launched.
  wg.Add(n);
  // i is copied because the loop changes it. f and wg are taken by reference, and Wait keeps them
  // alive until the last Done.
  for (int i = 0; i < n; ++i)
    Go([&, i] {
      f(i);
      wg.Done();
    });
  wg.Wait();
}

TEST(MutexTest, GuardsACounterAndMayBeUnlockedByAnotherTask) {
  Mutex mu;
  int counter = 0;
  on_tasks(8, [&](int) {
    for (int i = 0; i < 1000; ++i) {
      std::lock_guard<Mutex> hold(mu);
      ++counter;
    }
  });
  // 8 tasks of 1000 steps; a lost update would leave less.
  EXPECT_EQ(counter, 8000);

  mu.Lock();
  // Fails even for the task that holds the lock, since held_ is a plain flag that records no
  // owner.
  EXPECT_FALSE(mu.TryLock());
  auto unlocked = MakeChan<Empty>();
  Go([&] {
    mu.Unlock(); // the lock travels with the work, as Go allows
    unlocked.Close();
  });
  unlocked.Recv();
  EXPECT_TRUE(mu.TryLock());
  mu.Unlock();
}

TEST(RWMutexTest, ReadersShareAndAWriterExcludes) {
  RWMutex rw;
  rw.RLock();
  EXPECT_TRUE(rw.TryRLock()); // a second reader at once
  EXPECT_FALSE(rw.TryLock());
  rw.RUnlock();
  rw.RUnlock();

  std::vector<int> data;
  on_tasks(8, [&](int t) {
    for (int i = 0; i < 200; ++i) {
      // True for i = 0, 4, ... 196, so each task appends 50 times and the 8 tasks 400 times.
      if (i % 4 == 0) {
        std::lock_guard<RWMutex> hold(rw);
        data.push_back(t);
      } else {
        rw.RLock();
        // volatile keeps the read from being optimised away, so ThreadSanitizer sees a real read
        // under the read lock.
        volatile size_t n = data.size();
        (void)n;
        rw.RUnlock();
      }
    }
  });
  EXPECT_EQ(data.size(), 8u * 50);

  // A waiting writer keeps new readers out.
  rw.RLock();
  auto wrote = MakeChan<Empty>();
  Go([&] {
    rw.Lock();
    rw.Unlock();
    wrote.Close();
  });
  // The read lock held above stops the writer in Lock, where it has raised writers_waiting_, and
  // from then on TryRLock fails. Each success before that is given back, or the writer would have
  // to wait for it too.
  while (rw.TryRLock()) { // until the writer waits
    rw.RUnlock();
    time::Sleep(time::Millisecond);
  }
  EXPECT_EQ(wrote.Len(), 0u);
  rw.RUnlock();
  wrote.Recv();
  EXPECT_TRUE(rw.TryRLock());
  rw.RUnlock();
}

TEST(OnceTest, RunsOnceAndEveryCallerSeesItsResult) {
  Once once;
  atomic::Int32 runs;
  int value = 0;
  atomic::Int32 saw;
  on_tasks(16, [&](int) {
    once.Do([&] {
      // Holds the first run open while other tasks arrive; they must block in Do, or they would
      // read value before it is 42.
      time::Sleep(10 * time::Millisecond);
      value = 42;
      runs.Add(1);
    });
    if (value == 42)
      saw.Add(1);
  });
  EXPECT_EQ(runs.Load(), 1);
  EXPECT_EQ(saw.Load(), 16);
}

TEST(CondTest, SignalWakesOneAndBroadcastWakesAll) {
  Mutex mu;
  Cond cond(mu);
  int ready = 0, woken = 0;
  bool go = false;
  WaitGroup wg;
  wg.Add(3);
  for (int i = 0; i < 3; ++i)
    Go([&] {
      mu.Lock();
      ++ready;
      while (!go)
        cond.Wait();
      ++woken;
      mu.Unlock();
      wg.Done();
    });
  // A task raises ready under mu and lets go of mu only inside Wait, after taking its ticket.
  // Seeing 3 under mu therefore means all three hold tickets, and the Signal below cannot come too
  // early.
  for (;;) {
    std::lock_guard<Mutex> hold(mu);
    if (ready == 3)
      break;
  }
  {
    std::lock_guard<Mutex> hold(mu);
    go = true;
    // go is now true for all three, but notified_ rises from 0 to 1, so only ticket 0 passes.
    cond.Signal();
  }
  for (bool one = false; !one; time::Sleep(time::Millisecond)) {
    std::lock_guard<Mutex> hold(mu);
    one = woken > 0;
  }
  // Gives a waiter woken by mistake time to show up in woken.
  time::Sleep(20 * time::Millisecond);
  {
    std::lock_guard<Mutex> hold(mu);
    EXPECT_EQ(woken, 1);
    cond.Broadcast();
  }
  wg.Wait();
  EXPECT_EQ(woken, 3);
}

TEST(MapTest, LoadOrStoreGivesEveryCallerTheFirstValue) {
  Map<std::string, int> m;
  atomic::Int32 stored;
  std::vector<int> got(16);
  on_tasks(16, [&](int i) {
    auto [v, loaded] = m.LoadOrStore("k", i);
    got[i] = v;
    if (!loaded)
      stored.Add(1);
  });
  EXPECT_EQ(stored.Load(), 1);
  for (int v : got)
    EXPECT_EQ(v, got[0]);
  EXPECT_EQ(m.Load("k"), std::make_pair(got[0], true));
  EXPECT_EQ(m.Load("x"), std::make_pair(0, false));

  m.Store("a", 1);
  m.Store("b", 2);
  int visited = 0;
  m.Range([&](const std::string& key, int) {
    m.Delete(key); // the map may change during Range
    ++visited;
    return true;
  });
  // "k", "a" and "b". Delete takes the map's exclusive lock, so it would block for good if Range
  // still held the shared one.
  EXPECT_EQ(visited, 3);
  EXPECT_EQ(m.LoadAndDelete("a"), std::make_pair(0, false));
  m.Store("c", 3);
  EXPECT_EQ(m.LoadAndDelete("c"), std::make_pair(3, true));
}

TEST(AtomicTest, IntegersAndValues) {
  atomic::Int64 n;
  atomic::Bool flag;
  on_tasks(8, [&](int) {
    for (int i = 0; i < 1000; ++i)
      n.Add(1);
    flag.CompareAndSwap(false, true);
  });
  EXPECT_EQ(n.Load(), 8000);
  EXPECT_TRUE(flag.Load());
  EXPECT_EQ(n.Swap(1), 8000);
  EXPECT_FALSE(n.CompareAndSwap(2, 3));
  EXPECT_TRUE(n.CompareAndSwap(1, 3));
  EXPECT_EQ(n.Add(-4), -1);

  atomic::Value<std::string> v;
  EXPECT_EQ(v.Load(), nullptr);
  on_tasks(4, [&](int i) {
    v.Store(std::to_string(i));
    EXPECT_NE(v.Load(), nullptr);
  });
  // The tasks store "0" to "3", so whichever comes last is one character long.
  EXPECT_EQ(v.Load()->size(), 1u);
  v.Store("x");
  EXPECT_FALSE(v.CompareAndSwap("y", "z"));
  EXPECT_TRUE(v.CompareAndSwap("x", "z"));
  EXPECT_EQ(*v.Swap("w"), "z");
  EXPECT_EQ(*v.Load(), "w");
}

TEST(SyncDeathTest, MisuseIsFatal) {
  // This style runs the test binary afresh for each death test, as a plain fork is unreliable once
  // other threads exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(Mutex().Unlock(), ::testing::ExitedWithCode(2),
              "^panic: sync: unlock of unlocked mutex\n");
  EXPECT_EXIT(RWMutex().RUnlock(), ::testing::ExitedWithCode(2),
              "^panic: sync: RUnlock of unlocked RWMutex\n");
  EXPECT_EXIT(RWMutex().Unlock(), ::testing::ExitedWithCode(2),
              "^panic: sync: Unlock of unlocked RWMutex\n");
  EXPECT_EXIT(WaitGroup().Done(), ::testing::ExitedWithCode(2),
              "^panic: sync: negative WaitGroup counter\n");
}

} // namespace
} // namespace golib::sync
