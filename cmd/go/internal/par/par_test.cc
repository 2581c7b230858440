/*
 * Exercises the concurrent helpers with real threads, using latches instead of sleeps to force the
 * interleavings that matter. The work set is checked for single processing and misuse, the memo
 * for one computation under contention and for removal, the queue for its limit and idle signal.
 * Panics are checked with death tests.
 */
#include "cmd/go/internal/par/par.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <set>
#include <thread>

namespace {

// Polls without blocking: a closed channel is ready to receive, so Select picks index 0; an open,
// empty one falls to the default.
bool IsSet(const golib::Chan<golib::Empty>& ch) {
  return golib::Select(golib::OnRecv(ch), golib::OnDefault()) == 0;
}

TEST(Work, EachItemOnceIncludingThoseAddedWhileRunning) {
  par::Work<int> w;
  std::mutex mu;
  std::multiset<int> seen;
  for (int i = 0; i < 50; i++) {
    w.Add(i);
    w.Add(i);
  }
  w.Do(4, [&](const int& i) {
    {
      std::lock_guard lock(mu);
      seen.insert(i);
    }
    // Every item adds two others, most of them already added.
    w.Add((i * 7) % 100);
    // Items 0 to 49 bring in 50 to 99, which gives the 100 expected below; from 50 on an item
    // re-adds itself, which must have no effect.
    w.Add(i + 50 < 100 ? i + 50 : i);
  });
  EXPECT_EQ(seen.size(), 100u);
  for (int i = 0; i < 100; i++)
    EXPECT_EQ(seen.count(i), 1u) << i;

  par::Work<int> empty;
  empty.Do(3, [](const int&) { ADD_FAILURE(); });
}

TEST(Work, Misuse) {
  par::Work<int> w;
  EXPECT_DEATH(w.Do(0, [](const int&) {}), "par.Work.Do: n < 1");
  w.Do(1, [](const int&) {});
  EXPECT_DEATH(w.Do(1, [](const int&) {}), "par.Work.Do: already called Do");
}

TEST(Cache, OneComputationPerKey) {
  par::Cache<std::string, int> c;
  std::atomic<int> calls{0};
  std::latch started(1), release(1);
  std::vector<std::thread> threads;
  std::vector<int> got(10);
  for (int i = 0; i < 10; i++)
    threads.emplace_back([&, i] {
      got[static_cast<size_t>(i)] = c.Do("k", [&] {
        // Only the first computation counts down, so a wrongly repeated one fails the check on
        // calls rather than taking the latch below zero.
        if (calls++ == 0)
          started.count_down();
        release.wait();
        return 42;
      });
    });
  started.wait();
  // The entry exists by now, but its computation is held at release, so Get must report nothing
  // instead of waiting.
  EXPECT_FALSE(c.Get("k").has_value());
  release.count_down();
  for (auto& t : threads)
    t.join();
  EXPECT_EQ(calls, 1);
  for (int v : got)
    EXPECT_EQ(v, 42);
  EXPECT_EQ(c.Get("k"), 42);

  c.Delete("k");
  EXPECT_FALSE(c.Get("k").has_value());
  // A result of 2 shows that the deleted key was computed afresh.
  EXPECT_EQ(c.Do("k", [&] { return ++calls; }), 2);

  c.Do("a", [] { return 1; });
  c.Do("b", [] { return 2; });
  c.DeleteIf([](const std::string& k) { return k == "a"; });
  EXPECT_FALSE(c.Get("a").has_value());
  EXPECT_EQ(c.Get("b"), 2);
  c.Clear();
  EXPECT_FALSE(c.Get("b").has_value());
}

TEST(Queue, LimitAndIdle) {
  EXPECT_DEATH(par::NewQueue(0), "par.NewQueue called with nonpositive limit \\(0\\)");

  par::Queue fresh = par::NewQueue(1);
  EXPECT_TRUE(IsSet(fresh.Idle()));

  // The first two tasks wait for each other, so two run at once whatever the load; all of
  // them wait for the gate, so the queue is still busy when Idle is asked.
  par::Queue q = par::NewQueue(2);
  std::atomic<int> started{0}, active{0}, most{0}, done{0};
  std::latch firstTwo(2), gate(1);
  for (int i = 0; i < 5; i++)
    q.Add([&] {
      int now = ++active;
      int m = most;
      while (now > m && !most.compare_exchange_weak(m, now)) {
      }
      // Later tasks skip this latch, which is sized for two arrivals.
      if (++started <= 2)
        firstTwo.arrive_and_wait();
      gate.wait();
      --active;
      ++done;
    });
  auto idle = q.Idle();
  EXPECT_FALSE(IsSet(idle));
  gate.count_down();
  idle.Recv();
  // Each task raises done before its slot is released, so the idle signal implies all five
  // increments.
  EXPECT_EQ(done, 5);
  EXPECT_EQ(most, 2);
}

} // namespace
