// Tasks never wait for each other to start, idle threads are reused and retired, and the
// processor limit comes from GOMAXPROCS or the affinity mask.
#include "golib/runtime/chan.h"
#include "golib/runtime/proc.h"
#include "golib/sync/atomic/atomic.h"
#include "golib/sync/sync.h"
#include "golib/time/sleep.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>

#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>

namespace golib {
namespace {

int live_threads() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("Threads:", 0) == 0)
      return std::stoi(line.substr(8));
  return -1;
}

// Waits up to 60 s for the thread count to drop to at most limit: on a loaded machine the
// thousands of threads of a burst take seconds to exit; a settled count returns at once.
bool threads_settle(int limit) {
  for (int i = 0; i < 6000; ++i) {
    if (live_threads() <= limit)
      return true;
    time::Sleep(10 * time::Millisecond);
  }
  return false;
}

TEST(TasksTest, LaterTaskFillsChannelThatEarlierOnesWaitOn) {
  // A pool that queued new tasks behind busy threads would never run the 65th.
  auto ch = MakeChan<int>();
  auto finished = MakeChan<int>(65);
  for (int i = 0; i < 64; ++i)
    Go([=] { finished.Send(ch.Recv()); });
  Go([=] {
    for (int i = 0; i < 64; ++i)
      ch.Send(i);
    finished.Send(-1);
  });
  int64_t sum = 0;
  for (int i = 0; i < 65; ++i) {
    bool late = false;
    Select(OnRecv(finished, [&](int v) { sum += v; }),
           OnRecv(time::After(60 * time::Second), [&] { late = true; }));
    ASSERT_FALSE(late) << "only " << i << " of 65 tasks finished";
  }
  EXPECT_EQ(sum, 63 * 64 / 2 - 1);
}

TEST(TasksTest, ShortTasksReuseThreadsWhichRetireWhenIdle) {
  int saved = runtime::GOMAXPROCS(2); // at most two idle threads stay
  int before = live_threads();
  sync::WaitGroup wg;
  atomic::Int64 ran;
  for (int i = 0; i < 10000; ++i) {
    wg.Add(1);
    Go([&] {
      ran.Add(1);
      wg.Done();
    });
  }
  wg.Wait();
  EXPECT_EQ(ran.Load(), 10000);
  EXPECT_TRUE(threads_settle(before + 2)) << live_threads() << " threads, " << before << " before";
  EXPECT_TRUE(threads_settle(before)) << "idle threads did not retire";
  // Threads started after the others retired take over their records.
  for (int i = 0; i < 1000; ++i) {
    wg.Add(1);
    Go([&] {
      ran.Add(1);
      wg.Done();
    });
  }
  wg.Wait();
  EXPECT_EQ(ran.Load(), 11000);
  runtime::GOMAXPROCS(saved);
}

TEST(TasksTest, MoveOnlyCapture) {
  auto got = MakeChan<int>(1);
  auto p = std::make_unique<int>(7);
  Go([got, p = std::move(p)] { got.Send(*p); });
  EXPECT_EQ(got.Recv(), 7);
}

TEST(TasksDeathTest, ExceptionIsAPanic) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        Go([] { throw std::runtime_error("bad"); });
        for (;;) // until the task's panic ends the process, however late it runs
          time::Sleep(time::Second);
      },
      ::testing::ExitedWithCode(2), "^panic: unhandled exception: bad\n");
}

std::string run_print_procs(const std::string& prefix) {
  std::string command = prefix + " '" GOLIB_PRINT_PROCS "'";
  FILE* out = popen(command.c_str(), "r");
  if (!out)
    return "popen failed";
  char buf[64] = {};
  size_t n = fread(buf, 1, sizeof buf - 1, out);
  pclose(out);
  return std::string(buf, n);
}

// WithStack runs in place when the stack has room, else on a thread with the stack asked
// for, deep enough for recursion that would overflow this one; exceptions come back.
TEST(WithStackTest, RunsWhereTheStackHasRoom) {
  pthread_t self = pthread_self();
  bool here = false;
  runtime::WithStack(64 << 10, [&] { here = pthread_equal(pthread_self(), self); });
  EXPECT_TRUE(here);

  // 16 MB of frames, twice the main thread's stack.
  struct Deep {
    // The frame is read after the call, so each level keeps its own.
    [[gnu::noinline]] static int Down(int n) {
      volatile char frame[1024];
      frame[0] = static_cast<char>(n & 1);
      int r = n == 0 ? 0 : Down(n - 1) + 1;
      return r + frame[0] - (n & 1);
    }
  };
  int depth = 0;
  runtime::WithStack(size_t{32} << 20, [&] {
    here = pthread_equal(pthread_self(), self);
    depth = Deep::Down(16 << 10);
  });
  EXPECT_FALSE(here);
  EXPECT_EQ(depth, 16 << 10);

  EXPECT_THROW(runtime::WithStack(size_t{32} << 20, [] { throw std::runtime_error("x"); }),
               std::runtime_error);
}

TEST(ProcessorLimitTest, GomaxprocsOrAffinity) {
  cpu_set_t set;
  ASSERT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
  std::string two;
  int found = 0;
  for (int cpu = 0; cpu < CPU_SETSIZE && found < 2; ++cpu)
    if (CPU_ISSET(cpu, &set))
      two += (found++ ? "," : "") + std::to_string(cpu);
  std::string under = "taskset -c " + two;
  std::string n = std::to_string(found);

  EXPECT_EQ(run_print_procs("env GOMAXPROCS=3"), "3 " + std::to_string(CPU_COUNT(&set)) + "\n");
  EXPECT_EQ(run_print_procs("env GOMAXPROCS=3 " + under), "3 " + n + "\n");
  EXPECT_EQ(run_print_procs("env -u GOMAXPROCS " + under), n + " " + n + "\n");
  for (const char* bad : {"0", "-2", "x", "", " 3"})
    EXPECT_EQ(run_print_procs(std::string("env GOMAXPROCS='") + bad + "' " + under),
              n + " " + n + "\n")
        << "GOMAXPROCS='" << bad << "'";
  EXPECT_EQ(run_print_procs("env GOMAXPROCS=100000"),
            "1024 " + std::to_string(CPU_COUNT(&set)) + "\n");

  int saved = runtime::GOMAXPROCS(5);
  EXPECT_EQ(runtime::GOMAXPROCS(0), 5);
  EXPECT_EQ(runtime::GOMAXPROCS(saved), 5);
}

} // namespace
} // namespace golib
