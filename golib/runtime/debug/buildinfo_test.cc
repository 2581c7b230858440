// Build information: the text form read back into the same record, its malformed forms,
// and the reader over a file holding the markers.
#include "golib/runtime/debug/buildinfo.h"

#include "golib/os/os.h"
#include "golib/path/filepath/filepath.h"

#include <gtest/gtest.h>

namespace golib::debug {
namespace {

// Checks the build information text in both directions and its extraction from a file. Sample
// supplies one record, rich in edge cases, to the round-trip test and to the marker test, which
// embeds its text in a made-up executable. Malformed inputs are matched against full error
// messages, so changing the wording or the line counting in the parser breaks them.
BuildInfo Sample() {
  BuildInfo bi;
  bi.GoVersion = "go1.18 kobgo 16";
  bi.Path = "example.com/m/cmd/tool";
  bi.Main = {"example.com/m", "(devel)", "", nullptr};
  auto text = std::make_shared<Module>(Module{"example.org/x/text", "v0.3.7", "h1:abc=", nullptr});
  auto repl = std::make_shared<Module>(Module{"example.com/old", "v1.0.0", "", nullptr});
  // A local replacement has no version, which makes its line end in a tab with an empty field
  // after it.
  repl->Replace = std::make_shared<Module>(Module{"../local/old", "", "", nullptr});
  bi.Deps = {text, repl};
  // The settings cover the quoting rules: a value with blanks and quotes, a key with a blank and
  // "=", a value with a bare "=", and an empty key.
  bi.Settings = {{"-compiler", "kobgo"}, {"-ldflags", "-s -w \"x\""}, {"CGO_ENABLED", "1"},
                 {"odd key=", "a=b"},    {"", "empty key"},           {"GOPPC64", "power8"}};
  return bi;
}

TEST(BuildInfoTest, TextFormReadsBack) {
  BuildInfo bi = Sample();
  std::string text = bi.String();
  EXPECT_EQ(text, "go\tgo1.18 kobgo 16\n"
                  "path\texample.com/m/cmd/tool\n"
                  "mod\texample.com/m\t(devel)\n"
                  "dep\texample.org/x/text\tv0.3.7\th1:abc=\n"
                  "dep\texample.com/old\tv1.0.0\n"
                  "=>\t../local/old\t\n"
                  "build\t-compiler=kobgo\n"
                  "build\t-ldflags=\"-s -w \\\"x\\\"\"\n"
                  "build\tCGO_ENABLED=1\n"
                  "build\t\"odd key=\"=a=b\n"
                  "build\t\"\"=\"empty key\"\n"
                  "build\tGOPPC64=power8\n");
  auto [back, err] = ParseBuildInfo(text);
  ASSERT_FALSE(err) << err.Error();
  // Dependencies and replacements are separate objects in the two records, so this relies on the
  // comparison following the pointers.
  EXPECT_TRUE(back == bi);
  EXPECT_EQ(back.String(), text);
}

TEST(BuildInfoTest, MalformedText) {
  // Each text fails at a different check or by a different route: "noequals" is read whole as a
  // key with no "=" left, while the opening quote before k is never closed. The "=>" case follows
  // the go line, where no module is waiting for a replacement.
  const std::pair<const char*, const char*> cases[] = {
      {"", "invalid build information line 0: empty"},
      {"path\tx\n", "invalid build information line 1: the first line must name the Go version"},
      {"go\tgo1.18", "invalid build information line 1: missing newline"},
      {"go\tgo1.18\ndep x\n", "invalid build information line 2: missing tab"},
      {"go\tgo1.18\ndep\tx\n",
       "invalid build information line 2: want path, version and an optional sum"},
      {"go\tgo1.18\n=>\tx\tv1\n", "invalid build information line 2: replacement without a module"},
      {"go\tgo1.18\nbuild\tnoequals\n", "invalid build information line 2: want key=value"},
      {"go\tgo1.18\nbuild\t\"k=v\n", "invalid build information line 2: want key=value"},
      {"go\tgo1.18\nwhat\tx\n", "invalid build information line 2: unknown entry \"what\""},
  };
  for (const auto& [text, want] : cases)
    EXPECT_EQ(ParseBuildInfo(text).err.Error(), want) << text;
}

TEST(BuildInfoTest, ReadsBetweenTheMarkers) {
  auto [dir, derr] = os::MkdirTemp("", "buildinfo");
  ASSERT_FALSE(derr);
  std::string exe = filepath::Join(dir, "prog");
  BuildInfo bi = Sample();
  // The literal is split because a hex escape takes as many hex digits as follow, and the E and F
  // of "ELF" would be among them. An end marker placed before the start marker checks that the
  // reader only accepts one after it, and the trailing bytes must not reach the parser.
  std::string data = std::string("\x7f"
                                 "ELF",
                                 4) +
                     std::string(1000, '\0') + std::string(InfoEnd()) + std::string(InfoStart()) +
                     bi.String() + std::string(InfoEnd()) + std::string(300, '\xff');
  ASSERT_FALSE(os::WriteFile(exe, data, 0755));
  auto [got, err] = ReadFile(exe);
  ASSERT_FALSE(err) << err.Error();
  EXPECT_TRUE(got == bi);

  ASSERT_FALSE(os::WriteFile(exe,
                             "\x7f"
                             "ELF no info",
                             0755));
  EXPECT_EQ(ReadFile(exe).err.Error(), "not a Go executable");
  // The text itself is well formed, so the error can only come from the absent end marker.
  ASSERT_FALSE(os::WriteFile(exe, std::string(InfoStart()) + "go\tgo1.18\n", 0755));
  EXPECT_EQ(ReadFile(exe).err.Error(), "build information not terminated");
  auto missing = ReadFile(filepath::Join(dir, "none"));
  // A failed read must pass its own error through, unlike a readable file without markers.
  EXPECT_TRUE(os::IsNotExist(missing.err));
  EXPECT_EQ(missing.err.get()->TypeName(), "*fs.PathError");
  os::RemoveAll(dir);
}

} // namespace
} // namespace golib::debug
