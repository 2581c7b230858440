// Paths as tables (Clean, Join, Split, Base, Dir, Ext, Rel, Match) and the file-system walks
// (Glob, WalkDir, EvalSymlinks) over small fixture trees.
#include "golib/path/filepath/filepath.h"
#include "golib/path/path.h"

#include <gtest/gtest.h>

namespace golib {
namespace {

// Checks the lexical path functions against tables of inputs and answers, then the file-system
// operations against a real directory tree. The plain tests touch no files. The Tree fixture
// builds a new temporary tree in SetUp for each of its tests and deletes it in TearDown; root is
// the state the test bodies share with it. Walk and glob results are turned into names relative to
// root before they are compared, so Rel, which has its own table, is also a tool there.
TEST(Path, CleanTable) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"a//b", "a/b"},
      {"./a/../b", "b"},
      {"", "."},
      {"/..", "/"},
      {"/../a", "/a"},
      {"../../a", "../../a"},
      {"a/../..", ".."},
      {"a/b/", "a/b"},
      {"/", "/"},
      {"//", "/"},
      {".", "."},
      {"a/./b/.", "a/b"},
      {"abc/def/../../..", ".."},
      {"/abc/def/../../..", "/"},
      {"..a/b", "..a/b"},
      // Already clean: returned as they stand.
      {"a/b", "a/b"},
      {"/a/.b/c../...", "/a/.b/c../..."},
      {"..", ".."},
      {"a", "a"},
      {"a/..", "."},
      {"/a/b/.", "/a/b"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(path::Clean(c.in), c.out) << c.in;
}

TEST(Path, LexicalParts) {
  // The joined text is "a/b//../c": the empty element is dropped, then Clean folds the double
  // slash and lets ".." take back b.
  EXPECT_EQ(path::Join("a", "", "b/", "../c"), "a/c");
  // With nothing to join the result stays "", not the "." that Clean gives for "".
  EXPECT_EQ(path::Join("", ""), "");
  EXPECT_EQ(path::Join("/", "x"), "/x");
  EXPECT_EQ(path::Split("a/b/c.go"), (std::pair<std::string, std::string>{"a/b/", "c.go"}));
  EXPECT_EQ(path::Split("c.go"), (std::pair<std::string, std::string>{"", "c.go"}));
  // Base drops trailing slashes before it looks for the last element, while Dir cuts after the
  // last slash, so "a/b/" has base b but dir a/b. Ext stops at a slash, so the dot in "x.d/y"
  // counts for nothing.
  struct Case {
    const char* in;
    const char* base;
    const char* dir;
    const char* ext;
  } cases[] = {
      {"a/b.tar.gz", "b.tar.gz", "a", ".gz"},
      {"a/b/", "b", "a/b", ""},
      {"", ".", ".", ""},
      {"///", "/", "/", ""},
      {"x.d/y", "y", "x.d", ""},
      {"/top", "top", "/", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(path::Base(c.in), c.base) << c.in;
    EXPECT_EQ(path::Dir(c.in), c.dir) << c.in;
    EXPECT_EQ(path::Ext(c.in), c.ext) << c.in;
  }
  EXPECT_TRUE(path::IsAbs("/a"));
  EXPECT_FALSE(path::IsAbs("a/b"));
  EXPECT_EQ(filepath::SplitList("/bin::/usr/bin"),
            (std::vector<std::string>{"/bin", "", "/usr/bin"}));
  EXPECT_TRUE(filepath::SplitList("").empty());
}

// "../a" to "b" is an error because the way back down would need the working directory's own name.
// "a/b/../c" counts as a/c, so a/x is just one step up and down.
TEST(Path, RelTable) {
  struct Case {
    const char* base;
    const char* targ;
    const char* want; // null: an error
  } cases[] = {
      {"/a/b", "/a/b/c", "c"}, {"/a", "/b", "../b"},   {"/a/b/c", "/a/x", "../../x"},
      {"a/b", "a/b", "."},     {".", "a/b", "a/b"},    {"a", "../b", "../../b"},
      {"../a", "b", nullptr},  {"/a", "b", nullptr},   {"a/b/../c", "a/x", "../x"},
      {"/", "/a/b", "a/b"},    {"/a/b", "/", "../.."},
  };
  for (const Case& c : cases) {
    auto [rel, err] = filepath::Rel(c.base, c.targ);
    if (c.want) {
      EXPECT_FALSE(err) << c.base << " " << c.targ;
      EXPECT_EQ(rel, c.want) << c.base << " " << c.targ;
    } else {
      // Ends the test when err is nil, since the next line reads the error's text.
      ASSERT_TRUE(err) << c.base << " " << c.targ;
      EXPECT_EQ(err.Error(), std::string("Rel: can't make ") + c.targ + " relative to " + c.base);
    }
  }
}

// "a[" against "x" pins that a malformed pattern is reported even after the name has failed. "*x"
// against "xxx" needs the star retried: x matches at once but leaves "xx", so the skip grows until
// the match uses up the name.
TEST(Path, MatchTable) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
    bool bad;
  } cases[] = {
      {"abc", "abc", true, false},        {"*", "abc", true, false},
      {"*c", "abc", true, false},         {"a*", "a", true, false},
      {"a*/b", "abc/b", true, false},     {"a*/b", "a/c/b", false, false},
      {"*x", "xxx", true, false},         {"a?c", "abc", true, false},
      {"a?c", "a/c", false, false},       {"a[b-d]e", "ace", true, false},
      {"a[^b-d]e", "ace", false, false},  {"a[^b-d]e", "axe", true, false},
      {"[é]", "é", true, false},          {"a\\*b", "a*b", true, false},
      {"a\\*b", "axb", false, false},     {"[\\]a]", "]", true, false},
      {"*.go", "x_test.go", true, false}, {"[", "a", false, true},
      {"[a", "a", false, true},           {"[^", "a", false, true},
      {"a[", "x", false, true},           {"[]a]", "]", false, true},
      {"[-]", "-", false, true},          {"[a-]", "a", false, true},
      {"\\", "a", false, true},           {"a*[", "ab", false, true},
      {"*x[", "zz", false, true},
  };
  for (const Case& c : cases) {
    auto [ok, err] = path::Match(c.pattern, c.name);
    EXPECT_EQ(ok, c.match) << c.pattern << " " << c.name;
    EXPECT_EQ(err == path::ErrBadPattern, c.bad) << c.pattern << " " << c.name;
  }
  EXPECT_EQ(path::ErrBadPattern.Error(), "syntax error in pattern");
}

