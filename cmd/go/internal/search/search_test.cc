// Package patterns: the "..." glob, cleaning, tree pruning, and GOPATH-mode expansion over
// the fixture Go root and GOPATH in tests/go/Inputs/patterns.
#include "cmd/go/internal/search/search.h"

#include "cmd/go/internal/cfg/cfg.h"
#include "golib/go/build/build.h"
#include "golib/os/os.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace search {
namespace {

using Lines = std::vector<std::string>;
// The path comes from the GO_TESTDATA macro, which the build must define as a string literal. The
// tests below compare whole lists and whole messages against this tree, so a package added to the
// fixture also has to be added to the expected lists.
const std::string kData = std::string(GO_TESTDATA) + "/patterns";

// Each row compiles one pattern and tries names on both sides of its boundary. The rows with NUL
// bytes give the length explicitly, since construction from a plain C string would stop at the
// first NUL: the 6 bytes of the pattern are a, NUL, a slash and three dots. They pin down that a
// NUL in the pattern or in the name makes the match fail.
TEST(MatchPattern, Table) {
  struct {
    std::string pattern;
    Lines match, noMatch;
  } cases[] = {
      {"net/...", {"net", "net/http", "net/http/cgi"}, {"network", "ne", "netx/y"}},
      {"./...", {".", "./a", "./a/b", "./vendor"}, {"./vendor/a", "./x/vendor/a"}},
      {"./vendor/...", {"./vendor/a", "./vendor/a/b", "./vendor"}, {"./x/vendor/a"}},
      {"./x/vendor/...", {"./x/vendor/a"}, {"./vendor/a"}},
      {"x/...", {"x", "x/vendor", "x/y"}, {"x/vendor/y", "xy"}},
      {"...", {"a", "a/b", "vendor"}, {"vendor/a", "a/vendor/b"}},
      {"a/...b", {"a/b", "a/xb", "a/x/b"}, {"a/x/vendor/b", "a/bc"}},
      {"a.b/c", {"a.b/c"}, {"axb/c", "a.b/c/d"}},
      {"a(b)[c]+", {"a(b)[c]+"}, {"abc", "a(b)c+"}},
      {std::string("a\0/...", 6), {}, {"a", std::string("a\0", 2), std::string("a\0/b", 4)}},
      {"a/...", {}, {std::string("a/\0", 3)}},
  };
  for (const auto& c : cases) {
    auto match = MatchPattern(c.pattern);
    for (const std::string& name : c.match)
      EXPECT_TRUE(match(name)) << c.pattern << " should match " << name;
    for (const std::string& name : c.noMatch)
      EXPECT_FALSE(match(name)) << c.pattern << " should not match " << name;
  }
}

// The predicate steers directory walks, so it has to accept the ancestors of a match too: "a" is
// accepted for "a/b/..." because the walk must pass through it to reach "a/b". For the literal
// "a/b" the answer turns false below the package itself, at "a/b/c".
TEST(TreeCanMatchPattern, Table) {
  struct {
    const char* pattern;
    Lines can, cannot;
  } cases[] = {
      {"a/b/...", {"a", "a/b", "a/b/c"}, {"a/c", "a/bc", "b", "ab"}},
      {"a/b", {"a", "a/b"}, {"a/b/c", "a/c", "ab"}},
      {"...", {"a", "x/y/z"}, {}},
  };
  for (const auto& c : cases) {
    auto can = TreeCanMatchPattern(c.pattern);
    for (const std::string& name : c.can)
      EXPECT_TRUE(can(name)) << c.pattern << " " << name;
    for (const std::string& name : c.cannot)
      EXPECT_FALSE(can(name)) << c.pattern << " " << name;
  }
}

TEST(CleanPatterns, Table) {
  EXPECT_EQ(CleanPatterns({}), Lines{"."});
  EXPECT_EQ(CleanPatterns({"./a/../b", "./.", "a//b", "example/...@latest", "x/../y@v1.0.0/./z",
                           "/abs//dir/", "../up/./x", "./a@b/../c"}),
            (Lines{"./b", ".", "a/b", "example/...@latest", "y@v1.0.0/./z", "/abs/dir", "../up/x",
                   "./c"}));
}

TEST(Predicates, Table) {
  for (const char* p : {"std", "cmd", "all"})
    EXPECT_TRUE(IsMetaPackage(p)) << p;
  EXPECT_FALSE(IsMetaPackage("std/x"));
  for (const char* p : {".", "..", "./x", "../x"})
    EXPECT_TRUE(IsRelativePath(p)) << p;
  // "..." begins with two dots but is a wildcard, not a parent directory; only "." and ".." alone,
  // or a slash after them, make a path relative.
  for (const char* p : {".x", "x/.", "/abs", "...", ".../x"})
    EXPECT_FALSE(IsRelativePath(p)) << p;
  EXPECT_TRUE(IsStandardImportPath("net/http"));
  EXPECT_TRUE(IsStandardImportPath("fmt"));
  EXPECT_FALSE(IsStandardImportPath("example.com/x"));
  // Only the first element is looked at, so the dot in "y.z" does not count.
  EXPECT_TRUE(IsStandardImportPath("x/y.z"));

  auto lit = NewMatch("a/b");
  auto wild = NewMatch("a/...");
  auto local = NewMatch("./x");
  EXPECT_TRUE(lit->IsLiteral());
  EXPECT_FALSE(wild->IsLiteral());
  EXPECT_FALSE(NewMatch("std")->IsLiteral());
  EXPECT_TRUE(NewMatch("std")->IsMeta());
  EXPECT_TRUE(local->IsLocal());
  EXPECT_TRUE(NewMatch("/abs")->IsLocal());
  EXPECT_FALSE(lit->IsLocal());

  lit->AddError(golib::errors::New("boom"));
  wild->AddError(golib::errors::New("boom"));
  EXPECT_EQ(lit->Errs[0].Error(), "a/b: boom");
  EXPECT_EQ(wild->Errs[0].Error(), "pattern a/...: boom");
  EXPECT_EQ(golib::errors::Unwrap(lit->Errs[0]).Error(), "boom");
}

class GopathTest : public ::testing::Test {
protected:
  // The matcher reads process-wide configuration, so the fixture saves it, installs its own and
  // puts the old values back in TearDown; otherwise later tests in the same process would walk the
  // fixture tree.
  void SetUp() override {
    saved_ = cfg::BuildContext;
    savedSrc_ = cfg::GOROOTsrc;
    golib::build::Context& c = cfg::BuildContext;
    // Starting from a default context keeps settings of the host's environment out of the results.
    c = golib::build::Context();
    c.GOOS = "linux";
    c.GOARCH = "ppc64le";
    c.Compiler = "kobgo";
    c.CgoEnabled = true;
    c.GOROOT = kData + "/goroot";
    c.GOPATH = kData + "/gopath";
    // GOROOTsrc is a variable of its own and does not follow a change of GOROOT, so both are set
    // together.
    cfg::GOROOTsrc = c.GOROOT + "/src";
  }
  void TearDown() override {
    cfg::BuildContext = saved_;
    cfg::GOROOTsrc = savedSrc_;
  }

