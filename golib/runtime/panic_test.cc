// Panics end the process with the text, a demangled stack and status 2; traces can be
// collected from several threads at once.
#include "golib/errors/errors.h"
#include "golib/runtime/panic.h"

#include <gtest/gtest.h>

#include <thread>

namespace golib::runtime {
namespace {

[[gnu::noinline]] void explode(int depth) {
  if (depth > 0)
    explode(depth - 1);
  Panic("internal error: x");
}

TEST(PanicDeathTest, PrintsTextAndTraceAndExitsWithTwo) {
  EXPECT_EXIT(explode(2), ::testing::ExitedWithCode(2),
              "^panic: internal error: x\n\ngoroutine [0-9]+ \\[running\\]:\n"
              "(.|\n)*golib::runtime::\\(anonymous namespace\\)::explode\\(int\\)\n\t"
              ".*panic_test.cc:[0-9]+");
  EXPECT_EXIT(Panic(errors::New("boom")), ::testing::ExitedWithCode(2), "^panic: boom\n");
}

[[gnu::noinline]] std::string trace_here() {
  return Stack();
}

TEST(PanicTest, TwoThreadsCollectAtOnce) {
  std::string traces[2];
  for (int round = 0; round < 5; ++round) {
    std::thread a([&] { traces[0] = trace_here(); });
    std::thread b([&] { traces[1] = trace_here(); });
    a.join();
    b.join();
    for (const std::string& t : traces) {
      EXPECT_NE(t.find("goroutine "), std::string::npos) << t;
      EXPECT_NE(t.find("trace_here"), std::string::npos) << t;
      EXPECT_NE(t.find("panic_test.cc:"), std::string::npos) << t;
      EXPECT_EQ(t.find("runtime::Stack"), std::string::npos) << t; // starts at the caller
    }
  }
}

} // namespace
} // namespace golib::runtime
