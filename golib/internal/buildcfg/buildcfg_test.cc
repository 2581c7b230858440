// The toolchain's configuration: release tags that end in a go-directive version, the
// GOEXPERIMENT parser, the default GOPATH rules and the standard packages of a Go root.
#include "golib/internal/buildcfg/buildcfg.h"

#include "golib/os/os.h"
#include "golib/path/filepath/filepath.h"
#include "x/mod/modfile/modfile.h"

#include <gtest/gtest.h>

namespace golib::buildcfg {
namespace {

TEST(BuildcfgTest, ReleaseTagsEndInTheLanguageVersion) {
  auto tags = ReleaseTags();
  ASSERT_GE(tags.size(), 18u);
  EXPECT_EQ(tags.front(), "go1.1");
  // This ties the digits that ReleaseTags parses back to the constant: a wrong minor number would
  // end the list on another tag.
  EXPECT_EQ(tags.back(), GoVersion);
  // The last tag is "go" and a version that a main module's go directive accepts.
  EXPECT_EQ(tags.back().substr(0, 2), "go");
  EXPECT_TRUE(modfile::IsGoVersion(tags.back().substr(2)));
  // One character more than GoVersion is compared, so the version text must hold it as a whole
  // word; "go1.180" would not pass for "go1.18".
  EXPECT_EQ(Version.substr(0, GoVersion.size() + 1), std::string(GoVersion) + " ");
}

TEST(BuildcfgTest, ParsesGOEXPERIMENT) {
  struct Case {
    const char* value;
    const char* list; // enabled, comma-joined; nullptr for an error
    const char* text;
  };
  // The list column follows the order of the experiment table, not the order typed, and the text
  // column holds only differences from the baseline. "unified,nounified" therefore ends with no
  // text, since the later element wins.
  const Case cases[] = {
      {"", "fieldtrack", ""},
      {"fieldtrack", "fieldtrack", ""},
      {"nofieldtrack", "", "nofieldtrack"},
      {"unified,,arenas", "arenas,fieldtrack,unified", "arenas,unified"},
      {"none,unified", "unified", "nofieldtrack,unified"},
      {"unified,nounified", "fieldtrack", ""},
      {"nosuch", nullptr, "unknown GOEXPERIMENT nosuch"},
      {"fieldtrack,bogus", nullptr, "unknown GOEXPERIMENT bogus"},
  };
  for (const Case& c : cases) {
    auto [f, err] = ParseGOEXPERIMENT("linux", "ppc64le", c.value);
    if (!c.list) {
      ASSERT_TRUE(err) << c.value;
      EXPECT_EQ(err.Error(), c.text);
      continue;
    }
    ASSERT_FALSE(err) << c.value << ": " << err.Error();
    std::string list;
    for (const auto& n : f.List())
      list += (list.empty() ? "" : ",") + n;
    EXPECT_EQ(list, c.list) << c.value;
    EXPECT_EQ(f.String(), c.text) << c.value;
  }
  EXPECT_TRUE(Baseline().Enabled(DefaultGOEXPERIMENT));
}

class TempDirTest : public ::testing::Test {
protected:
  void SetUp() override { dir_ = os::MkdirTemp("", "buildcfg").value; }
  void TearDown() override { os::RemoveAll(dir_); }
  // Makes the parent directories first. A failed ASSERT here leaves only this helper, not the test
  // that called it.
  void Write(const std::string& rel) {
    std::string p = filepath::Join(dir_, rel);
    ASSERT_FALSE(os::MkdirAll(filepath::Dir(p), os::FileMode(0777)));
    ASSERT_FALSE(os::WriteFile(p, "package x\n", 0666));
  }
  std::string dir_;
};

TEST_F(TempDirTest, DefaultGOPATHIsGoUnderHome) {
  std::string home = os::Getenv("HOME");
  os::Setenv("HOME", dir_);
  EXPECT_EQ(DefaultGOPATH(), filepath::Join(dir_, "go"));
  os::Setenv("HOME", "");
  EXPECT_EQ(DefaultGOPATH(), "");
  // The environment belongs to the whole process, so the old HOME goes back for the tests that
  // follow.
  os::Setenv("HOME", home);
  EXPECT_EQ(DefaultGOROOT(), filepath::Clean(DefaultGOROOT()));
}

TEST_F(TempDirTest, StdPackagesOfAGoRoot) {
  // "os" holds only a hidden directory, "empty" only a README and "internal" no .go file of its
  // own, so none of the three is expected; doc.txt lies beside a .go file and changes nothing.
  for (const char* f :
       {"src/fmt/print.go", "src/net/http/client.go", "src/net/http/doc.txt", "src/cmd/go/main.go",
        "src/vendor/x/y.go", "src/fmt/testdata/a.go", "src/_skip/a.go", "src/internal/cpu/cpu.go",
        "src/os/.hidden/a.go", "src/empty/README"})
    Write(f);
  auto [pkgs, err] = StdPackages(dir_);
  ASSERT_FALSE(err);
  EXPECT_EQ(pkgs, (std::vector<std::string>{"fmt", "internal/cpu", "net/http"}));
  // A Go root without src passes on the error of ReadDir, still recognizable as "not exist".
  EXPECT_TRUE(os::IsNotExist(StdPackages(filepath::Join(dir_, "none")).err));
}

} // namespace
} // namespace golib::buildcfg
