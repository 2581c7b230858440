// go.mod and go.work: byte-for-byte round trips (fixtures and the go.mod files of Debian's
// Go sources), strict and lax errors, each edit from a small file to reviewed bytes.
#include "x/mod/modfile/modfile.h"

#include "golib/go/corpus.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// Reports a Format error with EXPECT rather than ASSERT, because gtest's ASSERT macros return
// without a value and so can't stand in a function that returns a string. After a failure the
// caller still gets whatever bytes came back.
std::string text(const modfile::File& f) {
  auto [b, err] = f.Format();
  EXPECT_FALSE(err) << err.Error();
  return std::string(b.begin(), b.end());
}

// Strict parse with no fixer, so versions have to be valid as written. A failure is recorded
// together with the input text, but the pointer is returned all the same; a test that is to stop
// there checks it with ASSERT_TRUE.
std::shared_ptr<modfile::File> parse(const std::string& data) {
  auto [f, err] = modfile::Parse("go.mod", data, nullptr);
  EXPECT_FALSE(err) << err.Error() << "\n" << data;
  return f;
}

// Each fixture has to be in canonical form already (tabs inside blocks, one blank between tokens),
// because the expected output is the input itself. The first puts comments in every position the
// tree can hold them, including before a closing parenthesis and after the last statement; the
// empty string checks that a file without statements formats to nothing.
const char* const fixtures[] = {
    // comments before, at the end of and after lines and blocks; blank lines; quotes
    "// Package m does things.\n"
    "\n"
    "// Deprecated: use x\n"
    "module example.com/m // the module\n"
    "\n"
    "go 1.21\n"
    "\n"
    "require (\n"
    "\t// first\n"
    "\texample.com/a v1.0.0 // why\n"
    "\n"
    "\t\"example.com/b\" v1.2.3-pre.1 // indirect\n"
    "\t// before the paren\n"
    ") // after\n"
    "\n"
    "require example.com/c v0.0.0-20200101000000-abcdefabcdef\n"
    "\n"
    "exclude example.com/a v0.9.0\n"
    "\n"
    "replace (\n"
    "\texample.com/a v1.0.0 => example.com/a2 v1.0.1\n"
    "\texample.com/b => ../b\n"
    "\t`example.com/c` => /abs/c\n"
    ")\n"
    "\n"
    "retract (\n"
    "\t[v1.1.0, v1.2.0] // broken\n"
    "\tv1.0.1\n"
    ")\n"
    "\n"
    "// trailing\n",
    "module m\n",
    "",
    ("module x.org/y\n\ngo 1.17\n\nrequire (\n\tgolang.org/x/text v0.3.7\n\tgopkg.in/yaml.v3 "
     "v3.0.1 // indirect\n)\n"),
};

TEST(Modfile, FormatGivesBackTheSameBytes) {
  for (const char* data : fixtures) {
    auto f = parse(data);
    ASSERT_TRUE(f);
    EXPECT_EQ(text(*f), data);
  }
}

TEST(Modfile, DebianCorpusRoundTrips) {
  const char* root = golib::corpus::kRoot;
  const auto files = golib::corpus::PackageFiles();
  // Without the Go sources the test is skipped, not failed; the count at the end covers the other
  // case, a source tree that is there but holds no module files.
  if (files.empty())
    GTEST_SKIP() << "no " << root << " (scripts/install-deps installs Debian's Go sources)";
  int n = 0;
  for (const fs::path& path : files) {
    std::string name = path.filename().string();
    // The name must match exactly, so other files of the corpus are passed over before they are
    // opened.
    if (name != "go.mod" && name != "go.work")
      continue;
    SCOPED_TRACE(path.string());
    // Binary mode keeps line endings as they are on disk, which a comparison byte for byte needs.
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string data = ss.str();
    std::string out;
    if (name == "go.mod") {
      auto [f, err] = modfile::Parse(path.string(), data, nullptr);
      // ASSERT leaves the whole test, so the first file that fails to parse ends the loop; a file
      // that merely formats differently is recorded below and the loop goes on.
      ASSERT_FALSE(err) << err.Error();
      out = text(*f);
    } else {
      auto [w, err] = modfile::ParseWork(path.string(), data, nullptr);
      ASSERT_FALSE(err) << err.Error();
      out = modfile::Format(*w->Syntax);
    }
    EXPECT_EQ(out, data);
    n++;
  }
  // Guards against passing without having compared a single file.
  EXPECT_GT(n, 0);
}

