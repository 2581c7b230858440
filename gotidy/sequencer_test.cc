#include "gotidy/gotidy.h"
#include "gotidy/sequencer.h"

#include "golib/errors/errors.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace gotidy {
namespace {

using golib::error;

// Sets MOST to VALUE when that is higher, as one atomic step: tasks on other threads raise it
// at the same time, and a plain load and store could lose the highest.
void RaiseTo(std::atomic<int>& most, int value) {
  int seen = most.load();
  while (seen < value && !most.compare_exchange_weak(seen, value)) {
  }
}

class StringWriter : public golib::io::Writer {
public:
  golib::io::IOResult Write(std::string_view p) override {
    std::lock_guard<std::mutex> lock(mu);
    text.append(p);
    return {p.size(), nullptr};
  }
  std::mutex mu;
  std::string text;
};

TEST(Sequencer, OutputInOrderOfAddingWhateverFinishesFirst) {
  StringWriter out, err;
  int code;
  {
    Sequencer s(100, out, err);
    s.Add(10, [](Reporter& r) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      return r.Write("first\n");
    });
    s.Add(10, [](Reporter&) { return golib::errors::New("second failed"); });
    s.Add(10, [](Reporter& r) {
      r.Warnf("warning\n");
      return r.Write("third\n");
    });
    code = s.GetExitCode();
  }
  EXPECT_EQ(out.text, "first\nthird\n");
  EXPECT_EQ(err.text, "second failed\nwarning\n");
  EXPECT_EQ(code, 2);
}

TEST(Sequencer, OversizedTaskRunsAlone) {
  StringWriter out, err;
  Sequencer s(100, out, err);
  std::atomic<int> running{0}, most{0};
  auto task = [&](Reporter&) {
    RaiseTo(most, ++running);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    --running;
    return error();
  };
  s.Add(40, task);
  s.Add(1000, task); // above the maximum
  s.Add(-1, task);   // unknown size
  s.Add(40, task);
  EXPECT_EQ(s.GetExitCode(), 0);
  EXPECT_EQ(most.load(), 1);
}

// At most the processor limit of tasks compute at once, and a task done before its turn to
// report leaves its worker free for the others.
TEST(Sequencer, ProcessorLimitBoundsComputingTasks) {
  StringWriter out, err;
  // Tasks of a megabyte each: enough work waits for a worker beside the adding thread.
  constexpr int64_t mb = int64_t{1} << 20;
  Sequencer s(64 * mb, out, err, 2);
  std::atomic<int> running{0}, most{0}, done{0};
  // The first task computes until another computes beside it (or ten seconds pass, where
  // none may), so that how the threads are scheduled never decides whether two overlap;
  // the others compute for a while, so that a third would be seen beside them.
  auto compute = [&](bool first) {
    RaiseTo(most, ++running);
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (first && most.load() < 2 && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!first)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    --running;
  };
  bool others_computed = false;
  s.Add(mb, [&](Reporter& r) {
    compute(true);
    // Keeps its worker until every later task has computed on the other one, each of them
    // done before this task's output is written.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (done.load() < 6 && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    others_computed = done.load() == 6;
    return r.Write("0\n");
  });
  for (int i = 1; i <= 6; ++i)
    s.Add(mb, [&, i](Reporter& r) {
      compute(false);
      ++done;
      return r.Write(std::to_string(i) + "\n");
    });
  EXPECT_EQ(s.GetExitCode(), 0);
  EXPECT_EQ(out.text, "0\n1\n2\n3\n4\n5\n6\n");
  EXPECT_EQ(most.load(), 2);
  EXPECT_TRUE(others_computed);
}

// With one processor no task can compute beside another: each runs where it is added, with
// its output and errors still in order.
TEST(Sequencer, OneProcessorRunsTasksOnTheAddingThread) {
  StringWriter out, err;
  Sequencer s(100, out, err, 1);
  std::vector<std::thread::id> threads;
  for (int i = 0; i < 4; ++i)
    s.Add(i == 2 ? -1 : 10, [&, i](Reporter& r) -> error {
      threads.push_back(std::this_thread::get_id());
      if (i == 1)
        return golib::errors::New("1 failed");
      return r.Write(std::to_string(i) + "\n");
    });
  s.AddReport(golib::errors::New("reported"));
  EXPECT_EQ(s.GetExitCode(), 2);
  EXPECT_EQ(out.text, "0\n2\n3\n");
  EXPECT_EQ(err.text, "1 failed\nreported\n");
  EXPECT_EQ(threads, std::vector<std::thread::id>(4, std::this_thread::get_id()));
}

