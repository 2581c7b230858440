// The toolchains' helpers (the import-configuration link tree, the cgo linker flags of an
// archive, the unknown compiler) and the link-side graph constructors over hand-made
// package records.
#include "cmd/go/internal/work/toolchain.h"

#include "cmd/go/internal/base/base.h"
#include "cmd/go/internal/cfg/cfg.h"
#include "cmd/go/internal/envcmd/envcmd.h"
#include "cmd/go/internal/work/graph_test.h"
#include "cmd/go/internal/work/init.h"
#include "golib/os/os.h"
#include "golib/path/filepath/filepath.h"

#include <gtest/gtest.h>

namespace work {
namespace {

namespace os = golib::os;

using Quiet = testing_graph::QuietBuilder;

TEST(ImportcfgLinks, TreeAndErrors) {
  auto [tmp, terr] = os::MkdirTemp("", "work-importcfg");
  ASSERT_EQ(terr, nullptr);
  Quiet b;
  std::string root = tmp + "/_importcfgroot_";
  // The comment, the blank line and the leading spaces show that the parser skips or trims all
  // three.
  ASSERT_EQ(
      buildImportcfgSymlinks(b, root,
                             "# import config\n\n  packagefile example.com/x/y=/w/b002/_pkg_.a\n"
                             "importmap old/p=example.com/x/y\n"),
      nullptr);
  EXPECT_EQ(os::Readlink(root + "/example.com/x/liby.a").value, "/w/b002/_pkg_.a");
  // An importmap link points at the new path's link inside the tree, not at the archive, so old/p
  // reaches /w/b002/_pkg_.a in two hops.
  EXPECT_EQ(os::Readlink(root + "/old/libp.a").value, root + "/example.com/x/liby.a");

  // Comment lines count towards the reported position: in the second case the bad directive
  // follows "# c" and is reported as importcfg:2. The shared-library message carries no position.
  struct {
    const char* cfg;
    const char* message;
  } bad[] = {
      {"packageshlib p=/lib/libp.so\n", "kobgo -importcfg does not support shared libraries"},
      {"# c\npackagefile p\n",
       "importcfg:2: invalid packagefile: syntax is \"packagefile path=filename\": packagefile p"},
      {"importmap a=\n", "importcfg:1: invalid importmap: syntax is \"importmap old=new\": "
                         "importmap a="},
  };
  for (const auto& c : bad) {
    golib::error err = buildImportcfgSymlinks(b, root, c.cfg);
    ASSERT_NE(err, nullptr) << c.cfg;
    EXPECT_EQ(err.Error(), c.message);
  }
  // A directive that is not known ends the process with status 1 instead of returning an error, so
  // it needs a child process. The blank first line is counted here too.
  EXPECT_EXIT((void)buildImportcfgSymlinks(b, root, "\nfrob x=y\n"), testing::ExitedWithCode(1),
              "^importcfg:2: unknown directive \"frob\"\n$");
  (void)os::RemoveAll(tmp);
}

TEST(CgoFlags, LinkerFlagsOfArchive) {
  // Quotes keep "-lfoo bar" and '-Wl,a b' as single words, a tab separates words like a space, -g
  // and -O2 are dropped, and the flags of both _CGO_LDFLAGS lines are joined in order. The
  // _CGO_CFLAGS line adds nothing.
  EXPECT_EQ(cgoLdflagsFromText("_CGO_CFLAGS=-I/x\n"
                               "_CGO_LDFLAGS=-L/opt/lib \"-lfoo bar\" -g -O2\t'-Wl,a b' -lm\n"
                               "_CGO_LDFLAGS=-lz\n"),
            (std::vector<std::string>{"-L/opt/lib", "-lfoo bar", "-Wl,a b", "-lm", "-lz"}));
}

TEST(Toolchain, UnknownCompilerStops) {
  cfg::BuildContext.Compiler = "x";
  EXPECT_EXIT(noToolchain().compiler(), testing::ExitedWithCode(1), "^unknown compiler \"x\"\n$");
  Quiet b;
  // The null action does no harm because the process ends before pack would use its arguments.
  EXPECT_EXIT((void)noToolchain().pack(b, nullptr, "a", {}), testing::ExitedWithCode(1),
              "unknown compiler \"x\"");
}

// The driver is looked up once per process, so each setting runs in a child of its own.
TEST(Kobgo, DriverLookupAndEnvRow) {
  auto row = [](const char* kobgo) {
    (void)os::Setenv("KOBGO", kobgo);
    // Init has to follow Setenv, since the driver name is computed from the configuration on first
    // use and then kept.
    cfg::Init();
    for (const cfg::EnvVar& e : envcmd::MkEnv())
      if (e.Name == "KOBGO")
        std::fprintf(stderr, "KOBGO=%s\n", e.Value.c_str());
    // The row is printed before this check, so the missing-driver case shows both the row and the
    // error. With a driver that is found the call returns and the child ends with status 0.
    checkKobgoBin();
    std::exit(0);
  };
  // Found on PATH: the path; missing: the configured name, and the first use stops.
  EXPECT_EXIT(row("sh"), testing::ExitedWithCode(0), "^KOBGO=/.*/sh\n$");
  EXPECT_EXIT(row("/nonexistent/kobgo"), testing::ExitedWithCode(2),
              "^KOBGO=/nonexistent/kobgo\ncmd/go: kobgo: exec: \"/nonexistent/kobgo\": .*\n$");
}

// Under -n: the link of a command with C++ files, a build ID and one dependency.
struct PrintedLink {
  load::Package mainp, dep;
  Action build, depBuild, root;
  testing_graph::QuietBuilder b;
  std::string text;
  PrintedLink() {
    cfg::BuildN = true;
    mainp.ImportPath = "example.com/cmd";
    mainp.Name = "main";
    mainp.CXXFiles = {"x.cc"};
    dep.ImportPath = "example.com/dep";
    build.Package = &mainp;
    build.built = "/w/b001/_pkg_.a";
    depBuild.Package = &dep;
    depBuild.built = "/w/b002/_pkg_.a";
    root.Mode = "link";
    root.Package = &mainp;
    root.Objdir = "/w/b001/";
    // The command's own compile comes first and its dependencies after it, the order LinkAction
    // also produces.
    root.Deps = {&build, &depBuild};
    root.buildID = "ab/cd";
    // The callback holds this object's address, so a PrintedLink must stay where it was
    // constructed.
    b.Print = [this](std::string_view s) { text += s; };
    ldBuildmode = "exe";
  }
  // BuildN is process-wide; left set, it would make later tests print commands instead of running
  // them.
  ~PrintedLink() { cfg::BuildN = false; }
};

TEST(GcLink, ToolexecAndExtldFromCXX) {
  PrintedLink l;
  cfg::BuildToolexec = {"tx"};
  base::ToolDir = "/tools";
  (void)os::Setenv("CXX", "my++ -x");
  golib::error err = gcToolchain().ld(l.b, &l.root, "/w/b001/exe/a.out", "/w/b001/importcfg.link",
                                      "/w/b001/_pkg_.a");
  // These settings are process-wide too, so they are cleared before the checks and cannot reach
  // later tests.
  cfg::BuildToolexec.clear();
  (void)os::Unsetenv("CXX");
  EXPECT_EQ(err, nullptr);
  // The C++ file in the package makes the linker's -extld come from CXX. Its two words travel as
  // one argument, hence the quotes around it, and the -toolexec program stands in front of the
  // tool.
  EXPECT_EQ(l.text, "cd .\ntx /tools/link -o $WORK/b001/exe/a.out -importcfg "
                    "$WORK/b001/importcfg.link -buildmode=exe -buildid=ab/cd \"-extld=my++ -x\" "
                    "$WORK/b001/_pkg_.a\n");
}

TEST(KobgoLink, BuildIDNoteAndCxxRuntime) {
  auto link = [] {
    (void)os::Setenv("KOBGO", "sh");
    cfg::Init();
    PrintedLink l;
    // The import configuration and main package arguments can be empty here: the archives on the
    // expected command line are the built files of root.Deps.
    golib::error err = kobgoToolchain().ld(l.b, &l.root, "/w/b001/exe/a.out", "", "");
    std::fprintf(stderr, "%s%s", l.text.c_str(), err ? err.Error().c_str() : "");
    // The child ends with status 0 even if ld failed; an error text would follow the command on
    // stderr and break the match at the closing "$".
    std::exit(0);
  };
  // The build ID is passed as the hex of its bytes: "ab/cd" is 61 62 2f 63 64, giving
  // 0x61622f6364. The C++ file adds -lcxxrun.
  EXPECT_EXIT(link(), testing::ExitedWithCode(0),
              "^cd \\.\n/.*/sh -o \\$WORK/b001/exe/a.out \"-Wl,-\\(\" -Wl,--whole-archive "
              "\\$WORK/b001/_pkg_.a \\$WORK/b002/_pkg_.a -Wl,--no-whole-archive \"-Wl,-\\)\" "
              "-Wl,--build-id=0x61622f6364 -lcxxrun\n$");
}

// The graph with a imported by a relative path (nowhere to install it) and no -linkshared.
struct Pkgs : testing_graph::Graph {
  Pkgs() {
    cfg::BuildLinkshared = false;
    a.Internal.Local = true;
    a.Target.clear();
  }
};

TEST(LinkAction, EveryPackageOnceAndMainCompiledLast) {
  Pkgs g;
  Quiet b;
  Action* link = b.LinkAction(ModeBuild, ModeInstall, &g.mainp);
  EXPECT_EQ(b.AutoAction(ModeBuild, ModeInstall, &g.mainp), link);
  EXPECT_EQ(link->Mode, "link");
  Action* mainBuild = link->Deps.at(0);
  EXPECT_EQ(mainBuild->Mode, "build");
  // The link has no object directory of its own: it shares the compile's and puts the program in
  // exe/ below it, named a.out when no ExeName is set.
  EXPECT_EQ(link->Objdir, mainBuild->Objdir);
  EXPECT_EQ(link->Target, mainBuild->Objdir + "exe/a.out");
  EXPECT_EQ(link->BuiltTarget(), link->Target);

  // b is installed, a only built (a local import); each once, the built-in package not at all.
  std::vector<std::string> deps;
  // Index 0 is the command's own compile, checked above, so the dependencies start at 1.
  for (size_t i = 1; i < link->Deps.size(); i++)
    deps.push_back(link->Deps[i]->Mode + " " + link->Deps[i]->Package->ImportPath);
  EXPECT_EQ(deps, (std::vector<std::string>{"build example.com/a", "build-install example.com/b"}));

  // The nop is the last dependency of the main compile and waits for everything else the link
  // needs, so the main package is compiled after all of them.
  Action* nop = mainBuild->Deps.back();
  EXPECT_EQ(nop->Mode, "nop");
  EXPECT_EQ(nop->Deps, std::vector<Action*>(link->Deps.begin() + 1, link->Deps.end()));

  // Installing the command moves the linked program to the package's target.
  Action* inst = b.LinkAction(ModeInstall, ModeInstall, &g.mainp);
  // The install takes over the existing action object, and the link moves to a new action below
  // it. A pointer obtained earlier as the link therefore now denotes the install.
  EXPECT_EQ(inst, link);
  EXPECT_EQ(inst->Mode, "link-install");
  EXPECT_EQ(inst->Target, "/gopath/bin/cmd");
  EXPECT_EQ(inst->Deps.at(0)->Mode, "link");
  EXPECT_EQ(inst->Deps[0]->Target, mainBuild->Objdir + "exe/a.out");
}

TEST(LinkAction, ExecutableName) {
  Pkgs g;
  Quiet b;
  g.mainp.Internal.ExeName = "tool";
  EXPECT_EQ(b.LinkAction(ModeBuild, ModeBuild, &g.mainp)->Target, "/w/b001/exe/tool");
}

TEST(InstallHeader, CgoArchiveGetsHeader) {
  Pkgs g;
  Quiet b;
  cfg::BuildToolchainName = "kobgo";
  std::string mode = cfg::BuildBuildmode;
  cfg::BuildBuildmode = "c-archive";
  g.a.CgoFiles = {"a.go"};
  g.a.Target = "/gopath/pkg/example.com/liba.a";
  Action* inst = b.CompileAction(ModeInstall, ModeBuild, &g.a);
  // The mode is put back before the first ASSERT, which would return from the test on failure and
  // leave c-archive set.
  cfg::BuildBuildmode = mode;
  ASSERT_EQ(inst->Mode, "build-install");
  ASSERT_EQ(inst->Deps.size(), 2u);
  Action* h = inst->Deps[1];
  EXPECT_EQ(h->Mode, "install header");
  // The header goes beside the archive, without the "lib" prefix and with a new extension: liba.a
  // gives a.h.
  EXPECT_EQ(h->Target, "/gopath/pkg/example.com/a.h");
  // The header step must wait for the compile and shares its object directory.
  EXPECT_EQ(h->Deps, std::vector<Action*>{inst->Deps[0]});
  EXPECT_EQ(h->Objdir, inst->Deps[0]->Objdir);
}

TEST(SharedLibrary, NameFromArguments) {
  Pkgs g;
  cfg::BuildToolchainName = "kobgo";
  // Each argument loses a trailing "/..." and has its slashes turned into dashes; the results are
  // joined with commas between "lib" and ".so". So example.com/x/... becomes libexample.com-x.so.
  struct {
    std::vector<std::string> args;
    const char* name;
  } cases[] = {
      {{"std"}, "libstd.so"},
      {{"std", "cmd"}, "libstd,cmd.so"},
      {{"example.com/x/..."}, "libexample.com-x.so"},
      {{"example.com/a", "example.com/b"}, "libexample.com-a,example.com-b.so"},
  };
  for (const auto& c : cases) {
    Action group;
    // A builder returns the action it already made for the same request, so each case gets a new
    // one.
    Quiet b;
    group.Mode = "shlib packages";
    group.Deps = {b.CompileAction(ModeBuild, ModeBuild, &g.a),
                  b.CompileAction(ModeBuild, ModeBuild, &g.b)};
    Action* a = b.buildmodeShared(ModeBuild, ModeBuild, c.args, {&g.a, &g.b}, &group);
    EXPECT_EQ(a->Mode, "go build -buildmode=shared");
    EXPECT_EQ(golib::filepath::Base(a->Target), c.name);
    EXPECT_EQ(a->Deps.at(0), &group);
  }
  Quiet b;
  // The empty package list and null group are enough here, as the mixed arguments end the process
  // before either is needed.
  EXPECT_EXIT(b.buildmodeShared(ModeBuild, ModeBuild, {"std", "example.com/a"}, {}, nullptr),
              testing::ExitedWithCode(1),
              "^mixing of meta and non-meta packages is not allowed\n$");
}

} // namespace
} // namespace work
