// The loader over a small GOPATH tree: the build information of a main package, and the
// test packages (which test functions the generated main registers and how, the signature
// checks and their messages, the test copies of packages that import the package under
// test, cycles through test imports).
#include "cmd/go/internal/load/test.h"

#include "cmd/go/internal/cfg/cfg.h"
#include "cmd/go/internal/load/load.h"
#include "golib/go/parser/parser.h"
#include "golib/os/os.h"
#include "golib/path/filepath/filepath.h"
#include "golib/strings/strings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

namespace load {
namespace {

namespace filepath = golib::filepath;
namespace strings = golib::strings;

// The tests share one tree and the loader's package cache, so each test uses import paths of its
// own. A path used twice could pick up files written by another test, or a package already loaded.
class LoadTree : public ::testing::Test {
protected:
  // The stub sources, the working directory and the environment are all in place before cfg::Init
  // runs. A failed assertion here ends the setup at that point.
  static void SetUpTestSuite() {
    auto [dir, err] = golib::os::MkdirTemp("", "testmain");
    ASSERT_FALSE(err);
    // Set before the loop, because write builds its paths from root_.
    root_ = new std::string(dir);
    // Each stub holds nothing but a package clause named after the last path element, so
    // testing/internal/testdeps becomes package testdeps. The test sources still use testing.T and
    // fmt.Println: loading needs the imported packages to exist, not to declare those names.
    for (const char* pkg :
         {"runtime", "os", "fmt", "reflect", "embed", "testing", "testing/internal/testdeps"})
      write("goroot/src/" + std::string(pkg) + "/x.go",
            "package " + std::string(filepath::Base(pkg)) + "\n");
    ASSERT_FALSE(golib::os::MkdirAll(filepath::Join(dir, "gopath/src"), 0777));
    ASSERT_EQ(chdir(filepath::Join(dir, "gopath/src").c_str()), 0);
    setenv("GOROOT", filepath::Join(dir, "goroot").c_str(), 1);
    setenv("GOPATH", filepath::Join(dir, "gopath").c_str(), 1);
    setenv("GO111MODULE", "off", 1);
    cfg::Init();
    // Assigned after Init, so that the value holds whatever Init settled on; the tree is laid out
    // for GOPATH lookup.
    cfg::ModulesEnabled = false;
  }
  static void TearDownTestSuite() {
    (void)golib::os::RemoveAll(*root_);
    delete root_;
  }

  // Missing parent directories are created and an existing file is overwritten. The assertions
  // leave write alone when they fail: the calling test goes on.
  static void write(const std::string& rel, const std::string& text) {
    std::string path = filepath::Join(*root_, rel);
    ASSERT_FALSE(golib::os::MkdirAll(filepath::Dir(path), 0777));
    ASSERT_FALSE(golib::os::WriteFile(path, text, 0666));
  }
  // A package under gopath/src with files name -> text.
  static Package* pkg(const std::string& path,
                      const std::vector<std::pair<std::string, std::string>>& files) {
    // Files are added to whatever the directory already holds, and loading starts after the last
    // one is written. A test that needs further files, such as embedded ones or other packages,
    // must write them before it calls pkg.
    for (const auto& [name, text] : files)
      write("gopath/src/" + path + "/" + name, text);
    std::vector<Package*> pkgs =
        PackagesAndErrors(golib::context::Background(), PackageOpts{}, {path});
    EXPECT_EQ(pkgs.size(), 1u);
    return pkgs[0];
  }
  // The generated source, or an empty string with a recorded failure when there is none, so that a
  // caller can search the result without checking a pointer.
  static std::string testmain(const TestPackages& t) {
    EXPECT_TRUE(t.pmain->Internal.TestmainGo);
    return t.pmain->Internal.TestmainGo ? *t.pmain->Internal.TestmainGo : "";
  }

