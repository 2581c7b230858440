// The split of go test's command line, each case in a child process of its own (the flags
// are process state, and a usage error ends the process as it does for users).
#include "cmd/go/internal/test/test.h"

#include "golib/strings/strings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

struct Outcome {
  int status;
  std::string output; // standard output and error together
};

// Splits args in a child with GOFLAGS set to goflags; a split that succeeds prints the
// packages, the binary's arguments and the state the run reads.
Outcome Split(const std::vector<std::string>& args, const char* goflags = "") {
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  fflush(stdout);
  fflush(stderr);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], 1);
    dup2(fds[1], 2);
    close(fds[0]);
    setenv("GOFLAGS", goflags, 1);
    test::Setup();
    base::Go.Commands = {&test::CmdTest};
    test::SplitArgs s = test::testFlags(args);
    printf("pkgs: %s\nargs: %s\ncover: %d %s vet: %s help: %d\n",
           golib::strings::Join(s.packageNames, " ").c_str(),
           golib::strings::Join(s.passToTest, " ").c_str(), test::testCover,
           test::testCoverMode.c_str(), test::testVet.String().c_str(), test::testHelp);
    fflush(stdout);
    _exit(0);
  }
  close(fds[1]);
  std::string out;
  char buf[4096];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;)
    out.append(buf, n);
  close(fds[0]);
  int st = 0;
  waitpid(pid, &st, 0);
  return {WIFEXITED(st) ? WEXITSTATUS(st) : -1, out};
}

const std::string usage = "usage: go test [build/test flags] [packages] [build/test flags & test "
                          "binary flags]\nRun 'go help test' and 'go help testflag' for details.\n";
const std::string cwd = [] {
  char b[4096];
  return std::string(getcwd(b, sizeof b) ? b : "");
}();

struct Case {
  std::vector<std::string> args;
  const char* goflags;
  std::string pkgs, binary;
  std::string state = "cover: 0 set vet: -atomic,-bool,-buildtags,-errorsas,-ifaceassert,-nilfunc,"
                      "-printf,-stringintconv help: 0";
};

TEST(TestFlags, Split) {
  const std::string timeout = "-test.timeout=10m0s";
  const std::vector<Case> cases = {
      {{"./p", "-v", "-run", "X"}, "", "./p", timeout + " -test.v=true -test.run=X"},
      // An unknown flag without a value takes the next word with it.
      {{"./p", "-foo", "bar"}, "", "./p", timeout + " -foo bar"},
      // Placed first, it leaves the package list empty: the current directory is tested.
      {{"-foo", "bar"}, "", "", timeout + " -foo bar"},
      // After a flag with its value, a word starts the binary's own arguments.
      {{"./p", "-foo=1", "bar", "-v"}, "", "./p", timeout + " -foo=1 bar -v"},
      {{"./p", "-v", "./q", "-run=X"}, "", "./p", timeout + " -test.v=true ./q -run=X"},
      {{"./p", "./q", "-args", "-v", "x"}, "", "./p ./q", timeout + " -v x"},
      {{"./p", "--", "-v"}, "", "./p", timeout + " -- -v"},
      {{"-json", "./p", "-v=false"}, "", "./p", "-test.v=true " + timeout + " -test.v=false"},
      {{"-timeout=30s", "-test.count", "2", "./p"}, "", "./p", "-test.timeout=30s -test.count=2"},
      {{"-shuffle=42", "-short", "./p"}, "", "./p", timeout + " -test.shuffle=42 -test.short=true"},
      {{"-cpuprofile", "c.out", "./p"},
       "",
       "./p",
       timeout + " -test.outputdir=" + cwd + " -test.cpuprofile=c.out"},
      // GOFLAGS gives values to forward, unless the command line sets them again.
      {{"./p"}, "-count=1 -test.short", "./p", "-test.count=1 -test.short=true " + timeout},
      {{"./p", "-count=3"}, "-count=1", "./p", timeout + " -test.count=3"},
      {{"-json", "./p"}, "-v", "./p", "-test.v=true " + timeout},
      // Coverage flags turn coverage on; -race makes the mode atomic.
      {{"-coverpkg=a,b", "./p"},
       "",
       "./p",
       timeout,
       "cover: 1 set vet: -atomic,-bool,-buildtags,-errorsas,-ifaceassert,-nilfunc,-printf,"
       "-stringintconv help: 0"},
      {{"-race", "-cover", "-vet=off", "./p"},
       "",
       "./p",
       timeout,
       "cover: 1 atomic vet: off help: 0"},
      {{"-vet=printf,shift", "./p", "-args", "-help"},
       "",
       "./p",
       timeout + " -help",
       "cover: 0 set vet: -printf,-shift help: 1"},
      // An explicit "all" runs vet without analyzer flags.
      {{"-vet=all", "./p", "--", "-h"},
       "",
       "./p",
       timeout + " -- -h",
       "cover: 0 set vet:  help: 0"},
  };
  for (const Case& c : cases) {
    Outcome o = Split(c.args, c.goflags);
    std::string want = "pkgs: " + c.pkgs + "\nargs: " + c.binary + "\n" + c.state + "\n";
    EXPECT_EQ(o.status, 0) << golib::strings::Join(c.args, " ") << "\n" << o.output;
    EXPECT_EQ(o.output, want) << golib::strings::Join(c.args, " ");
  }
}

TEST(TestFlags, UsageErrors) {
  struct Bad {
    std::vector<std::string> args;
    std::string message; // before the usage lines
  };
  const std::vector<Bad> cases = {
      {{"-c", "./p", "-foo"}, "go: unknown flag -foo cannot be used with -c\n"},
      {{"-i", "-foo=1"}, "go: unknown flag -foo=1 cannot be used with -i\n"},
      {{"-vet=a=b"},
       "invalid value \"a=b\" for flag -vet: -vet argument cannot contain equal signs\n"},
      {{"-vet", "a b"},
       "invalid value \"a b\" for flag -vet: -vet argument is comma-separated list, cannot "
       "contain spaces\n"},
      {{"-vet=a,,b"},
       "invalid value \"a,,b\" for flag -vet: -vet argument contains empty list element\n"},
      {{"-vet=all,printf"},
       "invalid value \"all,printf\" for flag -vet: -vet does not accept \"all\" in a list with "
       "other analyzers\n"},
      {{"-vet=nosuch"},
       "invalid value \"nosuch\" for flag -vet: -vet argument must be a supported analyzer or a "
       "distinguished value; found nosuch\n"},
      {{"-shuffle=x"},
       "invalid value \"x\" for flag -shuffle: -shuffle argument must be \"on\", \"off\", or an "
       "int64: strconv.ParseInt: parsing \"x\": invalid syntax\n"},
      {{"-covermode=often"},
       "invalid value \"often\" for flag -covermode: valid modes are \"set\", \"count\", or "
       "\"atomic\"\n"},
      {{"./p", "-count"}, "flag needs an argument: -count\n"},
      {{"-h"}, ""},
  };
  for (const Bad& c : cases) {
    Outcome o = Split(c.args);
    EXPECT_EQ(o.status, 2) << golib::strings::Join(c.args, " ");
    EXPECT_EQ(o.output, c.message + usage) << golib::strings::Join(c.args, " ");
  }
}

TEST(TestFlags, RaceNeedsAtomicCoverage) {
  Outcome o = Split({"-race", "-covermode=set", "./p"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.output, "-covermode must be \"atomic\", not \"set\", when -race is enabled\n");
}

} // namespace
