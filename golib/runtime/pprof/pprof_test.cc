// A CPU profile of a busy loop names the loop's function, in the folded-stack format.
#include "golib/bytes/bytes.h"
#include "golib/runtime/pprof/pprof.h"

#include <gtest/gtest.h>

#include <atomic>
#include <ctime>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace golib::pprof {
namespace {

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define GOLIB_UNDER_TSAN 1
#endif
#endif
#ifdef GOLIB_UNDER_TSAN
constexpr bool under_thread_sanitizer = true;
#else
constexpr bool under_thread_sanitizer = false;
#endif

volatile uint64_t sink;
std::atomic<uint64_t> caught{0}; // written by several threads at once

int64_t thread_cpu_ns() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec * 1000000000ll + ts.tv_nsec;
}

// Spins for ms of this thread's processor time (not wall time: the machine may be busy).
[[gnu::noinline]] void spin_for_profile(int ms) {
  int64_t end = thread_cpu_ns() + ms * 1000000ll;
  uint64_t x = 1;
  while (thread_cpu_ns() < end)
    for (int i = 0; i < 10000; ++i)
      x = x * 6364136223846793005ull + 1442695040888963407ull;
  sink = x;
}

TEST(CPUProfileTest, NamesTheBusyFunction) {
  bytes::Buffer out;
  ASSERT_EQ(StartCPUProfile(out), nullptr);
  bytes::Buffer other;
  EXPECT_EQ(StartCPUProfile(other).Error(), "cpu profiling already in use");
  spin_for_profile(500);
  ASSERT_EQ(StopCPUProfile(), nullptr);
  EXPECT_EQ(other.Len(), 0u);

  std::istringstream lines(out.String());
  std::string header;
  std::getline(lines, header);
  EXPECT_EQ(header.rfind("# cpu profile: 100 samples per second, ", 0), 0u) << header;
  int64_t in_loop = 0;
  for (std::string line; std::getline(lines, line);) {
    size_t space = line.rfind(' ');
    ASSERT_NE(space, std::string::npos) << line;
    int64_t count = std::stoll(line.substr(space + 1));
    EXPECT_GT(count, 0) << line;
    // Frames run from the outermost to the sampled one. (ThreadSanitizer delivers the
    // signal late, on another stack, so there only the sampled function is known.)
    if (line.find("spin_for_profile") != std::string::npos) {
      in_loop += count;
      if (!under_thread_sanitizer)
        EXPECT_LT(line.find("CPUProfileTest_NamesTheBusyFunction_Test::TestBody"),
                  line.find("spin_for_profile"))
            << line;
    }
  }
  // On a loaded machine the kernel folds timer expiries that fall within one tick of
  // the busy thread into one signal, so far fewer than 50 samples may arrive.
  EXPECT_GE(in_loop, 3) << out.String();

  EXPECT_EQ(StopCPUProfile(), nullptr); // not running: nothing
  bytes::Buffer again;
  ASSERT_EQ(StartCPUProfile(again), nullptr); // may start again
  ASSERT_EQ(StopCPUProfile(), nullptr);
  EXPECT_EQ(again.String().rfind("# cpu profile: ", 0), 0u);
}

// Samples that land inside malloc or free, or inside an exception's unwinding, on any of
// several threads: the profile must end (a handler that locks or allocates deadlocks here).
TEST(CPUProfileTest, EndsWhileThreadsAllocateAndThrow) {
  bytes::Buffer out;
  ASSERT_EQ(StartCPUProfile(out), nullptr);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([] {
      int64_t end = thread_cpu_ns() + 300 * 1000000ll;
      for (uint64_t i = 0; thread_cpu_ns() < end; ++i) {
        std::vector<std::unique_ptr<char[]>> blocks;
        for (size_t n = 16; n < (1 << 20); n *= 3)
          blocks.emplace_back(new char[n + i % 64]);
        try {
          throw std::runtime_error("unwound");
        } catch (const std::exception& e) {
          caught.fetch_add(static_cast<uint64_t>(e.what()[0]), std::memory_order_relaxed);
        }
      }
    });
  for (std::thread& t : threads)
    t.join();
  ASSERT_EQ(StopCPUProfile(), nullptr);
  EXPECT_EQ(out.String().rfind("# cpu profile: 100 samples per second, ", 0), 0u);
}

} // namespace
} // namespace golib::pprof
