// Commands as the Go tool runs them: PATH search that refuses the current directory, working
// directory and environment per command, exit and signal texts, captured and combined output,
// and streams large enough to deadlock a careless runner.
#include "golib/bytes/bytes.h"
#include "golib/os/exec/exec.h"
#include "golib/path/filepath/filepath.h"
#include "golib/syscall/syscall.h"

#include <gtest/gtest.h>

#include <csignal>

namespace golib {
namespace {

class ExecTest : public ::testing::Test {
protected:
  void SetUp() override {
    auto [dir, err] = os::MkdirTemp("", "golib-exec-*");
    ASSERT_FALSE(err);
    root = filepath::EvalSymlinks(dir).value;
    path_ = os::LookupEnv("PATH");
  }
  void TearDown() override {
    if (path_)
      os::Setenv("PATH", *path_);
    os::RemoveAll(root);
  }
  void Script(const std::string& name, std::string_view body) {
    ASSERT_FALSE(os::WriteFile(root + "/" + name, "#!/bin/sh\n" + std::string(body), 0755));
  }
  std::string root;
  std::optional<std::string> path_;
};

TEST_F(ExecTest, LookPathRefusesTheCurrentDirectory) {
  Script("kobprog", "echo ran\n");
  auto [start, werr] = os::Getwd();
  ASSERT_FALSE(os::Chdir(root));
  for (const char* path : {".:/usr/bin:/bin", ":/usr/bin", "/nonexistent::/bin"}) {
    os::Setenv("PATH", path);
    auto [found, err] = exec::LookPath("kobprog");
    ASSERT_TRUE(err) << path;
    EXPECT_TRUE(errors::Is(err, exec::ErrDot)) << path;
    EXPECT_EQ(err.Error(),
              "exec: \"kobprog\": cannot run executable found relative to current directory");
    auto cmd = exec::Command("kobprog");
    EXPECT_TRUE(errors::Is(cmd->Run(), exec::ErrDot)) << "never started";
  }
  os::Setenv("PATH", "/nonexistent:" + root);
  EXPECT_EQ(exec::LookPath("kobprog").value, root + "/kobprog");
  os::Setenv("PATH", "/nonexistent");
  auto [none, nerr] = exec::LookPath("kobprog");
  EXPECT_EQ(nerr.Error(), "exec: \"kobprog\": executable file not found in $PATH");
  EXPECT_TRUE(errors::Is(nerr, exec::ErrNotFound));
  // A name with a slash is taken as it stands.
  EXPECT_EQ(exec::LookPath("./kobprog").value, "./kobprog");
  ASSERT_FALSE(os::Chdir(start));
}

TEST_F(ExecTest, DirectoryAndEnvironment) {
  auto cmd = exec::Command("pwd");
  cmd->Dir = root;
  auto [out, err] = cmd->Output();
  ASSERT_FALSE(err) << err.Error();
  EXPECT_EQ(out, root + "\n");

  auto env = exec::Command("/usr/bin/env");
  env->Env = std::vector<std::string>{"ONLY=1"};
  EXPECT_EQ(env->Output().value, "ONLY=1\n");

  auto missing = exec::Command("pwd");
  missing->Dir = root + "/none";
  EXPECT_EQ(missing->Run().Error(), "chdir " + root + "/none: no such file or directory");
  auto absent = exec::Command(root + "/absent");
  error start_err = absent->Start();
  EXPECT_EQ(start_err.Error(), "fork/exec " + root + "/absent: no such file or directory");
  EXPECT_TRUE(os::IsNotExist(start_err));
}

TEST_F(ExecTest, ExitStatusAndSignals) {
  auto three = exec::Command("/bin/sh", {"-c", "echo oops >&2; exit 3"});
  auto [out, err] = three->Output();
  ASSERT_TRUE(err);
  EXPECT_EQ(err.Error(), "exit status 3");
  std::shared_ptr<const exec::ExitError> exit_error;
  ASSERT_TRUE(errors::As(err, &exit_error));
  EXPECT_EQ(exit_error->ExitCode(), 3);
  EXPECT_EQ(exit_error->Stderr, "oops\n");

  auto killed = exec::Command("/bin/sh", {"-c", "kill -KILL $$"});
  EXPECT_EQ(killed->Run().Error(), "signal: killed");
  EXPECT_EQ(killed->ProcessState->ExitCode(), -1);

  auto sleeper = exec::Command("sleep", {"30"});
  ASSERT_FALSE(sleeper->Start());
  EXPECT_FALSE(sleeper->Process->Signal(os::Interrupt));
  EXPECT_EQ(sleeper->Wait().Error(), "signal: interrupt");
  EXPECT_EQ(sleeper->Process->Kill(), os::ErrProcessDone) << "no signal after the wait";
  EXPECT_EQ(sleeper->Wait().Error(), "exec: Wait was already called");

  auto ok = exec::Command("true");
  EXPECT_FALSE(ok->Run());
  EXPECT_TRUE(ok->ProcessState->Success());
}

TEST_F(ExecTest, CombinedOutputKeepsTheInterleaving) {
  auto cmd = exec::Command("/bin/sh", {"-c", "echo 1; echo 2 >&2; echo 3; echo 4 >&2"});
  auto [out, err] = cmd->CombinedOutput();
  EXPECT_FALSE(err);
  EXPECT_EQ(out, "1\n2\n3\n4\n");

  // Separate writers get their own streams.
  bytes::Buffer stdout_text, stderr_text;
  auto split = exec::Command("/bin/sh", {"-c", "echo 1; echo 2 >&2; echo 3"});
  split->Stdout = &stdout_text;
  split->Stderr = &stderr_text;
  EXPECT_FALSE(split->Run());
  EXPECT_EQ(stdout_text.String(), "1\n3\n");
  EXPECT_EQ(stderr_text.String(), "2\n");
}

// The child fills both output pipes before it reads its input, and the input does not fit
// into a pipe either: only a runner that feeds and drains at once gets through.
TEST_F(ExecTest, LargeStreamsInAllDirectionsDoNotDeadlock) {
  const size_t mb = 1 << 20;
  bytes::Buffer input(std::string(mb, 'i'));
  bytes::Buffer out, errs;
  auto cmd = exec::Command(
      "/bin/sh", {"-c", "head -c 1048576 /dev/zero; head -c 1048576 /dev/zero >&2; wc -c"});
  cmd->Stdin = &input;
  cmd->Stdout = &out;
  cmd->Stderr = &errs;
  ASSERT_FALSE(cmd->Run());
  EXPECT_EQ(out.String().size(), mb + 8);
  EXPECT_TRUE(out.String().ends_with("1048576\n"));
  EXPECT_EQ(errs.String().size(), mb);

  // A child that reads nothing: the unread input is no error and does not end this process.
  bytes::Buffer unread(std::string(4 * mb, 'x'));
  auto quick = exec::Command("true");
  quick->Stdin = &unread;
  EXPECT_FALSE(quick->Run());
}

} // namespace
} // namespace golib
