// The package scanner over fixture directories (tests/go/build): file kinds, constraints
// and suffixes, cgo directives, embed patterns, import comments, the error types, the root
// search of Import, the file-system hooks, and every package directory of the third-party
// Go corpus.
#include "golib/go/build/build.h"

#include "golib/bytes/bytes.h"
#include "golib/fmt/fmt.h"
#include "golib/go/build/constraint/constraint.h"
#include "golib/go/corpus.h"
#include "golib/path/filepath/filepath.h"
#include "golib/strings/strings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <stdexcept>

namespace golib::build {
namespace {

using Files = std::vector<std::string>;
const std::string kData = GOLIB_BUILD_TESTDATA;

Context Linux(bool cgo = true) {
  Context c;
  c.GOOS = "linux";
  c.GOARCH = "ppc64le";
  c.Compiler = "kobgo";
  c.CgoEnabled = cgo;
  c.GOROOT = kData + "/goroot";
  c.GOPATH = kData + "/gopath1:" + kData + "/gopath2";
  c.ReleaseTags = {"go1.1", "go1.18"};
  return c;
}

std::string Join(const Files& f) {
  return strings::Join(f, " ");
}

TEST(ImportDirTest, EveryKindLandsInItsList) {
  const std::string dir = kData + "/kinds";
  auto [p, err] = Linux().ImportDir(dir, 0);
  ASSERT_FALSE(err) << err.Error();
  EXPECT_EQ(p.Name, "kinds");
  EXPECT_EQ(p.Dir, dir);
  EXPECT_EQ(p.Doc, "Package kinds has a file of every kind.");
  EXPECT_EQ(Join(p.GoFiles), "a.go x_linux_ppc64le.go");
  EXPECT_EQ(Join(p.CgoFiles), "cgo.go");
  EXPECT_EQ(Join(p.IgnoredGoFiles), "ign.go plus.go x_linux_amd64_test.go x_windows.go");
  EXPECT_EQ(Join(p.InvalidGoFiles), "");
  EXPECT_EQ(Join(p.IgnoredOtherFiles), "m.c other_windows.c");
  EXPECT_EQ(Join(p.CFiles), "c.c");
  EXPECT_EQ(Join(p.CXXFiles), "d.cc");
  EXPECT_EQ(Join(p.MFiles), "e.m");
  EXPECT_EQ(Join(p.HFiles), "f.h");
  EXPECT_EQ(Join(p.FFiles), "g.f");
  EXPECT_EQ(Join(p.SFiles), "h.s l.S");
  EXPECT_EQ(Join(p.SwigFiles), "i.swig");
  EXPECT_EQ(Join(p.SwigCXXFiles), "j.swigcxx");
  EXPECT_EQ(Join(p.SysoFiles), "k.syso");
  EXPECT_EQ(Join(p.TestGoFiles), "a_test.go");
  EXPECT_EQ(Join(p.XTestGoFiles), "x_test.go");
  EXPECT_EQ(Join(p.Imports), "C embed fmt");
  EXPECT_EQ(Join(p.TestImports), "testing");
  EXPECT_EQ(Join(p.XTestImports), "embed kinds strings");
  EXPECT_EQ(p.ImportPos.at("fmt").at(0).String(), dir + "/a.go:6:2");
  EXPECT_EQ(p.XTestImportPos.at("strings").at(0).String(), dir + "/x_test.go:6:2");
  // Tags that decided something, from constraints and from file names.
  for (const char* t : {"amd64", "cgo", "darwin", "ignore", "linux", "ppc64le", "windows"})
    EXPECT_NE(std::find(p.AllTags.begin(), p.AllTags.end(), t), p.AllTags.end()) << t;
}

TEST(ImportDirTest, CgoDirectivesFollowTheTarget) {
  const std::string dir = kData + "/kinds";
  auto [p, err] = Linux().ImportDir(dir, 0);
  ASSERT_FALSE(err) << err.Error();
  EXPECT_EQ(p.CgoCFLAGS, Files{"-DX"});
  EXPECT_EQ(p.CgoLDFLAGS, (Files{"-L" + dir + "/lib", "-lm"}));
  EXPECT_EQ(p.CgoPkgConfig, Files{"zlib"});

  Context amd = Linux();
  amd.GOARCH = "amd64";
  auto [q, qerr] = amd.ImportDir(dir, 0);
  ASSERT_FALSE(qerr) << qerr.Error();
  EXPECT_EQ(q.CgoCFLAGS, (Files{"-DX", "-DNOTPPC"}));
  EXPECT_EQ(Join(q.GoFiles), "a.go");
  EXPECT_EQ(Join(q.TestGoFiles), "a_test.go x_linux_amd64_test.go");

  Context win = Linux();
  win.GOOS = "windows";
  auto [w, werr] = win.ImportDir(dir, 0);
  ASSERT_FALSE(werr) << werr.Error();
  EXPECT_EQ(w.CgoCFLAGS, Files{"-DW"});
  EXPECT_EQ(Join(w.GoFiles), "a.go x_windows.go");
  EXPECT_EQ(Join(w.CFiles), "c.c other_windows.c");

  // Without cgo the cgo file and the C compiler's assembly are left out, and the
  // // +build line's "!cgo" holds.
  auto [n, nerr] = Linux(false).ImportDir(dir, 0);
  ASSERT_FALSE(nerr) << nerr.Error();
  EXPECT_EQ(Join(n.GoFiles), "a.go plus.go x_linux_ppc64le.go");
  EXPECT_EQ(Join(n.CgoFiles), "");
  EXPECT_EQ(Join(n.IgnoredGoFiles), "cgo.go ign.go x_linux_amd64_test.go x_windows.go");
  EXPECT_EQ(Join(n.IgnoredOtherFiles), "l.S m.c other_windows.c");
  EXPECT_TRUE(n.CgoCFLAGS.empty());
}

TEST(ImportDirTest, CgoLines) {
  struct Case {
    const char* text;
    const char* cflags; // nullptr: an error
    const char* err;
  };
  const Case cases[] = {
      {"#cgo CFLAGS: -I${SRCDIR}/inc 'a b' \"c d\" e\\ f", "-I/src/dir/inc|a b|c d|e f", ""},
      {"#cgo CFLAGS: \"c\\\"d\"", nullptr, "f.go: malformed #cgo argument: c\"d"},
      {"  #cgo  linux  darwin CFLAGS:  -DY", "-DY", ""},
      {"#cgo !linux CFLAGS: -DZ", "", ""},
      {"#cgoCFLAGS: -DX\n#include <x.h>", "", ""},
      {"#cgo CFLAGS -DX", nullptr, "f.go: invalid #cgo line: #cgo CFLAGS -DX"},
      {"#cgo : -DX", nullptr, "f.go: invalid #cgo line: #cgo : -DX"},
      {"#cgo CFLAGS: 'open", nullptr, "f.go: invalid #cgo line: #cgo CFLAGS: 'open"},
      {"#cgo CFLAGS: -D`x`", nullptr, "f.go: malformed #cgo argument: -D`x`"},
      {"#cgo CFLAGS: ;rm", nullptr, "f.go: malformed #cgo argument: ;rm"},
      {"#cgo CFLAGS: -DX \"\"", nullptr, "f.go: malformed #cgo argument: "},
      {"#cgo linux,-x CFLAGS: -DX", nullptr, "f.go: invalid #cgo line: #cgo linux,-x CFLAGS: -DX"},
      {"#cgo ASFLAGS: -DX", nullptr, "f.go: invalid #cgo verb: #cgo ASFLAGS: -DX"},
  };
  for (const Case& c : cases) {
    Package p;
    p.Dir = "/src/dir";
    error err = Linux().SaveCgo("f.go", c.text, p);
    if (!c.cflags) {
      ASSERT_TRUE(err) << c.text;
      EXPECT_EQ(err.Error(), c.err);
      continue;
    }
    ASSERT_FALSE(err) << c.text << ": " << err.Error();
    EXPECT_EQ(strings::Join(p.CgoCFLAGS, "|"), c.cflags) << c.text;
  }
  Package p;
  p.Dir = "/a dir;x";
  EXPECT_EQ(Linux().SaveCgo("f.go", "#cgo CFLAGS: -I${SRCDIR}", p).Error(),
            "f.go: malformed #cgo argument: -I${SRCDIR}");
}

TEST(ImportDirTest, EmbedPatternsWithPositions) {
  const std::string dir = kData + "/kinds";
  auto [p, err] = Linux().ImportDir(dir, 0);
  ASSERT_FALSE(err) << err.Error();
  EXPECT_EQ(p.EmbedPatterns, (Files{"a.txt", "b c.txt", "d.txt"}));
  EXPECT_EQ(p.EmbedPatternPos.at("a.txt").at(0).String(), dir + "/a.go:9:12");
  EXPECT_EQ(p.EmbedPatternPos.at("b c.txt").at(0).String(), dir + "/a.go:9:18");
  EXPECT_EQ(p.EmbedPatternPos.at("d.txt").at(0).String(), dir + "/a.go:10:12");
  EXPECT_EQ(p.XTestEmbedPatterns, Files{"x.txt"});
  EXPECT_TRUE(p.TestEmbedPatterns.empty());
}

// Only a Go file's head is read first: the scan must come out the same when the imports
// or the embed directives lie past it, or the cut falls inside an import block.
// A directory of its own under the test's temporary directory, removed at the end.
struct TempTree {
  explicit TempTree(const char* name) : dir(make(name)) {}
  ~TempTree() { std::filesystem::remove_all(dir); }
  void Write(const std::string& name, const std::string& text) const {
    FILE* f = fopen((dir / name).c_str(), "w");
    ASSERT_TRUE(f);
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
  }
  const std::filesystem::path dir;

private:
  static std::filesystem::path make(const char* name) {
    auto [d, err] = os::MkdirTemp(testing::TempDir(), std::string(name) + "-*");
    if (err)
      throw std::runtime_error(err.Error()); // gtest reports it as the test's failure
    return d;
  }
};

TEST(ImportDirTest, LongFilesScanAsWholeOnes) {
  const TempTree tree("longheads");
  const std::filesystem::path& dir = tree.dir;
  auto write = [&](const std::string& name, const std::string& text) { tree.Write(name, text); };
  const std::string filler(5000, 'x');
  // Imports after a long doc comment; an import block that straddles the first 4 KiB; a
  // second import declaration past them; an embed directive far below.
  write("a.go", "// " + filler + "\npackage p\n\nimport \"fmt\"\n\nfunc A() {}\n");
  std::string block = "package p\n\nimport (\n";
  for (int i = 0; block.size() < 4200; i++)
    block += "\t_ \"x/p" + std::to_string(i) + "\"\n";
  write("b.go", block + ")\n\nfunc B() {}\n");
  std::string pad = "package p\n\nimport \"os\"\n\n/* " + std::string(4080, 'y') + " */\n";
  write("c.go", pad + "import \"strings\"\n\nvar _ = strings.ToUpper\n");
  write("d.go", "package p\n\nimport _ \"embed\"\n\nvar s = `" + filler +
                    "`\n\n//go:embed far.txt\nvar far string\n");
  write("e.go", "package p\n\nimport \"io\"\n\nfunc E() { /* " + filler + " */ }\n");
  auto check = [&](const Context& ctxt, const char* how) {
    auto [p, err] = ctxt.ImportDir(dir.string(), 0);
    ASSERT_FALSE(err) << how << ": " << err.Error();
    EXPECT_EQ(Join(p.GoFiles), "a.go b.go c.go d.go e.go") << how;
    ASSERT_GT(p.Imports.size(), 5u) << how;
    for (const char* want : {"fmt", "os", "strings", "embed", "io", "x/p0"})
      EXPECT_TRUE(std::find(p.Imports.begin(), p.Imports.end(), want) != p.Imports.end())
          << how << ": " << want;
    EXPECT_TRUE(std::find(p.Imports.begin(), p.Imports.end(),
                          "x/p" + std::to_string(p.Imports.size() - 7)) != p.Imports.end())
        << how;
    EXPECT_EQ(p.EmbedPatterns, Files{"far.txt"}) << how;
    EXPECT_EQ(p.EmbedPatternPos.at("far.txt").at(0).String(), (dir / "d.go").string() + ":7:12")
        << how;
    EXPECT_EQ(p.Doc.substr(0, 5), "xxxxx") << how;
  };
  check(Linux(), "files");
  // A file hook whose reader is no file (it cannot tell its size) and gives a few bytes a
  // read: the rest of a long file is still read to its end.
  struct Trickle : io::Reader {
    std::string text;
    size_t at = 0;
    io::IOResult Read(std::span<char> p) override {
      if (at == text.size())
        return {0, io::ErrEOF};
      size_t n = std::min({p.size(), text.size() - at, size_t{700}});
      std::copy_n(text.data() + at, n, p.data());
      at += n;
      return {n, nullptr};
    }
  };
  Context trickle = Linux();
  trickle.OpenFile = [](const std::string& path) -> Result<std::unique_ptr<io::Reader>> {
    auto [text, err] = os::ReadFile(path);
    if (err)
      return {nullptr, err};
    auto r = std::make_unique<Trickle>();
    r->text = std::move(text);
    return {std::move(r), nullptr};
  };
  check(trickle, "trickling reader");
}

TEST(ImportDirTest, LongFilesAreReadOnlyPastTheirImports) {
  // A long file whose imports are followed, or whose package clause is preceded, by a comment
  // longer than the first 4 KiB is read on only until its imports are settled, not to its
  // end; an import after such a comment is still found.
  const TempTree tree("readpast");
  const std::filesystem::path& dir = tree.dir;
  auto write = [&](const std::string& name, const std::string& text) { tree.Write(name, text); };
  std::string comment;
  while (comment.size() < 9000)
    comment += "// A line of a long comment.\n";
  const std::string body(300000, '\n');
  write("a.go", "package p\n\nimport \"fmt\"\n\n" + comment + "import \"os\"\n\n" + comment +
                    "func A() {}\n" + body);
  write("b.go", comment + "package p\n\nimport \"io\"\n\nfunc B() {}\n" + body);
  size_t read = 0;
  Context c = Linux();
  c.OpenFile = [&read](const std::string& path) -> Result<std::unique_ptr<io::Reader>> {
    struct Counting : io::Reader {
      std::unique_ptr<os::File> f;
      size_t* read;
      io::IOResult Read(std::span<char> p) override {
        auto r = f->Read(p);
        *read += r.n;
        return r;
      }
    };
    auto [f, err] = os::Open(path);
    if (err)
      return {nullptr, err};
    auto r = std::make_unique<Counting>();
    r->f = std::move(f);
    r->read = &read;
    return {std::move(r), nullptr};
  };
  auto [p, err] = c.ImportDir(dir.string(), 0);
  ASSERT_FALSE(err) << err.Error();
  EXPECT_EQ(Join(p.Imports), "fmt io os");
  EXPECT_EQ(p.ImportPos.at("os").at(0).String(),
            (dir / "a.go").string() + ":" + std::to_string(5 + 9000 / 29 + 1) + ":8");
  EXPECT_EQ(p.Doc, "A line of a long comment.");
  EXPECT_LT(read, 100000u);
}

// A reader that says it holds only a file's start (a loader kept no more) is taken for all
// the scan needs of a file that embeds nothing; a file that embeds is opened again, for its
// //go:embed lines past the imports.
TEST(ImportDirTest, AHeaderReaderIsTheFileUnlessItEmbeds) {
  const TempTree tree("header");
  const std::string tail = "\nfunc F() {}\n";
  const std::string plain = "package p\n\nimport \"fmt\"\n";
  const std::string embeds = "package p\n\nimport _ \"embed\"\n";
  tree.Write("a.go", plain + tail);
  tree.Write("b.go", embeds + "\n//go:embed b.txt\nvar b string\n" + tail);
  struct Header : HeaderReader {
    bytes::Buffer start;
    explicit Header(std::string text) : start(std::move(text)) {}
    io::IOResult Read(std::span<char> p) override { return start.Read(p); }
  };
  std::map<std::string, int> opened;
  Context c = Linux();
  c.OpenFile = [&](const std::string& path) -> Result<std::unique_ptr<io::Reader>> {
    const std::string base = std::filesystem::path(path).filename();
    if (opened[base]++ == 0)
      return {std::make_unique<Header>(base == "a.go" ? plain : embeds), nullptr};
    auto [f, err] = os::Open(path);
    return {std::move(f), err};
  };
  auto [p, err] = c.ImportDir(tree.dir.string(), 0);
  ASSERT_FALSE(err) << err.Error();
  EXPECT_EQ(Join(p.Imports), "embed fmt");
  EXPECT_EQ(p.EmbedPatterns, Files{"b.txt"});
  EXPECT_EQ(opened, (std::map<std::string, int>{{"a.go", 1}, {"b.go", 2}}));
}

// Pattern matching stops at a directory's first Go file: it must tell a NoGoError apart and
// name the package as the whole scan does, in every fixture directory.
TEST(ImportDirTest, FirstGoFileDecidesAsTheWholeScan) {
  int dirs = 0;
  for (const auto& e : std::filesystem::recursive_directory_iterator(kData)) {
    if (!e.is_directory())
      continue;
    const std::string dir = e.path().string();
    auto whole = Linux().ImportDir(dir, 0);
    auto first = Linux().ImportDir(dir, FirstGoFile);
    std::shared_ptr<const NoGoError> a, b;
    EXPECT_EQ(errors::As(whole.err, &a), errors::As(first.err, &b)) << dir;
    if (!whole.err) // a bad file past the first Go file is only the whole scan's
      EXPECT_FALSE(first.err) << dir;
    EXPECT_EQ(whole.value.Name, first.value.Name) << dir;
    dirs++;
  }
  EXPECT_GT(dirs, 10);
}

TEST(ImportDirTest, ImportComments) {
  const std::string dir = kData + "/importcomment";
  auto [p, err] = Linux().ImportDir(dir, ImportComment);
  ASSERT_FALSE(err) << err.Error();
  EXPECT_EQ(p.ImportComment, "a/b");
  // Only on request.
  EXPECT_EQ(Linux().ImportDir(dir, 0).value.ImportComment, "");
}

TEST(ImportDirTest, ErrorKinds) {
  {
    auto [p, err] = Linux().ImportDir(kData + "/onlyignored", 0);
    std::shared_ptr<const NoGoError> e;
    ASSERT_TRUE(errors::As(err, &e)) << err.Error();
    EXPECT_EQ(err.Error(), "no buildable Go source files in " + kData + "/onlyignored");
    EXPECT_EQ(fmt::Sprintf("%T", err), "*build.NoGoError");
    EXPECT_EQ(Join(p.IgnoredGoFiles), "gen.go");
    EXPECT_EQ(Join(p.CFiles), "c.c");
  }
  {
    auto [p, err] = Linux().ImportDir(kData + "/twopkgs", 0);
    std::shared_ptr<const MultiplePackageError> e;
    ASSERT_TRUE(errors::As(err, &e)) << err.Error();
    EXPECT_EQ(err.Error(), "found packages a (a.go) and b (b.go) in " + kData + "/twopkgs");
    EXPECT_EQ(e->Packages, (Files{"a", "b"}));
    EXPECT_EQ(Join(p.InvalidGoFiles), "b.go");
  }
  {
    auto [p, err] = Linux().ImportDir(kData + "/invalid", 0);
    ASSERT_TRUE(err);
    EXPECT_TRUE(strings::Contains(err.Error(), "bad.go:4:8: expected ')', found 'EOF'"))
        << err.Error();
    EXPECT_EQ(Join(p.InvalidGoFiles), "bad.go");
    EXPECT_EQ(Join(p.GoFiles), "good.go");
  }
  EXPECT_EQ(Linux().ImportDir(kData + "/none", 0).err.Error(),
            "cannot find package \".\" in:\n\t" + kData + "/none");
}

TEST(ImportTest, SearchesTheRoots) {
  Context c = Linux();
  {
    // Only the second GOPATH entry has it.
    auto [p, err] = c.Import("ex/pkg", "", 0);
    ASSERT_FALSE(err) << err.Error();
    EXPECT_EQ(p.Dir, kData + "/gopath2/src/ex/pkg");
    EXPECT_EQ(p.Root, kData + "/gopath2");
    EXPECT_FALSE(p.Goroot);
    EXPECT_EQ(p.PkgObj, kData + "/gopath2/pkg/kobgo_linux_ppc64le/ex/libpkg.a");
    EXPECT_EQ(p.BinDir, kData + "/gopath2/bin");
  }
  {
    // Both have it: the first wins and shadows the other.
    auto [p, err] = c.Import("shared/q", "", FindOnly);
    ASSERT_FALSE(err) << err.Error();
    EXPECT_EQ(p.Dir, kData + "/gopath1/src/shared/q");
    EXPECT_EQ(p.ConflictDir, kData + "/gopath2/src/shared/q");
    EXPECT_TRUE(p.GoFiles.empty()); // FindOnly reads nothing
  }
  {
    auto [p, err] = c.Import("fmt", "", 0);
    ASSERT_FALSE(err) << err.Error();
    EXPECT_TRUE(p.Goroot);
    EXPECT_EQ(p.Doc, "Package fmt formats.");
    Context gc = c;
    gc.Compiler = "gc";
    gc.InstallSuffix = "race";
    EXPECT_EQ(gc.Import("fmt", "", FindOnly).value.PkgObj,
              kData + "/goroot/pkg/linux_ppc64le_race/fmt.a");
  }
  EXPECT_EQ(c.Import("no/such", "", 0).err.Error(),
            "cannot find package \"no/such\" in any of:\n\t" + kData +
                "/goroot/src/no/such (from $GOROOT)\n\t" + kData +
                "/gopath1/src/no/such (from $GOPATH)\n\t" + kData +
                "/gopath2/src/no/such (from $GOPATH)");
  EXPECT_EQ(c.Import("/abs", "", 0).err.Error(), "import \"/abs\": cannot import absolute path");
  EXPECT_EQ(c.Import("./x", "", 0).err.Error(),
            "import \"./x\": import relative to unknown directory");
  // A local path inside a root gets its import path there.
  auto [l, lerr] = c.Import("../q", kData + "/gopath1/src/shared/x", 0);
  ASSERT_FALSE(lerr) << lerr.Error();
  EXPECT_EQ(l.ImportPath, "shared/q");
  EXPECT_EQ(l.Root, kData + "/gopath1");
}

TEST(ImportTest, VendorDirectoriesUnlessIgnored) {
  Context c = Linux();
  c.GOPATH = kData + "/vendortree";
  const std::string src = kData + "/vendortree/src/app/cmd";
  auto [p, err] = c.Import("dep", src, 0);
  ASSERT_FALSE(err) << err.Error();
  EXPECT_EQ(p.ImportPath, "app/vendor/dep");
  EXPECT_EQ(p.Dir, kData + "/vendortree/src/app/vendor/dep");
  EXPECT_TRUE(c.Import("dep", src, IgnoreVendor).err);
}

TEST(ImportTest, ReadsThroughTheHooks) {
  Context c = Linux();
  const std::string dir = kData + "/importcomment";
  c.OpenFile = [&](const std::string& name) -> Result<std::unique_ptr<io::Reader>> {
    if (name == dir + "/q.go")
      return {std::make_unique<bytes::Buffer>("package p // import \"c/d\"\n"), nullptr};
    auto [f, err] = os::Open(name);
    return {std::move(f), err};
  };
  c.ReadDir = [&](const std::string& d) -> Result<std::vector<os::DirEntry>> {
    auto r = os::ReadDir(d);
    r.value.emplace_back(d, "z_gone.go", os::FileMode());
    return r;
  };
  auto [p, err] = c.ImportDir(dir, ImportComment);
  ASSERT_TRUE(err);
  EXPECT_EQ(err.Error(), "found import comments \"a/b\" (p.go) and \"c/d\" (q.go) in " + dir);
  EXPECT_EQ(Join(p.InvalidGoFiles), "q.go z_gone.go");
  c.IsDir = [](const std::string&) { return false; };
  EXPECT_TRUE(strings::HasPrefix(c.ImportDir(dir, 0).err.Error(), "cannot find package"));
}

TEST(MatchFileTest, NamesAndConstraints) {
  Context c = Linux();
  const std::string dir = kData + "/kinds";
  const std::pair<const char*, bool> cases[] = {
      {"a.go", true}, {"ign.go", false}, {"x_windows.go", false}, {"x_linux_ppc64le.go", true},
      {"m.c", false}, {"k.syso", true},  {"notes.txt", false},    {"_hidden.go", false},
  };
  for (const auto& [name, want] : cases) {
    auto [ok, err] = c.MatchFile(dir, name);
    ASSERT_FALSE(err) << name;
    EXPECT_EQ(ok, want) << name;
  }
  c.UseAllFiles = true;
  EXPECT_TRUE(c.MatchFile(dir, "ign.go").value);
}

TEST(MatchFileTest, HeaderRules) {
  const std::string dir = kData + "/headers";
  struct Case {
    const char* name;
    bool want;
    const char* err;
  };
  const Case cases[] = {
      {"noblank.go", true, ""},         // a // +build line needs a blank line after it
      {"afterpkg.go", true, ""},        // and must come before the package clause
      {"block.go", false, ""},          // block comments before it are fine
      {"gobuildnoblank.go", false, ""}, // a //go:build line needs none
      {"plustwo.go", false, ""},        // every // +build line must hold
      {"mixed.go", true, ""},           // a line comment after a block comment is not a +build line
      {"binary.go", true, ""},
      {"twogobuild.go", false, "multiple //go:build comments"},
      {"badgobuild.go", false, "parsing //go:build line: unexpected end of expression"},
  };
  for (const Case& c : cases) {
    auto [ok, err] = Linux().MatchFile(dir, c.name);
    EXPECT_EQ(err ? err.Error() : "", c.err) << c.name;
    EXPECT_EQ(ok, c.want) << c.name;
  }
  auto [p, err] = Linux().ImportDir(dir, AllowBinary);
  EXPECT_EQ(err.Error(),
            dir + "/badgobuild.go: parsing //go:build line: unexpected end of expression");
  EXPECT_EQ(Join(p.InvalidGoFiles), "badgobuild.go twogobuild.go");
  EXPECT_TRUE(p.BinaryOnly);
  EXPECT_FALSE(Linux().ImportDir(dir, 0).value.BinaryOnly);
}

TEST(ContextTest, DefaultTargetsLinuxPpc64le) {
  std::string goos = os::Getenv("GOOS"), goarch = os::Getenv("GOARCH");
  os::Unsetenv("GOOS");
  os::Unsetenv("GOARCH");
  Context d = Default();
  EXPECT_EQ(d.GOOS, "linux");
  EXPECT_EQ(d.GOARCH, "ppc64le");
  EXPECT_EQ(d.Compiler, "kobgo");
  EXPECT_EQ(d.ToolTags, Files{"goexperiment.fieldtrack"});
  EXPECT_TRUE(d.MatchTag("go1.18"));
  EXPECT_FALSE(d.MatchTag("go1.99"));
  d.GOOS = "android";
  EXPECT_TRUE(d.MatchTag("linux"));
  if (!goos.empty())
    os::Setenv("GOOS", goos);
  if (!goarch.empty())
    os::Setenv("GOARCH", goarch);
}

// Every package directory of the corpus scans without a syntax or read error (a directory
// whose files are all for other targets may give the no-buildable-files error).
TEST(CorpusTest, EveryPackageDirectoryScans) {
  const auto packages = corpus::PackageDirs();
  if (packages.empty())
    GTEST_SKIP() << "the Go corpus is not installed under /usr/share/gocode/src "
                    "(scripts/install-deps installs it)";
  Context c = Default();
  c.GOOS = "linux";
  c.GOARCH = "ppc64le";
  c.GOPATH = "/usr/share/gocode";
  int dirs = 0;
  for (const auto& dir : packages) {
    ++dirs;
    auto [p, err] = c.ImportDir(dir.string(), ImportComment);
    std::shared_ptr<const NoGoError> nogo;
    EXPECT_TRUE(!err || errors::As(err, &nogo)) << dir << ": " << err.Error();
    EXPECT_TRUE(p.InvalidGoFiles.empty()) << dir;
    EXPECT_FALSE(p.Name.empty() && !nogo) << dir;
  }
  EXPECT_GT(dirs, 0);
}

} // namespace
} // namespace golib::build
