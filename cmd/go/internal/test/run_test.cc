// The kill timeout of test binaries, with its clock shortened.
#include "cmd/go/internal/test/test.h"

#include "golib/bytes/bytes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Ran {
  std::string out;
  bool failed;
};

Ran RunScript(const std::string& script, golib::time::Duration kill) {
  golib::exec::Cmd cmd;
  cmd.Path = "/bin/sh";
  cmd.Args = {"sh", "-c", script};
  golib::bytes::Buffer out;
  cmd.Stdout = cmd.Stderr = &out;
  EXPECT_FALSE(cmd.Start());
  golib::error err = test::waitWithKillTimeout(cmd, out, kill);
  return {out.String(), bool(err)};
}

TEST(KillTimeout, QuitThenKill) {
  test::killGrace = 300 * golib::time::Millisecond;
  const golib::time::Duration kill = 200 * golib::time::Millisecond;

  Ran quick = RunScript("echo done", kill);
  EXPECT_EQ(quick.out, "done\n");
  EXPECT_FALSE(quick.failed);

  // A binary that ends on SIGQUIT (printing its goroutines, as Go programs do).
  Ran quits =
      RunScript("trap 'echo SIGQUIT: quit; exit 2' QUIT; sleep 3 >/dev/null 2>&1 & wait", kill);
  EXPECT_EQ(quits.out, "SIGQUIT: quit\n*** Test killed with quit: ran too long (200ms).\n");
  EXPECT_TRUE(quits.failed);

  // One that ignores it is killed when the grace time is over.
  Ran stuck = RunScript("trap '' QUIT; sleep 2 >/dev/null 2>&1 & wait", kill);
  EXPECT_EQ(stuck.out, "*** Test killed: ran too long (200ms).\n");
  EXPECT_TRUE(stuck.failed);
}

} // namespace
