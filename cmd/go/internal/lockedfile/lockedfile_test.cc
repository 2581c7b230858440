// Locked files through the entry points the go command calls, with child processes where
// the behaviour involves another process or a lowered file-size limit.
#include "cmd/go/internal/lockedfile/internal/filelock/filelock.h"
#include "cmd/go/internal/lockedfile/lockedfile.h"
#include "cmd/go/internal/robustio/robustio.h"
#include "golib/bytes/bytes.h"
#include "golib/os/os.h"
#include "golib/path/filepath/filepath.h"
#include "golib/syscall/syscall.h"

#include <gtest/gtest.h>

#include <csignal>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace os = golib::os;
using golib::error;

// Drives the locked-file calls on files in a temporary directory that SetUp makes afresh for each
// test, and judges them by the bytes left on disk, read back through contents(). Tests that need a
// second process fork one and learn its outcome from an exit status or a pipe, because a gtest
// failure recorded in a child's memory would not reach the parent. The last two tests depend on
// order: the lock is taken first, the other process tries next, and the release comes after.
class LockedFileTest : public ::testing::Test {
protected:
  void SetUp() override {
    auto [dir, err] = os::MkdirTemp("", "lockedfile-*");
    ASSERT_FALSE(err) << err.Error();
    dir_ = dir;
  }
  void TearDown() override { os::RemoveAll(dir_); }
  std::string path(std::string_view name) const { return golib::filepath::Join(dir_, name); }
  std::string contents(std::string_view name) const {
    auto [data, err] = os::ReadFile(path(name));
    // EXPECT rather than ASSERT, since a fatal assertion needs a function returning void; the test
    // is still marked as failed.
    EXPECT_FALSE(err) << err.Error();
    return data;
  }
  std::string dir_;
};

// Runs fn in a child and gives its exit status (fn's result).
int InChild(const std::function<int()>& fn) {
  pid_t pid = fork();
  // _exit skips the exit handlers and the stdio buffers copied from the parent, and keeps the
  // child from going on into the remaining tests.
  if (pid == 0)
    _exit(fn());
  int status = 0;
  waitpid(pid, &status, 0);
  // A child killed by a signal gives 128 plus its number, so SIGKILL (9) gives 137 and cannot pass
  // for the small results the callers return.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST_F(LockedFileTest, WriteAndTransformLeaveExactlyTheNewContents) {
  // The old text has 26 bytes and the new one 6, so a write that did not cut the file would leave
  // a visible tail.
  ASSERT_FALSE(os::WriteFile(path("f"), "a much longer old content\n", 0666));
  golib::bytes::Buffer r("short\n");
  ASSERT_FALSE(lockedfile::Write(path("f"), r, 0666));
  EXPECT_EQ(contents("f"), "short\n");

  // In turn a result that shrinks the file (23 bytes to 9), grows it, keeps its length, and
  // empties it.
  struct Case {
    std::string old_contents, new_contents;
  } cases[] = {{"module a\n\nrequire b v1\n", "module a\n"},
               {"module a\n", "module a\n\nrequire b v1\n"},
               {"same\n", "SAME\n"},
               {"gone\n", ""}};
  for (const Case& c : cases) {
    ASSERT_FALSE(os::WriteFile(path("go.mod"), c.old_contents, 0666));
    error err = lockedfile::Transform(path("go.mod"), [&](std::string_view old) {
      EXPECT_EQ(old, c.old_contents);
      return golib::Result<std::string>{c.new_contents, nullptr};
    });
    ASSERT_FALSE(err) << err.Error();
    EXPECT_EQ(contents("go.mod"), c.new_contents);
  }
}