  // Errors are reported without ending the test, and Pkgs is returned regardless, so the caller's
  // list comparison still runs and shows what was found.
  Lines pkgs(const std::string& pattern) {
    auto m = NewMatch(pattern);
    m->MatchPackages();
    for (const auto& e : m->Errs)
      ADD_FAILURE() << pattern << ": " << e.Error();
    return m->Pkgs;
  }

  golib::build::Context saved_;
  std::string savedSrc_;
};

TEST_F(GopathTest, MatchPackages) {
  // No dotted first element, nothing under cmd, no builtin, testdata, "." or "_" trees, and
  // no directory without Go files.
  EXPECT_EQ(pkgs("std"), (Lines{"fmt", "net", "net/http", "network", "runtime/cgo"}));
  EXPECT_EQ(pkgs("cmd"), (Lines{"cmd/go", "cmd/vendor/lib", "cmd/vet"}));
  EXPECT_EQ(pkgs("net/..."), (Lines{"net", "net/http"}));
  EXPECT_EQ(pkgs("a/b"), Lines{"a/b"});
  // Not the vendored package; a package of test files only is a package.
  EXPECT_EQ(pkgs("example.com/m/..."),
            (Lines{"example.com/m", "example.com/m/onlytests", "example.com/m/sub"}));

  // In the fixture the only package under runtime is runtime/cgo, which is left out when cgo is
  // off, so the result is empty. TearDown undoes the change.
  cfg::BuildContext.CgoEnabled = false;
  EXPECT_EQ(pkgs("runtime/..."), Lines{});
}

TEST_F(GopathTest, SymlinkWarning) {
  testing::internal::CaptureStderr();
  pkgs("example.com/...");
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "warning: ignoring symlink " + kData + "/gopath/src/example.com/m/link\n");

