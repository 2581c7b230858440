// Cancellation runs down the tree of contexts and wakes selects on Done; values are found
// through any chain of derived contexts.
#include "golib/context/context.h"
#include "golib/errors/errors.h"
#include "golib/runtime/proc.h"
#include "golib/time/sleep.h"

#include <gtest/gtest.h>

#include <string>

namespace golib::context {
namespace {

// Exercises cancellation and value lookup on small context trees. Background's nil channel must
// never be ready, a cancel must wake a waiting Select and reach descendants but not parents or
// siblings, and lookups must pass through cancellable nodes. Goroutines report back over channels,
// and the last test expects the process to exit.
TEST(ContextTest, BackgroundIsNeverDone) {
  Context bg = Background();
  EXPECT_FALSE(bg.Done()); // the nil channel
  EXPECT_EQ(bg.Err(), nullptr);
  EXPECT_EQ(Select(OnRecv(bg.Done()), OnDefault()), 1);
  EXPECT_FALSE(TODO().Done());
}

TEST(ContextTest, CancellingWakesASelectOnDone) {
  auto [ctx, cancel] = WithCancel(Background());
  auto work = MakeChan<int>();
  auto outcome = MakeChan<std::string>(1);
  Go([=, ctx = ctx] {
    Select(OnRecv(work, [&] { outcome.Send("work"); }),
           OnRecv(ctx.Done(), [&] { outcome.Send("cancelled: " + ctx.Err().Error()); }));
  });
  // Gives the goroutine time to reach its Select. Nothing is ever sent on work, so only the cancel
  // can produce an outcome.
  time::Sleep(20 * time::Millisecond);
  EXPECT_EQ(outcome.Len(), 0u);
  cancel();
  EXPECT_EQ(outcome.Recv(), "cancelled: context canceled");
  EXPECT_TRUE(errors::Is(ctx.Err(), Canceled));
  cancel(); // again: nothing
  EXPECT_EQ(ctx.Err(), Canceled);
}

TEST(ContextTest, CancelRunsDownTheTreeAndNotUp) {
  static const Key<std::string> name;
  auto [root, cancel_root] = WithCancel(Background());
  Context middle = WithValue(root, name, std::string("m"));
  auto [leaf, cancel_leaf] = WithCancel(middle);
  auto [other, cancel_other] = WithCancel(root);

  cancel_other();
  EXPECT_EQ(other.Err(), Canceled);
  EXPECT_EQ(root.Err(), nullptr);
  EXPECT_EQ(leaf.Err(), nullptr);

  cancel_root();
  EXPECT_EQ(leaf.Err(), Canceled); // through the value context
  EXPECT_EQ(middle.Err(), Canceled);
  // The false flag shows that the receive came from a closed channel and not from a sent value.
  EXPECT_EQ(leaf.Done().RecvOK().second, false);

  auto [late, cancel_late] = WithCancel(leaf); // from a cancelled parent: cancelled at once
  EXPECT_EQ(late.Err(), Canceled);
  cancel_leaf();
  cancel_late();
}

TEST(ContextTest, ValuesByKeyThroughTheChain) {
  static const Key<std::string> a, b;
  static const Key<int> n;
  Context c1 = WithValue(Background(), a, std::string("one"));
  auto [c2, cancel] = WithCancel(c1);
  // The outermost node holds "shadow" and is asked first. c2 lies below it and still finds "one",
  // while looking up n passes the outer node and reaches 7.
  Context c3 = WithValue(WithValue(c2, n, 7), a, std::string("shadow"));
  ASSERT_NE(c3.Value(a), nullptr);
  EXPECT_EQ(*c3.Value(a), "shadow");
  EXPECT_EQ(*c2.Value(a), "one");
  EXPECT_EQ(*c3.Value(n), 7);
  // b has the same type as a but another address, so it matches nothing.
  EXPECT_EQ(c3.Value(b), nullptr);
  EXPECT_EQ(Background().Value(a), nullptr);
  cancel();
}

// Each child may be derived before or after the root is cancelled. Either way its Done channel
// must close, or the final eight receives would hang.
TEST(ContextTest, ConcurrentCancelsAndDerivations) {
  for (int round = 0; round < 20; ++round) {
    auto [root, cancel_root] = WithCancel(Background());
    auto done = MakeChan<Empty>(8);
    for (int i = 0; i < 8; ++i)
      Go([root = root, done] {
        auto [child, cancel] = WithCancel(root);
        child.Done().Recv();
        cancel();
        done.Send({});
      });
    cancel_root();
    for (int i = 0; i < 8; ++i)
      done.Recv();
  }
}

TEST(ContextDeathTest, NilParentPanics) {
  // The threadsafe style runs the death test in a freshly started process, which matters when
  // earlier tests may have left threads running.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(WithCancel(Context()), ::testing::ExitedWithCode(2),
              "^panic: cannot create context from nil parent\n");
}

} // namespace
} // namespace golib::context
