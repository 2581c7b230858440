// Build flags and BuildInit: the flags as a command registers and parses them, and the
// messages and exit statuses of bad settings.
#include "cmd/go/internal/work/init.h"

#include "cmd/go/internal/cfg/cfg.h"
#include "golib/os/os.h"

#include <gtest/gtest.h>

namespace work {
namespace {

namespace os = golib::os;

// A fresh command with the build flags, parsed from args, on the native target.
void parse(const std::vector<std::string>& args, bool cgo = true) {
  // The commands outlive the call: the static vector owns them, and the unique_ptr keeps each at a
  // fixed address when the vector grows.
  static std::vector<std::unique_ptr<base::Command>> cmds;
  cmds.push_back(std::make_unique<base::Command>("build", "", ""));
  // The flags and BuildInit write to process-wide variables, so each call puts back the ones the
  // tests depend on. Without this a second parse in the same test would start from the first one's
  // settings.
  cfg::Goos = "linux";
  cfg::Goarch = "ppc64le";
  cfg::BuildContext.CgoEnabled = cgo;
  cfg::BuildContext.InstallSuffix.clear();
  cfg::BuildContext.Compiler = "kobgo";
  cfg::BuildToolchainName.clear();
  cfg::ModulesEnabled = false;
  cfg::BuildModExplicit = false;
  cfg::BuildMod.clear();
  cfg::BuildP = 4;
  // The tests compare these lists whole, so words left from an earlier BuildInit would fail them.
  forcedKobgoflags.clear();
  forcedGcflags.clear();
  forcedLdflags.clear();
  forcedAsmflags.clear();
  // Settings from the developer's own environment, or from an earlier parse in the same test, must
  // not reach BuildInit.
  for (const char* k : {"CC", "CXX", "FC", "GOFLAGS"})
    (void)os::Unsetenv(k);
  (void)os::Setenv("GO111MODULE", "off"); // BuildInit initialises module mode
  AddBuildFlags(*cmds.back(), DefaultBuildFlags);
  ASSERT_EQ(cmds.back()->Flag.Parse(args), nullptr);
}

// A refused setting ends the process, so each case runs in a death-test child and is judged by its
// exit status and standard error.
TEST(BuildInit, Refusals) {
  struct {
    std::vector<std::string> args;
    bool cgo;
    const char* cc;
    int status;
    // A regular expression for standard error. The last one has no closing anchor because the
    // parser's own text follows.
    const char* message;
  } cases[] = {
      {{"-race", "-msan"}, true, "", 2, "^go: may not use -race and -msan simultaneously\n$"},
      {{"-race", "-asan"}, true, "", 2, "^go: may not use -race and -asan simultaneously\n$"},
      {{"-msan", "-asan"}, true, "", 2, "^go: may not use -msan and -asan simultaneously\n$"},
      {{"-race"}, false, "", 2, "^go: -race requires cgo; enable cgo by setting CGO_ENABLED=1\n$"},
      {{"-buildmode=foo"}, true, "", 1, "^buildmode=foo not supported\n$"},
      {{"-buildmode=pie", "-race"},
       true,
       "",
       1,
       "^-buildmode=pie not supported when -race is enabled\n$"},
      {{"-mod=mod"}, true, "", 1, "^build flag -mod=mod only valid when using modules\n$"},
      {{"-p", "0"}, true, "", 1, "^go: -p must be a positive integer: 0\n$"},
      {{},
       true,
       "bin/cc -O2",
       1,
       "^go: CC environment variable is relative; must be absolute path: bin/cc\n$"},
      {{}, true, "'unclosed", 1, "^go: CC environment variable could not be parsed: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    // CC is set inside the child, so the parent's environment stays as it was. If BuildInit
    // returns, exit(0) matches no expected status and the case fails.
    EXPECT_EXIT(
        {
          parse(c.args, c.cgo);
          if (*c.cc)
            (void)os::Setenv("CC", c.cc);
          BuildInit();
          std::exit(0);
        },
        testing::ExitedWithCode(c.status), c.message);
  }
}

TEST(BuildInit, AcceptedSettings) {
  // A bare program name with arguments (CC) and an absolute path (CXX) both pass, unlike the
  // relative bin/cc among the refusals.
  parse({"-race", "-buildmode=c-shared"});
  (void)os::Setenv("CC", "clang -O2");
  (void)os::Setenv("CXX", "/usr/bin/olm++-16");
  BuildInit();
  EXPECT_EQ(cfg::BuildToolchainName, "kobgo");
  EXPECT_EQ(ldBuildmode, "c-shared");
  EXPECT_EQ(pkgsFilter, PkgsFilter::OneMain);
  EXPECT_EQ(forcedKobgoflags, std::vector<std::string>{"-fPIC"});
  EXPECT_EQ(forcedGcflags, std::vector<std::string>{"-race"});
  EXPECT_EQ(forcedLdflags, std::vector<std::string>{"-race"});
  // The race part and the code-generation flag are joined with an underscore: "race" and "-fPIC"
  // give "race_fPIC".
  EXPECT_EQ(cfg::BuildContext.InstallSuffix, "race_fPIC");

  parse({"-compiler=gc", "-buildmode=shared", "-installsuffix=x"});
  BuildInit();
  EXPECT_EQ(cfg::BuildToolchainName, "gc");
  EXPECT_EQ(forcedGcflags, std::vector<std::string>{"-dynlink"});
  // A suffix given by the user comes first and the flag's part is added to it: "x" and "-dynlink"
  // give "x_dynlink".
  EXPECT_EQ(cfg::BuildContext.InstallSuffix, "x_dynlink");

  // The default mode adds no suffix even where it brings a code-generation flag.
  parse({});
  BuildInit();
  EXPECT_EQ(ldBuildmode, "exe");
  EXPECT_EQ(cfg::BuildContext.InstallSuffix, "");
}

TEST(BuildFlags, TagsAndCompiler) {
  // A blank or a quote selects the quoted-list form, so 'a b' stays one tag. In the comma form an
  // empty item is dropped.
  struct {
    std::string value;
    std::vector<std::string> want;
  } cases[] = {
      {"a,b", {"a", "b"}},
      {"a b", {"a", "b"}},
      {"'a b' c", {"a b", "c"}},
      {"a,,b", {"a", "b"}},
      {"", {}},
  };
  for (const auto& c : cases) {
    parse({"-tags=" + c.value});
    EXPECT_EQ(cfg::BuildContext.BuildTags, c.want) << c.value;
  }

  base::Command cmd("build", "", "");
  // Leaving out the common module flags removes modfile but keeps overlay.
  AddBuildFlags(cmd, OmitVFlag | OmitModFlag | OmitModCommonFlags);
  EXPECT_EQ(cmd.Flag.Lookup("v"), nullptr);
  EXPECT_EQ(cmd.Flag.Lookup("mod"), nullptr);
  EXPECT_EQ(cmd.Flag.Lookup("modfile"), nullptr);
  EXPECT_NE(cmd.Flag.Lookup("overlay"), nullptr);
  EXPECT_EQ(cmd.Flag.Lookup("tags")->Value->String(), "<TagsFlag>");

  buildCompiler compiler;
  golib::error err = compiler.Set("x");
  ASSERT_NE(err, nullptr);
  EXPECT_EQ(err.Error(), "unknown compiler \"x\"");
}

TEST(Targets, KnownPairs) {
  EXPECT_EQ(CheckGOOSARCHPair("linux", "ppc64le"), nullptr);
  golib::error err = CheckGOOSARCHPair("linux", "vax");
  ASSERT_NE(err, nullptr);
  EXPECT_EQ(err.Error(), "unsupported GOOS/GOARCH pair linux/vax");
}

} // namespace
} // namespace work