  // A literal pattern walks nothing.
  testing::internal::CaptureStderr();
  pkgs("example.com/m/link");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// Each matcher refuses the other's kind of pattern by adding an error to the match instead of
// stopping the process.
TEST_F(GopathTest, LocalPatternIsNotAPackagePattern) {
  auto m = NewMatch("./x/...");
  m->MatchPackages();
  ASSERT_EQ(m->Errs.size(), 1u);
  EXPECT_EQ(m->Errs[0].Error(),
            "pattern ./x/...: internal error: MatchPackages: ./x/... is not a valid package "
            "pattern");
  auto d = NewMatch("x/...");
  d->MatchDirs({});
  ASSERT_EQ(d->Errs.size(), 1u);
  EXPECT_EQ(d->Errs[0].Error(),
            "pattern x/...: internal error: MatchDirs: x/... is not a valid filesystem pattern");
}

TEST_F(GopathTest, WarnUnmatchedOncePerEmptyMatch) {
  testing::internal::CaptureStderr();
  // Of the three patterns one gives a warning: "nothing/..." has neither packages nor errors,
  // "./bad/..." has an error that already explains it, and "net/..." matched.
  auto matches = ImportPaths({"nothing/...", "./x/../bad/...", "net/..."}, {});
  std::string err = testing::internal::GetCapturedStderr();
  ASSERT_EQ(matches.size(), 3u);
  EXPECT_EQ(matches[1]->Pattern(), "./bad/...");
  EXPECT_FALSE(matches[1]->Errs.empty()); // the directory does not exist
  EXPECT_EQ(err, "go: warning: \"nothing/...\" matched no packages\n");
}

TEST_F(GopathTest, MatchDirs) {
  std::string root = kData + "/gopath/src/example.com/m";
  auto m = NewMatch(root + "/...");
  m->MatchDirs({});
  EXPECT_TRUE(m->Errs.empty());
  // The vendor tree is not matched by "...".
  EXPECT_EQ(m->Dirs, (Lines{root, root + "/onlytests", root + "/sub"}));

  auto outside = NewMatch(root + "/...");
  // The root lies in neither module root, which gives one error listing both roots.
  outside->MatchDirs({"/r1", "/r2"});
  ASSERT_EQ(outside->Errs.size(), 1u);
  EXPECT_EQ(outside->Errs[0].Error(),
            "pattern " + root + "/...: directory " + root + " is outside module roots (/r1, /r2)");
  EXPECT_EQ(outside->Dirs, m->Dirs); // the walk still runs

  // A literal local pattern is expected in Dirs exactly as it was written, "./" included.
  auto lit = NewMatch("./x");
  lit->MatchDirs({});
  EXPECT_EQ(lit->Dirs, Lines{"./x"});
}

// Runs in a child: the working directory is read once per process.
void relativePatternsInChild() {
  // Exit status 2 tells a failed chdir from a wrong result, which gives 1. The chdir has to come
  // before the first pattern call, which may read the working directory.
  if (chdir((kData + "/gopath/src/example.com/m").c_str()) != 0)
    std::exit(2);
  auto matches = ImportPathsQuiet({"./...", "./sub", "./nowhere/..."}, {});
  bool ok =
      matches.size() == 3 && matches[0]->Dirs == Lines{".", "./onlytests", "./sub"} &&
      matches[0]->Pkgs == Lines{"example.com/m", "example.com/m/onlytests", "example.com/m/sub"} &&
      matches[1]->Pkgs == Lines{"example.com/m/sub"} && matches[2]->Pkgs.empty();
  std::exit(ok ? 0 : 1);
}

TEST_F(GopathTest, RelativePatternsBecomeImportPaths) {
  // The child process takes the changed working directory with it when it exits, so the other
  // tests are unaffected.
  EXPECT_EXIT(relativePatternsInChild(), testing::ExitedWithCode(0), "");
}

TEST(InDir, LexicalAndThroughLinks) {
  EXPECT_EQ(InDir("/a/b", "/a/b"), ".");
  EXPECT_EQ(InDir("/a/b/c", "/a/b"), "c");
  // A trailing slash on dir makes no difference, while "/a/bc" is not inside "/a/b" because
  // prefixes end at element boundaries.
  EXPECT_EQ(InDir("/a/b/c", "/a/"), "b/c");
  EXPECT_EQ(InDir("/a/bc", "/a/b"), "");
  EXPECT_EQ(InDir("x", ""), "x");
  std::string m = kData + "/gopath/src/example.com/m";
  // The link points at sub, so neither path contains the other as text and the answer comes from
  // resolving the links, once on the path side and once on the directory side.
  EXPECT_EQ(InDir(m + "/link", m + "/sub"), ".");
  EXPECT_EQ(InDir(m + "/sub/sub.go", m + "/link"), "sub.go");
  EXPECT_EQ(InDir(m + "/link", m + "/vendor"), "");
}

} // namespace
} // namespace search
