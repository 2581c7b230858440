// Minimal version selection: from the requirement graph reachable from a set of targets,
// every module path is selected at the highest version any reachable module requires, and
// the targets themselves always win. The caller supplies each module's requirements and the
// version order through Reqs; nothing here knows about go.mod files or the network.
//
//   auto [list, err] = mvs::BuildList({mainModule}, reqs);
//
// The version "none" means the path is absent; the empty version names a main module.
#pragma once

#include "golib/errors/errors.h"
#include "x/mod/module/module.h"

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace mvs {

using golib::error;
template <typename T> using Result = golib::Result<T>;
using Version = module::Version;

class Reqs {
public:
  virtual ~Reqs() = default;
  // The requirements of m. May be called from several threads at once.
  virtual Result<std::vector<Version>> Required(const Version& m) = 0;
  // The greater of two versions of one path (ties return either).
  virtual std::string Max(const std::string& v1, const std::string& v2) = 0;
};

class UpgradeReqs : public virtual Reqs {
public:
  // The version m should be upgraded to.
  virtual Result<Version> Upgrade(const Version& m) = 0;
};

class DowngradeReqs : public virtual Reqs {
public:
  // The next lower allowed version of m's path, or the path at "none".
  virtual Result<Version> Previous(const Version& m) = 0;
};

// The requirement graph as far as it has been read, with the highest version of each path
// met among the reachable versions.
class Graph {
public:
  using CmpFunc = std::function<int(const std::string&, const std::string&)>;

  Graph(CmpFunc cmp, std::vector<Version> roots);

  // Records the requirements of m, which must be reachable and not yet recorded.
  void Require(const Version& m, std::vector<Version> reqs);
  // The recorded requirements of m, and whether they were recorded.
  std::pair<std::vector<Version>, bool> RequiredBy(const Version& m) const;
  // The selected version of path, "none" when it is unreachable.
  std::string Selected(std::string_view path) const;
  // The root paths in root order at their selected versions, then every other selected
  // path in module order; "none" versions left out.
  std::vector<Version> BuildList() const;
  // Visits every reachable version once, breadth first from the roots, skipping "none".
  void WalkBreadthFirst(const std::function<void(const Version&)>& visit) const;
  // The shortest chain of first requirers from a root to the first version (breadth
  // first) that satisfies pred; empty when none does.
  std::vector<Version> FindPath(const std::function<bool(const Version&)>& pred) const;

  const std::vector<Version>& Roots() const { return roots_; }

private:
  CmpFunc cmp_;
  std::vector<Version> roots_;
  std::unordered_map<Version, std::vector<Version>> required_;
  // Present for every reachable version; true for the roots.
  std::unordered_map<Version, bool> isRoot_;
  std::map<std::string, std::string, std::less<>> selected_;
};

// A failure to compute a build list, with the chain of requirements that led to the
// module whose requirements could not be read.
class BuildListError final : public golib::ErrorValue {
public:
  struct Elem {
    Version m;
    std::string nextReason; // "requires" or "updating to"; empty for the last
  };
  BuildListError(error err, std::vector<Elem> stack)
      : Err(std::move(err)), stack(std::move(stack)) {}
  std::string Error() const override;
  std::string_view TypeName() const override { return "*mvs.BuildListError"; }
  std::vector<error> Unwraps() const override { return {Err}; }
  // The last module of the chain.
  Version Module() const;

  error Err;
  std::vector<Elem> stack;
};

// A BuildListError for err along path; a step counts as "updating to" when
// isVersionChange(from, to) holds.
std::shared_ptr<const BuildListError>
NewBuildListError(error err, const std::vector<Version>& path,
                  const std::function<bool(const Version&, const Version&)>& isVersionChange);

Result<std::vector<Version>> BuildList(const std::vector<Version>& targets, Reqs& reqs);
// The minimal requirement list of mainModule that reproduces its build list, keeping the
// base paths even where other modules imply them; sorted by path.
Result<std::vector<Version>> Req(const Version& mainModule, const std::vector<std::string>& base,
                                 Reqs& reqs);
// The build list of target with every other module upgraded by reqs.Upgrade.
Result<std::vector<Version>> UpgradeAll(const Version& target, UpgradeReqs& reqs);
// The build list of target with the given modules upgraded (added when absent).
Result<std::vector<Version>> Upgrade(const Version& target, UpgradeReqs& reqs,
                                     const std::vector<Version>& upgrades);
// The build list of target with the given modules downgraded, and with every module that
// needs a higher version of them downgraded or removed.
Result<std::vector<Version>> Downgrade(const Version& target, DowngradeReqs& reqs,
                                       const std::vector<Version>& downgrades);

} // namespace mvs
