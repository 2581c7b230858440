// Module-aware go get: the command node, its help topics, the queries made from the
// arguments and the resolver that settles the build list so that every query holds.
#pragma once

#include "cmd/go/internal/base/base.h"
#include "golib/errors/errors.h"
#include "golib/flag/flag.h"
#include "x/mod/module/module.h"

#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace modget {

extern base::Command CmdGet;
extern base::Command HelpModuleGet;
extern base::Command HelpVCS;

// Gives the nodes their run function, flags and texts; called once by the command table.
void Setup();

// The value of -u: a bare -u (or "true") means "upgrade", "false" clears it, any other text
// is kept as given and checked when the command runs.
class upgradeFlag final : public golib::flag::Value {
public:
  bool IsBoolFlag() const override { return true; }
  std::string String() const override { return ""; }
  golib::error Set(std::string_view s) override;
  std::string rawVersion, version;
};

// The modules that may provide one path: the package modules, and the module of that path.
struct pathSet {
  std::string path;
  std::vector<module::Version> pkgMods;
  std::optional<module::Version> mod;
  golib::error err;
};

struct query;

struct versionReason {
  std::string version;
  const query* reason = nullptr;
};

// One command-line argument.
struct query {
  std::string raw, rawVersion, pattern;
  bool patternIsLocal = false;
  std::string version;
  std::function<bool(std::string_view)> matchWildcard, canMatchWildcardInModule;
  const query* conflict = nullptr;

  std::mutex candidatesMu;
  std::vector<pathSet> candidates;
  std::set<std::string> pathSeen;

  std::vector<module::Version> resolved;
  bool matchesPackages = false;

  const std::string& String() const { return raw; }
  std::string ResolvedString(const module::Version& m) const;
  bool isWildcard() const;
  bool matchesPath(std::string_view path) const;
  bool canMatchInModule(std::string_view mpath) const;
  // Computes the candidate set of path once, whoever asks first.
  void pathOnce(const std::string& path, const std::function<pathSet()>& f);
  golib::error validate() const;
};

// Two queries that fix one module at different versions.
class conflictError final : public golib::ErrorValue {
public:
  conflictError(std::string mPath, versionReason proposed, versionReason conflict)
      : mPath(std::move(mPath)), proposed(proposed), conflict(conflict) {}
  std::string Error() const override;
  std::string_view TypeName() const override { return "*modget.conflictError"; }
  std::string mPath;
  versionReason proposed, conflict;
};

// The queries of the arguments, in order; bad arguments are reported and end the command.
std::vector<std::unique_ptr<query>> parseArgs(const std::vector<std::string>& rawArgs,
                                              const upgradeFlag& u);
// Prints err for q, without q's text when err already names q's pattern (and version).
void reportError(const query& q, const golib::error& err);

} // namespace modget
