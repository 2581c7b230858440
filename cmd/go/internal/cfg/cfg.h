// The configuration every part of the go command reads: the build context, the go
// environment variables with their defaults (the process environment first, then the go
// environment file), and the state of the build flags. Init computes it all once at
// start-up; afterwards only flag parsing, module initialisation and main change it.
#pragma once

#include "golib/errors/errors.h"
#include "golib/go/build/build.h"
#include "golib/internal/buildcfg/buildcfg.h"

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace cfg {

// One entry of the go environment list that main exports to child processes.
struct EnvVar {
  std::string Name, Value;
};

// Computes the configuration from the environment; main calls it before anything else. The
// go environment file is read again on the next lookup that needs it.
void Init();

// The value of a known go variable: the process environment's when not empty, else the go
// environment file's, else "". Any other key is a programming error (panic).
std::string Getenv(std::string_view key);
bool CanGetenv(std::string_view key);
// The go environment file: $GOENV when set (an error "GOENV=off" for "off"), else go/env
// under the user configuration directory.
golib::Result<std::string> EnvFile();
// The architecture-level variable of Goarch with its value; empty strings when none.
std::pair<std::string, std::string> GetArchEnv();

std::string DefaultCC(std::string_view goos, std::string_view goarch);
std::string DefaultCXX(std::string_view goos, std::string_view goarch);
std::string DefaultKOBGO(std::string_view goos, std::string_view goarch);
inline constexpr std::string_view DefaultPkgConfig = "pkg-config";

extern golib::build::Context BuildContext;
extern std::string Goos, Goarch, ExeSuffix;
extern std::string GOROOT, GOROOTbin, GOROOTpkg, GOROOTsrc, GOROOT_FINAL;
extern std::string GOBIN, GOMODCACHE, SumdbDir;
extern std::string GOEXPERIMENT, GOARM, GO386, GOAMD64, GOMIPS, GOMIPS64, GOPPC64, GOWASM;
extern std::string GOPROXY, GOSUMDB, GOPRIVATE, GONOPROXY, GONOSUMDB, GOINSECURE, GOVCS;
// Why GOPATH has no default ("HOME is not set"), else empty.
extern std::string GoPathError;
// The experiments of GOEXPERIMENT for the target (the baseline when it does not parse),
// and why it does not parse.
extern golib::buildcfg::ExperimentFlags Experiment;
extern golib::error ExperimentErr;
extern std::map<std::string, bool, std::less<>> OSArchSupportsCgo;

extern std::vector<std::string> OrigEnv;
extern std::vector<EnvVar> CmdEnv;
extern std::string CmdName;

extern int BuildP;
extern std::function<std::string()> BuildToolchainCompiler, BuildToolchainLinker;
extern std::string BuildToolchainName;

// The build flags: zero until the flags set them.
extern bool BuildA, BuildASan, BuildI, BuildLinkshared, BuildMSan, BuildModExplicit, BuildN,
    BuildRace, BuildTrimpath, BuildV, BuildWork, BuildX;
extern std::string BuildBuildmode, BuildBuildvcs, BuildMod, BuildModReason, BuildO, BuildPkgdir;
extern std::vector<std::string> BuildToolexec;
extern bool ModCacheRW;
extern std::string ModFile;
extern bool ModulesEnabled;
extern std::string DebugActiongraph, DebugTrace;

} // namespace cfg
