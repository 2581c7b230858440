// cgo support without running tools: the flag families of a package, the splitting of
// pkg-config output, the pkg-config name check, the C compiler command prefix per target,
// and the cgo lines of a compile's action ID.
#include "cmd/go/internal/work/cgo.h"

#include "cmd/go/internal/cfg/cfg.h"
#include "cmd/go/internal/work/graph_test.h"
#include "golib/os/os.h"

#include <gtest/gtest.h>

namespace work {
namespace {

namespace os = golib::os;
using Words = std::vector<std::string>;

class Cgo : public testing::Test {
protected:
  // The variables are cleared and GOENV is switched off, so neither the caller's environment nor a
  // saved go env file can change the expected flags. Tests overwrite the cfg globals, so they are
  // set again before each one.
  void SetUp() override {
    for (const char* k : {"CC", "CXX", "FC", "CGO_CPPFLAGS", "CGO_CFLAGS", "CGO_CXXFLAGS",
                          "CGO_FFLAGS", "CGO_LDFLAGS", "PKG_CONFIG"})
      (void)os::Unsetenv(k);
    (void)os::Setenv("GOENV", "off");
    cfg::Goos = "linux";
    cfg::Goarch = "ppc64le";
    cfg::BuildContext.CgoEnabled = true;
    cfg::BuildToolchainName = "kobgo";
  }
  // CompilerCommandPerTarget turns BuildN on. Left on, it would make each probe in ProbeAnswers
  // answer no.
  void TearDown() override { cfg::BuildN = false; }
  testing_graph::QuietBuilder b;
};

// Covers the defaults, then settings that replace them, then one bad package flag for each of four
// families.
TEST_F(Cgo, FlagFamilies) {
  load::Package p;
  p.CgoCFLAGS = {"-DP=1"};
  p.CgoLDFLAGS = {"-lm"};
  cflagFamilies f = b.CFlags(&p);
  ASSERT_EQ(f.err, nullptr);
  EXPECT_EQ(f.CPPFLAGS, Words{});
  EXPECT_EQ(f.CFLAGS, (Words{"-g", "-O2", "-DP=1"}));
  EXPECT_EQ(f.CXXFLAGS, (Words{"-g", "-O2"}));
  EXPECT_EQ(f.FFLAGS, (Words{"-g", "-O2"}));
  EXPECT_EQ(f.LDFLAGS, (Words{"-g", "-O2", "-lm"}));

  // The settings are quoted lists and are not checked: they are the user's own.
  (void)os::Setenv("CGO_CFLAGS", "-O0 '-DX=a b' -fplugin=mine.so");
  (void)os::Setenv("CGO_CPPFLAGS", "-I/opt");
  // CGO_CFLAGS has displaced -g -O2, and the quoted '-DX=a b' has stayed one word. The package's
  // -DP=1 still comes last.
  f = b.CFlags(&p);
  ASSERT_EQ(f.err, nullptr);
  EXPECT_EQ(f.CFLAGS, (Words{"-O0", "-DX=a b", "-fplugin=mine.so", "-DP=1"}));
  EXPECT_EQ(f.CPPFLAGS, (Words{"-I/opt"}));

  // Each family is checked under its own name, LDFLAGS against the linker's list.
  struct {
    // A pointer to member, so each row can put its words into a different field of a fresh
    // package.
    std::vector<std::string> load::Package::*field;
    Words words;
    const char* error;
  } bad[] = {
      {&load::Package::CgoCPPFLAGS,
       {"-fplugin=x.so"},
       "invalid flag in #cgo CPPFLAGS: -fplugin=x.so"},
      {&load::Package::CgoCXXFLAGS,
       {"-include"},
       "invalid flag in #cgo CXXFLAGS: -include without"},
      {&load::Package::CgoFFLAGS, {"@opts"}, "invalid flag in #cgo FFLAGS: @opts"},
      {&load::Package::CgoLDFLAGS, {"-Wall"}, "invalid flag in #cgo LDFLAGS: -Wall"},
  };
  for (const auto& c : bad) {
    load::Package q;
    q.*c.field = c.words;
    // CGO_CFLAGS still holds -fplugin=mine.so at this point, so the rows also show that a setting
    // does not set off the check that refuses the same kind of flag from a package.
    cflagFamilies g = b.CFlags(&q);
    ASSERT_NE(g.err, nullptr) << c.error;
    // Only the start of the message is compared, since the text may go on after the part given in
    // the table.
    EXPECT_EQ(g.err.Error().substr(0, std::string_view(c.error).size()), c.error);
  }
}

TEST_F(Cgo, UnreadableSettingStops) {
  (void)os::Setenv("CGO_LDFLAGS", "'-L/opt");
  load::Package p;
  // The quote in the setting is never closed. CFlags does not return an error for that but ends
  // the process with status 1, so the call has to run in a death test's child process.
  EXPECT_EXIT((void)b.CFlags(&p), testing::ExitedWithCode(1),
              "^could not parse environment variable CGO_LDFLAGS with value \"'-L/opt\": ");
}

TEST(PkgConfigOutput, Splitting) {
  struct {
    const char* out;
    Words words;
    const char* error;
  } cases[] = {
      {"", {}, ""},
      {"\n", {}, ""},
      {"-I/usr/include/a  -DX \t-DY\n", {"-I/usr/include/a", "-DX", "-DY"}, ""},
      {"\v-DA\f-DB\r-DC\n", {"-DA", "-DB", "-DC"}, ""},
      {"-I/a\\ b -DQ", {"-I/a b", "-DQ"}, ""},
      {"-D\\\"x\\\" \\$y", {"-D\"x\"", "$y"}, ""},
      {"'-I/a b' \"-I/c d\"", {"-I/a b", "-I/c d"}, ""},
      {"-DX='a b'c\"d\"", {"-DX=a bcd"}, ""},
      {"\"-DA=\\$\\`\\\"\\\\\"", {"-DA=$`\"\\"}, ""},
      {"\"-DA=\\n\\x\"", {"-DA=\\n\\x"}, ""},
      {"'\\a\\$'", {"\\a$"}, ""},
      {"'it\"s' \"it's\"", {"it\"s", "it's"}, ""},
      {"'' \"\" -DZ", {"-DZ"}, ""},
      {"-DA\\", {}, "broken character escaping in pkgconf output "},
      {"\"-DA\\", {}, "broken character escaping in pkgconf output "},
      {"-DA '-DB", {}, "unterminated quoted string in pkgconf output "},
      {"\"-DB\\\"", {}, "unterminated quoted string in pkgconf output "},
  };
  for (const auto& c : cases) {
    auto [words, err] = splitPkgConfigOutput(c.out);
    // An empty error string marks a row that must succeed. For a failing row the words are not
    // compared.
    if (*c.error) {
      ASSERT_NE(err, nullptr) << c.out;
      EXPECT_EQ(err.Error(), c.error) << c.out;
      continue;
    }
    EXPECT_EQ(err, nullptr) << c.out;
    EXPECT_EQ(words, c.words) << c.out;
  }
}

TEST_F(Cgo, PkgConfigNamesAreChecked) {
  // Nothing runs: the program named does not exist.
  (void)os::Setenv("PKG_CONFIG", "/nonexistent/pkg-config --static");
  EXPECT_EQ(PkgconfigCmd(), "/nonexistent/pkg-config");
  load::Package p;
  p.Dir = "/";
  // Each of these has fewer than two leading dashes, so it is taken as a package name and not as
  // an option.
  for (const char* name : {"-x", "@file", "+y"}) {
    // "--static" and "--" are sorted out and zlib passes, so the last entry alone causes the
    // error. Getting the name error, and not a failure to start the program, shows that the check
    // comes before any run.
    p.CgoPkgConfig = {"--static", "--", "zlib", name};
    pkgConfigFlags r = b.getPkgConfigFlags(&p);
    ASSERT_NE(r.err, nullptr) << name;
    EXPECT_EQ(r.err.Error(), std::string("invalid pkg-config package name: ") + name);
  }
  // Without entries the missing program does not matter either: the call returns empty lists and
  // no error.
  p.CgoPkgConfig.clear();
  pkgConfigFlags none = b.getPkgConfigFlags(&p);
  EXPECT_EQ(none.err, nullptr);
  EXPECT_TRUE(none.cflags.empty() && none.ldflags.empty());
}

TEST_F(Cgo, CompilerCommandPerTarget) {
  // Under -n every probe answers no.
  cfg::BuildN = true;
  // CC is unset, so each row starts with the default compiler. The rows differ in what the target
  // adds: windows has -mthreads and no -fPIC, aix a code model, darwin -fno-common, and kobgo
  // unwind tables.
  struct {
    const char* goos;
    const char* goarch;
    bool cgo;
    const char* toolchain;
    Words words;
  } cases[] = {
      {"linux",
       "ppc64le",
       true,
       "kobgo",
       {"kob-16", "-I", "/src/p", "-fPIC", "-pthread", "-fmessage-length=0", "-funwind-tables"}},
      {"linux", "ppc64le", false, "gc", {"kob-16", "-I", "/src/p", "-fPIC", "-fmessage-length=0"}},
      {"linux",
       "amd64",
       true,
       "gc",
       {"kob-16", "-I", "/src/p", "-fPIC", "-m64", "-pthread", "-fmessage-length=0"}},
      {"windows",
       "386",
       true,
       "gc",
       {"kob-16", "-I", "/src/p", "-m32", "-mthreads", "-fmessage-length=0"}},
      {"aix",
       "ppc64",
       true,
       "gc",
       {"kob-16", "-I", "/src/p", "-fPIC", "-maix64", "-pthread", "-mcmodel=large",
        "-fmessage-length=0"}},
      {"darwin",
       "arm64",
       true,
       "gc",
       {"kob-16", "-I", "/src/p", "-fPIC", "-arch", "arm64", "-pthread", "-fmessage-length=0",
        "-fno-common"}},
  };
  for (const auto& c : cases) {
    cfg::Goos = c.goos;
    cfg::Goarch = c.goarch;
    cfg::BuildContext.CgoEnabled = c.cgo;
    cfg::BuildToolchainName = c.toolchain;
    // The work directory would show up only in the -fdebug-prefix-map flag. Its probe answers no
    // here, so the expected words leave it out.
    EXPECT_EQ(b.KobCmd("/src/p", "/w/b001/"), c.words) << c.goos << "/" << c.goarch;
  }
  (void)os::Setenv("CXX", "my-c++ -std=c++17");
  cfg::Goos = "linux";
  cfg::Goarch = "ppc64le";
  // The second word of CXX comes straight after the program and before the -I that the prefix
  // adds.
  EXPECT_EQ(b.OlmxxCmd("/i", "").at(1), "-std=c++17");
  EXPECT_EQ(b.olmfortranCmd("/i", "").at(0), "olmfortran");
}

// Uses small shell scripts as compilers, so the answer depends on the text they print: each one
// exits with status 1, even the one whose flag counts as supported.
TEST_F(Cgo, ProbeAnswers) {
  auto [dir, err] = os::MkdirTemp("", "work-probe");
  ASSERT_EQ(err, nullptr);
  b.WorkDir = dir;
  struct {
    const char* says;
    bool supported;
  } cases[] = {
      {"kob-16: warning: command-line option '-fx' is valid for C++ but not for C", true},
      {"error: unrecognized command-line option '-fx'", false},
      {"clang: error: unknown argument: '-fx'", false},
      {"cc: unrecognised option '-fx'", false},
      {"error: the option -fx is not supported on this target", false},
  };
  int n = 0;
  // A new path for each row keeps an answer remembered for one script from being used for the
  // next.
  for (const auto& c : cases) {
    // A compiler that logs each run and says its line, whatever it is asked.
    std::string cc = dir + "/cc" + std::to_string(n++);
    // The log is appended to, so a second run would leave a second line in it.
    std::string script = "#!/bin/sh\necho \"$LC_ALL $*\" >>" + cc + ".log\necho \"" +
                         std::string(c.says) + "\"\nexit 1\n";
    ASSERT_EQ(os::WriteFile(cc, script, 0755), nullptr);
    EXPECT_EQ(b.kobSupportsFlag({cc, "-m64"}, "-fx"), c.supported) << c.says;
    // Asked again on purpose: the log below must still hold a single line, which shows that the
    // first answer was reused. That line also shows the C locale, needed because the messages are
    // matched as English text.
    EXPECT_EQ(b.kobSupportsFlag({cc, "-m64"}, "-fx"), c.supported) << c.says;
    EXPECT_EQ(os::ReadFile(cc + ".log").value, "C -m64 -fx -c -x c - -o /dev/null\n") << c.says;
  }
  (void)os::RemoveAll(dir);
}

TEST_F(Cgo, ActionIDLines) {
  auto toolID = [](std::string_view name) { return "id of " + std::string(name); };
  // Records each compiler lookup as program.language, so the test can tell a lookup that failed
  // from one that was never made.
  std::vector<std::string> asked;
  auto kobToolID = [&asked](std::string_view prog,
                            std::string_view lang) -> golib::Result<std::string> {
    asked.push_back(std::string(prog) + "." + std::string(lang));
    // The failing Fortran lookup must leave out the FC ID line and nothing else.
    if (lang == "f95")
      return {"", golib::errors::New("no version")};
    return {std::string(prog) + " version 16 (" + std::string(lang) + ")", nullptr};
  };
  load::Package p;
  p.ImportPath = "p";
  // With neither cgo nor SWIG files the result is empty, and no compiler is asked for its ID.
  EXPECT_EQ(cgoActionIDLines(b, &p, toolID, kobToolID), "");
  EXPECT_TRUE(asked.empty());

  p.CgoFiles = {"p.go"};
  p.CgoCFLAGS = {"-DP=1"};
  p.CXXFiles = {"x.cc"};
  p.FFiles = {"f.f90"};
  (void)os::Setenv("CC", "kob-16 -m64");
  // CC appears with both its words, but only the first, the program, is looked up. The empty
  // brackets are CPPFLAGS, which has no default.
  EXPECT_EQ(cgoActionIDLines(b, &p, toolID, kobToolID),
            "cgo \"id of cgo\"\n"
            "CC=[\"kob-16\" \"-m64\"] [] [\"-g\" \"-O2\" \"-DP=1\"] [\"-g\" \"-O2\"]\n"
            "CC ID=\"kob-16 version 16 (c)\"\n"
            "CXX=[\"olm++-16\"] [\"-g\" \"-O2\"]\n"
            "CXX ID=\"olm++-16 version 16 (c++)\"\n"
            "FC=[\"olmfortran\"] [\"-g\" \"-O2\"]\n");
  // Fortran was asked after C and C++, although its ID is missing from the text above.
  EXPECT_EQ(asked, (Words{"kob-16.c", "olm++-16.c++", "olmfortran.f95"}));

  // A standard package keeps its ID when the C compiler changes; SWIG alone counts as cgo.
  load::Package s;
  s.ImportPath = "net";
  s.Standard = true;
  s.SwigFiles = {"x.swig"};
  // The CC line stays, so the command and flags still count for a standard package; only the
  // compiler's ID is left out.
  EXPECT_EQ(cgoActionIDLines(b, &s, toolID, kobToolID),
            "cgo \"id of cgo\"\nCC=[\"kob-16\" \"-m64\"] [] [\"-g\" \"-O2\"] [\"-g\" \"-O2\"]\n");
}

} // namespace
} // namespace work
