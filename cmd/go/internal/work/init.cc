// Build flags and the checks run on them before anything is loaded.
#include "cmd/go/internal/work/init.h"

#include "cmd/go/internal/cfg/cfg.h"
#include "cmd/go/internal/fsys/fsys.h"
#include "cmd/go/internal/load/flag.h"
#include "cmd/go/internal/modload/modload.h"
#include "cmd/go/internal/str/str.h"
#include "cmd/go/internal/work/toolchain.h"
#include "cmd/internal/quoted/quoted.h"
#include "cmd/internal/sys/sys.h"
#include "golib/fmt/fmt.h"
#include "golib/os/exec/exec.h"
#include "golib/os/os.h"
#include "golib/path/filepath/filepath.h"
#include "golib/strings/strings.h"

#include <array>
#include <mutex>

namespace work {

using golib::error;
namespace filepath = golib::filepath;
namespace strings = golib::strings;
namespace os = golib::os;

// Registers the build flags on commands and turns their parsed values into the settings that
// loading and the toolchain read: the package filter, linker mode, forced tool flags and install
// suffix. AddBuildFlags comes before parsing and BuildInit after it, ahead of any loading.
// BuildInit adds to shared lists and to the suffix, so a second run would add the same flags
// again. Settings it can't accept end the process, while the flag setters and CheckGOOSARCHPair
// return errors.
PkgsFilter pkgsFilter = PkgsFilter::All;
std::string ldBuildmode;
std::vector<std::string> forcedAsmflags, forcedGcflags, forcedLdflags, forcedKobgoflags;

namespace {

// The targets the go command knows.
constexpr std::array<std::string_view, 47> knownPairs = {
    "aix/ppc64",     "android/386",   "android/amd64",   "android/arm",    "android/arm64",
    "darwin/amd64",  "darwin/arm64",  "dragonfly/amd64", "freebsd/386",    "freebsd/amd64",
    "freebsd/arm",   "freebsd/arm64", "freebsd/riscv64", "illumos/amd64",  "ios/amd64",
    "ios/arm64",     "js/wasm",       "linux/386",       "linux/amd64",    "linux/arm",
    "linux/arm64",   "linux/loong64", "linux/mips",      "linux/mips64",   "linux/mips64le",
    "linux/mipsle",  "linux/ppc64",   "linux/ppc64le",   "linux/riscv64",  "linux/s390x",
    "netbsd/386",    "netbsd/amd64",  "netbsd/arm",      "netbsd/arm64",   "openbsd/386",
    "openbsd/amd64", "openbsd/arm",   "openbsd/arm64",   "openbsd/mips64", "plan9/386",
    "plan9/amd64",   "plan9/arm",     "solaris/amd64",   "wasip1/wasm",    "windows/386",
    "windows/amd64", "windows/arm64",
};

bool contains(std::initializer_list<std::string_view> list, std::string_view s) {
  for (std::string_view x : list)
    if (x == s)
      return true;
  return false;
}

// Messages written straight to standard error end the command with status 2.
template <typename... A> [[noreturn]] void exit2(std::string_view format, const A&... a) {
  golib::fmt::Fprintf(os::Stderr(), format, a...);
  base::SetExitStatus(2);
  base::Exit();
}

// Switches the toolchain object, its name and the build context together, so they can't disagree.
// Any name but "gc" selects kobgo, so callers check the name first.
void applyCompiler(std::string_view name) {
  if (name == "gc") {
    cfg::BuildToolchainName = "gc";
    BuildToolchain = &gcToolchain();
  } else {
    cfg::BuildToolchainName = "kobgo";
    BuildToolchain = &kobgoToolchain();
  }
  // The lambdas look at BuildToolchain when they are called, so they follow a later change of
  // compiler.
  cfg::BuildToolchainCompiler = [] { return BuildToolchain->compiler(); };
  cfg::BuildToolchainLinker = [] { return BuildToolchain->linker(); };
  cfg::BuildContext.Compiler = std::string(name);
}

// Parts add up behind the user's -installsuffix: "x" followed by "race" and "shared" gives
// "x_race_shared". Package files built with different code generation thus stay in different
// directories.
void appendSuffix(std::string_view part) {
  std::string& s = cfg::BuildContext.InstallSuffix;
  s = s.empty() ? std::string(part) : s + "_" + std::string(part);
}

// Checks -race, -msan and -asan and adds the chosen one to the compiler flags, linker flags,
// install suffix and build tags. Conflicts are reported first, then unsupported targets, then a
// missing cgo.
void instrumentInit() {
  int n = int(cfg::BuildRace) + int(cfg::BuildMSan) + int(cfg::BuildASan);
  if (n == 0)
    return;
  if (cfg::BuildRace && cfg::BuildMSan)
    exit2("go: may not use -race and -msan simultaneously\n");
  if (cfg::BuildRace && cfg::BuildASan)
    exit2("go: may not use -race and -asan simultaneously\n");
  if (cfg::BuildMSan && cfg::BuildASan)
    exit2("go: may not use -msan and -asan simultaneously\n");
  const std::string &goos = cfg::Goos, &goarch = cfg::Goarch;
  if (cfg::BuildMSan && !sys::MSanSupported(goos, goarch))
    exit2("-msan is not supported on %s/%s\n", goos, goarch);
  if (cfg::BuildRace && !sys::RaceDetectorSupported(goos, goarch))
    exit2("-race is not supported on %s/%s\n", goos, goarch);
  if (cfg::BuildASan && !sys::ASanSupported(goos, goarch))
    exit2("-asan is not supported on %s/%s\n", goos, goarch);
  // The pairs were ruled out above, so exactly one of the three is set here.
  std::string mode = cfg::BuildRace ? "race" : cfg::BuildMSan ? "msan" : "asan";
  std::string modeFlag = "-" + mode;
  // This has to happen before buildModeInit reads the mode. With gc on linux/arm64, -msan thus
  // ends up as pie with -shared, and the install suffix becomes "msan_shared".
  if (cfg::BuildMSan && goos == "linux" && goarch == "arm64" && cfg::BuildBuildmode == "default")
    cfg::BuildBuildmode = "pie";
  if (!cfg::BuildContext.CgoEnabled) {
    if (goos != "linux" || goarch != "ppc64le")
      exit2("go: %s requires cgo\n", modeFlag);
    exit2("go: %s requires cgo; enable cgo by setting CGO_ENABLED=1\n", modeFlag);
  }
  // The gc back end then compiles without concurrency, as this flag is not on the list of
  // gcBackendConcurrency.
  forcedGcflags.push_back(modeFlag);
  forcedLdflags.push_back(modeFlag);
  appendSuffix(mode);
  // As a tool tag, the mode satisfies build constraints such as "race" in source files.
  cfg::BuildContext.ToolTags.push_back(mode);
}

// Derives four things from -buildmode: which packages are acceptable, the linker mode, the output
// suffix and one code generation flag. That flag is only chosen in the branches and is handed to
// the tools at the end, because -linkshared may still replace it.
void buildModeInit() {
  const bool kobgo = cfg::BuildToolchainName == "kobgo";
  const std::string &goos = cfg::Goos, &goarch = cfg::Goarch;
  std::string codegenArg;
  const std::string& mode = cfg::BuildBuildmode;
  if (mode == "archive") {
    pkgsFilter = PkgsFilter::NonMain;
  } else if (mode == "c-archive") {
    pkgsFilter = PkgsFilter::OneMain;
    if (kobgo)
      codegenArg = "-fPIC";
    else if (((goos == "darwin" || goos == "ios") && goarch == "arm64") ||
             contains({"dragonfly", "freebsd", "illumos", "linux", "netbsd", "openbsd", "solaris"},
                      goos))
      codegenArg = "-shared";
    cfg::ExeSuffix = ".a";
    ldBuildmode = "c-archive";
  } else if (mode == "c-shared") {
    pkgsFilter = PkgsFilter::OneMain;
    if (kobgo)
      codegenArg = "-fPIC";
    else if (contains({"linux", "android", "freebsd"}, goos))
      codegenArg = "-shared";
    // A Windows DLL must not get the .exe ending, so the suffix is cleared.
    if (goos == "windows")
      cfg::ExeSuffix.clear();
    ldBuildmode = "c-shared";
  } else if (mode == "default") {
    pkgsFilter = PkgsFilter::All;
    if (!kobgo && (goos == "android" || goos == "ios" || (goos == "darwin" && goarch == "arm64")))
      codegenArg = "-shared";
    if (goos == "android" || goos == "ios")
      ldBuildmode = "pie";
    else if (goos == "windows")
      ldBuildmode = cfg::BuildRace ? "exe" : "pie";
    else
      ldBuildmode = "exe";
  } else if (mode == "exe") {
    // A single -o name can hold only one program, so with -o just one main package is accepted.
    pkgsFilter = cfg::BuildO.empty() ? PkgsFilter::Main : PkgsFilter::OneMain;
    ldBuildmode = "exe";
  } else if (mode == "pie") {
    pkgsFilter = PkgsFilter::All;
    if (cfg::BuildRace)
      base::Fatalf("-buildmode=pie not supported when -race is enabled");
    if (kobgo)
      codegenArg = "-fPIE";
    else if (goos != "aix" && goos != "windows")
      codegenArg = "-shared";
    ldBuildmode = "pie";
  } else if (mode == "shared") {
    pkgsFilter = PkgsFilter::NonMain;
    codegenArg = kobgo ? "-fPIC" : "-dynlink";
    if (!cfg::BuildO.empty())
      base::Fatalf("-buildmode=shared and -o not supported together");
    ldBuildmode = "shared";
  } else if (mode == "plugin") {
    pkgsFilter = PkgsFilter::OneMain;
    codegenArg = kobgo ? "-fPIC" : "-dynlink";
    cfg::ExeSuffix = ".so";
    ldBuildmode = "plugin";
  } else {
    base::Fatalf("buildmode=%s not supported", str::Printable(mode));
  }
  // Reached only by modes known above; this rejects those that the compiler or target can't build.
  if (!sys::BuildModeSupported(cfg::BuildToolchainName, mode, goos, goarch))
    base::Fatalf("-buildmode=%s not supported on %s/%s\n", mode, goos, goarch);
  // Linking against shared libraries needs stronger code generation than most modes ask for, so
  // the flag picked above is overwritten: pie with gc goes from -shared to -dynlink.
  if (cfg::BuildLinkshared) {
    if (!sys::BuildModeSupported(cfg::BuildToolchainName, "shared", goos, goarch))
      base::Fatalf("-linkshared not supported on %s/%s\n", goos, goarch);
    if (kobgo) {
      codegenArg = "-fPIC";
    } else {
      forcedAsmflags.insert(forcedAsmflags.end(), {"-D=GOBUILDMODE_shared=1", "-linkshared"});
      codegenArg = "-dynlink";
      forcedGcflags.push_back("-linkshared");
      forcedLdflags.insert(forcedLdflags.end(), {"-linkshared", "-w"});
    }
  }
  if (!codegenArg.empty()) {
    if (kobgo) {
      // Put in front, so that flags added earlier, such as -race, follow it.
      forcedKobgoflags.insert(forcedKobgoflags.begin(), codegenArg);
    } else {
      forcedAsmflags.insert(forcedAsmflags.begin(), codegenArg);
      forcedGcflags.insert(forcedGcflags.begin(), codegenArg);
    }
    // A flag the target needs even by default gives no suffix: android with the default mode
    // compiles with -shared into the plain directory. On linux, pie adds "shared", without the
    // dash.
    if (mode != "default" || cfg::BuildLinkshared)
      appendSuffix(codegenArg.substr(1));
  }
}

// Refuses module flags when modules are off, then checks the -mod value in either case.
void modFlagsInit() {
  if (!cfg::ModulesEnabled) {
    if (cfg::BuildModExplicit)
      base::Fatalf("build flag -mod=%s only valid when using modules",
                   str::Printable(cfg::BuildMod));
    // GOFLAGS applies to commands run in any directory, so a value from there is let through; only
    // one typed for this command is an error.
    if (cfg::ModCacheRW && !base::InGOFLAGS("-modcacherw"))
      base::Fatalf("build flag -modcacherw only valid when using modules");
    if (!cfg::ModFile.empty() && !base::InGOFLAGS("-modfile"))
      base::Fatalf("build flag -modfile only valid when using modules");
  }
  const std::string& m = cfg::BuildMod;
  if (!m.empty() && m != "mod" && m != "readonly" && m != "vendor")
    base::Fatalf("-mod=%s not supported (can be '', 'mod', 'readonly', or 'vendor')",
                 str::Printable(m));
}

} // namespace

error tagsFlag::Set(std::string_view text) {
  // A space or single quote marks the older space-separated form, which StringsFlag parses with
  // its quoting rules. Otherwise commas separate the tags and empty pieces are dropped: "a,,b"
  // gives a and b, and "" clears the list.
  if (text.find_first_of(" '") != std::string_view::npos)
    return base::StringsFlag(v_).Set(text);
  v_->clear();
  for (std::string_view s : strings::Split(text, ","))
    if (!s.empty())
      v_->emplace_back(s);
  return nullptr;
}

std::string buildCompiler::String() const {
  return cfg::BuildContext.Compiler;
}

error buildCompiler::Set(std::string_view value) {
  // A bad name is rejected before anything changes, so the earlier compiler stays selected.
  if (value != "gc" && value != "kobgo")
    return golib::fmt::Errorf("unknown compiler %q", value);
  applyCompiler(value);
  return nullptr;
}

// Can be called for many commands; they all write to the same cfg variables. The mask leaves out
// flags that a command doesn't want or defines for itself.
void AddBuildFlags(base::Command& cmd, BuildFlagMask mask) {
  golib::flag::FlagSet& f = cmd.Flag;
  base::AddBuildFlagsNX(f);
  f.BoolVar(&cfg::BuildA, "a", false, "");
  f.IntVar(&cfg::BuildP, "p", cfg::BuildP, "");
  if ((mask & OmitVFlag) == 0)
    f.BoolVar(&cfg::BuildV, "v", false, "");
  f.Var(&load::BuildAsmflags, "asmflags", "");
  // The flag set keeps a pointer to the value, so it has to outlive this call; one static object
  // can serve all commands, as its methods work on global state.
  static buildCompiler compiler;
  f.Var(&compiler, "compiler", "");
  f.StringVar(&cfg::BuildBuildmode, "buildmode", "default", "");
  f.Var(&load::BuildGcflags, "gcflags", "");
  f.Var(&load::BuildKobgoflags, "kobgoflags", "");
  if ((mask & OmitModFlag) == 0)
    base::AddModFlag(f);
  if ((mask & OmitModCommonFlags) == 0)
    base::AddModCommonFlags(f);
  else
    f.StringVar(&fsys::OverlayFile, "overlay", "", "");
  f.StringVar(&cfg::BuildContext.InstallSuffix, "installsuffix", "", "");
  f.Var(&load::BuildLdflags, "ldflags", "");
  f.BoolVar(&cfg::BuildLinkshared, "linkshared", false, "");
  f.StringVar(&cfg::BuildPkgdir, "pkgdir", "", "");
  f.BoolVar(&cfg::BuildRace, "race", false, "");
  f.BoolVar(&cfg::BuildMSan, "msan", false, "");
  f.BoolVar(&cfg::BuildASan, "asan", false, "");
  // One wrapper is added per call. Holding them by pointer keeps their addresses fixed when the
  // vector grows, which the registered flags depend on.
  static std::vector<std::unique_ptr<tagsFlag>> tags;
  tags.push_back(std::make_unique<tagsFlag>(&cfg::BuildContext.BuildTags));
  f.Var(tags.back().get(), "tags", "");
  static std::vector<std::unique_ptr<base::StringsFlag>> toolexec;
  toolexec.push_back(std::make_unique<base::StringsFlag>(&cfg::BuildToolexec));
  f.Var(toolexec.back().get(), "toolexec", "");
  f.BoolVar(&cfg::BuildTrimpath, "trimpath", false, "");
  f.BoolVar(&cfg::BuildWork, "work", false, "");
  f.StringVar(&cfg::BuildBuildvcs, "buildvcs", "true", "");
  f.StringVar(&cfg::DebugActiongraph, "debug-actiongraph", "", "");
  f.StringVar(&cfg::DebugTrace, "debug-trace", "", "");
}

// Runs once after flag parsing and before packages are loaded. The order counts: the compiler is
// settled first because buildModeInit asks for its name, and instrumentInit may change the build
// mode.
void BuildInit() {
  modload::Init();
  // An empty name means -compiler was not given, so the context's default applies. If that is
  // neither known compiler, the toolchain that ends the command stays in place.
  if (cfg::BuildToolchainName.empty() &&
      (cfg::BuildContext.Compiler == "gc" || cfg::BuildContext.Compiler == "kobgo"))
    applyCompiler(cfg::BuildContext.Compiler);
  instrumentInit();
  buildModeInit();
  modFlagsInit();
  if (error err = fsys::Init(base::Cwd()))
    base::Fatalf("go: %v", err);
  // Tools run in various directories, so a relative -pkgdir would mean something different for
  // each.
  if (!cfg::BuildPkgdir.empty() && !filepath::IsAbs(cfg::BuildPkgdir)) {
    auto [p, err] = filepath::Abs(cfg::BuildPkgdir);
    if (err)
      exit2("go: evaluating -pkgdir: %v\n", err);
    cfg::BuildPkgdir = p;
  }
  if (cfg::BuildP <= 0)
    base::Fatalf("go: -p must be a positive integer: %v\n", cfg::BuildP);
  // Only the first word is checked, after splitting with quotes respected. "gcc -m32" passes as a
  // bare name to be found on the path and "/usr/bin/cc" as absolute, but "bin/cc" is refused
  // because tools run in other directories. An unset variable is skipped.
  for (std::string_view key : {"CC", "CXX", "FC"}) {
    auto [list, err] = quoted::Split(cfg::Getenv(key));
    if (err)
      base::Fatalf("go: %s environment variable could not be parsed: %v", key, err);
    if (list.empty())
      continue;
    const std::string& path = list[0];
    if (!filepath::IsAbs(path) && path != filepath::Base(path))
      base::Fatalf("go: %s environment variable is relative; must be absolute path: %s\n", key,
                   path);
  }
}

// Matches the joined pair exactly, so two valid names that don't go together, such as
// windows/s390x, are refused.
error CheckGOOSARCHPair(std::string_view goos, std::string_view goarch) {
  std::string pair = std::string(goos) + "/" + std::string(goarch);
  for (std::string_view p : knownPairs)
    if (p == pair)
      return nullptr;
  return golib::fmt::Errorf("unsupported GOOS/GOARCH pair %s/%s", goos, goarch);
}

std::vector<std::string> ExecCmd;

// Finds the program that runs binaries built for the target, for example go_js_wasm_exec for
// js/wasm. The search is made once, even with several threads calling, and its result is kept. An
// empty list means that no such program was found or none was looked for.
const std::vector<std::string>& FindExecCmd() {
  static std::once_flag once;
  std::call_once(once, [] {
    // A command already set takes precedence over the search, so it has to be in place before the
    // first call.
    if (!ExecCmd.empty() || (cfg::Goos == "linux" && cfg::Goarch == "ppc64le"))
      return;
    std::string name = "go_" + cfg::Goos + "_" + cfg::Goarch + "_exec";
    if (auto [path, err] = golib::exec::LookPath(name); !err)
      ExecCmd.push_back(path);
  });
  return ExecCmd;
}

} // namespace work
