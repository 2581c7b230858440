/*
 * Pins down the path and name rules with tables of inputs and expected results, mostly at the
 * edges: prefixes that stop inside a path element, empty replacements, and names that share a head
 * type.
 */
#include "cmd/internal/objabi/objabi.h"

#include <gtest/gtest.h>

namespace {

TEST(Objabi, RuntimePackages) {
  // "runtime/internalx" is here on purpose of the bare prefix test, whereas "internal/bytealgx"
  // below fails because that name is compared whole.
  for (const char* p : {"runtime", "reflect", "syscall", "internal/bytealg", "runtime/internal/sys",
                        "runtime/internalx"})
    EXPECT_TRUE(objabi::IsRuntimePackagePath(p)) << p;
  for (const char* p : {"runtime/debug", "os", "internal/bytealgx", "reflectlite", ""})
    EXPECT_FALSE(objabi::IsRuntimePackagePath(p)) << p;
}

TEST(Objabi, PathToPrefix) {
  // The accented letter is two UTF-8 bytes, and each is escaped separately.
  struct {
    const char *in, *want;
  } cases[] = {
      {"foo/bar/v1.2", "foo/bar/v1%2e2"}, {"a.b/c.d", "a.b/c%2ed"},     {"a.b", "a%2eb"},
      {"p%q\"r s", "p%25q%22r%20s"},      {"caf\xc3\xa9", "caf%c3%a9"}, {"x\x7f\ty", "x%7f%09y"},
      {"plain/path", "plain/path"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(objabi::PathToPrefix(c.in), c.want) << c.in;
}

TEST(Objabi, ApplyRewrites) {
  // "/ab/c.go" shows that a prefix must end at a path element, and the row with three entries that
  // the first match wins, even though "/a" would match too.
  struct {
    const char *file, *rewrites, *want;
    bool applied;
  } cases[] = {
      {"/a/b/c.go", "/a=>/x", "/x/b/c.go", true},
      {"/a/b/c.go", "/a", "b/c.go", true},
      {"/a/b/c.go", "/a=>", "b/c.go", true},
      {"/a", "/a=>/x", "/x", true},
      {"/ab/c.go", "/a=>/x", "/ab/c.go", false},
      {"/a/b/c.go", "/q=>/r;/a/b=>B;/a=>A", "B/c.go", true},
      {"/a=>/c.go", "=>/z;/a=>=>y", "y/c.go", true}, // split at the last "=>"
      {"/a/b/c.go", "", "/a/b/c.go", false},
  };
  for (const auto& c : cases) {
    auto [got, applied] = objabi::ApplyRewrites(c.file, c.rewrites);
    EXPECT_EQ(got, c.want) << c.file << " " << c.rewrites;
    EXPECT_EQ(applied, c.applied) << c.file << " " << c.rewrites;
  }
  EXPECT_EQ(objabi::AbsFile("/root/src", "x.go", "", "/root"), "$GOROOT/src/x.go");
  // The rewrite takes precedence over goroot, although the joined path lies under both.
  EXPECT_EQ(objabi::AbsFile("/w", "x.go", "/w=>/v", "/w"), "/v/x.go");
  EXPECT_EQ(objabi::AbsFile("/w", "/w", "/w", ""), "??");
}

TEST(Objabi, HeadType) {
  EXPECT_EQ(objabi::ParseHeadType("android").value, objabi::HeadType::Hlinux);
  EXPECT_EQ(objabi::HeadTypeString(objabi::HeadType::Hsolaris), "solaris");
  EXPECT_EQ(objabi::ParseHeadType("beos").err.Error(), "invalid headtype: \"beos\"");
}

} // namespace
