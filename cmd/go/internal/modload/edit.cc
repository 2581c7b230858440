// Edits of the build list (go get, go work sync): the requested versions are selected
// exactly, upgrades are taken as far as the limits of the other modules allow, and a
// version whose requirements exceed a limit is walked down to one that does not.
#include "cmd/go/internal/modfetch/proxy.h"
#include "cmd/go/internal/modload/modload.h"
#include "golib/fmt/fmt.h"
#include "golib/os/os.h"
#include "x/mod/semver/semver.h"

#include <algorithm>
#include <functional>
#include <set>

namespace modload {

namespace fmt = golib::fmt;
namespace errors = golib::errors;
using module::Version;

std::string ConstraintError::Error() const {
  std::string s = "version constraints conflict:";
  for (const Conflict& c : Conflicts)
    s += fmt::Sprintf("\n\t%v requires %v, but %v is requested", c.Source, c.Dep, c.Constraint);
  return s;
}

Result<std::vector<std::string>> allowedVersions(Context ctx, const std::string& path,
                                                 const AllowedFunc& allowed) {
  std::vector<std::string> list;
  error err = modfetch::TryProxies([&](std::string_view proxy) -> error {
    auto [versions, verr] = modfetch::Lookup(proxy, path)->Versions("");
    if (verr)
      return verr;
    list = versions;
    return nullptr;
  });
  if (err)
    return {{}, err};
  std::vector<std::string> kept;
  for (const std::string& v : list) {
    error aerr = allowed(ctx, {path, v});
    if (!aerr)
      kept.push_back(v);
    else if (!errors::Is(aerr, ErrDisallowed))
      return {{}, aerr};
  }
  return {kept, nullptr};
}

namespace {

bool isMainModule(const Version& m) {
  return m.Version.empty() && MainModules->Contains(m.Path);
}

// Why a module version cannot be selected: an error reading it, or the version above its
// limit that it (perhaps indirectly) requires. The zero value: it can be.
struct dqState {
  error err;
  Version conflict;
  bool isDisqualified() const { return err || !conflict.Path.empty(); }
};

class versionLimiter {
public:
  versionLimiter(modPruning pruning, std::map<std::string, std::string> max)
      : pruning(pruning), max(std::move(max)) {
    for (const Version& m : MainModules->Versions())
      selected[m.Path] = m.Version;
  }

  // Selects m exactly when it is acceptable; returns the reason when it is not.
  dqState Select(const Version& m) {
    dqState dq = check(m, pruning);
    if (!dq.isDisqualified())
      selected[m.Path] = m.Version;
    return dq;
  }

  // Selects the highest acceptable version of m's path up to m, unless a version at least as
  // high is already selected.
  error UpgradeToward(Context ctx, Version m) {
    std::string sel = "none";
    if (auto it = selected.find(m.Path); it != selected.end()) {
      if (cmpVersion(it->second, m.Version) >= 0)
        return nullptr;
      sel = it->second;
    }
    if (check(m, pruning).isDisqualified()) {
      auto [candidates, err] = allowedVersions(ctx, m.Path, CheckAllowed);
      if (err)
        return err;
      auto below = std::lower_bound(
          candidates.begin(), candidates.end(), m.Version,
          [](const std::string& a, const std::string& b) { return semver::Compare(a, b) < 0; });
      candidates.erase(below, candidates.end());
      while (check(m, pruning).isDisqualified()) {
        if (candidates.empty() || cmpVersion(sel, candidates.back()) >= 0)
          return nullptr; // nothing acceptable above what is already selected
        m.Version = candidates.back();
        candidates.pop_back();
      }
    }
    selected[m.Path] = m.Version;
    return nullptr;
  }

  const std::map<std::string, std::string>& Selected() const { return selected; }

private:
  dqState check(const Version& m, modPruning p) {
    if (m.Version == "none" || isMainModule(m))
      return {};
    if (auto it = dqReason.find(m); it != dqReason.end())
      return it->second; // also a check in progress: acceptable, so that cycles end
    dqReason[m] = {};
    if (auto it = max.find(m.Path); it != max.end() && cmpVersion(m.Version, it->second) > 0)
      return disqualify(m, {nullptr, m});
    auto [summary, err] = goModSummary(m);
    if (err)
      return disqualify(m, {err, {}});
    if (summary->pruning == pruningOff)
      p = pruningOff;
    for (const Version& r : summary->require) {
      if (p == pruningOn && !max.count(r.Path))
        continue;
      dqState dq = check(r, p);
      if (dq.isDisqualified())
        return disqualify(m, dq);
      requiring[r].push_back(m);
    }
    return {};
  }

