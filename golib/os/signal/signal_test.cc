// Signals sent to this test process arrive on channels instead of ending the process, and
// a relay of every signal lets the test forward them to a child.
#include "golib/os/exec/exec.h"
#include "golib/os/signal/signal.h"
#include "golib/time/sleep.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <unistd.h>

namespace golib {
namespace {

// The next signal on ch, or 0 when none comes within ten seconds.
int Next(const Chan<os::Signal>& ch) {
  int got = 0;
  Select(OnRecv(ch, [&](os::Signal s) { got = s.Number(); }),
         OnRecv(time::After(10 * time::Second)));
  return got;
}

TEST(Signal, InterruptArrivesAndTheProcessLivesOn) {
  auto ch = MakeChan<os::Signal>(1);
  signal::Notify(ch, {os::Interrupt});
  signal::Notify(ch, {os::Signal(SIGQUIT)}); // adds to the interrupt
  ASSERT_EQ(::kill(::getpid(), SIGINT), 0);
  EXPECT_EQ(Next(ch), SIGINT);
  ASSERT_EQ(::kill(::getpid(), SIGQUIT), 0);
  EXPECT_EQ(Next(ch), SIGQUIT);
  // A full channel drops the signal instead of holding up the relay: the channel notified
  // after it still gets the signal, and the full one keeps what it held.
  ch.Send(os::Signal(0));
  auto later = MakeChan<os::Signal>(1);
  signal::Notify(later, {os::Interrupt});
  ASSERT_EQ(::kill(::getpid(), SIGINT), 0);
  EXPECT_EQ(Next(later), SIGINT);
  EXPECT_EQ(Next(ch), 0);
  EXPECT_EQ(ch.Len(), 0u);
  signal::Stop(later);
  signal::Stop(ch);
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
  auto ch = MakeChan<os::Signal>(1);
  signal::Notify(ch);
  ASSERT_TRUE(out.WaitFor("ready\n"));
  ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
  int got = Next(ch);
  EXPECT_EQ(got, SIGTERM);
  if (got != 0)
    cmd->Process->Signal(os::Signal(got));
  error err = cmd->Wait();
  signal::Stop(ch);
  ASSERT_TRUE(err);
  EXPECT_EQ(err.Error(), "exit status 7");
  EXPECT_EQ(out.Text(), "ready\ngot TERM\n");
}

} // namespace
} // namespace golib
