// The kill timeout of test binaries, with its clock shortened; the coverage a test binary
// reports.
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
  using golib::time::Millisecond;
  using golib::time::Second;
  // Generous where the machine's speed decides, short where the test waits for it.
  test::killGrace = 5 * Second;
  Ran quick = RunScript("echo done", 10 * Second);
  EXPECT_EQ(quick.out, "done\n");
  EXPECT_FALSE(quick.failed);

  // A binary that ends on SIGQUIT (printing its goroutines, as Go programs do).
  Ran quits =
      RunScript("trap 'echo SIGQUIT: quit; exit 2' QUIT; sleep 5 >/dev/null 2>&1 & wait", Second);
  EXPECT_EQ(quits.out, "SIGQUIT: quit\n*** Test killed with quit: ran too long (1s).\n");
  EXPECT_TRUE(quits.failed);

  // One that ignores it is killed when the grace time is over.
  test::killGrace = 300 * Millisecond;
  Ran stuck = RunScript("trap '' QUIT; sleep 2 >/dev/null 2>&1 & wait", 200 * Millisecond);
  EXPECT_EQ(stuck.out, "*** Test killed: ran too long (200ms).\n");
  EXPECT_TRUE(stuck.failed);
}

// The percentage on the "ok" line is the last that the binary printed, and only under -cover.
TEST(Coverage, LastReportedLine) {
  struct {
    bool cover;
    const char* out;
    const char* want;
  } cases[] = {
      {true, "PASS\ncoverage: 50.0% of statements\n", "\tcoverage: 50.0% of statements"},
      {true, "coverage: 10.0% of statements\ncoverage: 75.5% of statements in ./...\nok\n",
       "\tcoverage: 75.5% of statements in ./..."},
      {true, "coverage: [no statements]\n", "\tcoverage: [no statements]"},
      {true, "PASS\ncoverage: 50.0% of statements", ""}, // a line not ended
      {true, "PASS\n", ""},
      {false, "coverage: 50.0% of statements\n", ""},
  };
  for (const auto& c : cases) {
    test::testCover = c.cover;
    EXPECT_EQ(test::coveragePercentage(c.out), c.want) << c.out;
  }
  test::testCover = false;
}

} // namespace
