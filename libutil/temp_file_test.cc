// The temporary directory is chosen once per process, so every case runs in a child process
// with an environment of its own. The user-visible naming and order cases are in the lit
// suite (tests/util/temp-*.test); these cover what needs a different user or mount.
#include "libutil/temp_file.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr uid_t kNobody = 65534;

// Runs body in a child whose environment holds only vars and returns the text body returned,
// or "<died>" when the child did not finish normally.
std::string in_child(const std::vector<std::string>& vars,
                     const std::function<std::string()>& body) {
  int fds[2];
  if (pipe(fds) != 0)
    return "<pipe failed>";
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    clearenv();
    for (const std::string& var : vars)
      putenv(strdup(var.c_str()));
    std::string result = body();
    ssize_t ignored = write(fds[1], result.data(), result.size());
    (void)ignored;
    _exit(0);
  }
  close(fds[1]);
  std::string result;
  char buffer[512];
  ssize_t n;
  while ((n = read(fds[0], buffer, sizeof buffer)) > 0)
    result.append(buffer, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return "<died>";
  return result;
}

// A fresh directory under /tmp that an unprivileged user can search, removed at the end.
class TempFileTest : public ::testing::Test {
protected:
  void SetUp() override {
    char pattern[] = "/tmp/kob-temp-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    base_ = pattern;
    ASSERT_EQ(chmod(base_.c_str(), 0755), 0);
  }
  void TearDown() override {
    std::string command = "rm -rf '" + base_ + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }
  std::string make_dir(const char* name, mode_t mode) {
    std::string path = base_ + "/" + name;
    EXPECT_EQ(mkdir(path.c_str(), 0700), 0);
    EXPECT_EQ(chmod(path.c_str(), mode), 0);
    return path;
  }
  std::string base_;
};

TEST_F(TempFileTest, UnusableDirectoriesAreSkipped) {
  std::string writable = make_dir("writable", 0777);
  std::string read_only = make_dir("read-only", 0555);
  std::string unsearchable = make_dir("unsearchable", 0666);
  struct {
    std::string tmpdir;
    std::string want;
  } cases[] = {
      {writable, writable + "/"},
      {read_only, "/tmp/"},
      {unsearchable, "/tmp/"},
  };
  for (const auto& c : cases) {
    // Permission checks do not apply to root: drop to an unprivileged user first.
    std::string got = in_child({"TMPDIR=" + c.tmpdir}, [] {
      if (geteuid() == 0 && (setgid(kNobody) != 0 || setuid(kNobody) != 0))
        return std::string("<setuid failed>");
      return std::string(choose_temp_dir());
    });
    EXPECT_EQ(got, c.want) << "TMPDIR=" << c.tmpdir;
  }
  // The unusable candidate is skipped for the next variable, not just for /tmp.
  std::string got =
      in_child({"TMPDIR=" + read_only, "TMP=" + unsearchable, "TEMP=" + writable}, [] {
        if (geteuid() == 0 && (setgid(kNobody) != 0 || setuid(kNobody) != 0))
          return std::string("<setuid failed>");
        return std::string(choose_temp_dir());
      });
  EXPECT_EQ(got, writable + "/");
}

TEST_F(TempFileTest, FallsBackToTheCurrentDirectory) {
  std::string cwd = make_dir("cwd", 0755);
  // Covers /tmp and /var/tmp with read-only file systems in a private mount namespace, which
  // even root cannot write to.
  std::string got = in_child({"TMPDIR=/no/such/dir"}, [&] {
    if (chdir(cwd.c_str()) != 0)
      return std::string("<chdir failed>");
    if (unshare(CLONE_NEWNS) != 0 ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
      return std::string("<skip>");
    for (const char* dir : {"/tmp", "/var/tmp"})
      if (mount("none", dir, "tmpfs", MS_RDONLY, nullptr) != 0)
        return std::string("<skip>");
    char* name = create_temporary_file(nullptr, ".x");
    struct stat info;
    std::string result = name;
    if (stat(name, &info) != 0 || info.st_size != 0)
      result += " <missing>";
    std::free(name);
    return result;
  });
  if (got == "<skip>")
    GTEST_SKIP() << "no private mount namespace here";
  ASSERT_EQ(got.size(), std::strlen("./ccXXXXXX.x")) << got;
  EXPECT_EQ(got.substr(0, 4), "./cc");
  EXPECT_EQ(got.substr(10), ".x");
}

TEST_F(TempFileTest, EveryCallMakesANewPrivateEmptyFile) {
  std::string dir = make_dir("many", 0755);
  std::string got = in_child({"TMPDIR=" + dir}, [] {
    std::set<std::string> names;
    for (int i = 0; i < 50; ++i) {
      char* name = new_temp_file(".o");
      struct stat info;
      if (stat(name, &info) != 0 || info.st_size != 0 || (info.st_mode & 0777) != 0600)
        return std::string("bad file ") + name;
      names.insert(name);
      std::free(name);
    }
    return std::to_string(names.size());
  });
  EXPECT_EQ(got, "50");
}

} // namespace
