// The import reader, build constraints of file heads, file-name suffixes and the directory
// scan over the fixtures in tests/go/Inputs/imports.
#include "cmd/go/internal/imports/imports.h"

#include "golib/bytes/bytes.h"

#include <gtest/gtest.h>

namespace imports {
namespace {

using Lines = std::vector<std::string>;
const std::string kData = std::string(GO_TESTDATA) + "/imports";

struct readResult {
  std::string head;
  golib::error err;
  Lines imports;
};

// Wraps src in a fresh buffer, as ReadImports consumes its reader, so one source can be read with
// report on and then off. Imports found before an error stay in the result.
readResult read(const std::string& src, bool report) {
  golib::bytes::Buffer b(src);
  readResult r;
  auto [head, err] = ReadImports(b, report, &r.imports);
  r.head = std::move(head);
  r.err = err;
  return r;
}

TEST(ReadImports, HeadAndQuotedPaths) {
  // The first head lacks the three byte-order mark bytes, which the reader skips before storing
  // anything. In the second, the "v" of "var" had to be read to see that the imports were over,
  // and trimLookAhead removes it again.
  struct {
    std::string src;
    std::string head; // what comes back
    Lines imports;
  } cases[] = {
      {"\xEF\xBB\xBFpackage p\nimport \"a\"\n", "package p\nimport \"a\"\n", {"\"a\""}},
      {"package p; import (\n\t\"x\"\n\tname `y`\n\t. \"z\" // c\n)\nvar v int\n",
       "package p; import (\n\t\"x\"\n\tname `y`\n\t. \"z\" // c\n)\n",
       {"\"x\"", "`y`", "\"z\""}},
      {"/* lead */ // line\npackage p\nimport _ \"a\\\"b\"\nfunc f() {}\n",
       "/* lead */ // line\npackage p\nimport _ \"a\\\"b\"\n",
       {"\"a\\\"b\""}},
      {"package p\n\nfunc main() {}\n", "package p\n\n", {}},
      {"package p", "package p", {}},
  };
  for (const auto& c : cases) {
    readResult r = read(c.src, true);
    EXPECT_FALSE(r.err) << c.src << ": " << r.err.Error();
    EXPECT_EQ(r.head, c.head) << c.src;
    EXPECT_EQ(r.imports, c.imports) << c.src;
  }
}

TEST(ReadImports, Errors) {
  // The last source is built with its length, 22, because a NUL in a plain C string would end it
  // early. "packagex" fails after seven matching letters: readKeyword looks at one more byte and
  // finds it still part of an identifier.
  struct {
    std::string src;
    std::string err;
  } cases[] = {
      {"package p\nimport (\n\t\"a\"\n\t+\n)\nvar x\n", "syntax error"},
      {"package p\nimport \"a\nb\"\n", "syntax error"},
      {"package p\nimport `unterminated", "syntax error"},
      {"package p /* never closed", "syntax error"},
      {"package p\n/x", "syntax error"},
      {"packagex p\n", "syntax error"},
      {std::string("package p\nimport \"a\0\"\n", 22), "unexpected NUL in input"},
  };
  for (const auto& c : cases) {
    readResult r = read(c.src, true);
    EXPECT_EQ(r.err.Error(), c.err) << c.src;
    // Without reporting, a syntax error gives the whole file and no error.
    readResult quiet = read(c.src, false);
    // ReadImports clears a syntax error here and reads on to the end, so the head must equal the
    // source. A NUL is a different error and comes back whatever the flag says.
    if (c.err == "syntax error") {
      EXPECT_FALSE(quiet.err) << c.src;
      EXPECT_EQ(quiet.head, c.src);
    } else {
      EXPECT_EQ(quiet.err.Error(), c.err) << c.src;
    }
  }
}

TEST(ReadImports, LongCommentCrossesTheBuffer) {
  // The comment takes 10003 bytes before its newline, so it spans the block boundaries at 4096 and
  // 8192.
  std::string src = "// " + std::string(10000, 'x') + "\npackage p\nimport \"a\"\n";
  readResult r = read(src, true);
  EXPECT_FALSE(r.err);
  EXPECT_EQ(r.head, src);
  EXPECT_EQ(r.imports, Lines{"\"a\""});
}

// Comments are taken a block at a time: their ends, NUL bytes and the end of input must be
// found where a byte-at-a-time read finds them, also across the reader's 4 KiB blocks.
TEST(ReadImports, CommentsAcrossBlocks) {
  const std::string tail = "\npackage p\nimport \"a\"\n";
  // "*" ends the first block and "/" begins the second.
  std::string split = "/*" + std::string(4093, 'x') + "*/" + tail;
  ASSERT_EQ(split.substr(4095, 2), "*/");
  // The "/" right after "/*" does not close it.
  std::string slashFirst = "/*/ x */" + tail;
  for (const std::string& src : {split, slashFirst, "// " + std::string(5000, 'y') + tail}) {
    readResult r = read(src, true);
    EXPECT_FALSE(r.err) << src.substr(0, 20);
    EXPECT_EQ(r.head, src) << src.substr(0, 20);
    EXPECT_EQ(r.imports, Lines{"\"a\""});
  }
  // The third comment starts after 5000 spaces, in the second block, and meets the end of input
  // unclosed. The NULs are appended as chars, since inside a literal they would cut the text
  // short.
  struct {
    std::string src, err;
  } bad[] = {
      {std::string("// a") + '\0' + "b\npackage p\n", "unexpected NUL in input"},
      {std::string("/* a") + '\0' + "b */package p\n", "unexpected NUL in input"},
      {std::string(5000, ' ') + "/* " + std::string(5000, 'z'), "syntax error"},
  };
  for (const auto& c : bad) {
    readResult r = read(c.src, true);
    EXPECT_EQ(r.err ? r.err.Error() : "", c.err) << c.src.substr(0, 20);
  }
}

TEST(ReadComments, StopsAtTheFirstToken) {
  // The reader has to take the "p" of "package" to know that the comments are over; the head must
  // come back without it but with the blank line before it.
  golib::bytes::Buffer b("// a\n/* b */\n\npackage p\n");
  auto [head, err] = ReadComments(b);
  EXPECT_FALSE(err);
  EXPECT_EQ(head, "// a\n/* b */\n\n");
}

TagSet linux() {
  return {{"linux", true}, {"ppc64le", true}, {"kobgo", true}, {"cgo", true}};
}

TEST(ShouldBuild, Constraints) {
  // The set has no linux tag, yet a linux constraint is expected to hold for it, because android
  // implies linux. It has no cgo either, which makes the case with two +build lines false.
  TagSet android{{"android", true}, {"arm64", true}};
  // Under AnyTags both "windows" and "!windows" are expected to hold, while "ignore", a malformed
  // expression and a repeated go:build line exclude the file even there. A +build line directly
  // above the package clause, with no blank line between, does not count.
  struct {
    const char* name;
    std::string head;
    bool current, any, onAndroid;
  } cases[] = {
      {"ignore", "//go:build ignore\n\npackage main\n", false, false, false},
      {"linux", "//go:build linux\n\npackage p\n", true, true, true},
      {"not windows", "//go:build !windows\n\npackage p\n", true, true, true},
      {"windows", "//go:build windows\n\npackage p\n", false, true, false},
      {"two go:build lines", "//go:build linux\n//go:build linux\n\npackage p\n", false, false,
       false},
      {"bad expression", "//go:build linux &&\n\npackage p\n", false, false, false},
      {"plus build", "// +build windows\n\npackage p\n", false, true, false},
      {"plus build lines all hold", "// +build linux\n// +build cgo\n\npackage p\n", true, true,
       false},
      {"plus build after package", "package p\n\n// +build windows\n", true, true, true},
      {"plus build above package", "// +build windows\npackage p\n", true, true, true},
      {"go:build wins", "// +build windows\n//go:build linux\n\npackage p\n", true, true, true},
      {"go:build in a block comment", "/*\n//go:build windows\n*/\n\npackage p\n", true, true,
       true},
      {"no constraint", "// Package p.\npackage p\n", true, true, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ShouldBuild(c.head, linux()), c.current) << c.name;
    EXPECT_EQ(ShouldBuild(c.head, AnyTags()), c.any) << c.name;
    EXPECT_EQ(ShouldBuild(c.head, android), c.onAndroid) << c.name;
  }
}

TEST(MatchFile, Suffixes) {
  TagSet windows{{"windows", true}, {"amd64", true}};
  // Shares its system with linux() but not its architecture: x_linux_test.go must match both,
  // x_linux_arm64_test.go just this one.
  TagSet linuxArm{{"linux", true}, {"arm64", true}};
  struct {
    const char* name;
    bool linux, windows, linuxArm;
  } cases[] = {
      {"x_linux_ppc64le_test.go", true, false, false},
      {"x_linux_ppc64le.go", true, false, false},
      {"x_test.go", true, true, true},
      {"x_foo.go", true, true, true},
      {"x.go", true, true, true},
      {"x_windows.go", false, true, false},
      {"x_arm64.go", false, false, true},
      {"linux.go", true, true, true},
      {"x_linux.pb.go", true, false, true},
      {"x_foo_windows.go", false, true, false},
      {"x_linux_test.go", true, false, true},
      {"x_windows_amd64_test.go", false, true, false},
      {"x_linux_arm64_test.go", false, false, true},
      {"x_test_windows.go", false, true, false},
      {"x__arm64.go", false, false, true},
      {"_test.go", true, true, true},
      {"x_.go", true, true, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MatchFile(c.name, linux()), c.linux) << c.name;
    EXPECT_EQ(MatchFile(c.name, windows), c.windows) << c.name;
    EXPECT_EQ(MatchFile(c.name, linuxArm), c.linuxArm) << c.name;
    EXPECT_TRUE(MatchFile(c.name, AnyTags())) << c.name;
  }
}

TEST(ScanDir, KeepsBuildableFiles) {
  auto [lists, err] = ScanDir(kData + "/mixed", linux());
  ASSERT_FALSE(err) << err.Error();
  // The link to a.go counts as a file; the broken link, the ignored file, the other system's
  // file and the names starting with "_" and "." do not.
  EXPECT_EQ(lists.Imports, (Lines{"C", "fmt", "strings"}));
  EXPECT_EQ(lists.TestImports, Lines{"testing"});

  TagSet noCgo{{"linux", true}, {"ppc64le", true}};
  auto [nocgo, nerr] = ScanDir(kData + "/mixed", noCgo);
  ASSERT_FALSE(nerr);
  EXPECT_EQ(nocgo.Imports, (Lines{"fmt", "strings"}));

  auto [any, aerr] = ScanDir(kData + "/mixed", AnyTags());
  ASSERT_FALSE(aerr);
  // scanFiles takes "*" in place of cgo, so "C" stays, and the Windows file joins in. The import
  // of ignored.go is still absent.
  EXPECT_EQ(any.Imports, (Lines{"C", "fmt", "strings", "windows/only"}));
}

TEST(ScanDir, CgoOnlyWithoutCgo) {
  TagSet noCgo{{"linux", true}, {"ppc64le", true}};
  auto [lists, err] = ScanDir(kData + "/cgoonly", noCgo);
  // Files dropped for cgo are not counted, so a directory with nothing else gives ErrNoGo rather
  // than empty lists.
  EXPECT_EQ(err, ErrNoGo);
  EXPECT_EQ(err.Error(), "no Go source files");
  auto [withCgo, cerr] = ScanDir(kData + "/cgoonly", linux());
  EXPECT_FALSE(cerr);
  EXPECT_EQ(withCgo.Imports, Lines{"C"});
}

TEST(ScanDir, WithoutTests) {
  auto [all, err] = ScanDir(kData + "/mixed", linux());
  ASSERT_FALSE(err);
  auto [noTests, nerr] = ScanDirNoTests(kData + "/mixed", linux());
  ASSERT_FALSE(nerr);
  EXPECT_EQ(noTests.Imports, all.Imports);
  EXPECT_TRUE(noTests.TestImports.empty());
  // Test files alone still make a directory of Go files; excluded files alone do not.
  auto [tests, terr] = ScanDirNoTests(kData + "/testsonly", linux());
  // With no file outside the tests the first pass ends in ErrNoGo, and scanDir then scans the test
  // files too; their imports go to TestImports, so Imports stays empty.
  EXPECT_FALSE(terr);
  EXPECT_TRUE(tests.Imports.empty());
  TagSet noCgo{{"linux", true}, {"ppc64le", true}};
  EXPECT_EQ(ScanDirNoTests(kData + "/cgoonly", noCgo).err, ErrNoGo);
}

TEST(ScanFiles, NamedFilesIgnoreConstraints) {
  // Named files skip both filters: MatchFile is called in scanDir, which is not used here, and
  // scanFiles leaves out ShouldBuild when the files are explicit.
  auto [lists, err] =
      ScanFiles({kData + "/mixed/ignored.go", kData + "/mixed/b_windows.go"}, linux());
  ASSERT_FALSE(err);
  EXPECT_EQ(lists.Imports, (Lines{"ignored/only", "windows/only"}));
  auto [none, nerr] = ScanFiles({kData + "/missing.go"}, linux());
  EXPECT_TRUE(nerr);
}

} // namespace
} // namespace imports
