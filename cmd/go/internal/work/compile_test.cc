// The header names the compile step adds, the object-file check that guards build outputs,
// and copyFile's refusals.
#include "cmd/go/internal/work/compile.h"

#include "cmd/go/internal/work/graph_test.h"
#include "golib/os/os.h"

#include <gtest/gtest.h>

namespace work {
namespace {

namespace os = golib::os;
using golib::error;

// Every case runs with the target linux/ppc64le. "defs_linux_amd64.h" gets no alias because its
// stem ends in another architecture, and "linux.h" because it lacks the underscore.
TEST(HeaderAlias, TargetSuffixes) {
  struct Case {
    const char *name, *want;
  } cases[] = {
      {"defs_linux_ppc64le.h", "defs_GOOS_GOARCH.h"},
      {"regs_ppc64le.h", "regs_GOARCH.h"},
      {"sys_linux.h", "sys_GOOS.h"},
      {"x_linux_ppc64le", "x_GOOS_GOARCH"},
      {"defs_linux_amd64.h", ""},
      {"plain.h", ""},
      {"linux.h", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(headerAlias(c.name, "linux", "ppc64le"), c.want) << c.name;
}

// A temporary directory that lives as long as the test's scope and is removed with its contents,
// also when an ASSERT returns early.
struct Tmp {
  std::string dir;
  Tmp() { dir = os::MkdirTemp("", "work-compile").value; }
  ~Tmp() { (void)os::RemoveAll(dir); }
};

TEST(IsObject, Signatures) {
  Tmp t;
  struct Case {
    std::string content;
    bool want;
  } cases[] = {
      {"!<arch>\nrest", true},
      {std::string("\x7f"
                   "ELF\x02\x01",
                   6),
       true},
      {"\x01\xf7", true},
      {std::string("\0asm", 4), true},
      {"package main\n", false},
      {"", false},
      {"!<arc", false},
  };
  for (const Case& c : cases) {
    // The same file is rewritten for each case, so a shorter content must fully replace the one
    // before.
    std::string f = t.dir + "/f";
    ASSERT_EQ(os::WriteFile(f, c.content, 0666), nullptr);
    EXPECT_EQ(isObject(f), c.want) << c.content;
  }
  // A file that cannot be read counts as not being an object.
  EXPECT_FALSE(isObject(t.dir + "/missing"));
}

TEST(CopyFile, GuardsWhatItWouldReplace) {
  Tmp t;
  testing_graph::QuietBuilder b;
  std::string src = t.dir + "/src", text = t.dir + "/notes", obj = t.dir + "/old.a";
  ASSERT_EQ(os::WriteFile(src, "!<arch>\nnew", 0666), nullptr);
  ASSERT_EQ(os::WriteFile(text, "my notes\n", 0666), nullptr);
  ASSERT_EQ(os::WriteFile(obj, "!<arch>\nold", 0666), nullptr);

  // Without force, a text file is refused and must keep its content.
  error err = b.copyFile(text, src, 0666, false);
  ASSERT_NE(err, nullptr);
  EXPECT_EQ(err.Error(), "build output \"" + text + "\" already exists and is not an object file");
  EXPECT_EQ(os::ReadFile(text).value, "my notes\n");
  // A directory is refused even with force set.
  err = b.copyFile(t.dir, src, 0666, true);
  ASSERT_NE(err, nullptr);
  EXPECT_EQ(err.Error(), "build output \"" + t.dir + "\" already exists and is a directory");

  // An old archive may be replaced without force, and force lifts the refusal for the text file.
  EXPECT_EQ(b.copyFile(obj, src, 0666, false), nullptr);
  EXPECT_EQ(os::ReadFile(obj).value, "!<arch>\nnew");
  EXPECT_EQ(b.copyFile(text, src, 0666, true), nullptr);
  EXPECT_EQ(os::ReadFile(text).value, "!<arch>\nnew");
}

} // namespace
} // namespace work
