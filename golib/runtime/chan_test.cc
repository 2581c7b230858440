// Channels: hand-over, buffering, close, select, and the panics of misuse.
#include "golib/runtime/chan.h"
#include "golib/runtime/proc.h"
#include "golib/sync/sync.h"
#include "golib/time/sleep.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace golib {
namespace {

// Each test drives channels through real tasks started with Go and checks what arrives, in what
// order and with which ok flag. Where a test needs a task to be blocked already, it sleeps briefly
// first; where a task must finish without a partner, its results go through a buffered channel.
// The select tests check both the index returned and the handler run, and the misuse cases run in
// death tests because a panic ends the process.
TEST(ChanTest, OneSlotChannelAsLockSerialisesTasks) {
  auto lock = MakeChan<Empty>(1);
  int counter = 0; // guarded by the token in lock
  sync::WaitGroup wg;
  for (int t = 0; t < 8; ++t) {
    wg.Add(1);
    Go([&] {
      for (int i = 0; i < 1000; ++i) {
        // Send fills the only slot, so other tasks block here until the Recv below empties it;
        // without this pair the 8 * 1000 increments would race and some could be lost.
        lock.Send({});
        ++counter;
        lock.Recv();
      }
      wg.Done();
    });
  }
  wg.Wait();
  EXPECT_EQ(counter, 8000);
}

TEST(ChanTest, BufferedKeepsOrderAndDrainsBeforeReportingClose) {
  auto ch = MakeChan<std::string>(3);
  EXPECT_EQ(ch.Cap(), 3u);
  ch.Send("a");
  ch.Send("b");
  EXPECT_EQ(ch.Len(), 2u);
  ch.Close();
  EXPECT_EQ(ch.RecvOK(), std::make_pair(std::string("a"), true));
  std::vector<std::string> rest;
  // The loop ends once the channel is closed and its buffer empty, so it yields just "b", as "a"
  // was taken above.
  for (std::string s : ch)
    rest.push_back(s);
  EXPECT_EQ(rest, std::vector<std::string>{"b"});
  EXPECT_EQ(ch.RecvOK(), std::make_pair(std::string(), false));
}

TEST(ChanTest, CloseWakesEveryReceiverWithOkFalse) {
  auto ch = MakeChan<int>();
  // Room for all five results lets every task finish its Send even before the test starts reading.
  auto results = MakeChan<std::pair<int, bool>>(5);
  for (int i = 0; i < 5; ++i)
    Go([=] { results.Send(ch.RecvOK()); });
  time::Sleep(20 * time::Millisecond); // let them block
  ch.Close();
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(results.Recv(), std::make_pair(0, false));
}

TEST(ChanTest, UnbufferedSendWaitsForReceiverAndMovesValues) {
  auto ch = MakeChan<std::unique_ptr<int>>();
  // The buffered slot lets the task report and exit unaided, and lets Len show whether ch.Send has
  // returned.
  auto sent = MakeChan<bool>(1);
  Go([=] {
    ch.Send(std::make_unique<int>(5));
    sent.Send(true);
  });
  time::Sleep(20 * time::Millisecond);
  EXPECT_EQ(sent.Len(), 0u); // nobody received yet
  EXPECT_EQ(*ch.Recv(), 5);
  EXPECT_TRUE(sent.Recv());
}

TEST(SelectTest, RunsTheReadyCaseOrTheDefault) {
  auto idle = MakeChan<int>();
  auto ready = MakeChan<int>(1);
  Chan<int> nil;
  ready.Send(9);
  int got = 0;
  // Select returns the position of the case that ran: idle has no sender and a nil channel is
  // never ready, leaving index 2.
  EXPECT_EQ(Select(OnRecv(idle), OnRecv(nil),
                   OnRecv(ready,
                          [&](int v, bool ok) {
                            EXPECT_TRUE(ok);
                            got = v;
                          })),
            2);
  EXPECT_EQ(got, 9);
  bool fell_through = false;
  EXPECT_EQ(Select(OnRecv(idle), OnDefault([&] { fell_through = true; }), OnSend(nil, 1)), 1);
  EXPECT_TRUE(fell_through);
  // The receive above emptied ready, so its slot can take the 2, while idle has no receiver; the
  // default is passed over because a case can proceed.
  EXPECT_EQ(Select(OnSend(idle, 1), OnSend(ready, 2), OnDefault()), 1);
  EXPECT_EQ(ready.Recv(), 2);
}

TEST(SelectTest, ChoosesAtRandomAmongReadyCases) {
  auto a = MakeChan<int>(1), b = MakeChan<int>(1);
  int picked[2] = {0, 0};
  for (int i = 0; i < 200; ++i) {
    a.Send(0);
    b.Send(1);
    ++picked[Select(OnRecv(a), OnRecv(b))];
    // Only the channel not picked above still holds a value, so this empties it and the next
    // round's sends find both slots free.
    Select(OnRecv(a), OnRecv(b)); // the other
  }
  // An even choice gives about 100 picks each with a standard deviation near 7, so a bound of 20
  // practically never fails by chance.
  EXPECT_GT(picked[0], 20);
  EXPECT_GT(picked[1], 20);
}

TEST(SelectTest, BlockedSelectIsCompletedOnceByOneOfSeveralChannels) {
  // Four producers on two channels and a consumer that waits on both: every value arrives
  // exactly once, and a select woken through one channel leaves the other's queue.
  auto a = MakeChan<int>(), b = MakeChan<int>();
  sync::WaitGroup wg;
  for (int p = 0; p < 4; ++p) {
    wg.Add(1);
    // p is copied because the loop changes it; the rest can be references, since the consumer loop
    // below outlasts the producers.
    Go([&, p] {
      for (int i = 0; i < 500; ++i)
        (p % 2 ? a : b).Send(1);
      wg.Done();
    });
  }
  auto done = MakeChan<Empty>();
  Go([&wg, done] {
    // Sends are unbuffered, so when Wait returns all 4 * 500 values have been handed over and
    // closing done cannot cut any off.
    wg.Wait();
    done.Close();
  });
  int total = 0;
  for (bool finished = false; !finished;)
    Select(OnRecv(a, [&](int v) { total += v; }), OnRecv(b, [&](int v) { total += v; }),
           OnRecv(done, [&] { finished = true; }));
  EXPECT_EQ(total, 2000);
}

TEST(SelectTest, SendCaseMeetsWaitingReceiver) {
  auto ch = MakeChan<int>();
  auto got = MakeChan<int>(1);
  Go([=] { got.Send(ch.Recv()); });
  bool sent = false;
  // The timer case bounds the wait: if the send never met its receiver, the test would fail after
  // 30 seconds instead of hanging.
  Select(OnSend(ch, 3, [&] { sent = true; }), OnRecv(time::After(30 * time::Second)));
  EXPECT_TRUE(sent);
  EXPECT_EQ(got.Recv(), 3);
}

TEST(ChanDeathTest, MisusePanics) {
  GTEST_FLAG_SET(death_test_style, "threadsafe"); // a fork would lose the pool's threads
  EXPECT_EXIT(
      {
        auto ch = MakeChan<int>();
        ch.Close();
        ch.Close();
      },
      ::testing::ExitedWithCode(2), "^panic: close of closed channel\n");
  EXPECT_EXIT(Chan<int>().Close(), ::testing::ExitedWithCode(2), "^panic: close of nil channel\n");
  EXPECT_EXIT(
      {
        auto ch = MakeChan<int>(1);
        ch.Close();
        ch.Send(1);
      },
      ::testing::ExitedWithCode(2), "^panic: send on closed channel\n");
  EXPECT_EXIT(
      {
        auto ch = MakeChan<int>();
        Go([=] {
          time::Sleep(20 * time::Millisecond);
          ch.Close();
        });
        ch.Send(1); // blocked, then woken by the close
      },
      ::testing::ExitedWithCode(2), "^panic: send on closed channel\n");
}

} // namespace
} // namespace golib
