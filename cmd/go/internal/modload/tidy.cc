// go mod tidy's part of package loading: the minimal roots that still provide every loaded
// package, the requirements no package needs ("unused m" with -v), the go.sum lines that
// survive, and the check that the tidied go.mod still loads the same packages for the older
// go version named by -compat, with the advice printed when it does not.
#include "cmd/go/internal/modload/loader.h"

#include "cmd/go/internal/base/base.h"
#include "cmd/go/internal/cfg/cfg.h"
#include "cmd/go/internal/modfetch/fetch.h"
#include "golib/fmt/fmt.h"
#include "golib/os/os.h"
#include "golib/path/path.h"
#include "golib/strings/strings.h"

#include <algorithm>
#include <map>
#include <set>

namespace modload {

namespace fmt = golib::fmt;
namespace errors = golib::errors;
using module::Version;

namespace {

// The package's path and every prefix of it, each at the version sel selects ("none" is
// skipped), replaced: the archives that show which module provides the package.
template <typename Selected>
void keepPrefixes(std::unordered_set<Version>& keep, const std::string& path, Selected sel) {
  // For "a.com/b/c" the loop tries "a.com/b/c", "a.com/b" and "a.com", and ends when Dir of the
  // single element gives ".".
  for (std::string prefix = path; prefix != "."; prefix = std::string(golib::path::Dir(prefix))) {
    std::string v = sel(prefix);
    if (v.empty() || v == "none")
      continue;
    Version m{prefix, v};
    // A replaced module is fetched from its replacement, so the sum that must survive is the
    // replacement's. A replacement by a local directory has no version and no archive, and the
    // emptiness test below drops it.
    if (Version r = Replacement(m); !r.Path.empty())
      m = r;
    if (!m.Version.empty())
      keep.insert(m);
  }
}

// Works towards a fixed point. Each round derives minimal roots from keep, builds the list those
// roots alone select, and raises any alternative module that came out too low. A round that raises
// nothing yields the answer.
Result<std::shared_ptr<const Requirements>> tidyUnprunedRoots(Context, loader& ld,
                                                              const Version& mainModule) {
  auto rs = ld.requirements();
  std::vector<Version> keep;
  std::set<std::string> kept;
  std::map<std::string, std::string> altMods;
  for (loadPkg* p : ld.pkgs) {
    if (!p->fromExternalModule())
      continue;
    // The set is keyed by path alone, so a module providing many packages enters keep once, at the
    // version of the first such package.
    if (kept.insert(p->mod.Path).second)
      keep.push_back(p->mod);
    // Keeps the highest version seen for each alternative path. A new map entry is empty, and the
    // second test fills it whatever cmpVersion makes of an empty version.
    for (const Version& alt : p->altMods)
      if (auto& v = altMods[alt.Path]; cmpVersion(alt.Version, v) > 0 || v.empty())
        v = alt.Version;
  }
  // Only direct requirements are forced into the result. An indirect module is listed when
  // mvs::Req finds that the other roots do not already imply its version.
  std::vector<std::string> rootPaths;
  for (const Version& m : keep)
    if (rs->IsDirect(m.Path))
      rootPaths.push_back(m.Path);
  for (;;) {
    mvsReqs reqs(keep);
    auto [min, err] = mvs::Req(mainModule, rootPaths, reqs);
    if (err)
      return {rs, err};
    // The list is rebuilt from min rather than keep, because it must show what a later load sees
    // once only the minimal roots are written down.
    mvsReqs minReqs(min);
    auto [list, berr] = mvs::BuildList({mainModule}, minReqs);
    if (berr)
      return {rs, berr};
    std::map<std::string, std::string> selected;
    for (const Version& m : list)
      selected[m.Path] = m.Version;
    bool added = false;
    for (const auto& [path, v] : altMods) {
      auto it = selected.find(path);
      // An alternative that is not selected at all needs no entry. One selected too low does: with
      // v1.3.0 recorded and v1.2.0 selected, v1.3.0 joins keep and another round runs, since the
      // new requirement can change the minimum again.
      if (it != selected.end() && cmpVersion(it->second, v) < 0) {
        keep.push_back({path, v});
        added = true;
      }
    }
    if (!added) {
      module::Sort(min);
      return {newRequirements(pruningOff, std::move(min), rs->direct), nullptr};
    }
  }
}

// Starts with the modules that provide the packages in "all", then walks imports and tests
// outwards one level at a time. A module met on the way becomes a root only if the graph of the
// current roots selects it too low.
Result<std::shared_ptr<const Requirements>> tidyPrunedRoots(Context ctx, loader& ld) {
  auto rs = ld.requirements();
  std::vector<Version> roots;
  std::set<std::string> pathIncluded;
  // Main modules are seeded as already included, so both insert tests below fail for them and they
  // never become requirements of themselves.
  for (const Version& m : MainModules->Versions())
    pathIncluded.insert(m.Path);
  std::vector<loadPkg*> queue;
  std::set<const loadPkg*> queued;
  for (loadPkg* p : ld.pkgs) {
    if (!p->has(pkgInAll))
      continue;
    if (p->fromExternalModule() && pathIncluded.insert(p->mod.Path).second)
      roots.push_back(p->mod);
    queue.push_back(p);
    queued.insert(p);
  }
  module::Sort(roots);
  auto tidy = newRequirements(pruningOn, roots, rs->direct);
  while (!queue.empty()) {
    auto [mg, err] = tidy->Graph(ctx);
    if (err)
      return {tidy, err};
    // The swap empties queue, so what this level discovers waits for the next pass, by which time
    // tidy may have been rebuilt with more roots.
    std::vector<loadPkg*> prev;
    prev.swap(queue);
    for (loadPkg* p : prev) {
      if (p->mod.Path.empty())
        continue; // the standard library is not expanded
      for (loadPkg* dep : p->imports)
        if (queued.insert(dep).second)
          queue.push_back(dep);
      if (p->test && queued.insert(p->test).second)
        queue.push_back(p->test);
      // If the graph selects v1.1.0 but the package was loaded from v1.2.0, v1.2.0 becomes a root.
      // The path is recorded either way, so each module is compared once.
      if (pathIncluded.insert(p->mod.Path).second)
        if (cmpVersion(mg->Selected(p->mod.Path), p->mod.Version) < 0)
          roots.push_back(p->mod);
    }
    // Roots are only ever appended, so a larger count is enough to tell that tidy is out of date.
    if (roots.size() > tidy->rootModules.size()) {
      module::Sort(roots);
      tidy = newRequirements(pruningOn, roots, tidy->direct);
    }
  }
  // The last pass may have replaced tidy after its graph was read. Loading the graph here reports
  // an error in the final requirements instead of leaving it to the caller.
  auto [mg, err] = tidy->Graph(ctx);
  (void)mg;
  return {tidy, err};
}

// A package that the compatibility requirements resolve differently.
struct mismatch {
  Version mod;
  error err;
};

// Resolves every loaded package again under compatRS, records those whose module differs, reports
// them in load order and ends with the commands that could help. Reports go through ld.errorf, and
// base::ExitIfErrors decides whether the process stops.
void checkTidyCompatibility(Context ctx, loader& ld, std::shared_ptr<const Requirements> compatRS) {
  const std::string& goVersion = ld.opts().GoVersion;
  const std::string& compatVersion = ld.opts().TidyCompatibleVersion;
  bool suggestUpgrade = false, suggestEFlag = false;
  // Both flags are captured by reference, so the advice reflects their values at the time of the
  // call. It must therefore run after the mismatches have been classified.
  auto suggestFixes = [&] {
    if (ld.opts().AllowErrors)
      return;
    auto& out = golib::os::Stderr();
    fmt::Fprintf(out, "\n");
    std::string goFlag;
    // The -go and -compat flags are printed only where leaving them out would give another result:
    // when the version differs from the main module's, or from the default that priorGoVersion
    // gives.
    if (goVersion != MainModules->GoVersion())
      goFlag = " -go=" + goVersion;
    std::string compatFlag;
    if (compatVersion != priorGoVersion(goVersion))
      compatFlag = " -compat=" + compatVersion;
    // With goVersion 1.17 and compatVersion 1.16, the command is "go mod tidy -go=1.16 && go mod
    // tidy -go=1.17". The first step takes the older selection, the second restores the go
    // version.
    if (suggestUpgrade) {
      std::string eDesc, eFlag;
      if (suggestEFlag) {
        eDesc = ", leaving some packages unresolved";
        eFlag = " -e";
      }
      fmt::Fprintf(out,
                   "To upgrade to the versions selected by go %s%s:\n\tgo mod tidy%s -go=%s && "
                   "go mod tidy%s -go=%s%s\n",
                   compatVersion, eDesc, eFlag, compatVersion, eFlag, goVersion, compatFlag);
    } else if (suggestEFlag) {
      fmt::Fprintf(out, "To proceed despite packages unresolved in go %s:\n\tgo mod tidy -e%s%s\n",
                   compatVersion, goFlag, compatFlag);
    }
    fmt::Fprintf(out, "If reproducibility with go %s is not needed:\n\tgo mod tidy%s -compat=%s\n",
                 compatVersion, goFlag, goVersion);
    fmt::Fprintf(out, "For other options, see:\n\t%s\n", KOB_GO_DOC_URL "/doc/modules/pruning");
  };

  auto [graph, err] = compatRS->Graph(ctx);
  std::shared_ptr<ModuleGraph> mg = graph;
  if (err) {
    ld.errorf(fmt::Sprintf("go: error loading go %s module graph: %v\n", compatVersion, err));
    // Neither flag is set yet, so only the -compat advice and the documentation pointer are
    // printed.
    suggestFixes();
    base::ExitIfErrors();
    return;
  }

  std::mutex mu;
  std::map<const loadPkg*, mismatch> mismatches;
  {
    par::Queue q(ld.workWidth);
    for (loadPkg* p : ld.pkgs) {
      if (p->mod.Path.empty() && !p->err)
        continue; // the standard library
      // The package pointer is copied because the loop variable moves on before the task runs.
      // Everything else is shared by reference and has to outlive the queue.
      q.Add([&, p] {
        auto [r, rerr] = resolveImportInModules(ctx, p->path, compatRS, mg);
        // Only the modules are compared. A resolution error is dropped when they agree, so a
        // package that fails the same way under both is no mismatch.
        if (r.mod != p->mod) {
          std::lock_guard lock(mu);
          mismatches[p] = {r.mod, rerr};
        }
      });
    }
    // Waits for the tasks to finish, after which mismatches can be read without the lock.
    q.Idle().Recv();
  }

  if (mismatches.empty()) {
    for (const Version& m : ld.requirements()->rootModules) {
      if (std::string v = mg->Selected(m.Path); v != m.Version) {
        fmt::Fprintf(golib::os::Stderr(), "\n");
        base::Fatalf("go: internal error: failed to diagnose selected-version mismatch for module "
                     "%s: go %s selects %s, but go %s selects %s\n\tPlease report this problem to "
                     "the kob issue tracker.",
                     m.Path, goVersion, m.Version, compatVersion, v);
      }
    }
    return;
  }

  // Walking ld.pkgs instead of the map gives reports in load order, not in order of pointer
  // values.
  for (loadPkg* p : ld.pkgs) {
    auto it = mismatches.find(p);
    if (it == mismatches.end())
      continue;
    const mismatch& mis = it->second;
    // The package under test has its own report, so its test adds none. A mismatch on the test
    // alone breaks that assumption and is fatal.
    if (p->isTest()) {
      if (!mismatches.count(p->testOf))
        base::Fatalf("go: internal error: mismatch recorded for test %s, but not its non-test "
                     "package",
                     p->path);
      continue;
    }
    if (mis.err) {
      std::shared_ptr<const ImportMissingError> ime;
      if (errors::As(mis.err, &ime)) {
        Version selected{p->mod.Path, mg->Selected(p->mod.Path)};
        ld.errorf(fmt::Sprintf("%s loaded from %v,\n\tbut go %s would fail to locate it in %s\n",
                               p->stackText(), p->mod.String(), compatVersion, selected.String()));
      } else {
        ld.errorf(fmt::Sprintf("%s loaded from %v,\n\tbut go %s would fail to locate it:\n\t%v\n",
                               p->stackText(), p->mod.String(), compatVersion, mis.err));
      }
      suggestEFlag = true;
      // Going through the older version helps a missing package only if it changes some root's
      // selected version, so the upgrade is suggested only when one differs.
      if (!suggestUpgrade)
        for (const Version& m : ld.requirements()->rootModules)
          if (mg->Selected(m.Path) != m.Version) {
            suggestUpgrade = true;
            break;
          }
    } else if (p->err) {
      ld.errorf(fmt::Sprintf("%s failed to load from any module,\n\tbut go %s would load it from "
                             "%v\n",
                             p->path, compatVersion, mis.mod.String()));
      suggestUpgrade = true;
    } else if (p->mod != mis.mod) {
      ld.errorf(fmt::Sprintf("%s loaded from %v,\n\tbut go %s would select %v\n", p->stackText(),
                             p->mod.String(), compatVersion, mis.mod.Version));
      suggestUpgrade = true;
    } else {
      base::Fatalf("go: internal error: mismatch recorded for package %s, but no differences "
                   "found",
                   p->path);
    }
  }
  suggestFixes();
  base::ExitIfErrors();
}

// Empty until tidyAfterLoading runs with exactly one main module.
std::string tidyGoVersion;

} // namespace

Result<std::shared_ptr<const Requirements>> tidyRoots(Context ctx, loader& ld) {
  auto rs = ld.requirements();
  if (rs->pruning == pruningOff)
    return tidyUnprunedRoots(ctx, ld, MainModules->mustGetSingleMainModule());
  return tidyPrunedRoots(ctx, ld);
}

// The packages come first: a package outside the roots loads the module graph, and then
// the go.mod line of every module in it is kept, not only those of the roots.
std::unordered_set<Version> keepSumsOfPackages(const loader& ld, const Requirements& rs) {
  std::unordered_set<Version> keep;
  std::shared_ptr<ModuleGraph> mg;
  for (loadPkg* p : ld.pkgs) {
    if (p->isTest() || (p->mod.Path.empty() && !p->err) || module::CheckImportPath(p->path))
      continue;
    // When a root already has the package's module at the loaded version, the prefixes are looked
    // up among the roots and the graph stays unloaded. Prefixes that are not roots come back empty
    // and are skipped.
    if (rs.pruning == pruningOn && !p->mod.Path.empty()) {
      if (auto [v, ok] = rs.rootSelected(p->mod.Path); ok && v == p->mod.Version) {
        keepPrefixes(keep, p->path, [&](const std::string& prefix) {
          auto [rv, rok] = rs.rootSelected(prefix);
          return rok ? rv : std::string();
        });
        continue;
      }
    }
    // Loaded on first need and reused for the remaining packages.
    if (!mg)
      mg = rs.Graph(golib::context::Background()).first;
    keepPrefixes(keep, p->path, [&](const std::string& prefix) { return mg->Selected(prefix); });
  }
  for (const Version& m : sumsToKeep(rs, false))
    keep.insert(m);
  return keep;
}

void tidyAfterLoading(Context ctx, loader& ld) {
  auto rs = ld.requirements();
  if (cfg::BuildV) {
    // Unpruned roots may omit a module that is still selected through another, so the graph has to
    // be asked. With pruning, absence from the roots is enough.
    std::shared_ptr<ModuleGraph> mg;
    if (rs->pruning == pruningOff)
      mg = rs->Graph(ctx).first;
    for (const Version& m : ld.initialRequirements->rootModules) {
      bool unused = mg ? mg->Selected(m.Path) == "none" : !rs->rootSelected(m.Path).second;
      if (unused)
        fmt::Fprintf(golib::os::Stderr(), "unused %s\n", m.Path);
    }
  }
  std::unordered_set<Version> keep = keepSumsOfPackages(ld, *rs);
  // The check is needed only when the two versions prune differently. The sums the older version
  // would use are then kept too, so go.sum serves both.
  if (modPruning compat = pruningFor(ld.opts().TidyCompatibleVersion); compat != rs->pruning) {
    auto compatRS = newRequirements(compat, rs->rootModules, rs->direct);
    checkTidyCompatibility(ctx, ld, compatRS);
    for (const Version& m : keepSumsOfPackages(ld, *compatRS))
      keep.insert(m);
  }
  if (!ExplicitWriteGoMod) {
    modfetch::TrimGoSum(keep);
    if (error err = modfetch::WriteGoSum(keep, requirementsMustBeComplete()))
      base::Fatalf("go: %v", err);
  }
  if (MainModules->Len() == 1) {
    if (auto f = MainModules->ModFile(MainModules->mustGetSingleMainModule()))
      if (error err = f->AddGoStmt(ld.opts().GoVersion))
        base::Fatalf("go: %v", err);
    tidyGoVersion = ld.opts().GoVersion;
  }
}

std::string TidyGoVersion() {
  return tidyGoVersion;
}

} // namespace modload
