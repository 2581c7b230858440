/*
 * Checks the mangling schemes against a table, then the probing, first with the built driver and
 * then with shell scripts that act as one. The fixture gives each test its own temporary directory
 * for the scripts, the probe file and what a script saved. ToSymbolFunc deletes its probe before
 * it returns, so the scripts copy the file's name and text for the test to read afterwards.
 */
#include "cmd/internal/pkgpath/pkgpath.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace {

TEST(Pkgpath, Schemes) {
  struct {
    const char* in;
    std::string v1, v2, v3;
  } cases[] = {
      {"a.b/c", "a_b_c", "a.x2eb..z2fc", "a_0b_1c"},
      {"plain", "plain", "plain", "plain"},
      {"x_y", "x_y", "x_y", "x__y"},
      {"l\xc3\xa4ufer", "l_ufer", "l..u00e4ufer", "l_u00e4ufer"},
      {"g\xf0\x9f\x98\x80", "g_", "g..U0001f600", "g_U0001f600"},
      {"a-b;c", "a_b_c", "a..z2db..z3bc", "a_x2db_cc"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pkgpath::toSymbolV1(c.in), c.v1) << c.in;
    EXPECT_EQ(pkgpath::toSymbolV2(c.in), c.v2) << c.in;
    EXPECT_EQ(pkgpath::toSymbolV3(c.in), c.v3) << c.in;
  }
}

class Probe : public ::testing::Test {
protected:
  void SetUp() override {
    std::string tmpl = ::testing::TempDir() + "pkgpathXXXXXX";
    // mkdtemp replaces the six X's in place, so the directory's name is known only after the call.
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

  // A stand-in driver that keeps the probe's name and text and prints out.
  std::string Driver(const std::string& name, const std::string& out, int status = 0) {
    std::string path = dir_ + "/" + name;
    // The loop leaves the last argument in last, which is where ToSymbolFunc puts the probe's
    // path. The paths and out are placed inside single quotes in the script, so they must hold
    // none themselves.
    std::ofstream(path) << "#!/bin/sh\nfor a; do last=$a; done\n"
                        << "printf '%s' \"$last\" > '" << dir_ << "/probe-name'\n"
                        << "cp \"$last\" '" << dir_ << "/probe-text'\n"
                        << "printf '%s\\n' '" << out << "'\nexit " << status << "\n";
    // The script is run directly as a command and needs the execute bit.
    chmod(path.c_str(), 0755);
    return path;
  }
  std::string Read(const std::string& name) {
    std::ifstream in(dir_ + "/" + name);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  std::string dir_;
};

TEST_F(Probe, InstalledDriverUsesSchemeThree) {
  std::string tc = dir_ + "/tc";
  mkdir(tc.c_str(), 0755);
  ASSERT_EQ(symlink(KOB_FAKES "/goproper", (tc + "/goproper").c_str()), 0);
  const char* old = std::getenv("COMPILER_PATH");
  // The value is copied because setenv may invalidate the pointer getenv returned.
  std::string saved = old ? old : "";
  setenv("COMPILER_PATH", tc.c_str(), 1);
  auto [f, err] = pkgpath::ToSymbolFunc(KOB_STAGE_BIN "/kobgo", dir_);
  // The environment is restored before the assertions, since a failing ASSERT leaves the test at
  // once. An unset variable is unset again, not made empty.
  if (old)
    setenv("COMPILER_PATH", saved.c_str(), 1);
  else
    unsetenv("COMPILER_PATH");
  ASSERT_FALSE(err) << err.Error();
  EXPECT_EQ(f("a.b/c"), "a_0b_1c");
}

TEST_F(Probe, StandInDrivers) {
  auto [v2, err2] = pkgpath::ToSymbolFunc(Driver("v2", "\tcall go.l..u00e4ufer.Run"), dir_);
  ASSERT_FALSE(err2) << err2.Error();
  EXPECT_EQ(v2("a.b/c"), "a.x2eb..z2fc");

  std::string name = Read("probe-name");
  EXPECT_TRUE(name.starts_with(dir_ + "/")) << name;
  EXPECT_TRUE(name.ends_with("_kobgo_manglechck.go")) << name;
  std::string text = Read("probe-text");
  EXPECT_EQ(text, "\npackage l\xc3\xa4ufer\nfunc Run(x int) int {\n  return 1\n}\n");
  EXPECT_EQ(text.size(), 52u);
  struct stat st;
  // A failing stat shows that the probe is gone after a successful run.
  EXPECT_NE(stat(name.c_str(), &st), 0) << "probe file left behind";

  auto [v1, err1] = pkgpath::ToSymbolFunc(Driver("v1", "go.l__ufer.Run"), dir_);
  ASSERT_FALSE(err1) << err1.Error();
  EXPECT_EQ(v1("a.b/c"), "a_b_c");

  std::string none = Driver("none", "nothing known");
  auto [f, err] = pkgpath::ToSymbolFunc(none, dir_);
  ASSERT_TRUE(err);
  EXPECT_EQ(err.Error(), none + ": unrecognized mangling scheme");

  // The output holds the scheme 3 symbol, but the exit status of 3 must win over it.
  auto [g, ferr] = pkgpath::ToSymbolFunc(Driver("fails", "go_0l_u00e4ufer.Run", 3), dir_);
  ASSERT_TRUE(ferr);
  EXPECT_EQ(ferr.Error(), "exit status 3");
  // Driver's script has overwritten probe-name, so this checks the file of the failed run.
  EXPECT_NE(stat(Read("probe-name").c_str(), &st), 0) << "probe file left behind";

  // The temporary file cannot be created in a missing directory, so the error comes before the
  // driver is started.
  auto [h, derr] = pkgpath::ToSymbolFunc(none, dir_ + "/missing");
  EXPECT_TRUE(derr);
}

} // namespace
