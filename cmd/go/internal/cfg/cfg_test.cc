// The configuration as the go command computes it at start-up, from the process
// environment and the go environment file.
#include "cmd/go/internal/cfg/cfg.h"

#include "golib/os/os.h"

#include <gtest/gtest.h>

namespace {

namespace os = golib::os;

// Runs each test with the go variables of the host cleared and a go environment file of
// its own.
class Cfg : public ::testing::Test {
protected:
  // The variables are cleared before GOENV is pointed at the private file, so no host setting
  // decides a result. Only the path of that file is set here. It does not exist until a test calls
  // writeEnv, so a test that skips the call sees the defaults.
  void SetUp() override {
    for (const char* v : {"GOENV", "GOPATH", "GOPROXY", "GOPRIVATE", "GONOPROXY", "GONOSUMDB",
                          "CGO_ENABLED", "GOARCH", "GOOS", "GOFLAGS", "GOROOT", "GOEXPERIMENT"})
      (void)os::Unsetenv(v);
    auto [dir, err] = os::MkdirTemp("", "cfgtest");
    ASSERT_FALSE(err);
    dir_ = dir;
    file_ = dir_ + "/env";
    (void)os::Setenv("GOENV", file_);
    // Read before HOME is replaced, because TearDown restores it from here. With HOME at dir_, the
    // default GOPATH becomes dir_ + "/go".
    home_ = os::Getenv("HOME");
    (void)os::Setenv("HOME", dir_);
  }
  void TearDown() override {
    (void)os::RemoveAll(dir_);
    (void)os::Setenv("HOME", home_);
  }
  // Replaces the whole file. Call it before cfg::Init, since the cfg variables are filled in there
  // and a later write would not show in them.
  void writeEnv(std::string_view text) { ASSERT_FALSE(os::WriteFile(file_, text, 0644)); }