// Many more tasks than processors: the workers stay at the processor limit whatever waits,
// and the output still comes in order.
TEST(Sequencer, WorkersBoundedByProcessorsNotTasks) {
  StringWriter out, err;
  Sequencer s(1 << 20, out, err, 3);
  std::string want;
  for (int i = 0; i < 2000; ++i) {
    want += std::to_string(i) + "\n";
    s.Add(1, [i](Reporter& r) {
      if (i % 7 == 0) // some finish late, so that many wait behind them
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      return r.Write(std::to_string(i) + "\n");
    });
  }
  EXPECT_EQ(s.GetExitCode(), 0);
  EXPECT_EQ(out.text, want);
  EXPECT_LE(s.WorkersStarted(), 3);
}

// A worker is started only for work enough to pay for it: a few small files are done on
// the adding thread when it waits for them, as with one processor, two megabytes start at
// most one worker, and a tree's worth of work starts more, up to one fewer than the
// processors (the adding thread is the last).
TEST(Sequencer, WorkersStartedForTheWorkWaiting) {
  struct Case {
    int tasks;
    int64_t weight;
    int least, most;
  } cases[] = {
      {20, 1000, 0, 0},
      {4, int64_t{512} << 10, 0, 1},
      {40, int64_t{1} << 20, 2, 7},
  };
  for (const Case& c : cases) {
    StringWriter out, err;
    Sequencer s(int64_t{1} << 30, out, err, 8);
    std::string want;
    for (int i = 0; i < c.tasks; ++i) {
      want += std::to_string(i) + "\n";
      s.Add(c.weight, [i](Reporter& r) {
        std::this_thread::sleep_for(std::chrono::microseconds(100));
        return r.Write(std::to_string(i) + "\n");
      });
    }
    EXPECT_EQ(s.GetExitCode(), 0);
    EXPECT_EQ(out.text, want);
    EXPECT_GE(s.WorkersStarted(), c.least) << c.weight;
    EXPECT_LE(s.WorkersStarted(), c.most) << c.weight;
  }
}

// A failed write of the output is reported once, in order, with status 2; nothing more goes
// to that output, while errors still do.
TEST(Sequencer, FailedOutputWriteIsAnError) {
  class FullWriter : public golib::io::Writer {
  public:
    golib::io::IOResult Write(std::string_view) override {
      writes++;
      return {0, golib::errors::New("write /dev/stdout: no space left on device")};
    }
    int writes = 0;
  } out;
  StringWriter err;
  Sequencer s(100, out, err, 2);
  s.Add(1, [](Reporter& r) { return r.Write("a\n"); });
  s.Add(1, [](Reporter& r) { return r.Write("b\n"); });
  s.AddReport(golib::errors::New("later error"));
  EXPECT_EQ(s.GetExitCode(), 2);
  EXPECT_EQ(out.writes, 1);
  EXPECT_EQ(err.text, "write /dev/stdout: no space left on device\nlater error\n");
}

// A reader that gives a fixed text, whatever the file information says.
class TextReader : public golib::io::Reader {
public:
  explicit TextReader(std::string text) : text_(std::move(text)) {}
  golib::io::IOResult Read(std::span<char> p) override {
    if (text_.empty())
      return {0, golib::io::ErrEOF};
    size_t n = std::min(p.size(), text_.size());
    std::copy_n(text_.begin(), n, p.begin());
    text_.erase(0, n);
    return {n, nullptr};
  }

private:
  std::string text_;
};

TEST(ReadSource, SizeChangedDuringReading) {
  golib::os::FileInfo info;
  info.name = "f.go";
  info.size = 10;
  struct Case {
    std::string text, want;
  } cases[] = {
      {std::string(10, 'x'), ""},
      {std::string(4, 'x'), "error: size of f.go changed during reading (from 10 to 4 bytes)"},
      {std::string(25, 'x'), "error: size of f.go changed during reading (from 10 to >=11 bytes)"},
  };
  for (const Case& c : cases) {
    TextReader in(c.text);
    auto [src, err] = ReadSource("f.go", &info, &in);
    EXPECT_EQ(err ? err.Error() : "", c.want) << c.text.size();
    if (!err)
      EXPECT_EQ(src.View(), c.text);
  }
}

} // namespace
} // namespace gotidy