// Runs each text through both parsers and compares the whole error text, so an additional error in
// the list would fail the case too. The lax column is empty where the directive is ignored
// (unknown verbs, exclude, replace) or the go version merely has to begin with major.minor:
// "1.2.3" and "1.21rc1" pass there, while "01.2" fails in both for its leading zero.
TEST(Modfile, StrictAndLaxErrors) {
  struct Case {
    const char* data;
    const char* strict; // expected error, "" for none
    const char* lax;
  };
  const Case cases[] = {
      {"module m\nfrobnicate x\n", "go.mod:2: unknown directive: frobnicate", ""},
      {"go 1.2.3\n", "go.mod:1: invalid go version '1.2.3': must match format 1.23", ""},
      {"go 1.21rc1\n", "go.mod:1: invalid go version '1.21rc1': must match format 1.23", ""},
      {"go 01.2\n", "go.mod:1: invalid go version '01.2': must match format 1.23",
       "go.mod:1: invalid go version '01.2': must match format 1.23"},
      {"require example.com/a\n", "go.mod:1: usage: require module/path v1.2.3",
       "go.mod:1: usage: require module/path v1.2.3"},
      {"module m\n\nreplace example.com/a =>\n",
       "go.mod:3: usage: replace module/path [v1.2.3] => other/module v1.4\n"
       "\t or replace module/path [v1.2.3] => ../local/directory",
       ""},
      {"retract [v1.0.0 v1.1.0]\n", "go.mod:1: expected '[low, high]' version interval",
       "go.mod:1: expected '[low, high]' version interval"},
      {"require example.com/a 1.0\n",
       "go.mod:1: example.com/a@1.0: invalid version: version must be of the form v1.2.3",
       "go.mod:1: example.com/a@1.0: invalid version: version must be of the form v1.2.3"},
      {"replace example.com/a => example.com/b\n",
       "go.mod:1: replacement module without version must be directory path (rooted or "
       "starting with ./ or ../)",
       ""},
      {"require (\n\texample.com/a v1.0.0\n", "go.mod:3: unexpected end of file; missing )",
       "go.mod:3: unexpected end of file; missing )"},
      {"module \"m\n", "go.mod:1:8: unterminated quoted string",
       "go.mod:1:8: unterminated quoted string"},
      {"module m\nmodule n\n", "go.mod:2: repeated module statement",
       "go.mod:2: repeated module statement"},
      {"toolchain (\n)\n", "go.mod:1: unknown block type: toolchain", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data);
    auto [f, err] = modfile::Parse("go.mod", c.data, nullptr);
    EXPECT_EQ(err ? err.Error() : "", c.strict);
    auto [g, lerr] = modfile::ParseLax("go.mod", c.data, nullptr);
    EXPECT_EQ(lerr ? lerr.Error() : "", c.lax);
  }
}

TEST(Modfile, FixerRewritesVersions) {
  // Only "master" is rewritten; any other version is handed back as it came, since the fixer's
  // result takes the place of what was written.
  modfile::VersionFixer fix = [](const std::string&,
                                 const std::string& v) -> modfile::Result<std::string> {
    if (v == "master")
      return {"v0.0.0-20200101000000-abcdefabcdef", {}};
    return {v, {}};
  };
  auto [f, err] = modfile::Parse("go.mod", "require example.com/a master\n", fix);
  ASSERT_FALSE(err) << err.Error();
  EXPECT_EQ(f->Require[0].Mod.Version, "v0.0.0-20200101000000-abcdefabcdef");
  // The fixed version is written into the line's tokens as well as the typed directive, so
  // formatting gives the new version and not "master".
  EXPECT_EQ(text(*f), "require example.com/a v0.0.0-20200101000000-abcdefabcdef\n");
}

// Covers the places a comment is taken from: the line before the module line, the end of a retract
// line, and the line before an entry inside a block.
TEST(Modfile, DeprecationAndRationale) {
  auto f = parse("// Deprecated: use x\nmodule example.com/m\n\nretract v1.0.0 // bad tag\n"
                 "\nretract (\n\t// both broken\n\t[v0.1.0, v0.2.0]\n)\n");
  ASSERT_TRUE(f);
  EXPECT_EQ(f->Module->Deprecated, "use x");
  // Has to be an ASSERT, as the lines below index both entries.
  ASSERT_EQ(f->Retract.size(), 2u);
  EXPECT_EQ(f->Retract[0].Rationale, "bad tag");
  EXPECT_EQ(f->Retract[1].Rationale, "both broken");
  EXPECT_EQ(f->Retract[1].Interval, (modfile::VersionInterval{"v0.1.0", "v0.2.0"}));
}