  dqState disqualify(const Version& m, const dqState& reason) {
    if (dqState& dq = dqReason[m]; dq.isDisqualified())
      return dq;
    dqReason[m] = reason;
    auto it = requiring.find(m);
    if (it != requiring.end()) {
      std::vector<Version> requirers = std::move(it->second);
      requiring.erase(it);
      for (const Version& p : requirers)
        disqualify(p, {nullptr, m});
    }
    return reason;
  }

  modPruning pruning;
  std::map<std::string, std::string> max; // paths without an entry are unrestricted
  std::map<std::string, std::string> selected;
  std::unordered_map<Version, dqState> dqReason;
  std::unordered_map<Version, std::vector<Version>> requiring;
};

// Raises the limits so that the upgrades, and what they need, may be selected.
error raiseLimitsForUpgrades(Context ctx, std::map<std::string, std::string>& max,
                             modPruning pruning, const std::vector<Version>& tryUpgrade,
                             const std::set<std::string>& rootCapable) {
  // Raises a restricted path's limit; an unrestricted path stays so.
  auto allow = [&max](const Version& m) {
    auto it = max.find(m.Path);
    if (it != max.end() && cmpVersion(it->second, m.Version) < 0)
      it->second = m.Version;
  };
  auto allowBuildList = [&](modPruning p, const std::vector<Version>& roots) -> error {
    auto [mg, err] = readModGraph(ctx, p, roots);
    if (err)
      return err;
    for (const Version& m : mg->BuildList())
      if (!isMainModule(m))
        allow(m);
    return nullptr;
  };

  if (pruning == pruningOff)
    return tryUpgrade.empty() ? nullptr : allowBuildList(pruningOff, tryUpgrade);

  std::vector<Version> unprunedUpgrades;
  std::unordered_set<Version> visited;
  std::function<void(const Version&)> walk = [&](const Version& m) {
    if (!visited.insert(m).second || isMainModule(m))
      return;
    allow(m);
    // An unreadable go.mod ends this walk: the limiter meets the same failure and says so.
    auto [summary, err] = goModSummary(m);
    if (err)
      return;
    if (summary->pruning == pruningOff) {
      unprunedUpgrades.push_back(m);
      return;
    }
    for (const Version& r : summary->require) {
      if (rootCapable.count(r.Path))
        walk(r);
      else
        allow(r);
    }
  };
  for (const Version& m : tryUpgrade)
    walk(m);
  if (!unprunedUpgrades.empty())
    return allowBuildList(pruningOff, unprunedUpgrades);
  return nullptr;
}

struct editResult {
  std::shared_ptr<const Requirements> rs;
  bool changed = false;
};

Result<editResult> editRequirements(Context ctx, std::shared_ptr<const Requirements> rs,
                                    const std::vector<Version>& tryUpgrade,
                                    const std::vector<Version>& mustSelect) {
  auto [mg, gerr] = rs->Graph(ctx);
  if (gerr)
    return {{rs, false}, gerr};

  std::vector<Version> initial;
  std::map<std::string, std::string> max;
  if (rs->pruning == pruningOff) {
    for (const Version& m : mg->BuildList())
      if (!isMainModule(m)) {
        initial.push_back(m);
        max[m.Path] = m.Version;
      }
  } else {
    initial = rs->rootModules;
    for (const Version& m : rs->rootModules)
      max[m.Path] = mg->Selected(m.Path);
  }

  // The paths that could become roots: limited ones and the requested ones.
  std::set<std::string> rootCapable;
  for (const auto& [path, v] : max)
    rootCapable.insert(path);
  for (const Version& m : tryUpgrade)
    rootCapable.insert(m.Path);
  for (const Version& m : mustSelect)
    rootCapable.insert(m.Path);
  if (error err = raiseLimitsForUpgrades(ctx, max, rs->pruning, tryUpgrade, rootCapable))
    return {{rs, false}, err};

  // What the requested versions need may go as high as they need it.
  std::vector<Version> mustRoots;
  std::unordered_set<Version> inMustRoots;
  for (const Version& m : mustSelect)
    if (m.Version != "none" && !isMainModule(m) && inMustRoots.insert(m).second)
      mustRoots.push_back(m);
  while (!mustRoots.empty()) {
    auto [smg, err] = readModGraph(ctx, rs->pruning, mustRoots);
    if (err)
      return {{rs, false}, err};
    bool added = false;
    for (const Version& m : smg->BuildList()) {
      if (isMainModule(m))
        continue;
      if (auto it = max.find(m.Path); it != max.end() && cmpVersion(it->second, m.Version) < 0)
        it->second = m.Version;
      if (rs->pruning != pruningOff && rootCapable.count(m.Path) && inMustRoots.insert(m).second) {
        mustRoots.push_back(m);
        added = true;
      }
    }
    if (!added)
      break;
  }
  for (const Version& m : mustSelect)
    max[m.Path] = m.Version;

  versionLimiter limiter(rs->pruning, max);
  std::vector<Conflict> conflicts;
  for (const Version& m : mustSelect) {
    dqState dq = limiter.Select(m);
    if (dq.err)
      return {{rs, false}, dq.err};
    if (!dq.conflict.Path.empty())
      conflicts.push_back({m, dq.conflict, {dq.conflict.Path, max[dq.conflict.Path]}});
  }
  if (!conflicts.empty())
    return {{rs, false}, golib::MakeError<ConstraintError>(std::move(conflicts))};

  for (const Version& m : tryUpgrade)
    if (error err = limiter.UpgradeToward(ctx, m))
      return {{rs, false}, err};
  for (const Version& m : initial)
    if (error err = limiter.UpgradeToward(ctx, m))
      return {{rs, false}, err};

  std::vector<Version> selectedRoots;
  for (const auto& [path, v] : limiter.Selected())
    if (v != "none" && !isMainModule({path, v}))
      selectedRoots.push_back({path, v});
  module::Sort(selectedRoots);
  auto [smg, serr] = readModGraph(ctx, rs->pruning, selectedRoots);
  if (serr)
    return {{rs, false}, serr};
  std::vector<Version> mods;
  for (const Version& m : selectedRoots)
    if (std::string v = smg->Selected(m.Path); v != "none")
      mods.push_back({m.Path, v});
  module::Sort(mods);
  std::vector<Version> sortedInitial = initial;
  module::Sort(sortedInitial);
  bool changed = mods != sortedInitial;

  std::vector<Version> roots;
  if (rs->pruning == pruningOff) {
    std::vector<std::string> keep;
    for (const Version& m : mustSelect)
      if (m.Version != "none" && !isMainModule(m))
        keep.push_back(m.Path);
    if (!changed && keep.empty())
      return {{rs, false}, nullptr};
    // Former roots stay roots where they kept their version or are imported directly.
    for (const Version& m : mods)
      if (auto [v, ok] = rs->rootSelected(m.Path); ok && (v == m.Version || rs->IsDirect(m.Path)))
        keep.push_back(m.Path);
    mvsReqs reqs(mods);
    auto [min, rerr] = mvs::Req(MainModules->mustGetSingleMainModule(), keep, reqs);
    if (rerr)
      return {{rs, false}, rerr};
    roots = std::move(min);
  } else {
    if (!changed)
      return {{rs, false}, nullptr};
    roots = mods;
  }
  module::Sort(roots);
  std::set<std::string, std::less<>> direct;
  for (const Version& m : roots)
    if (rs->IsDirect(m.Path))
      direct.insert(m.Path);
  return {{newRequirements(rs->pruning, std::move(roots), std::move(direct)), changed}, nullptr};
}

} // namespace

Result<bool> EditBuildList(Context ctx, const std::vector<Version>& add,
                           const std::vector<Version>& mustSelect) {
  auto [res, err] = editRequirements(ctx, LoadModFile(ctx), add, mustSelect);
  if (err)
    return {false, err};
  requirements = res.rs;
  return {res.changed, nullptr};
}

} // namespace modload
