// Signals sent to this test process reach the subscribers instead of ending the process, and
// a subscription to every signal forwards them to a child.
#include "golib/os/exec/exec.h"
#include "golib/os/signal/signal.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <deque>
#include <mutex>
#include <unistd.h>

namespace golib {
namespace {

// What a subscriber received, for the test thread to wait on.
class Received {
public:
  void Add(os::Signal s) {
    std::lock_guard<std::mutex> hold(mutex_);
    signals_.push_back(s);
    ready_.notify_all();
  }
  bool WaitFor(os::Signal s) {
    std::unique_lock<std::mutex> hold(mutex_);
    return ready_.wait_for(hold, std::chrono::seconds(10), [&] {
      for (os::Signal got : signals_)
        if (got == s)
          return true;
      return false;
    });
  }

private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<os::Signal> signals_;
};

TEST(Signal, InterruptArrivesAndTheProcessLivesOn) {
  Received received;
  int id = signal::detail::Subscribe([&](os::Signal s) { received.Add(s); },
                                     {os::Interrupt, os::Signal(SIGQUIT)});
  ASSERT_NE(id, 0);
  ASSERT_EQ(::kill(::getpid(), SIGINT), 0);
  EXPECT_TRUE(received.WaitFor(os::Interrupt));
  ASSERT_EQ(::kill(::getpid(), SIGQUIT), 0);
  EXPECT_TRUE(received.WaitFor(os::Signal(SIGQUIT)));
  signal::detail::Unsubscribe(id);
  // The earlier action is back.
  struct sigaction now;
  ::sigaction(SIGINT, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_DFL);
}

// A writer that tells the test when the child has set up its trap.
class ReadyWriter final : public io::Writer {
public:
  io::IOResult Write(std::string_view p) override {
    std::lock_guard<std::mutex> hold(mutex_);
    text_.append(p);
    ready_.notify_all();
    return {p.size(), nullptr};
  }
  bool WaitFor(std::string_view what) {
    std::unique_lock<std::mutex> hold(mutex_);
    return ready_.wait_for(hold, std::chrono::seconds(10),
                           [&] { return text_.find(what) != std::string::npos; });
  }
  std::string Text() {
    std::lock_guard<std::mutex> hold(mutex_);
    return text_;
  }

private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::string text_;
};

TEST(Signal, EverySignalIsForwardedToAChild) {
  ReadyWriter out;
  auto cmd = exec::Command("/bin/sh", {"-c", "trap 'echo got TERM; exit 7' TERM; echo ready; "
                                             "while :; do sleep 0.05; done"});
  cmd->Stdout = &out;
  ASSERT_FALSE(cmd->Start());
  std::shared_ptr<os::Process> child = cmd->Process;
  int id = signal::detail::Subscribe([child](os::Signal s) { child->Signal(s); }, {});
  ASSERT_TRUE(out.WaitFor("ready\n"));
  ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
  error err = cmd->Wait();
  signal::detail::Unsubscribe(id);
  ASSERT_TRUE(err);
  EXPECT_EQ(err.Error(), "exit status 7");
  EXPECT_EQ(out.Text(), "ready\ngot TERM\n");
}

} // namespace
} // namespace golib