TEST(Modfile, ModulePathAndQuoting) {
  EXPECT_EQ(modfile::ModulePath("// c\nmodule \"example.com/a b\" // x\n"), "example.com/a b");
  // The module line need not come first, and a back-quoted path loses its quotes just as a
  // double-quoted one does.
  EXPECT_EQ(modfile::ModulePath("go 1.21\nmodule `m`\n"), "m");
  EXPECT_EQ(modfile::ModulePath("go 1.21\n"), "");
  EXPECT_TRUE(modfile::MustQuote(""));
  EXPECT_TRUE(modfile::MustQuote("a b"));
  EXPECT_TRUE(modfile::MustQuote("a//b"));
  // A comma separates the two ends of a retract interval, so a token that contains one can't stand
  // bare.
  EXPECT_TRUE(modfile::MustQuote("v1,2"));
  EXPECT_FALSE(modfile::MustQuote("example.com/a"));
  EXPECT_FALSE(modfile::MustQuote("v1.2.3+incompatible"));
  EXPECT_EQ(modfile::AutoQuote("a b"), "\"a b\"");
  for (const char* d : {".", "..", "./x", "../x", "/x"})
    EXPECT_TRUE(modfile::IsDirectoryPath(d)) << d;
  // A leading dot is not enough: ".x" and "..x" have no slash after the dots and so are not
  // directories.
  for (const char* d : {"x", ".x", "..x", "example.com/a"})
    EXPECT_FALSE(modfile::IsDirectoryPath(d)) << d;
  EXPECT_TRUE(modfile::IsGoVersion("1.21"));
  EXPECT_TRUE(modfile::IsGoVersion("1.0"));
  // Rejected in turn for a missing minor, a third number, a leading zero in the minor, major 0, a
  // suffix, a "v" and being empty. "1.0" above shows that a lone zero is fine as minor.
  for (const char* v : {"1", "1.2.3", "1.02", "0.1", "1.21rc1", "v1.21", ""})
    EXPECT_FALSE(modfile::IsGoVersion(v)) << v;
}

TEST(Modfile, SetRequireSeparateIndirect) {
  auto f = parse("module m\n\ngo 1.17\n\nrequire (\n"
                 "\t// keep me\n"
                 "\texample.com/a v1.0.0\n"
                 "\texample.com/b v1.0.0 // indirect\n"
                 "\texample.com/c v1.0.0 // why c\n"
                 "\texample.com/gone v1.0.0\n"
                 ")\n");
  ASSERT_TRUE(f);
  // The entries carry no Syntax, so existing lines are found by module path. Here a changes
  // version, c turns from direct to indirect, d is new, and example.com/gone is removed because
  // the list doesn't name it.
  f->SetRequireSeparateIndirect({{{"example.com/a", "v1.1.0"}, false, nullptr},
                                 {{"example.com/b", "v1.0.0"}, true, nullptr},
                                 {{"example.com/c", "v1.0.0"}, true, nullptr},
                                 {{"example.com/d", "v2.0.0+incompatible"}, false, nullptr}});
  f->Cleanup();
  // A line takes its comments along when it moves: c arrives in the second block with its old
  // remark joined on as "// indirect; why c".
  EXPECT_EQ(text(*f), "module m\n\ngo 1.17\n\nrequire (\n"
                      "\t// keep me\n"
                      "\texample.com/a v1.1.0\n"
                      "\texample.com/d v2.0.0+incompatible\n"
                      ")\n\nrequire (\n"
                      "\texample.com/b v1.0.0 // indirect\n"
                      "\texample.com/c v1.0.0 // indirect; why c\n"
                      ")\n");
  // Already separated: new lines go to their block and nothing else moves (the block
  // that lost a line to one becomes that line).
  f->SetRequireSeparateIndirect({{{"example.com/a", "v1.1.0"}, false, nullptr},
                                 {{"example.com/b", "v1.0.0"}, true, nullptr},
                                 {{"example.com/e", "v1.0.0"}, true, nullptr}});
  f->Cleanup();
  // With c and d gone the first block holds a alone and collapses to a single line, its comment
  // moving out above it; e joins the existing indirect block.
  EXPECT_EQ(text(*f), "module m\n\ngo 1.17\n\n"
                      "// keep me\n"
                      "require example.com/a v1.1.0\n"
                      "\nrequire (\n"
                      "\texample.com/b v1.0.0 // indirect\n"
                      "\texample.com/e v1.0.0 // indirect\n"
                      ")\n");
}