class Tree : public ::testing::Test {
protected:
  void SetUp() override {
    auto [dir, err] = os::MkdirTemp("", "golib-path-*");
    ASSERT_FALSE(err);
    // EvalSymlinks results are compared with the real name of the directory.
    root = filepath::EvalSymlinks(dir).value;
    // Having a beside a.b tells sorting by name within a directory from sorting whole paths: '.'
    // comes before '/', so whole paths would put a.b/3.txt ahead of a/2.go.
    for (const char* d : {"a/x", "a.b", "c/d/e", "skip/inner"})
      ASSERT_FALSE(os::MkdirAll(root + "/" + d, 0755));
    for (const char* f :
         {"a/x/1.go", "a/2.go", "a.b/3.txt", "c/d/e/4.go", "skip/inner/5.go", "skip/6.go", "z.go"})
      ASSERT_FALSE(os::WriteFile(root + "/" + f, "", 0644));
    // The target is relative, so it is resolved from the directory that holds the link, here root.
    ASSERT_FALSE(os::Symlink("c/d", root + "/link"));
  }
  void TearDown() override { os::RemoveAll(root); }
  std::string root;
};

TEST_F(Tree, WalkDirLexicalOrderAndSkips) {
  std::vector<std::string> seen;
  error err = filepath::WalkDir(
      root, [&](const std::string& p, const os::DirEntry* d, const error& e) -> error {
        EXPECT_FALSE(e);
        std::string rel = filepath::Rel(root, p).value;
        seen.push_back(rel + (d->IsDir() ? "/" : ""));
        // The name is recorded before this answer, so skip/ itself is expected in the list, but
        // neither inner nor 6.go.
        if (rel == "skip")
          return filepath::SkipDir;
        if (rel == "a/x/1.go")
          return filepath::SkipDir; // the rest of a/x
        return nullptr;
      });
  EXPECT_FALSE(err);
  // link has no slash because the walk reports the symbolic link itself and does not enter c/d a
  // second time.
  EXPECT_EQ(seen, (std::vector<std::string>{"./", "a/", "a/2.go", "a/x/", "a/x/1.go", "a.b/",
                                            "a.b/3.txt", "c/", "c/d/", "c/d/e/", "c/d/e/4.go",
                                            "link", "skip/", "z.go"}));

  // SkipAll ends the walk without an error; another error ends it with that error.
  int calls = 0;
  // The third call is for a/2.go, after root and a; a count still at 3 afterwards shows that
  // nothing more was visited.
  EXPECT_FALSE(
      filepath::WalkDir(root, [&](const std::string&, const os::DirEntry*, const error&) -> error {
        return ++calls == 3 ? filepath::SkipAll : nullptr;
      }));
  EXPECT_EQ(calls, 3);
  error stop = errors::New("stop");
  EXPECT_EQ(
      filepath::WalkDir(root,
                        [&](const std::string& p, const os::DirEntry*, const error&) -> error {
                          return filepath::Base(p) == "c" ? stop : nullptr;
                        }),
      stop);

  // A missing root is reported to the callback once, without an entry.
  std::string missing = root + "/none";
  int missing_calls = 0;
  // The callback's nil answer settles the outcome, so the walk succeeds although root could not be
  // found.
  EXPECT_FALSE(filepath::WalkDir(
      missing, [&](const std::string& p, const os::DirEntry* d, const error& e) -> error {
        ++missing_calls;
        EXPECT_EQ(p, missing);
        EXPECT_EQ(d, nullptr);
        EXPECT_TRUE(os::IsNotExist(e));
        return nullptr;
      }));
  EXPECT_EQ(missing_calls, 1);
}

