// What the toolchain knows about itself: its version and language version, the release
// tags, the default target (linux/ppc64le on any machine), the built-in Go root and the
// default GOPATH, the architecture-level defaults, the experiments with the parsing of a
// GOEXPERIMENT value, and the standard packages of a Go root. The build context and the go
// command's configuration start from these values.
#pragma once

#include "golib/errors/errors.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace golib::buildcfg {

// The language version this toolchain implements, and the version text it reports (the
// "go version" output, the first line of build information).
inline constexpr std::string_view GoVersion = "go1.18";
inline constexpr std::string_view Version = "go1.18 kobgo 16";

// The target of every build unless GOOS and GOARCH say otherwise, whatever the machine.
inline constexpr std::string_view DefaultGOOS = "linux";
inline constexpr std::string_view DefaultGOARCH = "ppc64le";
inline constexpr bool DefaultCGO_ENABLED = true;
inline constexpr std::string_view DefaultCompiler = "kobgo";

// Architecture levels when the environment does not set them.
inline constexpr int DefaultGOARM = 7;
inline constexpr std::string_view DefaultGO386 = "sse2";
inline constexpr int DefaultGOAMD64 = 1; // "v1"
inline constexpr std::string_view DefaultGOMIPS = "hardfloat";
inline constexpr std::string_view DefaultGOMIPS64 = "hardfloat";
inline constexpr int DefaultGOPPC64 = 8; // "power8", the first little-endian POWER
inline constexpr std::string_view DefaultGOWASM = "";

// The Go root built into the toolchain: the directory "go" beside the installed libraries.
std::string DefaultGOROOT();
// The directory "go" under $HOME; empty when HOME is empty or that directory is the Go
// root.
std::string DefaultGOPATH();

// "go1.1" up to GoVersion, oldest first.
std::vector<std::string> ReleaseTags();

// Experiments, in the order the tool tags list them. Only fieldtrack is on by default
// (the go command's default GOEXPERIMENT).
std::span<const std::string_view> ExperimentNames();
inline constexpr std::string_view DefaultGOEXPERIMENT = "fieldtrack";

class ExperimentFlags {
public:
  bool Enabled(std::string_view name) const;
  // Names of the enabled experiments, in ExperimentNames order.
  std::vector<std::string> List() const;
  // The GOEXPERIMENT text that gives these flags from the baseline: changes only,
  // comma-separated ("" when they are the baseline, "nofieldtrack,unified" otherwise).
  std::string String() const;

private:
  friend ExperimentFlags Baseline();
  friend Result<ExperimentFlags> ParseGOEXPERIMENT(std::string_view, std::string_view,
                                                   std::string_view);
  std::vector<bool> on_;
};

// The experiments on when GOEXPERIMENT is empty.
ExperimentFlags Baseline();

// A GOEXPERIMENT value for a target: comma-separated names turn experiments on, "noNAME"
// off, "none" turns all off; empty elements are ignored. An unknown name is the error
// "unknown GOEXPERIMENT NAME".
Result<ExperimentFlags> ParseGOEXPERIMENT(std::string_view goos, std::string_view goarch,
                                          std::string_view value);

// The import paths of the packages under GOROOT/src, sorted: directories holding a .go
// file, leaving out "cmd", "testdata", "vendor" and names starting with "." or "_".
Result<std::vector<std::string>> StdPackages(std::string_view goroot);

} // namespace golib::buildcfg