TEST(Modfile, SetRequireOneBlock) {
  auto f = parse("module m\n\nrequire example.com/a v1.0.0\n\nrequire (\n"
                 "\texample.com/b v1.0.0 // indirect\n)\n");
  ASSERT_TRUE(f);
  f->SetRequire({{{"example.com/a", "v1.0.0"}, false, nullptr},
                 {{"example.com/b", "v1.0.0"}, false, nullptr},
                 {{"example.com/c", "v1.0.0"}, true, nullptr}});
  f->Cleanup();
  // The single line and the block are merged. Indirect is applied both ways: b loses its marker
  // and c gets one.
  EXPECT_EQ(text(*f), "module m\n\nrequire (\n\texample.com/a v1.0.0\n\texample.com/b v1.0.0\n"
                      "\texample.com/c v1.0.0 // indirect\n)\n");
}

TEST(Modfile, Edits) {
  {
    auto f = parse("module m\n\ngo 1.16 // old\n\nrequire example.com/a v1.0.0\n");
    ASSERT_FALSE(f->AddGoStmt("1.21"));
    EXPECT_EQ(text(*f), "module m\n\ngo 1.21 // old\n\nrequire example.com/a v1.0.0\n");
    // A version with three numbers is refused, as in a strict parse.
    EXPECT_TRUE(f->AddGoStmt("1.21.0"));
  }
  {
    auto f = parse("module m\n\nrequire example.com/a v1.0.0\n");
    ASSERT_FALSE(f->AddGoStmt("1.21"));
    EXPECT_EQ(text(*f), "module m\n\ngo 1.21\n\nrequire example.com/a v1.0.0\n");
  }
  {
    auto f = parse("module m\n\nrequire (\n\texample.com/a v1.0.0\n)\n\nexclude x.com/y v1.0.0\n");
    f->DropRequire("example.com/a");
    f->Cleanup();
    // The emptied block goes together with its blank line, and its entry leaves the typed list as
    // well.
    EXPECT_EQ(text(*f), "module m\n\nexclude x.com/y v1.0.0\n");
    EXPECT_TRUE(f->Require.empty());
  }
  {
    auto f = parse("module m\n\nrequire (\n\texample.com/a v1.0.0\n\texample.com/b v1.0.0\n)\n");
    f->DropRequire("example.com/a");
    f->AddRequire("example.com/c", "v1.2.0");
    f->Cleanup();
    EXPECT_EQ(text(*f),
              "module m\n\nrequire (\n\texample.com/b v1.0.0\n\texample.com/c v1.2.0\n)\n");
  }
  {
    auto f = parse("module m\n\nreplace (\n\texample.com/a v1.0.0 => ../a1\n"
                   "\texample.com/a v1.1.0 => ../a2\n\texample.com/b v1.0.0 => ../b\n)\n");
    // The empty old version covers all versions of a: the v1.0.0 line is rewritten in place and
    // the v1.1.0 line removed, so three replacements become two.
    ASSERT_FALSE(f->AddReplace("example.com/a", "", "example.com/fork", "v1.2.0"));
    f->Cleanup();
    EXPECT_EQ(text(*f), "module m\n\nreplace (\n\texample.com/a => example.com/fork v1.2.0\n"
                        "\texample.com/b v1.0.0 => ../b\n)\n");
    ASSERT_EQ(f->Replace.size(), 2u);
    f->DropReplace("example.com/b", "v1.0.0");
    ASSERT_FALSE(f->AddReplace("example.com/c", "v1.0.0", "./c", ""));
    f->Cleanup();
    EXPECT_EQ(text(*f), "module m\n\nreplace (\n\texample.com/a => example.com/fork v1.2.0\n"
                        "\texample.com/c v1.0.0 => ./c\n)\n");
  }
  {
    const std::string orig = "module m\n\ngo 1.21\n";
    auto f = parse(orig);
    ASSERT_FALSE(f->AddRetract({"v1.0.0", "v1.1.0"}, "oops"));
    EXPECT_EQ(text(*f), orig + "\n// oops\nretract [v1.0.0, v1.1.0]\n");
    // Parsing the result again shows that the rationale written as a comment line is read back as
    // the same rationale.
    auto g = parse(text(*f));
    EXPECT_EQ(g->Retract[0].Rationale, "oops");
    ASSERT_FALSE(f->DropRetract({"v1.0.0", "v1.1.0"}));
    f->Cleanup();
    // Dropping the retraction also takes out its comment and the blank line before it, which
    // restores the original bytes.
    EXPECT_EQ(text(*f), orig);
  }
  {
    auto f = parse("go 1.21\n");
    f->AddModuleStmt("example.com/a b");
    f->AddExclude("example.com/x", "v1.0.0");
    // Repeating an exclusion adds no second line; the different version that follows turns the
    // single line into a block.
    f->AddExclude("example.com/x", "v1.0.0");
    f->AddExclude("example.com/x", "v1.1.0");
    EXPECT_EQ(text(*f), "module \"example.com/a b\"\n\ngo 1.21\n\nexclude (\n"
                        "\texample.com/x v1.0.0\n\texample.com/x v1.1.0\n)\n");
    f->DropExclude("example.com/x", "v1.0.0");
    f->Cleanup();
    // The path was quoted for its blank and the module line put ahead of the go line. Once one
    // exclusion is dropped, Cleanup folds the block back into a single line.
    EXPECT_EQ(text(*f), "module \"example.com/a b\"\n\ngo 1.21\n\nexclude example.com/x v1.1.0\n");
  }
}