TEST_F(Tree, Glob) {
  auto rel = [&](const std::vector<std::string>& v) {
    std::vector<std::string> out;
    for (const std::string& p : v)
      out.push_back(filepath::Rel(root, p).value);
    return out;
  };
  // A star stays within one element, so z.go is too shallow for this pattern and a/x/1.go too
  // deep.
  EXPECT_EQ(rel(filepath::Glob(root + "/*/*.go").value),
            (std::vector<std::string>{"a/2.go", "skip/6.go"}));
  EXPECT_EQ(rel(filepath::Glob(root + "/[a-c]*").value),
            (std::vector<std::string>{"a", "a.b", "c"}));
  EXPECT_EQ(rel(filepath::Glob(root + "/*/*/*/[0-9].go").value),
            (std::vector<std::string>{"c/d/e/4.go"}));
  EXPECT_EQ(rel(filepath::Glob(root + "/z.go").value), (std::vector<std::string>{"z.go"}));
  auto [none, nerr] = filepath::Glob(root + "/nothing*");
  EXPECT_TRUE(none.empty());
  EXPECT_FALSE(nerr);
  EXPECT_EQ(filepath::Glob(root + "/[").err, path::ErrBadPattern);
  // Here the broken class is in the directory part, not in the last element.
  EXPECT_EQ(filepath::Glob(root + "/a[/*.go").err, path::ErrBadPattern);
}

TEST_F(Tree, EvalSymlinksAndAbs) {
  EXPECT_EQ(filepath::EvalSymlinks(root + "/link/e/4.go").value, root + "/c/d/e/4.go");
  // ".." applies after the link is followed: link leads to c/d, its parent is c, and d below that
  // is c/d. Cleaning the text first would give root/d, which does not exist.
  EXPECT_EQ(filepath::EvalSymlinks(root + "/link/../d").value, root + "/c/d");
  // The working directory belongs to the whole process, so it is kept for the restore at the end.
  auto [start, werr] = os::Getwd();
  ASSERT_FALSE(os::Chdir(root));
  EXPECT_EQ(filepath::EvalSymlinks("link/e").value, "c/d/e") << "relative stays relative";
  EXPECT_EQ(filepath::EvalSymlinks("./a/../link").value, "c/d");
  EXPECT_EQ(filepath::Abs("a/x").value, root + "/a/x");
  EXPECT_TRUE(os::IsNotExist(filepath::EvalSymlinks("link/none").err));
  EXPECT_EQ(filepath::EvalSymlinks("z.go/x").err.Error(), "not a directory");
  // The link names itself, so only a limit on links followed can end the resolution.
  ASSERT_FALSE(os::Symlink("loop", root + "/loop"));
  EXPECT_EQ(filepath::EvalSymlinks("loop").err.Error(), "EvalSymlinks: too many links");
  // Must come before TearDown, which deletes the directory the process is standing in.
  ASSERT_FALSE(os::Chdir(start));
}

} // namespace
} // namespace golib