  std::string dir_, file_, home_;
};

// Of two entries for one key the later wins, and a value runs from the first "=" to the end of the
// line, so "GOVCS=a=b" gives "a=b".
TEST_F(Cfg, EnvFileLines) {
  writeEnv("GOPROXY=\n"
           " GOPRIVATE=blank.example\n"
           "#GOPRIVATE=comment.example\n"
           "goprivate=lower.example\n"
           "GOPRIVATE=first.example\n"
           "GOPRIVATE=later.example\n"
           "GOVCS=a=b\n"
           "NOEQUALS\n");
  cfg::Init();
  EXPECT_EQ(cfg::GOPRIVATE, "later.example");
  EXPECT_EQ(cfg::GONOPROXY, "later.example"); // GOPRIVATE is its default
  EXPECT_EQ(cfg::GONOSUMDB, "later.example");
  EXPECT_EQ(cfg::GOVCS, "a=b");
  EXPECT_EQ(cfg::GOPROXY, "https://proxy.kob.example,direct"); // empty in the file
  // Getenv returns the bare setting, while cfg::GOPROXY has the built-in default filled in for an
  // empty one.
  EXPECT_EQ(cfg::Getenv("GOPROXY"), "");

  // The process environment wins; an empty process value falls through to the file.
  (void)os::Setenv("GOPRIVATE", "");
  (void)os::Setenv("GONOPROXY", "np.example");
  cfg::Init();
  EXPECT_EQ(cfg::GOPRIVATE, "later.example");
  EXPECT_EQ(cfg::GONOPROXY, "np.example");
}

// The three sources of the path: GOENV itself, the word "off", and the user configuration
// directory when GOENV is unset.
TEST_F(Cfg, EnvFileLocation) {
  EXPECT_EQ(cfg::EnvFile().value, file_);
  (void)os::Setenv("GOENV", "off");
  auto [path, err] = cfg::EnvFile();
  ASSERT_TRUE(err);
  EXPECT_EQ(err.Error(), "GOENV=off");
  // The file does hold a GOPRIVATE entry, but with GOENV=off it is not consulted, so the variable
  // stays empty.
  writeEnv("GOPRIVATE=x.example\n");
  cfg::Init();
  EXPECT_EQ(cfg::GOPRIVATE, "");

  (void)os::Unsetenv("GOENV");
  (void)os::Setenv("XDG_CONFIG_HOME", dir_ + "/conf");
  EXPECT_EQ(cfg::EnvFile().value, dir_ + "/conf/go/env");
  (void)os::Unsetenv("XDG_CONFIG_HOME");
}

// GOMODCACHE and SumdbDir derive from GOPATH, so a missing HOME empties them too.
TEST_F(Cfg, GopathDefault) {
  cfg::Init();
  EXPECT_EQ(cfg::BuildContext.GOPATH, dir_ + "/go");
  EXPECT_EQ(cfg::GOMODCACHE, dir_ + "/go/pkg/mod");
  EXPECT_EQ(cfg::GoPathError, "");

  (void)os::Setenv("HOME", "");
  cfg::Init();
  EXPECT_EQ(cfg::BuildContext.GOPATH, "");
  EXPECT_EQ(cfg::GoPathError, "HOME is not set");
  EXPECT_EQ(cfg::GOMODCACHE, "");
  EXPECT_EQ(cfg::SumdbDir, "");

  (void)os::Setenv("HOME", dir_);
  (void)os::Setenv("GOROOT", dir_ + "/go/");
  // The trailing slash of GOROOT is dropped first. The result, dir_ + "/go", then equals the
  // default GOPATH, which is refused for that reason.
  cfg::Init();
  EXPECT_EQ(cfg::GOROOT, dir_ + "/go");
  EXPECT_EQ(cfg::GoPathError, "cannot set GOROOT as GOPATH");
}

// A null entry means the variable is unset. Without GOARCH the build is native and cgo is on
// unless the value is "0"; for amd64 it is a cross build and only "1" turns cgo on. The word
// "true" counts as no setting, so it gives the default in both.
TEST_F(Cfg, Cgo) {
  struct {
    const char *goarch, *cgo;
    bool want;
  } cases[] = {
      {nullptr, nullptr, true},  {nullptr, "0", false},    {nullptr, "true", true},
      {"amd64", nullptr, false}, {"amd64", "true", false}, {"amd64", "1", true},
  };
  for (const auto& c : cases) {
    c.goarch ? (void)os::Setenv("GOARCH", c.goarch) : (void)os::Unsetenv("GOARCH");
    c.cgo ? (void)os::Setenv("CGO_ENABLED", c.cgo) : (void)os::Unsetenv("CGO_ENABLED");
    cfg::Init();
    EXPECT_EQ(cfg::BuildContext.CgoEnabled, c.want)
        << (c.goarch ? c.goarch : "-") << " " << (c.cgo ? c.cgo : "-");
  }
  // The last row left GOARCH at amd64, which selects GOAMD64; after the Unsetenv below, the host's
  // GOPPC64 applies.
  EXPECT_EQ(cfg::GetArchEnv(), (std::pair<std::string, std::string>{"GOAMD64", "v1"}));
  (void)os::Unsetenv("GOARCH");
  cfg::Init();
  EXPECT_EQ(cfg::GetArchEnv(), (std::pair<std::string, std::string>{"GOPPC64", "power8"}));
}

// The setting edits the baseline instead of replacing it: "nofieldtrack,unified" takes fieldtrack
// out and adds unified, so one tool tag remains.
TEST_F(Cfg, Experiments) {
  cfg::Init();
  EXPECT_EQ(cfg::GOEXPERIMENT, "fieldtrack");
  EXPECT_EQ(cfg::BuildContext.ToolTags, std::vector<std::string>{"goexperiment.fieldtrack"});
  writeEnv("GOEXPERIMENT=nofieldtrack,unified\n");
  cfg::Init();
  EXPECT_EQ(cfg::BuildContext.ToolTags, std::vector<std::string>{"goexperiment.unified"});
  EXPECT_FALSE(cfg::ExperimentErr);
  (void)os::Setenv("GOEXPERIMENT", "frob");
  cfg::Init();
  ASSERT_TRUE(cfg::ExperimentErr);
  EXPECT_EQ(cfg::ExperimentErr.Error(), "unknown GOEXPERIMENT frob");
}

// Keys must match in full, so "GOPPC" is refused although GOPPC64 is known. The panic happens in
// the child process of the death test, and the other tests go on.
TEST(CfgDeath, UnknownGetenvKey) {
  EXPECT_TRUE(cfg::CanGetenv("GOPPC64"));
  EXPECT_FALSE(cfg::CanGetenv("GOPPC"));
  EXPECT_EQ(cfg::Getenv("CGO_test_ALLOW"), os::Getenv("CGO_test_ALLOW"));
  EXPECT_DEATH(cfg::Getenv("FOO"), "internal error: invalid Getenv FOO");
}

} // namespace
