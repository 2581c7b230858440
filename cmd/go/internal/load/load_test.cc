// The package record: its errors and their texts and JSON form, the record's JSON form,
// per-package tool flags, and the helpers over packages.
#include "cmd/go/internal/load/flag.h"
#include "cmd/go/internal/load/load.h"
#include "cmd/go/internal/load/pkg.h"

#include "cmd/go/internal/cfg/cfg.h"
#include "golib/encoding/json/json.h"

#include <gtest/gtest.h>

namespace load {
namespace {

using Lines = std::vector<std::string>;
using golib::errors::New;

// Builds an error record whose message is always "message", so a test varies only the stack, the
// position and the print-stack flag. IsImportCycle and Hard keep their defaults.
std::shared_ptr<PackageError> perr(Lines stack, std::string pos, bool always = false) {
  auto e = std::make_shared<PackageError>();
  e->ImportStack = std::move(stack);
  e->Pos = std::move(pos);
  e->Err = New("message");
  e->alwaysPrintStack = always;
  return e;
}

// Each case picks one branch of PackageError::Error. With both a position and a stack, the
// position alone is printed unless alwaysPrintStack is set. The stack is printed without the flag
// when there is no position to show, and the flag has no effect when the stack is empty.
TEST(PackageError, Text) {
  struct {
    std::shared_ptr<PackageError> e;
    const char* want;
  } cases[] = {
      {perr({"a", "b"}, "x.go:3:1"), "x.go:3:1: message"},
      {perr({"a", "b"}, "x.go:3:1", true), "package a\n\timports b\n\tx.go:3:1: message"},
      {perr({"a", "b"}, ""), "package a\n\timports b: message"},
      {perr({}, "x.go:3:1", true), "x.go:3:1: message"},
      {perr({}, ""), "message"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.e->Error(), c.want);
}

TEST(PackageError, JSONHasExactlyThreeMembers) {
  auto e = perr({"a", "b"}, "x.go:3:1");
  // IsImportCycle and Hard are set to true so that their absence from the text shows they are left
  // out by design and not because they hold zero values.
  e->IsImportCycle = true;
  e->Hard = true;
  auto [text, err] = golib::json::Marshal(*e);
  ASSERT_FALSE(err) << err.Error();
  // Comparing the whole text pins the member order as well as the member set, and shows Err
  // written as a plain string.
  EXPECT_EQ(text, R"({"ImportStack":["a","b"],"Pos":"x.go:3:1","Err":"message"})");
}

TEST(PackageError, SetPosShortensTheFileName) {
  PackageError e;
  // An empty position list returns early and leaves Pos as it was, here empty.
  e.setPos({});
  EXPECT_EQ(e.Pos, "");
  golib::token::Position pos;
  pos.Filename = "/nowhere/x.go";
  pos.Line = 3;
  pos.Column = 1;
  // The second position differs only in its line, 9 instead of 3, so the expected suffix ":3:1"
  // holds only if the first position is the one used.
  golib::token::Position second = pos;
  second.Line = 9;
  e.setPos({pos, second});
  // Only the suffix is compared because the directory part goes through base::ShortPath and may
  // come out in another form.
  EXPECT_TRUE(golib::strings::HasSuffix(e.Pos, "x.go:3:1")) << e.Pos;
}

TEST(PackageRecord, JSONLeavesOutEmptyFields) {
  Package p;
  p.ImportPath = "a";
  p.Name = "a";
  p.Goroot = true;
  p.Imports = {"b"};
  // Fields under Internal are filled in to show that they never reach the JSON text. The public
  // Dir, left empty, must be missing too.
  p.Internal.CmdlinePkg = true;
  p.Internal.Gcflags = {"-N"};
  p.Error = perr({"a"}, "");
  p.Module = std::make_shared<modinfo::ModulePublic>();
  p.Module->Path = "example.com/m";
  p.Module->Main = true;
  auto [text, err] = golib::json::Marshal(p);
  ASSERT_FALSE(err) << err.Error();
  EXPECT_EQ(text, R"({"ImportPath":"a","Name":"a","Module":{"Path":"example.com/m","Main":true},)"
                  R"("Goroot":true,"Imports":["b"],)"
                  R"("Error":{"ImportStack":["a"],"Pos":"","Err":"message"}})");
  // Viewed through its PackagePublic base, the same object is marshalled by the other Describe.
  // Both share one field list, so the two texts must be identical.
  auto [pub, perr2] = golib::json::Marshal(static_cast<const PackagePublic&>(p));
  ASSERT_FALSE(perr2);
  EXPECT_EQ(pub, text);
}

TEST(PackageRecord, NoGoErrorTexts) {
  Package p;
  p.Dir = "/d";
  // The error keeps a pointer to p and works out its text on each call, so the changes to p below
  // alter what the same e reports. They also show the precedence: ignored files outrank test
  // files, which outrank having no files.
  NoGoError e(&p);
  EXPECT_EQ(e.Error(), "no Go files in /d");
  p.XTestGoFiles = {"x_test.go"};
  EXPECT_EQ(e.Error(), "no non-test Go files in /d");
  p.IgnoredGoFiles = {"y.go"};
  EXPECT_EQ(e.Error(), "build constraints exclude all Go files in /d");
  EXPECT_EQ(EmbedError("*.txt", New("no matching files found")).Error(),
            "pattern *.txt: no matching files found");
  EXPECT_EQ(MainPackageError("x/y").Error(), "package x/y is not a main package");
}

TEST(PackageRecord, ImportErrorfNamesThePath) {
  golib::error e = ImportErrorf("x/y", "cannot find package %q", "x/y");
  std::shared_ptr<const ImportPathError> ipe;
  // The import path has to be recoverable from the generic error by type, not just readable in its
  // message.
  ASSERT_TRUE(golib::errors::As(e, &ipe));
  EXPECT_EQ(ipe->ImportPath(), "x/y");
  EXPECT_EQ(e.Error(), "cannot find package \"x/y\"");
  // A path that reads differently once quoted is named by its quoted form.
  EXPECT_EQ(ImportErrorf("\"x\"", "invalid import path %q", "\"x\"").Error(),
            "invalid import path \"\\\"x\\\"\"");
  // The message must contain the path it is about. A format that leaves it out ends the process,
  // so a caller's mistake shows up at once.
  EXPECT_DEATH(ImportErrorf("x/y", "something else"),
               "path \"x/y\" not in error \"something else\"");
}

TEST(PackageRecord, Methods) {
  Package p;
  p.ImportPath = "a/b";
  EXPECT_EQ(p.Desc(), "a/b");
  p.ForTest = "a/b";
  EXPECT_EQ(p.Desc(), "a/b [a/b.test]");

  p.Dir = "/d";
  p.GoFiles = {"z.go"};
  p.CgoFiles = {"c.go"};
  p.IgnoredGoFiles = {"i.go"};
  p.CFiles = {"c.c"};
  p.TestGoFiles = {"a_test.go"};
  p.XTestGoFiles = {"x_test.go"};
  // Three cases in one list: "c.c" is already among CFiles and is dropped, the second "data.txt"
  // repeats an embedded file and is dropped, and "sub/z.go" stays although a "z.go" is listed,
  // since the two paths differ.
  p.EmbedFiles = {"c.c", "data.txt", "sub/z.go", "data.txt"};
  EXPECT_EQ(p.AllFiles(), (Lines{"z.go", "c.go", "i.go", "c.c", "a_test.go", "x_test.go",
                                 "data.txt", "sub/z.go"}));
  // The Internal...Files lists are sorted by full path, whatever the order of the source lists.
  // This one has neither the ignored i.go nor the external test file x_test.go.
  EXPECT_EQ(p.InternalGoFiles(), (Lines{"/d/a_test.go", "/d/c.go", "/d/z.go"}));
  EXPECT_EQ(p.InternalXGoFiles(), (Lines{"/d/x_test.go"}));
  EXPECT_EQ(p.InternalAllGoFiles(),
            (Lines{"/d/a_test.go", "/d/c.go", "/d/i.go", "/d/x_test.go", "/d/z.go"}));
  EXPECT_TRUE(p.UsesCgo());
  EXPECT_FALSE(p.UsesSwig());

  ImportStack s;
  EXPECT_EQ(s.Top(), "");
  s.Push("a");
  s.Push("b");
  // The copy must be independent: popping t leaves "b" on top of s.
  ImportStack t = s.Copy();
  t.Pop();
  EXPECT_EQ(s.Top(), "b");
  EXPECT_EQ(t.Top(), "a");
  EXPECT_TRUE(t.shorterThan(s));
  EXPECT_FALSE(s.shorterThan(t));
  // Now s is {a, b} and t is {a, c}. With equal lengths the first differing element decides, and
  // "b" sorts before "c". Two equal stacks are not shorter than each other.
  t.Push("c");
  EXPECT_TRUE(s.shorterThan(t));
  EXPECT_FALSE(s.shorterThan(s.Copy()));
}

TEST(PackageRecord, DefaultExecName) {
  // The module setting is a process-wide global, so it is saved here and put back after the table
  // for the tests that follow.
  bool saved = cfg::ModulesEnabled;
  struct {
    const char* path;
    bool modules;
    const char* want;
  } cases[] = {
      {"example.com/x/v2", true, "x"},
      {"example.com/x/v2", false, "v2"},
      {"example.com/x/v1", true, "v1"},
      {"example.com/x/v0", true, "v0"},
      {"example.com/x/v10", true, "x"},
      {"example.com/x/v2x", true, "v2x"},
      {"v2", true, "v2"},
      {"cmd/go", true, "go"},
  };
  for (const auto& c : cases) {
    cfg::ModulesEnabled = c.modules;
    Package p;
    p.ImportPath = c.path;
    EXPECT_EQ(p.DefaultExecName(), c.want) << c.path;
  }
  cfg::ModulesEnabled = saved;
  Package files;
  files.ImportPath = "command-line-arguments";
  files.Internal.CmdlineFiles = true;
  // With no GoFiles the name comes from the first cgo file, stripped of its directory and ".go".
  // Once GoFiles is filled in below, it takes over.
  files.CgoFiles = {"dir/tool.go"};
  EXPECT_EQ(files.DefaultExecName(), "tool");
  files.GoFiles = {"main.go"};
  EXPECT_EQ(files.DefaultExecName(), "main");
}

// Makes a minimal record. The cmdline argument matters to the flag tests, because a setting
// without a pattern applies only to packages named on the command line; dir matters to relative
// patterns.
Package pkg(std::string path, bool cmdline, std::string dir = "") {
  Package p;
  p.ImportPath = std::move(path);
  p.Dir = std::move(dir);
  p.Internal.CmdlinePkg = cmdline;
  return p;
}

// Settings do not add up: for each package the last one that matches replaces the rest. With
// "all=-l" then "-N", the command-line package gets only -N, while dep is not matched by "-N" and
// falls back to -l. An empty or blank setting still counts as a match and so clears the flags.
// Quotes keep "a b" as one argument.
TEST(PerPackageFlag, LastMatchingSettingWins) {
  Package cmdline = pkg("x/main", true), dep = pkg("x/dep", false);
  struct {
    Lines settings;
    Lines cmdline, dep;
  } cases[] = {
      {{"-N", "all=-l"}, {"-l"}, {"-l"}},
      {{"all=-l", "-N"}, {"-N"}, {"-l"}},
      {{"-N", ""}, {}, {}},
      {{"-N", "  "}, {}, {}},
      {{"x/dep=-m -l", "-N"}, {"-N"}, {"-m", "-l"}},
      {{"x/...=-S"}, {"-S"}, {"-S"}},
      {{"-N 'a b'"}, {"-N", "a b"}, {}},
  };
  for (const auto& c : cases) {
    // A new flag for each case, since set keeps adding to the settings already recorded.
    PerPackageFlag f;
    EXPECT_FALSE(f.Present());
    for (const std::string& s : c.settings)
      ASSERT_FALSE(f.set(s, "/cwd")) << s;
    EXPECT_TRUE(f.Present());
    // The flag prints as the text of its latest setting, pattern included.
    EXPECT_EQ(f.String(), c.settings.back());
    EXPECT_EQ(f.For(&cmdline), c.cmdline) << golib::strings::Join(c.settings, " | ");
    EXPECT_EQ(f.For(&dep), c.dep) << golib::strings::Join(c.settings, " | ");
  }
}

TEST(PerPackageFlag, StoredOnEveryPackageBelowTheRoots) {
  Package root = pkg("x/main", true), dep = pkg("x/dep", false);
  root.Internal.Imports = {&dep};
  ASSERT_FALSE(BuildGcflags.set("-N", "/cwd"));
  ASSERT_FALSE(BuildLdflags.set("all=-s", "/cwd"));
  // Only the root is passed in, and dep is reached through Internal.Imports. Dep gets -s from
  // "all=-s" but nothing from "-N", because it was not named on the command line.
  setToolFlags({&root});
  // The flags are globals, so they are reset for later tests. The values checked below were
  // already stored on the packages and are not affected.
  BuildGcflags = PerPackageFlag();
  BuildLdflags = PerPackageFlag();
  EXPECT_EQ(root.Internal.Gcflags, Lines{"-N"});
  EXPECT_EQ(dep.Internal.Gcflags, Lines{});
  EXPECT_EQ(root.Internal.Ldflags, Lines{"-s"});
  EXPECT_EQ(dep.Internal.Ldflags, Lines{"-s"});
  EXPECT_EQ(dep.Internal.Asmflags, Lines{});
}

TEST(PerPackageFlag, Errors) {
  PerPackageFlag f;
  EXPECT_EQ(f.set("=x", "/cwd").Error(), "missing <pattern> in <pattern>=<value>");
  // Text that does not start with a dash is read as a pattern and needs "=value"; a bare "-N" in
  // the tests above needs none.
  EXPECT_EQ(f.set("x", "/cwd").Error(), "missing =<value> in <pattern>=<value>");
  EXPECT_TRUE(f.set("all='unterminated", "/cwd"));
}

// Patterns starting with "." or ".." are compared with a package's directory relative to /cwd,
// while the others go by import path or by the Standard mark. So "./b" finds the package in
// /cwd/b, and "./..." passes over the one below /cwd/vendor.
TEST(PerPackageFlag, MatchPackagePatterns) {
  Package here = pkg("a", false, "/cwd"), below = pkg("a/b", false, "/cwd/b"),
          above = pkg("c", false, "/other"), vendored = pkg("v", false, "/cwd/vendor/v");
  here.Standard = true;
  Package cmd = pkg("cmd/go", false, "/goroot/src/cmd/go");
  // Command packages are marked Standard as well, which is why "std" must match cmd/go while "cmd"
  // must not match the other standard package.
  cmd.Standard = true;
  struct {
    const char* pattern;
    std::vector<const Package*> yes, no;
  } cases[] = {
      {".", {&here}, {&below, &above}},
      {"./b", {&below}, {&here}},
      {"./...", {&here, &below}, {&above, &vendored}},
      {"../other", {&above}, {&here}},
      {"all", {&here, &above, &cmd}, {}},
      {"std", {&here, &cmd}, {&below}},
      {"cmd", {&cmd}, {&here}},
      {"a/...", {&here, &below}, {&above}},
  };
  for (const auto& c : cases) {
    PackageMatcher m = MatchPackage(c.pattern, "/cwd");
    for (const Package* p : c.yes)
      EXPECT_TRUE(m(p)) << c.pattern << " " << p->ImportPath;
    for (const Package* p : c.no)
      EXPECT_FALSE(m(p)) << c.pattern << " " << p->ImportPath;
  }
}

TEST(Helpers, InstallTargetDirAndSafeArg) {
  Package vet = pkg("cmd/vet", false), gocmd = pkg("cmd/go", false);
  vet.Goroot = gocmd.Goroot = true;
  vet.Name = gocmd.Name = "main";
  EXPECT_EQ(InstallTargetDir(&vet), ToTool);
  EXPECT_EQ(InstallTargetDir(&gocmd), ToBin);
  // A copy of vet that differs only in Goroot, showing that the "cmd/" path and the name "main"
  // are not enough for the tool directory.
  Package notGoroot = vet;
  notGoroot.Goroot = false;
  EXPECT_EQ(InstallTargetDir(&notGoroot), ToBin);
  // Neither Goroot nor Name is set here, so the result rests on the import path prefix alone.
  Package stale = pkg("code.kob.example/p/go.tools/cmd/vet", false);
  EXPECT_EQ(InstallTargetDir(&stale), StalePath);

  // Only the first byte decides. The last entry is a two-byte UTF-8 letter, accepted because its
  // first byte is 0x80 or above.
  for (const char* ok : {"a", "Z/x", "0", ".x", "_x", "/abs", "\xC3\xA9"})
    EXPECT_TRUE(SafeArg(ok)) << ok;
  for (const char* bad : {"", "-x", "@file", " x", "+x", "=x"})
    EXPECT_FALSE(SafeArg(bad)) << bad;
}

TEST(Helpers, FindVendor) {
  using R = std::pair<size_t, bool>;
  // The index is that of the last "vendor" element itself, after its slash: the final "/vendor/"
  // starts at 10, giving 11. A "vendor" with nothing after it, or one that merely begins a longer
  // element, does not count; the index is then 0 and only the flag tells this from a path starting
  // with "vendor/".
  EXPECT_EQ(FindVendor("a/vendor/b/vendor/c"), R(11, true));
  EXPECT_EQ(FindVendor("vendor/c"), R(0, true));
  EXPECT_EQ(FindVendor("a/vendor"), R(0, false));
  EXPECT_EQ(FindVendor("a/vendors/b"), R(0, false));
}

// LinkerDeps reads global build settings, so the fixture pins them to known values and restores
// them; otherwise the results would depend on the machine running the tests.
class LinkerDepsTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The order of values here must match both the std::tie in TearDown and the type of saved_.
    // Several members share a type, so a swapped pair would still compile.
    saved_ = {cfg::BuildContext.CgoEnabled, cfg::Goos,      cfg::Goarch,
              cfg::BuildBuildmode,          cfg::BuildRace, cfg::BuildLinkshared};
    cfg::BuildContext.CgoEnabled = true;
    cfg::Goos = "linux";
    // None of the conditions that force external linking holds for this system, architecture and
    // default build mode, so the starting list is just "runtime".
    cfg::Goarch = "ppc64le";
    cfg::BuildBuildmode = "default";
    cfg::BuildRace = false;
    cfg::BuildLinkshared = false;
  }
  void TearDown() override {
    std::tie(cfg::BuildContext.CgoEnabled, cfg::Goos, cfg::Goarch, cfg::BuildBuildmode,
             cfg::BuildRace, cfg::BuildLinkshared) = saved_;
    // The linker flags are not part of saved_, so they are reset to unset instead of restored.
    BuildLdflags = PerPackageFlag();
  }
  std::tuple<bool, std::string, std::string, std::string, bool, bool> saved_;
};

TEST_F(LinkerDepsTest, Order) {
  Package p = pkg("x", true);
  EXPECT_EQ(LinkerDeps(&p), Lines{"runtime"});
  // The settings build on each other from here. Race mode adds its package at the end, c-shared
  // then forces external linking and puts runtime/cgo before it, and turning cgo off removes
  // runtime/cgo although c-shared is still set.
  cfg::BuildRace = true;
  EXPECT_EQ(LinkerDeps(&p), (Lines{"runtime", "runtime/race"}));
  cfg::BuildBuildmode = "c-shared";
  EXPECT_EQ(LinkerDeps(&p), (Lines{"runtime", "runtime/cgo", "runtime/race"}));
  cfg::BuildContext.CgoEnabled = false;
  EXPECT_EQ(LinkerDeps(&p), (Lines{"runtime", "runtime/race"}));
}

TEST_F(LinkerDepsTest, LinkmodeInLdflags) {
  // The package must be marked as a command-line one: the settings below have no pattern and would
  // not reach it otherwise.
  Package p = pkg("x", true);
  // Both spellings, with "=" and as two arguments, are recognised and may be mixed; the last one
  // decides. A trailing "-linkmode" without a value is ignored.
  struct {
    const char* ldflags;
    bool external;
  } cases[] = {
      {"-linkmode=external", true},
      {"-linkmode external", true},
      {"-linkmode=external -linkmode=internal", false},
      {"-linkmode internal -linkmode=external", true},
      {"-s -w", false},
      {"-linkmode", false},
  };
  for (const auto& c : cases) {
    BuildLdflags = PerPackageFlag();
    ASSERT_FALSE(BuildLdflags.set(c.ldflags, "/cwd"));
    Lines want{"runtime"};
    if (c.external)
      want.push_back("runtime/cgo");
    EXPECT_EQ(LinkerDeps(&p), want) << c.ldflags;
  }
}

TEST(Helpers, PackageListPutsImportsFirst) {
  // c is imported by both a and b, and a is at once a root and an import of d. Each must still
  // appear once, after everything it imports.
  Package a = pkg("a", true), b = pkg("b", false), c = pkg("c", false), d = pkg("d", true);
  a.Internal.Imports = {&b, &c};
  b.Internal.Imports = {&c};
  d.Internal.Imports = {&a};
  std::vector<Package*> list = PackageList({&a, &d});
  Lines paths;
  for (const Package* p : list)
    paths.push_back(p->ImportPath);
  EXPECT_EQ(paths, (Lines{"c", "b", "a", "d"}));
}

TEST(Helpers, CheckPackageErrorsReportsSharedErrorsOnce) {
  Package a = pkg("a", true), b = pkg("b", true), dep = pkg("dep", false);
  // Both packages hold the same record through a shared pointer. Reporting is de-duplicated by
  // that identity, not by the message text.
  auto shared = perr({"a", "dep"}, "");
  a.DepsErrors = {shared};
  b.DepsErrors = {shared};
  b.Error = perr({}, "b.go:1:1");
  a.Internal.Imports = b.Internal.Imports = {&dep};
  // EXPECT_EXIT runs the call in a child process, so its exit does not end the test program. The
  // pattern is anchored at both ends, so a second copy of the shared message would fail the match.
  EXPECT_EXIT(CheckPackageErrors({&a, &b}), testing::ExitedWithCode(1),
              "^package a\n\timports dep: message\nb\\.go:1:1: message\n$");

  // A second record with the same import path stands for a package loaded twice. The errors are
  // cleared first because any reported error would end the process before duplicates are looked
  // for.
  Package dup = pkg("dep", false);
  b.Error = nullptr;
  a.DepsErrors = b.DepsErrors = {};
  b.Internal.Imports = {&dup};
  EXPECT_EXIT(CheckPackageErrors({&a, &b}), testing::ExitedWithCode(1),
              "^internal error: duplicate loads of dep\n$");

  // Both importers point to one dep record again. Sharing a record is normal and must not count as
  // a duplicate.
  b.Internal.Imports = {&dep};
  CheckPackageErrors({&a, &b}); // nothing to report: returns
}

// Replacement goes character by character, so the directory keeps its shape and the root becomes a
// bare "_". The literal with the bad byte is split in two because a following "c" would otherwise
// be read as part of the hex escape.
TEST(Loader, DirToImportPath) {
  struct {
    const char* dir;
    const char* want;
  } cases[] = {
      {"/home/u/my pkg", "_/home/u/my_pkg"},
      {"/a/b!c#d$e[f]g`h", "_/a/b_c_d_e_f_g_h"},
      {"/x/caf\xc3\xa9", "_/x/caf\xc3\xa9"}, // a letter stays
      {"/x/a\tb\xff"
       "c",
       "_/x/a_b_c"}, // white space and a bad byte do not
      {"/", "_"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DirToImportPath(c.dir), c.want) << c.dir;
}

TEST(LoaderDeathTest, ResolveOwnImports) {
  Package p;
  // The argument below is the package's own Imports list, the same object and not an equal copy;
  // Resolve must refuse it by ending the process.
  p.Imports = {"a"};
  EXPECT_DEATH(p.Resolve(p.Imports), "p.Resolve\\(p.Imports\\) called");
}

} // namespace
} // namespace load