TEST_F(LockedFileTest, TransformErrorsAndMissingFile) {
  ASSERT_FALSE(os::WriteFile(path("go.sum"), "old\n", 0666));
  error want = golib::errors::New("refused");
  // Contents come back along with the error; the error must win and the contents be dropped.
  error err = lockedfile::Transform(path("go.sum"), [&](std::string_view) {
    return golib::Result<std::string>{"new contents\n", want};
  });
  EXPECT_EQ(err, want);
  EXPECT_EQ(contents("go.sum"), "old\n");

  // Shows that the callback ran at all; otherwise the check inside it could be skipped unnoticed.
  bool called = false;
  err = lockedfile::Transform(path("missing"), [&](std::string_view old) {
    called = true;
    EXPECT_EQ(old, "");
    return golib::Result<std::string>{"created\n", nullptr};
  });
  ASSERT_FALSE(err) << err.Error();
  EXPECT_TRUE(called);
  EXPECT_EQ(contents("missing"), "created\n");

  // Unlike Transform, Read reports a missing file as an error.
  auto [data, rerr] = lockedfile::Read(path("nothere"));
  EXPECT_TRUE(os::IsNotExist(rerr));

  // A transform that fails on a file it created leaves none: an empty file is not the one
  // that was to be written.
  err = lockedfile::Transform(path("first"), [&](std::string_view) {
    return golib::Result<std::string>{"", want};
  });
  EXPECT_EQ(err, want);
  EXPECT_TRUE(os::IsNotExist(os::Lstat(path("first")).err));
}

TEST_F(LockedFileTest, NoFollowRefusesALink) {
  ASSERT_FALSE(os::WriteFile(path("target"), "keep\n", 0666));
  ASSERT_FALSE(os::Symlink(path("target"), path("link")));
  ASSERT_FALSE(os::Symlink(path("absent"), path("dangling")));
  // The dangling link matters because O_CREATE through it would create "absent"; the Lstat after
  // the loop checks that this did not happen.
  for (const char* name : {"link", "dangling"}) {
    auto [f, err] =
        lockedfile::OpenFile(path(name), os::O_RDWR | os::O_CREATE | os::NoFollow, 0666);
    ASSERT_TRUE(err) << name;
    EXPECT_EQ(err.Error(), "open " + path(name) + ": refusing to follow a symbolic link");
    auto [unlock, lerr] = lockedfile::MutexAt(path(name), os::NoFollow)->Lock();
    ASSERT_TRUE(lerr) << name;
    EXPECT_EQ(lerr.Error(), err.Error());
  }
  EXPECT_EQ(contents("target"), "keep\n");
  EXPECT_TRUE(os::IsNotExist(os::Lstat(path("absent")).err));
}

TEST_F(LockedFileTest, TransformThatCannotGrowKeepsTheOldContents) {
  std::string old(4096, 'o');
  ASSERT_FALSE(os::WriteFile(path("big"), old, 0666));
  std::string name = path("big");
  int status = InChild([&] {
    // SIGXFSZ kills the process by default; when it is ignored, a write past the limit fails with
    // an error that Transform can act on.
    signal(SIGXFSZ, SIG_IGN);
    // The limit of 4106 bytes lies between the old size, 4096, and the new, 8192: the new contents
    // cannot fit, yet putting the old ones back can. It is set in the child so that the test
    // process keeps its own limit.
    struct rlimit lim = {4096 + 10, 4096 + 10};
    if (setrlimit(RLIMIT_FSIZE, &lim) != 0)
      return 3;
    error err = lockedfile::Transform(name, [](std::string_view) {
      return golib::Result<std::string>{std::string(8192, 'n'), nullptr};
    });
    // Inverted on purpose: 0 means Transform failed as wanted, 1 that it succeeded, and 3 above
    // that the limit could not be set.
    return err ? 0 : 1;
  });
  EXPECT_EQ(status, 0) << "the transform should have failed";
  EXPECT_EQ(contents("big"), old);
}

TEST_F(LockedFileTest, CloseTwiceAndMisuse) {
  auto [f, err] = lockedfile::Create(path("c"));
  ASSERT_FALSE(err) << err.Error();
  ASSERT_FALSE(f->Close());
  error again = f->Close();
  std::shared_ptr<const os::PathError> pe;
  ASSERT_TRUE(golib::errors::As(again, &pe));
  EXPECT_EQ(pe->Op, "close");
  EXPECT_EQ(pe->Path, path("c"));

  // EXPECT_DEATH runs its statement in a child process and matches the pattern against that
  // child's standard error, so the test itself goes on.
  EXPECT_DEATH(lockedfile::MutexAt(""), "lockedfile.MutexAt: path must be non-empty");
  std::string name = path("leak");
  EXPECT_DEATH(lockedfile::Edit(name).value.reset(),
               "lockedfile.File .*leak became unreachable without a call to Close");
}

