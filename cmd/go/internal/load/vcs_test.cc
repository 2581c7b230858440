// Version-control stamping of a main module's main package, through the real git: each
// case runs in a process of its own, since the go command fixes its working directory once.
#include "cmd/go/internal/cfg/cfg.h"
#include "cmd/go/internal/load/internal.h"
#include "golib/regexp/regexp.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace load {
namespace {

namespace fs = std::filesystem;

// Returns the raw status of std::system; the callers only compare it with 0, which means that the
// last command run succeeded.
int sh(const std::string& cmd) {
  return std::system(cmd.c_str());
}

// The parent process builds a tree with a repository and a plain directory, a child runs stamp and
// writes what it returns to a file in that tree, and the parent reads it back and checks it.
class Stamping : public ::testing::Test {
protected:
  void SetUp() override {
    if (sh("git --version > /dev/null 2>&1") != 0)
      GTEST_SKIP() << "git is not installed";
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    // A death-test child runs the fixture again: it reuses the parent's tree.
    if (const char* inherited = std::getenv("KOB_STAMP_TEST_DIR")) {
      // In the threadsafe style the child starts the test from the beginning, so the statements
      // before STAMP_IN_CHILD run in it as well.
      dir = inherited;
      child = true;
      return;
    }
    char tmpl[] = "/tmp/kob-vcs-stamp-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    // Children inherit the variable, which is how they find the tree; mkdtemp has replaced the X's
    // in tmpl by now.
    setenv("KOB_STAMP_TEST_DIR", tmpl, 1);
    // A repository with one commit at a fixed time, and a nested repository "other".
    std::string env = "GIT_CONFIG_NOSYSTEM=1 HOME=" + dir +
                      " GIT_AUTHOR_NAME=a GIT_AUTHOR_EMAIL=a@b "
                      "GIT_COMMITTER_NAME=a GIT_COMMITTER_EMAIL=a@b "
                      "GIT_AUTHOR_DATE=2021-06-01T12:00:00+0200 "
                      "GIT_COMMITTER_DATE=2021-06-01T12:00:00+0200 ";
    // HOME points into the tree to keep the user's git settings out. The exclude entry hides the
    // nested repository, which would otherwise show as untracked and make the clean case report
    // vcs.modified=true.
    ASSERT_EQ(
        sh("cd " + dir + " && mkdir repo plain && cd repo && " + env +
           "git init -q && echo 'module x.example/m' > go.mod && git add go.mod && " + env +
           "git commit -q -m one && echo other/ >> .git/info/exclude && mkdir other && cd other && "
           "git init -q"),
        0);
  }
  void TearDown() override {
    // A child must leave the tree to its parent, which still has to read the result; dir is empty
    // when SetUp skipped the test.
    if (child || dir.empty())
      return;
    unsetenv("KOB_STAMP_TEST_DIR");
    fs::remove_all(dir);
  }

  // The build information of main package pkgDir of the main module at modDir, from cwd,
  // or the package's error.
  static std::string stamp(const std::string& cwd, const std::string& modDir,
                           const std::string& pkgDir) {
    // Changes the directory of the whole process, so it is to be called in a child. Failures come
    // back as text, which reaches the parent through the result file.
    if (chdir(cwd.c_str()) != 0)
      return "chdir failed";
    cfg::BuildBuildvcs = "auto";
    Package p;
    p.Name = "main";
    p.ImportPath = "x.example/m";
    p.Dir = pkgDir;
    p.Module = std::make_shared<modinfo::ModulePublic>();
    p.Module->Path = "x.example/m";
    p.Module->Dir = modDir;
    detail::setBuildInfo(&p);
    if (p.Error)
      return "error: " + p.Error->Err.Error();
    return p.Internal.BuildInfo;
  }

  // The child's stream is a temporary, closed at the end of its statement and so before _Exit,
  // which flushes nothing. The file lies beside repo, not in it, and does not count as a change.
  std::string readResult() const {
    std::ifstream in(dir + "/result");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::string dir;
  bool child = false;
};

// stamp() in a child process; what it returned.
#define STAMP_IN_CHILD(out, cwd, modDir, pkgDir)                                                   \
  EXPECT_EXIT(                                                                                     \
      {                                                                                            \
        std::ofstream(dir + "/result") << stamp(cwd, modDir, pkgDir);                              \
        std::_Exit(0);                                                                             \
      },                                                                                           \
      ::testing::ExitedWithCode(0), "");                                                           \
  std::string out = readResult()

TEST_F(Stamping, RepositorySettings) {
  std::string repo = dir + "/repo";
  STAMP_IN_CHILD(got, repo, repo, repo);
  EXPECT_NE(got.find("build\tvcs=git\n"), std::string::npos) << got;
  EXPECT_TRUE(golib::regexp::MustCompile("build\tvcs.revision=[0-9a-f]{40}\n")->MatchString(got))
      << got;
  // The commit was made at 12:00 with offset +0200, which is 10:00 in UTC.
  EXPECT_NE(got.find("build\tvcs.time=2021-06-01T10:00:00Z\n"), std::string::npos) << got;
  EXPECT_NE(got.find("build\tvcs.modified=false\n"), std::string::npos) << got;
}

TEST_F(Stamping, UncommittedChange) {
  std::string repo = dir + "/repo";
  // Runs in the parent and again in the child, so the line is appended twice; go.mod differs from
  // the commit either way.
  ASSERT_EQ(sh("echo 'go 1.17' >> " + repo + "/go.mod"), 0);
  STAMP_IN_CHILD(got, repo, repo, repo);
  EXPECT_NE(got.find("build\tvcs.modified=true\n"), std::string::npos) << got;
}

TEST_F(Stamping, OutsideAnyRepositoryNothingIsStamped) {
  std::string plain = dir + "/plain";
  STAMP_IN_CHILD(got, plain, plain, plain);
  // Shows that build information was produced at all, so that the missing vcs text below does not
  // just come from an empty result.
  EXPECT_NE(got.find("build\tGOOS="), std::string::npos) << got;
  EXPECT_EQ(got.find("vcs"), std::string::npos) << got;
  EXPECT_EQ(got.find("error:"), std::string::npos) << got;
}

TEST_F(Stamping, MainPackageInAnotherRepository) {
  std::string repo = dir + "/repo";
  STAMP_IN_CHILD(got, repo, repo, repo + "/other");
  EXPECT_EQ(got, "error: error obtaining VCS status: main package is in repository \"" + repo +
                     "/other\" but current directory is in repository \"" + repo +
                     "\"\n\tUse -buildvcs=false to disable VCS stamping.");
}

} // namespace
} // namespace load