TEST(Modfile, SortBlocks) {
  auto f = parse("module m\n\nrequire (\n\texample.com/b v1.0.0\n\texample.com/a v1.10.0 // x\n"
                 "\texample.com/a v1.9.0\n)\n\nretract (\n\tv1.0.0\n\t[v1.1.0, v1.2.0]\n)\n");
  ASSERT_TRUE(f);
  f->SortBlocks();
  // Versions are ordered as versions, not as text: v1.9.0 comes before v1.10.0, though "1.10"
  // sorts first as a string. The "// x" comment moves with its line, and retractions run the other
  // way, newest first.
  EXPECT_EQ(text(*f),
            "module m\n\nrequire (\n\texample.com/a v1.9.0\n\texample.com/a v1.10.0 // x\n"
            "\texample.com/b v1.0.0\n)\n\nretract (\n\t[v1.1.0, v1.2.0]\n\tv1.0.0\n)\n");
}

TEST(Modfile, WorkFile) {
  const std::string data = "go 1.21\n\nuse (\n\t./a\n\t\"../b c\" // quoted\n)\n\n"
                           "replace example.com/x v1.0.0 => ./x\n";
  auto [w, err] = modfile::ParseWork("go.work", data, nullptr);
  ASSERT_FALSE(err) << err.Error();
  EXPECT_EQ(modfile::Format(*w->Syntax), data);
  ASSERT_EQ(w->Use.size(), 2u);
  EXPECT_EQ(w->Use[1].Path, "../b c");
  ASSERT_FALSE(w->AddUse("./d", "example.com/d"));
  // "./a" is already listed, so this only fills in its module path and adds no line; the expected
  // text has it once.
  ASSERT_FALSE(w->AddUse("./a", "example.com/a"));
  EXPECT_EQ(w->Use[0].ModulePath, "example.com/a");
  // The directory is named by its unquoted path, although the file has it in quotes. Removal shows
  // in the text after Cleanup below.
  w->DropUse("../b c");
  ASSERT_FALSE(w->AddGoStmt("1.22"));
  w->DropReplace("example.com/x", "v1.0.0");
  ASSERT_FALSE(w->AddReplace("example.com/y", "", "../y", ""));
  w->Cleanup();
  auto [b, ferr] = w->Format();
  EXPECT_EQ(std::string(b.begin(), b.end()),
            "go 1.22\n\nuse (\n\t./a\n\t./d\n)\n\nreplace example.com/y => ../y\n");
  auto [bad, berr] = modfile::ParseWork("go.work", "module m\n", nullptr);
  // The message carries the file name given to the parser. A module line is valid in go.mod but
  // unknown in go.work.
  EXPECT_EQ(berr.Error(), "go.work:1: unknown directive: module");
}

} // namespace