TEST_F(LockedFileTest, LockErrorsNameTheOperationAndFile) {
  // A file whose descriptor is not open: flock fails with EBADF.
  os::File bogus(-1, "nofd");
  for (auto [fn, op] : {std::pair{&filelock::Lock, "Lock"}, std::pair{&filelock::RLock, "RLock"}}) {
    error err = fn(bogus);
    std::shared_ptr<const os::PathError> pe;
    ASSERT_TRUE(golib::errors::As(err, &pe)) << err.Error();
    EXPECT_EQ(pe->Op, op);
    EXPECT_EQ(pe->Path, "nofd");
    EXPECT_FALSE(filelock::IsNotSupported(err));
  }
  // The errno is wrapped in a path error here, so IsNotSupported has to look through the wrapping.
  EXPECT_TRUE(filelock::IsNotSupported(
      os::MakePathError("Lock", "x", golib::syscall::MakeErrno(EOPNOTSUPP))));
  EXPECT_TRUE(filelock::IsNotSupported(filelock::ErrNotSupported));
}

TEST_F(LockedFileTest, WriteLockBlocksAReaderInAnotherProcess) {
  ASSERT_FALSE(os::WriteFile(path("shared"), "before\n", 0666));
  // Locked before the fork, so the child cannot get to the file first.
  auto [f, err] = lockedfile::Edit(path("shared"));
  ASSERT_FALSE(err) << err.Error();
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  std::string name = path("shared");
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    auto [data, rerr] = lockedfile::Read(name);
    std::string out = rerr ? "error" : data;
    (void)!write(fds[1], out.data(), out.size());
    _exit(0);
  }
  // The parent's copy of the write end must go, or ReadAll below would never see the end of the
  // pipe.
  close(fds[1]);
  struct pollfd p = {fds[0], POLLIN, 0};
  // poll gives 0 when 300 ms pass without data, which means the child is still waiting in Read.
  EXPECT_EQ(poll(&p, 1, 300), 0) << "the reader did not wait for the write lock";
  // Between these two steps the file is empty; a reader that got past the lock could return
  // "before\n" or nothing instead of "after\n".
  ASSERT_FALSE(f->Truncate(0));
  ASSERT_FALSE(f->WriteAt("after\n", 0).err);
  // The child inherited a copy of this descriptor, and a flock lock lasts until the last copy is
  // closed or one of them unlocks. Close must therefore unlock explicitly for the reader to go on.
  ASSERT_FALSE(f->Close());
  os::File reader(fds[0], "pipe");
  std::string got = golib::io::ReadAll(reader).value;
  waitpid(pid, nullptr, 0);
  EXPECT_EQ(got, "after\n");
}

TEST_F(LockedFileTest, MutexSerialisesAndRobustioPassesThrough) {
  auto mu = lockedfile::MutexAt(path("lock"));
  EXPECT_EQ(mu->String(), "lockedfile.Mutex(" + path("lock") + ")");
  auto [unlock, err] = mu->Lock();
  ASSERT_FALSE(err) << err.Error();
  std::string name = path("lock");
  // Another process cannot take the lock while it is held.
  EXPECT_EQ(InChild([&] {
              // Opened anew, because flock ties a lock to the open file: a descriptor inherited
              // from the parent would share its lock rather than compete with it.
              auto [g, gerr] = os::OpenFile(name, os::O_RDWR, 0);
              if (gerr)
                return 2;
              // Non-blocking, so a held lock shows as an error (0, as wanted) instead of a hang; 1
              // means the lock was wrongly granted.
              return golib::syscall::Flock(g->Fd(), golib::syscall::LockExclusive |
                                                        golib::syscall::LockNonBlocking)
                         ? 0
                         : 1;
            }),
            0);
  unlock();
  // Locking again proves that the first release let go; otherwise this call would block.
  auto [unlock2, err2] = mu->Lock();
  ASSERT_FALSE(err2);
  unlock2();

  auto denied = lockedfile::MutexAt(path("no/such/dir/lock"));
  EXPECT_TRUE(denied->Lock().err);

  ASSERT_FALSE(os::WriteFile(path("r"), "x", 0666));
  ASSERT_FALSE(robustio::Rename(path("r"), path("s")));
  EXPECT_EQ(robustio::ReadFile(path("s")).value, "x");
  // A missing file is a lasting condition, not one worth retrying.
  EXPECT_FALSE(robustio::IsEphemeralError(robustio::ReadFile(path("r")).err));
  ASSERT_FALSE(robustio::RemoveAll(path("s")));
  EXPECT_TRUE(os::IsNotExist(os::Stat(path("s")).err));
}

} // namespace