  // Allocated in SetUpTestSuite and freed in TearDownTestSuite; write dereferences it without a
  // check, so it can be called only between the two.
  static std::string* root_;
};
std::string* LoadTree::root_ = nullptr;

// The settings in their fixed order; without cgo the cgo variables are left out, without
// tags the -tags setting.
TEST_F(LoadTree, BuildInfoOfAMainPackage) {
  write("gopath/src/prog/main.go", "package main\n\nfunc main() {}\n");
  // Loads prog under the given settings. The cache is cleared first, since a package kept from an
  // earlier call would carry the build information of the earlier settings. The global build
  // context stays changed afterwards, which is why the test saves and restores it.
  auto info = [](bool cgo, std::vector<std::string> tags) {
    ClearPackageCache();
    cfg::BuildContext.CgoEnabled = cgo;
    cfg::BuildContext.BuildTags = std::move(tags);
    std::vector<Package*> pkgs =
        PackagesAndErrors(golib::context::Background(), PackageOpts{}, {"prog"});
    EXPECT_EQ(pkgs.size(), 1u);
    return pkgs.empty() ? std::string() : pkgs[0]->Internal.BuildInfo;
  };
  bool cgo = cfg::BuildContext.CgoEnabled;
  std::vector<std::string> tags = cfg::BuildContext.BuildTags;
  // The two initializers run in order, so the load with cgo and tags is finished before the second
  // call changes the global settings.
  std::string with = info(true, {"a", "b"}), without = info(false, {});
  cfg::BuildContext.CgoEnabled = cgo;
  cfg::BuildContext.BuildTags = tags;
  // Drops the prog loaded without cgo, so that later tests load under the restored settings.
  ClearPackageCache();

  std::vector<std::string> lines = strings::Split(with, "\n");
  // Indexes up to 12 are read below, so a shorter text must stop the test here.
  ASSERT_GE(lines.size(), 13u) << with;
  EXPECT_TRUE(strings::HasPrefix(lines[0], "go")) << with;
  std::vector<std::string> want = {
      "path\tprog",           "build\t-compiler=kobgo", "build\t-tags=a,b",
      "build\tCGO_ENABLED=1", "build\tCGO_CFLAGS=",     "build\tCGO_CPPFLAGS=",
      "build\tCGO_CXXFLAGS=", "build\tCGO_LDFLAGS=",    "build\tGOARCH=ppc64le"};
  for (size_t i = 0; i < want.size(); ++i)
    EXPECT_EQ(lines[i + 1], want[i]) << with;
  EXPECT_TRUE(strings::HasPrefix(lines[10], "build\tGOEXPERIMENT=")) << with;
  EXPECT_EQ(lines[11], "build\tGOOS=linux") << with;
  EXPECT_TRUE(strings::HasPrefix(lines[12], "build\tGOPPC64=")) << with;
  // One search across three adjacent lines proves two absences: no -tags line can stand between
  // -compiler and CGO_ENABLED, and no CGO flag line between CGO_ENABLED and GOARCH.
  EXPECT_NE(without.find("build\t-compiler=kobgo\nbuild\tCGO_ENABLED=0\nbuild\tGOARCH=ppc64le\n"),
            std::string::npos)
      << without;
}

// A file matched by two //go:embed patterns is one embedded file, listed under both.
TEST_F(LoadTree, EmbedPatternsMapToTheirFiles) {
  // The text files must exist before pkg loads the package, as the expected lists come from
  // matching the patterns against the directory.
  write("gopath/src/emb2/a.txt", "a");
  write("gopath/src/emb2/b.txt", "b");
  Package* p =
      pkg("emb2", {{"e.go", "package emb2\n\nimport _ \"embed\"\n\n//go:embed *.txt a.txt\n"
                            "var s string\n"}});
  // Two patterns give three matches, but a.txt is listed once here; the map below keeps it under
  // both patterns.
  EXPECT_EQ(p->EmbedFiles, (std::vector<std::string>{"a.txt", "b.txt"}));
  EXPECT_EQ(p->Internal.Embed, (std::map<std::string, std::vector<std::string>>{
                                   {"*.txt", {"a.txt", "b.txt"}}, {"a.txt", {"a.txt"}}}));
}

// Each case is loaded as a package of its own and its generated main inspected. The parameter
// decides what TestMain is: with *testing.M it takes over the run, with *testing.T it is
// registered like any other test and the main exits with m.Run(), and with int it is an error.
TEST_F(LoadTree, TestFunctionChecks) {
  struct {
    const char* name;
    const char* testfile;           // the body of p_test.go after "package NAME\n"
    // A leading colon marks an error with a position, whose text must also begin with the path of
    // p_test.go. Without the colon only the end of the message is compared.
    const char* err;                // pmain's error after the file's path, "" for none
    std::vector<std::string> lines; // lines the generated main holds
  } cases[] = {
      {"names",
       R"(import "testing"
func Testing123(t *testing.T) {}
func Testify(t *testing.T) {}
func Test123(t *testing.T) {}
func Test_x(t *testing.T) {}
func Test(t *testing.T) {}
func BenchmarkB(b *testing.B) {}
func FuzzF(f *testing.F) {}
func (r R) TestMethod(t *testing.T) {}
type R int
)",
       "",
       {"\t{\"Test123\", _test.Test123},", "\t{\"Test_x\", _test.Test_x},",
        "\t{\"Test\", _test.Test},", "\t{\"BenchmarkB\", _test.BenchmarkB},",
        "\t{\"FuzzF\", _test.FuzzF},"}},
      {"wrongarg",
       "func TestX(t int) {}\n",
       ":2:1: wrong signature for TestX, must be: func TestX(t *testing.T)",
       {}},
      {"results",
       "import \"testing\"\nfunc BenchmarkX(b *testing.B) int { return 0 }\n",
       ":3:1: wrong signature for BenchmarkX, must be: func BenchmarkX(b *testing.B)",
       {}},
      {"typeparams",
       "import \"testing\"\nfunc TestX[T any](t *testing.T) {}\n",
       ":3:1: wrong signature for TestX, test functions cannot have type parameters",
       {}},
      {"twomains",
       "import \"testing\"\nfunc TestMain(m *testing.M) {}\n",
       "multiple definitions of TestMain",
       {}},
      {"badmain",
       "func TestMain(m int) {}\n",
       ":2:1: wrong signature for TestMain, must be: func TestMain(m *testing.M)",
       {}},
      {"mainastest",
       "import \"testing\"\nfunc TestMain(t *testing.T) {}\n",
       "",
       {"\t{\"TestMain\", _test.TestMain},", "\tos.Exit(m.Run())"}},
      {"examples",
       R"(import "fmt"
func ExampleA() {
	fmt.Println("a")
	// Output: a
}
func ExampleNone() {
}
func ExampleU() {
	// Unordered output:
	// x
	// y
}
)",
       "",
       {"\t{\"ExampleA\", _test.ExampleA, \"a\\n\", false},",
        "\t{\"ExampleU\", _test.ExampleU, \"x\\ny\\n\", true},"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = std::string("sig/") + c.name;
    std::vector<std::pair<std::string, std::string>> files = {
        {"p.go", "package p\n"}, {"p_test.go", std::string("package p\n") + c.testfile}};
    // The error needs two valid definitions in different files, so this case alone gets a second
    // test file.
    if (std::string(c.name) == "twomains")
      files.push_back(
          {"q_test.go", "package p\nimport \"testing\"\nfunc TestMain(m *testing.M) {}\n"});
    Package* p = pkg(path, files);
    TestPackages t = TestPackagesAndErrors(golib::context::Background(), PackageOpts{}, p, nullptr);
    if (*c.err == 0) {
      // The streamed message is evaluated only when the expectation fails, so a null Error is not
      // dereferenced on success.
      EXPECT_FALSE(t.pmain->Error) << t.pmain->Error->Error();
    } else {
      ASSERT_TRUE(t.pmain->Error);
      EXPECT_TRUE(strings::HasSuffix(t.pmain->Error->Error(), c.err)) << t.pmain->Error->Error();
      if (c.err[0] == ':')
        EXPECT_TRUE(
            strings::HasPrefix(t.pmain->Error->Error(), filepath::Join(p->Dir, "p_test.go")))
            << t.pmain->Error->Error();
      // The gathering form must report the same text for the same package, and return null for
      // pmain because the error is stored there.
      auto r = TestPackagesFor(golib::context::Background(), PackageOpts{}, p, nullptr);
      ASSERT_TRUE(r.err);
      EXPECT_EQ(r.err.Error(), t.pmain->Error->Error());
      EXPECT_EQ(r.pmain, nullptr);
    }
    // The main's source is expected for the failing cases too: a wrong signature does not keep it
    // from being generated.
    std::string src = testmain(t);
    // The newlines on both sides make this a match of whole lines, so an entry with extra fields
    // or other indentation fails.
    for (const std::string& line : c.lines)
      EXPECT_NE(src.find("\n" + line + "\n"), std::string::npos) << line << "\nin:\n" << src;
    if (std::string(c.name) == "names") {
      // After the prefix a lower-case letter makes another word, not a test.
      EXPECT_EQ(src.find("Testify"), std::string::npos);
      EXPECT_EQ(src.find("Testing123"), std::string::npos);
      // TestMethod has a fitting name and parameter, but a receiver, so it is a method and not a
      // test.
      EXPECT_EQ(src.find("TestMethod"), std::string::npos);
    }
    // ExampleNone has no output comment, so it must not be registered; ExampleU shows that the
    // comment alone is enough, even with no other statement in the body.
    if (std::string(c.name) == "examples")
      EXPECT_EQ(src.find("ExampleNone"), std::string::npos);
  }
}

TEST_F(LoadTree, ImportsOfTheGeneratedMain) {
  // An example without output compiles its file but is not run: the package is imported
  // under the blank name.
  Package* p =
      pkg("imp/noout", {{"p.go", "package p\n"}, {"p_test.go", "package p\nfunc ExampleX() {}\n"}});
  auto t = TestPackagesAndErrors(golib::context::Background(), PackageOpts{}, p, nullptr);
  EXPECT_NE(testmain(t).find("\n\t_ \"imp/noout\"\n"), std::string::npos) << testmain(t);
  // This package defines no TestMain, and reflect is not mentioned; GeneratedMainParses, whose
  // package has one, expects the import.
  EXPECT_EQ(testmain(t).find("reflect"), std::string::npos);

  // Only external tests: ptest is the package itself, the main imports it blank and the
  // external package by name; pxtest imports ptest.
  p = pkg("imp/xonly",
          {{"p.go", "package p\n"},
           {"p_test.go",
            "package p_test\nimport (\n\t\"testing\"\n\t\"imp/xonly\"\n)\nfunc TestX(t *testing.T) "
            "{}\n"}});
  t = TestPackagesAndErrors(golib::context::Background(), PackageOpts{}, p, nullptr);
  // Compares pointers: no copy is made when no in-package test file changes the package.
  EXPECT_EQ(t.ptest, p);
  ASSERT_NE(t.pxtest, nullptr);
  EXPECT_EQ(t.pxtest->ImportPath, "imp/xonly_test");
  EXPECT_EQ(t.pxtest->ForTest, "imp/xonly");
  std::string src = testmain(t);
  EXPECT_NE(src.find("\n\t_ \"imp/xonly\"\n\t_xtest \"imp/xonly_test\"\n"), std::string::npos)
      << src;
  EXPECT_NE(src.find("{\"TestX\", _xtest.TestX},"), std::string::npos);
  EXPECT_EQ(t.pmain->ImportPath, "imp/xonly.test");
  // The list is sorted and includes what a test main can need: reflect is in it although this
  // package has no TestMain.
  EXPECT_EQ(t.pmain->Imports,
            (std::vector<std::string>{"imp/xonly", "imp/xonly_test", "os", "reflect", "testing",
                                      "testing/internal/testdeps"}));

  // A package without test files of its own, not main: its own ptest.
  p = pkg("imp/none", {{"p.go", "package p\n"}});
  t = TestPackagesAndErrors(golib::context::Background(), PackageOpts{}, p, nullptr);
  EXPECT_EQ(t.ptest, p);
  EXPECT_EQ(t.pxtest, nullptr);
}

TEST_F(LoadTree, TestCopiesAndCycles) {
  // The external test imports dep, which imports the package under test: dep is copied for
  // the test and its copy imports ptest.
  write("gopath/src/cp/dep/dep.go", "package dep\nimport _ \"cp/p\"\n");
  // Nothing is loaded until pkg has written its files, so dep.go may name cp/p before that
  // directory exists. The in-package test file is what makes ptest differ from p, and so makes a
  // copy of dep necessary.
  Package* p =
      pkg("cp/p", {{"p.go", "package p\n"},
                   {"in_test.go", "package p\nimport \"testing\"\nfunc TestI(t *testing.T) {}\n"},
                   {"x_test.go", "package p_test\nimport _ \"cp/dep\"\n"}});
  auto r = TestPackagesFor(golib::context::Background(), PackageOpts{}, p, nullptr);
  ASSERT_FALSE(r.err) << r.err.Error();
  ASSERT_NE(r.ptest, p);
  EXPECT_EQ(r.ptest->ForTest, "cp/p");
  EXPECT_EQ(r.ptest->GoFiles, (std::vector<std::string>{"p.go", "in_test.go"}));
  ASSERT_EQ(r.pxtest->Internal.Imports.size(), 1u);
  // Taken from the resolved imports of pxtest, because the import path does not tell the copy from
  // the original: both are cp/dep, and ForTest and Desc() show which one this is.
  Package* depCopy = r.pxtest->Internal.Imports[0];
  EXPECT_EQ(depCopy->ImportPath, "cp/dep");
  EXPECT_EQ(depCopy->ForTest, "cp/p");
  EXPECT_TRUE(depCopy->Internal.ForceLibrary);
  ASSERT_EQ(depCopy->Internal.Imports.size(), 1u);
  // Must be the very ptest of this result. Through the original cp/p the test binary would get the
  // package a second time, without in_test.go.
  EXPECT_EQ(depCopy->Internal.Imports[0], r.ptest);
  EXPECT_EQ(depCopy->Desc(), "cp/dep [cp/p.test]");

  // An in-package test importing a package that imports the package under test: the
  // shortest chain from that import back to the package.
  write("gopath/src/cy/a/a.go", "package a\nimport _ \"cy/b\"\n");
  write("gopath/src/cy/b/b.go", "package b\nimport _ \"cy/p\"\n");
  write("gopath/src/cy/c/c.go", "package c\nimport (\n\t_ \"cy/a\"\n\t_ \"cy/b\"\n)\n");
  // From cy/c two chains lead back to cy/p: c, a, b, p and c, b, p. The error must show the
  // second, although cy/a is imported first.
  p = pkg("cy/p", {{"p.go", "package p\n"}, {"p_test.go", "package p\nimport _ \"cy/c\"\n"}});
  auto t = TestPackagesAndErrors(golib::context::Background(), PackageOpts{}, p, nullptr);
  // The cycle comes from an import of the in-package test file, so the error is stored on ptest,
  // and TestPackagesFor below returns null for it.
  ASSERT_TRUE(t.ptest->Error);
  EXPECT_TRUE(t.ptest->Error->IsImportCycle);
  EXPECT_EQ(t.ptest->Error->ImportStack, (std::vector<std::string>{"cy/c", "cy/b", "cy/p"}));
  EXPECT_EQ(t.ptest->Error->Error(),
            "package cy/c\n\timports cy/b\n\timports cy/p: import cycle not allowed in test");
  r = TestPackagesFor(golib::context::Background(), PackageOpts{}, p, nullptr);
  ASSERT_TRUE(r.err);
  EXPECT_EQ(r.ptest, nullptr);
}

TEST_F(LoadTree, GeneratedMainParses) {
  Package* p = pkg("gen/all", {{"p.go", "package p\n"},
                               {"p_test.go", R"(package p
import "testing"
func TestMain(m *testing.M) {}
func TestA(t *testing.T) {}
)"},
                               {"x_test.go", R"(package p_test
import "fmt"
func ExampleB() {
	fmt.Println("quote \" and tab \t")
	// Output: quote " and tab
}
)"}});
  TestCover cover;
  cover.Mode = "count";
  cover.Local = true;
  cover.Paths = {"gen/all"};
  // Numbers the variables in the order of the files, starting at 0 on each call; p.go gets
  // GoCover_0, the name looked for in the generated source below.
  cover.DeclVars = [](Package*, const std::vector<std::string>& files) {
    std::map<std::string, std::shared_ptr<CoverVar>> vars;
    int i = 0;
    for (const std::string& f : files)
      vars[f] =
          std::make_shared<CoverVar>(CoverVar{"gen/all/" + f, "GoCover_" + std::to_string(i++)});
    return vars;
  };
  // The same package is built without and with coverage. The cast gives both list elements one
  // type, without which the loop could not deduce it.
  for (TestCover* c : {static_cast<TestCover*>(nullptr), &cover}) {
    SCOPED_TRACE(c ? "with coverage" : "without coverage");
    auto t = TestPackagesAndErrors(golib::context::Background(), PackageOpts{}, p, c);
    std::string src = testmain(t);
    golib::token::FileSet fset;
    golib::ast::Arena arena;
    // A syntax check only. The expected output of ExampleB contains a bare quote, which must be
    // escaped in the generated string literal or the parse fails.
    auto [f, err] = golib::parser::ParseFile(fset, "_testmain.go", src, 0, arena);
    EXPECT_FALSE(err) << err.Error() << "\n" << src;
    EXPECT_NE(src.find("\t_test.TestMain(m)\n"), std::string::npos) << src;
    EXPECT_NE(src.find("\t\"reflect\"\n"), std::string::npos);
    if (c != nullptr) {
      // TestPackagesAndErrors has filled Vars with the one covered package. Its index gives the
      // import alias _cover0, through which the main reaches the variables of gen/all.
      ASSERT_EQ(cover.Vars.size(), 1u);
      EXPECT_EQ(t.ptest->Internal.CoverMode, "count");
      EXPECT_NE(src.find("\t_cover0 \"gen/all\"\n"), std::string::npos) << src;
      EXPECT_NE(src.find("coverRegisterFile(\"gen/all/p.go\", _cover0.GoCover_0.Count[:]"),
                std::string::npos)
          << src;
      EXPECT_NE(src.find("CoveredPackages: \" in gen/all\","), std::string::npos) << src;
    }
  }
}

} // namespace
} // namespace load
