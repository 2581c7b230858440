// Per-package tool flags: -asmflags, -gcflags, -ldflags and -kobgoflags take
// "[pattern=]flags", and every occurrence adds a (pattern, flags) pair; a package gets the
// flags of the last pair whose pattern matches it. Without a pattern the flags are for the
// packages named on the command line.
#pragma once

#include "cmd/go/internal/load/pkg.h"
#include "golib/flag/flag.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace load {

using PackageMatcher = std::function<bool(const Package*)>;

// A predicate on packages for a -gcflags pattern: a relative pattern matches package
// directories below cwd, "all", "std" and "cmd" their sets, anything else import paths.
PackageMatcher MatchPackage(std::string_view pattern, std::string_view cwd);

class PerPackageFlag : public golib::flag::Value {
public:
  // Set takes the current directory from the go command's working directory.
  golib::error Set(std::string_view v) override;
  std::string String() const override { return raw; }
  bool Present() const { return present; }
  // The flags of the last pair whose pattern matches p; none when no pair does.
  std::vector<std::string> For(const Package* p) const;

  golib::error set(std::string_view v, std::string_view cwd);

private:
  struct ppfValue {
    PackageMatcher match;
    std::vector<std::string> flags;
  };
  std::string raw;
  bool present = false;
  std::vector<ppfValue> values;
};

extern PerPackageFlag BuildAsmflags, BuildGcflags, BuildLdflags, BuildKobgoflags;

// Stores the effective flags of the four variables into every package of PackageList(pkgs);
// the loaders call it once the command-line packages are known.
void setToolFlags(const std::vector<Package*>& pkgs);

} // namespace load
