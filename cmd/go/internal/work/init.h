// The build flags every building command shares, the validation of them before packages are
// loaded (BuildInit), and the target checks it needs.
#pragma once

#include "cmd/go/internal/base/base.h"
#include "golib/errors/errors.h"

#include <string>
#include <string_view>
#include <vector>

namespace work {

// Flags that AddBuildFlags leaves out.
using BuildFlagMask = int;
inline constexpr BuildFlagMask DefaultBuildFlags = 0;
inline constexpr BuildFlagMask OmitModFlag = 1 << 1;
inline constexpr BuildFlagMask OmitModCommonFlags = 1 << 2;
inline constexpr BuildFlagMask OmitVFlag = 1 << 3;

// -tags: "a,b" or, in the old form (holding a blank or a quote), a quoted list.
class tagsFlag final : public golib::flag::Value {
public:
  explicit tagsFlag(std::vector<std::string>* v) : v_(v) {}
  std::string String() const override { return "<TagsFlag>"; }
  golib::error Set(std::string_view text) override;

private:
  std::vector<std::string>* v_;
};

// -compiler: "gc" or "kobgo".
class buildCompiler final : public golib::flag::Value {
public:
  std::string String() const override;
  golib::error Set(std::string_view value) override;
};

void AddBuildFlags(base::Command& cmd, BuildFlagMask mask);
// Checks and applies the parsed build flags; a bad setting ends the command.
void BuildInit();
golib::error CheckGOOSARCHPair(std::string_view goos, std::string_view goarch);
// The program that runs binaries of another target: the -exec words when given, else
// go_GOOS_GOARCH_exec from PATH for another target; empty for the running one.
extern std::vector<std::string> ExecCmd;
const std::vector<std::string>& FindExecCmd();

// Which packages -buildmode lets go build and go install take.
enum class PkgsFilter { All, Main, NonMain, OneMain };

// Set by BuildInit from -buildmode and the instrumentation flags.
extern PkgsFilter pkgsFilter;
extern std::string ldBuildmode;
extern std::vector<std::string> forcedAsmflags, forcedGcflags, forcedLdflags, forcedKobgoflags;

} // namespace work
