/*
 * Checks the trace by writing a file and reading it back, both as lines and as parsed JSON. A
 * process-wide flag remembers that a trace was started, so the untraced case depends on running
 * before the others. The main case records two spans on two threads with a flow between them, then
 * compares the events in file order.
 */
#include "cmd/go/internal/trace/trace.h"

#include "golib/encoding/json/json.h"
#include "golib/internal/testenv/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace {

std::string Slurp(const std::string& path) {
  // A file that can't be opened gives an empty string, which the caller has to test for.
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::vector<std::string> Lines(const std::string& s) {
  std::vector<std::string> out;
  std::stringstream ss(s);
  for (std::string l; std::getline(ss, l);)
    out.push_back(l);
  return out;
}

// Death-free tests run in one process, so the one without a trace comes first.
TEST(Trace, WithoutStartNothingIsWritten) {
  auto ctx = golib::context::Background();
  auto [c, span] = trace::StartSpan(ctx, "load");
  EXPECT_EQ(span, nullptr);
  trace::Flow(c, span, span);
  EXPECT_EQ(trace::StartGoroutine(ctx).impl(), ctx.impl());
}

TEST(Trace, EmptyNameFails) {
  auto r = trace::Start(golib::context::Background(), "");
  ASSERT_TRUE(r.err);
  EXPECT_EQ(r.err.Error(), "no trace file supplied");
}

TEST(Trace, SpansFlowsAndThreads) {
  testenv::TempDir dir("trace-test");
  std::string path = dir / "trace.json";
  auto r = trace::Start(golib::context::Background(), path);
  ASSERT_FALSE(r.err) << r.err.Error();
  auto [c1, a] = trace::StartSpan(r.ctx, "a");
  ASSERT_NE(a, nullptr);
  a->Done();
  auto g = trace::StartGoroutine(r.ctx);
  auto [c2, b] = trace::StartSpan(g, "b");
  // Called after a's Done and before b's, so the file order is B, E, B, s, f, E; the indices below
  // rely on it.
  trace::Flow(c2, a, b);
  b->Done();
  ASSERT_FALSE(r.close());

  std::string text = Slurp(path);
  // Guards text.back(), which is undefined on an empty string.
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), ']');
  auto lines = Lines(text);
  ASSERT_EQ(lines.size(), 8u); // "[", six events, "]"
  EXPECT_EQ(lines[7], "]");
  EXPECT_EQ(lines[0], "[");
  for (size_t i = 2; i < 7; i++) // every event after the first
    EXPECT_EQ(lines[i][0], ',') << lines[i];
  EXPECT_TRUE(golib::json::Valid(text)) << text;

  struct Ev {
    std::string name, ph, cat, bp;
    uint64_t tid = 0, id = 0;
    double ts = 0;
    static void Describe(golib::reflect::Record<Ev>& r) {
      r.Field("Name", &Ev::name, "name");
      r.Field("Ph", &Ev::ph, "ph");
      r.Field("Cat", &Ev::cat, "cat");
      r.Field("Bp", &Ev::bp, "bp");
      r.Field("Tid", &Ev::tid, "tid");
      r.Field("Id", &Ev::id, "id");
      r.Field("Ts", &Ev::ts, "ts");
    }
  };
  std::vector<Ev> evs;
  ASSERT_FALSE(golib::json::Unmarshal(text, &evs));
  ASSERT_EQ(evs.size(), 6u);
  EXPECT_EQ(evs[0].ph, "B");
  EXPECT_EQ(evs[0].name, "a");
  EXPECT_EQ(evs[0].tid, 0u);
  EXPECT_EQ(evs[1].ph, "E");
  EXPECT_EQ(evs[2].ph, "B");
  EXPECT_NE(evs[2].tid, evs[0].tid);
  const Ev &s = evs[3], &f = evs[4];
  EXPECT_EQ(s.ph, "s");
  EXPECT_EQ(f.ph, "f");
  EXPECT_EQ(s.name, "a -> b");
  EXPECT_EQ(f.name, "a -> b");
  EXPECT_EQ(s.cat, "flow");
  EXPECT_EQ(f.cat, "flow");
  EXPECT_NE(s.id, 0u);
  EXPECT_EQ(s.id, f.id);
  EXPECT_EQ(f.bp, "e");
  EXPECT_EQ(s.tid, evs[0].tid);
  EXPECT_EQ(f.tid, evs[2].tid);
  // Exact comparison of doubles works here because both events divide the same stored nanosecond
  // count.
  EXPECT_EQ(s.ts, evs[1].ts);
  EXPECT_EQ(f.ts, evs[2].ts);
  // In milliseconds the value would be near 1.6e12, so a unit that is too coarse fails here.
  EXPECT_GT(evs[0].ts, 1.6e15); // microseconds since the epoch
}

} // namespace
