// Computing the configuration: the build context, the go variables and the go environment
// file, which is read at most once, on the first lookup the process environment cannot
// answer.
#include "cmd/go/internal/cfg/cfg.h"

#include "cmd/go/internal/cfg/settings.h"
#include "cmd/go/internal/fsys/fsys.h"
#include "golib/fmt/fmt.h"
#include "golib/internal/buildcfg/buildcfg.h"
#include "golib/os/os.h"
#include "golib/path/filepath/filepath.h"
#include "golib/runtime/panic.h"
#include "golib/runtime/proc.h"
#include "golib/strings/strings.h"

#include <mutex>
#include <optional>

#ifndef KOB_GO_DEFAULT_KOBGO
// A build can define the macro itself to name another path; DefaultKOBGO returns it unchanged.
#define KOB_GO_DEFAULT_KOBGO "/usr/bin/kobgo-16"
#endif

namespace cfg {

namespace os = golib::os;
namespace filepath = golib::filepath;
using golib::error;

// Init fills BuildContext first and then derives Goos, Goarch and the GOROOT names from it.
// Changing the context later does not update those copies.
golib::build::Context BuildContext;
std::string Goos, Goarch, ExeSuffix;
std::string GOROOT, GOROOTbin, GOROOTpkg, GOROOTsrc, GOROOT_FINAL;
std::string GOBIN, GOMODCACHE, SumdbDir;
std::string GOEXPERIMENT, GOARM, GO386, GOAMD64, GOMIPS, GOMIPS64, GOPPC64, GOWASM;
std::string GOPROXY, GOSUMDB, GOPRIVATE, GONOPROXY, GONOSUMDB, GOINSECURE, GOVCS;
std::string GoPathError;
golib::buildcfg::ExperimentFlags Experiment;
error ExperimentErr;
std::map<std::string, bool, std::less<>> OSArchSupportsCgo;
std::vector<std::string> OrigEnv;
std::vector<EnvVar> CmdEnv;
std::string CmdName;
// A usable value until Init replaces it with the processor count.
int BuildP = 1;
std::function<std::string()> BuildToolchainCompiler = [] { return "missing-compiler"; };
std::function<std::string()> BuildToolchainLinker = [] { return "missing-linker"; };
std::string BuildToolchainName;
bool BuildA, BuildASan, BuildI, BuildLinkshared, BuildMSan, BuildModExplicit, BuildN, BuildRace,
    BuildTrimpath, BuildV, BuildWork, BuildX;
std::string BuildBuildmode, BuildBuildvcs, BuildMod, BuildModReason, BuildO, BuildPkgdir;
std::vector<std::string> BuildToolexec;
bool ModCacheRW;
std::string ModFile;
bool ModulesEnabled;
std::string DebugActiongraph, DebugTrace;

namespace {

// Each name between a tab and a newline, so that a lookup is one search.
constexpr std::string_view knownEnv =
    "\tAR\n\tCC\n\tCGO_CFLAGS\n\tCGO_CFLAGS_ALLOW\n\tCGO_CFLAGS_DISALLOW\n\tCGO_CPPFLAGS\n"
    "\tCGO_CPPFLAGS_ALLOW\n\tCGO_CPPFLAGS_DISALLOW\n\tCGO_CXXFLAGS\n\tCGO_CXXFLAGS_ALLOW\n"
    "\tCGO_CXXFLAGS_DISALLOW\n\tCGO_ENABLED\n\tCGO_FFLAGS\n\tCGO_FFLAGS_ALLOW\n"
    "\tCGO_FFLAGS_DISALLOW\n\tCGO_LDFLAGS\n\tCGO_LDFLAGS_ALLOW\n\tCGO_LDFLAGS_DISALLOW\n"
    "\tCXX\n\tFC\n\tKOBGO\n\tGO111MODULE\n\tGO386\n\tGOAMD64\n\tGOARCH\n\tGOARM\n\tGOBIN\n"
    "\tGOCACHE\n\tGOENV\n\tGOEXE\n\tGOEXPERIMENT\n\tGOFLAGS\n\tGOKOBFLAGS\n\tGOHOSTARCH\n"
    "\tGOHOSTOS\n\tGOINSECURE\n\tGOMIPS\n\tGOMIPS64\n\tGOMODCACHE\n\tGONOPROXY\n\tGONOSUMDB\n"
    "\tGOOS\n\tGOPATH\n\tGOPPC64\n\tGOPRIVATE\n\tGOPROXY\n\tGOROOT\n\tGOSUMDB\n\tGOTMPDIR\n"
    "\tGOTOOLDIR\n\tGOVCS\n\tGOWASM\n\tGOWORK\n\tGO_EXTLINK_ENABLED\n\tPKG_CONFIG\n";

std::mutex envFileMutex;
// No value means the file has not been read; an empty map means it was tried and gave nothing.
// Guarded by envFileMutex.
std::optional<std::map<std::string, std::string, std::less<>>> envFileTable;

// The go environment file as a table, read on first use.
const std::map<std::string, std::string, std::less<>>& envFile() {
  std::lock_guard lock(envFileMutex);
  if (!envFileTable) {
    // Created before the file is opened, so that a missing or unreadable file leaves an empty
    // table and is not tried again at each lookup.
    envFileTable.emplace();
    // EnvFile asks os::Getenv directly. If it went through Getenv here, it would come back to this
    // function and lock the mutex a second time.
    auto [file, err] = EnvFile();
    if (!err) {
      auto [data, rerr] = os::ReadFile(file);
      if (!rerr) {
        for (std::string_view line : golib::strings::Split(data, "\n")) {
          // Only the first "=" separates: "GOFLAGS=-tags=a" gives the key GOFLAGS and the value
          // "-tags=a". If a key is repeated, the last line wins.
          size_t eq = line.find('=');
          // Skips lines without "=", comments and anything else that does not start with a capital
          // letter. The test for "=" comes first, so line[0] is never read from an empty line.
          if (eq == std::string_view::npos || line[0] < 'A' || line[0] > 'Z')
            continue;
          (*envFileTable)[std::string(line.substr(0, eq))] = std::string(line.substr(eq + 1));
        }
      }
    }
  }
  // The reference is used after the lock is released and stays valid until Init resets the table,
  // so Init must not run alongside a lookup.
  return *envFileTable;
}

// A variable set to the empty string counts as unset and gets the default.
std::string envOr(std::string_view key, std::string_view def) {
  std::string v = Getenv(key);
  return v.empty() ? std::string(def) : v;
}

} // namespace

bool CanGetenv(std::string_view key) {
  // The tab and newline force a match of the whole name: "GOARM" is found, while "GOAR" is not,
  // since an M follows it and not a newline.
  std::string needle = "\t" + std::string(key) + "\n";
  return knownEnv.find(needle) != std::string_view::npos;
}

std::string Getenv(std::string_view key) {
  // An unlisted name is a programming error and panics, so a new go variable has to be added to
  // knownEnv before it is looked up. The four CGO_TEST names are accepted here but CanGetenv still
  // answers false for them.
  if (!CanGetenv(key) && key != "CGO_TEST_ALLOW" && key != "CGO_TEST_DISALLOW" &&
      key != "CGO_test_ALLOW" && key != "CGO_test_DISALLOW")
    golib::runtime::Panic("internal error: invalid Getenv " + std::string(key));
  // The process environment wins over the file; an empty value there falls through to the file.
  std::string v = os::Getenv(key);
  if (!v.empty())
    return v;
  const auto& table = envFile();
  auto it = table.find(key);
  return it == table.end() ? "" : it->second;
}

golib::Result<std::string> EnvFile() {
  if (std::string file = os::Getenv("GOENV"); !file.empty()) {
    // Reported as an error so that envFile reads nothing and keeps an empty table.
    if (file == "off")
      return {"", golib::errors::New("GOENV=off")};
    return {file, nullptr};
  }
  auto [dir, err] = os::UserConfigDir();
  if (err)
    return {"", err};
  if (dir.empty())
    return {"", golib::errors::New("missing user-config dir")};
  // A config directory of /home/u/.config gives /home/u/.config/go/env.
  return {filepath::Join({dir, "go/env"}), nullptr};
}

// Gives the variable that selects the instruction set level for Goarch, with its value. It reads
// the globals, so it is meaningful only after Init; an architecture without such a variable, such
// as arm64, gives two empty strings.
std::pair<std::string, std::string> GetArchEnv() {
  if (Goarch == "arm")
    return {"GOARM", GOARM};
  if (Goarch == "386")
    return {"GO386", GO386};
  if (Goarch == "amd64")
    return {"GOAMD64", GOAMD64};
  if (Goarch == "mips" || Goarch == "mipsle")
    return {"GOMIPS", GOMIPS};
  if (Goarch == "mips64" || Goarch == "mips64le")
    return {"GOMIPS64", GOMIPS64};
  if (Goarch == "ppc64" || Goarch == "ppc64le")
    return {"GOPPC64", GOPPC64};
  if (Goarch == "wasm")
    return {"GOWASM", GOWASM};
  return {"", ""};
}

// The target system and architecture are ignored: one compiler name serves all of them.
std::string DefaultCC(std::string_view, std::string_view) {
  return "kob-16";
}
std::string DefaultCXX(std::string_view, std::string_view) {
  return "olm++-16";
}
std::string DefaultKOBGO(std::string_view, std::string_view) {
  return KOB_GO_DEFAULT_KOBGO;
}

void Init() {
  namespace buildcfg = golib::buildcfg;
  {
    // Forgets the file, so that a repeated Init sees a changed GOENV or changed contents. The lock
    // needs its own block: the Getenv calls below may take the same mutex, which is not recursive.
    std::lock_guard lock(envFileMutex);
    envFileTable.reset();
  }

  golib::build::Context ctxt = golib::build::Default();

  std::string root = Getenv("GOROOT");
  if (root.empty())
    root = buildcfg::DefaultGOROOT();
  ctxt.GOROOT = filepath::Clean(root);

  // The platform's default GOPATH is the directory go under the home directory, unless
  // that is the Go root chosen above.
  GoPathError.clear();
  // Stays empty when HOME is unset or when the default would be the Go root, as with
  // HOME=/usr/local and GOROOT=/usr/local/go. GoPathError records the reason even if GOPATH itself
  // is set.
  std::string fallback;
  if (std::string home = os::Getenv("HOME"); home.empty())
    GoPathError = golib::fmt::Sprintf("%s is not set", "HOME");
  else if (std::string def = filepath::Join({home, "go"}); filepath::Clean(def) == ctxt.GOROOT)
    GoPathError = "cannot set GOROOT as GOPATH";
  else
    fallback = def;
  ctxt.GOPATH = envOr("GOPATH", fallback);

  ctxt.GOOS = envOr("GOOS", buildcfg::DefaultGOOS);
  ctxt.GOARCH = envOr("GOARCH", buildcfg::DefaultGOARCH);

  auto [exp, experr] = buildcfg::ParseGOEXPERIMENT(ctxt.GOOS, ctxt.GOARCH, Getenv("GOEXPERIMENT"));
  ExperimentErr = experr;
  // A bad GOEXPERIMENT does not stop Init: the baseline experiments apply and the error waits in
  // ExperimentErr for a caller to report.
  Experiment = experr ? buildcfg::Baseline() : exp;
  ctxt.ToolTags.clear();
  for (const std::string& name : Experiment.List())
    ctxt.ToolTags.push_back("goexperiment." + name);

  std::string cgo = Getenv("CGO_ENABLED");
  // Only "0" and "1" decide. With any other value, cgo is off when building for another system or
  // architecture and otherwise follows the built-in default.
  if (cgo == "0" || cgo == "1")
    ctxt.CgoEnabled = cgo == "1";
  else if (ctxt.GOOS != buildcfg::DefaultGOOS || ctxt.GOARCH != buildcfg::DefaultGOARCH)
    ctxt.CgoEnabled = false;
  else
    ctxt.CgoEnabled = buildcfg::DefaultCGO_ENABLED;

  // Every read of package sources goes through the -overlay view; until fsys::Init installs
  // one, fsys answers from the disk.
  ctxt.ReadDir = [](const std::string& dir) -> golib::Result<std::vector<os::DirEntry>> {
    auto [infos, err] = fsys::ReadDir(dir);
    if (err)
      return {{}, err};
    std::vector<os::DirEntry> entries;
    entries.reserve(infos.size());
    for (os::FileInfo& fi : infos)
      entries.emplace_back(std::move(fi));
    return {std::move(entries), nullptr};
  };
  // A head the module loader read while scanning imports is taken rather than read again.
  ctxt.OpenFile = [](const std::string& path) { return fsys::OpenKeptHead(path); };
  ctxt.IsDir = [](const std::string& path) {
    // A path that cannot be examined counts as not a directory.
    auto [ok, err] = fsys::IsDir(path);
    return !err && ok;
  };
  // The local context is moved from here, so everything below reads BuildContext.
  BuildContext = std::move(ctxt);

  Goos = BuildContext.GOOS;
  Goarch = BuildContext.GOARCH;
  ExeSuffix = Goos == "windows" ? ".exe" : "";
  GOROOT = BuildContext.GOROOT;
  GOROOTbin = filepath::Join({GOROOT, "bin"});
  GOROOTpkg = filepath::Join({GOROOT, "pkg"});
  GOROOTsrc = filepath::Join({GOROOT, "src"});
  // Read with os::Getenv because the name is not in knownEnv and Getenv would panic.
  std::string final = os::Getenv("GOROOT_FINAL");
  GOROOT_FINAL = final.empty() ? GOROOT : filepath::Clean(final);

  std::vector<std::string> gopath = filepath::SplitList(BuildContext.GOPATH);
  // Only the first GOPATH element holds downloads: /a:/b gives /a/pkg/mod and /a/pkg/sumdb. With
  // no GOPATH, both defaults are empty.
  std::string first = gopath.empty() ? "" : gopath.front();
  GOBIN = Getenv("GOBIN");
  GOMODCACHE = envOr("GOMODCACHE", first.empty() ? "" : filepath::Join({first, "pkg/mod"}));
  // Has to follow the assignment of GOMODCACHE, whose value it passes on.
  fsys::SetModuleCache(GOMODCACHE);
  SumdbDir = first.empty() ? "" : filepath::Join({first, "pkg/sumdb"});
  GOEXPERIMENT = envOr("GOEXPERIMENT", buildcfg::DefaultGOEXPERIMENT);
  GOARM = envOr("GOARM", golib::fmt::Sprintf("%d", buildcfg::DefaultGOARM));
  GO386 = envOr("GO386", buildcfg::DefaultGO386);
  // The built-in default is a bare number, so it gets the prefix the variable is written with: 1
  // becomes "v1".
  GOAMD64 = envOr("GOAMD64", golib::fmt::Sprintf("%s%d", "v", buildcfg::DefaultGOAMD64));
  GOMIPS = envOr("GOMIPS", buildcfg::DefaultGOMIPS);
  GOMIPS64 = envOr("GOMIPS64", buildcfg::DefaultGOMIPS64);
  GOPPC64 = envOr("GOPPC64", golib::fmt::Sprintf("%s%d", "power", buildcfg::DefaultGOPPC64));
  GOWASM = envOr("GOWASM", buildcfg::DefaultGOWASM);
  GOPROXY = envOr("GOPROXY", std::string(settings::DefaultProxyURL) + ",direct");
  GOSUMDB = envOr("GOSUMDB", settings::SumdbName);
  GOPRIVATE = Getenv("GOPRIVATE");
  // GOPRIVATE is the default for both lists, so it must be assigned before them.
  GONOPROXY = envOr("GONOPROXY", GOPRIVATE);
  GONOSUMDB = envOr("GONOSUMDB", GOPRIVATE);
  GOINSECURE = Getenv("GOINSECURE");
  GOVCS = Getenv("GOVCS");

  BuildP = golib::runtime::GOMAXPROCS(0);
}

} // namespace cfg
