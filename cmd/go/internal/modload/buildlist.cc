// The root requirements of the main modules and the module graph read from them: which
// go.mod files are followed (pruned graphs stop at dependencies that list their own
// requirements completely), how the roots are rebuilt when packages or edits need other
// versions, and the summaries of dependencies' go.mod files.
#include "cmd/go/internal/base/base.h"
#include "cmd/go/internal/cfg/cfg.h"
#include "cmd/go/internal/fsys/fsys.h"
#include "cmd/go/internal/lockedfile/lockedfile.h"
#include "cmd/go/internal/modfetch/cache.h"
#include "cmd/go/internal/modfetch/fetch.h"
#include "cmd/go/internal/modfetch/proxy.h"
#include "cmd/go/internal/modload/modload.h"
#include "cmd/go/internal/str/str.h"
#include "golib/fmt/fmt.h"
#include "golib/os/os.h"
#include "golib/path/filepath/filepath.h"
#include "golib/runtime/panic.h"
#include "golib/runtime/proc.h"
#include "golib/strings/strings.h"
#include "x/mod/semver/semver.h"

#include <algorithm>
#include <atomic>

namespace modload {

namespace fmt = golib::fmt;
namespace os = golib::os;
namespace errors = golib::errors;
namespace filepath = golib::filepath;
using module::Version;

// The boundary version itself already gets pruning. The "v" is needed because semver::Compare
// takes a string without it as invalid, and invalid versions rank below valid ones; for the same
// reason an empty goVersion gives pruningOff.
modPruning pruningFor(std::string_view goVersion) {
  if (semver::Compare("v" + std::string(goVersion), ExplicitIndirectVersionV) < 0)
    return pruningOff;
  return pruningOn;
}

// The empty version, used by main modules, ranks above all others: cmpVersion("", "v9.0.0") is 1.
// "none" is not a valid semantic version and so ranks below valid ones, as version selection
// needs.
int cmpVersion(std::string_view v1, std::string_view v2) {
  if (v2.empty())
    return v1.empty() ? 0 : -1;
  if (v1.empty())
    return 1;
  return semver::Compare(v1, v2);
}

namespace {

// Unlike cmpVersion, this ranks an empty version lowest within its path. It is the order
// newRequirements demands of its roots.
bool versionLess(const Version& a, const Version& b) {
  if (a.Path != b.Path)
    return a.Path < b.Path;
  return semver::Compare(a.Version, b.Version) < 0;
}

int workers() {
  // An argument of 0 reads the setting without changing it.
  return std::max(1, golib::runtime::GOMAXPROCS(0));
}

void checkGODEBUG() {
  // The stack shown is that of the first pruned load in the process; later loads skip the check.
  static std::once_flag once;
  std::call_once(once, [] {
    for (const std::string& f : golib::strings::Split(os::Getenv("GODEBUG"), ",")) {
      if (f == "lazymod=log") {
        fmt::Fprintf(os::Stderr(), "%s\ngo: read full module graph.\n", golib::runtime::Stack());
      } else if (f == "lazymod=strict") {
        fmt::Fprintf(os::Stderr(), "%s\n", golib::runtime::Stack());
        base::Fatalf("go: read full module graph (forbidden by GODEBUG=lazymod=strict).");
      }
    }
  });
}

std::shared_ptr<ModuleGraph> newModuleGraph() {
  auto mg = std::make_shared<ModuleGraph>();
  // Comparing with cmpVersion keeps a main module selected at its empty version, even when a
  // dependency requires some released version of it.
  mg->g = std::make_unique<mvs::Graph>(
      [](const std::string& a, const std::string& b) { return cmpVersion(a, b); },
      MainModules->Versions());
  return mg;
}

std::pair<std::shared_ptr<ModuleGraph>, error> buildModuleGraph(Context, modPruning pruning,
                                                                const std::vector<Version>& roots) {
  if (pruning == pruningOn)
    checkGODEBUG();
  auto mg = newModuleGraph();
  // Outside a workspace the roots are the requirements of the one main module. In a workspace they
  // are the main modules themselves, whose requirements are loaded by the walk below like those of
  // other modules.
  if (pruning != pruningWorkspace) {
    if (inWorkspaceMode())
      golib::runtime::Panic("pruning is not workspace in workspace mode");
    mg->g->Require(MainModules->mustGetSingleMainModule(), roots);
  }

  std::mutex mu; // guards mg->g, hasError and enqueuedUnpruned
  bool hasError = false;
  std::unordered_set<Version> enqueuedUnpruned;
  par::Queue queue(workers());
  ModuleGraph* g = mg.get();

  std::function<void(const Version&, modPruning)> enqueue = [&](const Version& m, modPruning kind) {
    if (m.Version == "none")
      return;
    // Only an unpruned walk can go on without bound, since everything below it is unpruned too. A
    // pruned module either stops the walk or turns it unpruned, so the set is needed for this kind
    // alone.
    if (kind == pruningOff) {
      std::lock_guard lock(mu);
      if (!enqueuedUnpruned.insert(m).second)
        return; // the requirement graph may have cycles
    }
    queue.Add([&, m, kind] {
      // A module may be reached both pruned and unpruned; the cache has its go.mod read and its
      // requirements recorded once. The read happens outside the lock, so modules load in
      // parallel. A failure sets hasError but does not stop the other loads.
      ModuleGraph::summaryError se = g->loadCache.Do(m, [&] {
        auto [summary, err] = goModSummary(m);
        std::lock_guard lock(mu);
        if (err)
          hasError = true;
        else
          g->g->Require(m, summary->require);
        return ModuleGraph::summaryError{summary, err};
      });
      if (se.err)
        return;
      // Requirements are recorded above in any case; this decides whether to read their go.mod
      // files too. If pruned root a requires c, and a's go.mod is itself pruned, c enters the
      // graph but its go.mod is not read from here. If root b's go.mod is unpruned and requires d,
      // then d and everything below it is read.
      if (kind != pruningOn || se.summary->pruning == pruningOff) {
        modPruning next = kind == pruningOff ? pruningOff : se.summary->pruning;
        for (const Version& r : se.summary->require)
          enqueue(r, next);
      }
    });
  };
  for (const Version& m : roots)
    enqueue(m, pruning);
  // The tasks use this function's locals by reference and add further tasks, so the queue must run
  // dry before the graph is examined or the function returns.
  queue.Idle().Recv();

  if (pruning == pruningWorkspace) {
    // Keep loading the selected version of every path reached until selections settle.
    std::set<std::string> paths;
    std::unordered_set<Version> seen(roots.begin(), roots.end());
    for (const Version& m : roots)
      paths.insert(m.Path);
    for (;;) {
      std::vector<Version> needed;
      {
        std::lock_guard lock(mu);
        for (const std::string& p : paths) {
          Version m{p, g->g->Selected(p)};
          // No recorded requirements means that this version was not loaded, or that its load
          // failed.
          auto [reqs, ok] = g->g->RequiredBy(m);
          if (!ok) {
            if (seen.insert(m).second || !g->loadCache.Get(m))
              needed.push_back(m);
            continue;
          }
          // Version selection may have raised a requirement above what was asked for, and the
          // higher version can bring requirements of its own. If a requires c v1.1.0 and the graph
          // selects c v1.3.0, then c v1.3.0 is loaded and c joins paths for the next round.
          for (const Version& r : reqs) {
            Version s{r.Path, g->g->Selected(r.Path)};
            if (cmpVersion(s.Version, r.Version) > 0 && !seen.count(s))
              needed.push_back(s);
          }
        }
      }
      // A version whose load failed is never loaded again.
      needed.erase(std::remove_if(needed.begin(), needed.end(),
                                  [&](const Version& m) {
                                    // enqueue ignores "none" and caches nothing for it, so without
                                    // this filter such an entry would be asked for in every round
                                    // and the loop would not end.
                                    auto c = g->loadCache.Get(m);
                                    return m.Version == "none" || (c && c->err);
                                  }),
                   needed.end());
      if (needed.empty())
        break;
      for (const Version& m : needed) {
        seen.insert(m);
        paths.insert(m.Path);
        enqueue(m, pruningWorkspace);
      }
      queue.Idle().Recv();
    }
  }

  // The graph is returned along with the error, holding whatever could be loaded.
  if (hasError)
    return {mg, mg->findError()};
  return {mg, nullptr};
}

struct summaryResult {
  std::shared_ptr<const modFileSummary> summary;
  error err;
};

// The key is the module actually read, after any replacement. Failures are cached as well, so a
// failed read is not retried until clearRawSummaries.
par::Cache<Version, summaryResult>& rawSummaryCache() {
  static par::Cache<Version, summaryResult> cache;
  return cache;
}

} // namespace

void clearRawSummaries() {
  rawSummaryCache().Clear();
}

Result<std::string> readGoModData(const Version& m) {
  // An empty version means that the path is a directory, or, in a workspace, possibly the name of
  // a main module, whose root is then looked up. Relative directories are resolved against
  // replaceRelativeTo, not the current directory.
  if (m.Version.empty()) {
    std::string dir = m.Path;
    if (!filepath::IsAbs(dir)) {
      if (inWorkspaceMode() && MainModules->Contains(m.Path))
        dir = MainModules->ModRoot({m.Path, ""});
      else
        dir = filepath::Join(replaceRelativeTo(), dir);
    }
    std::string gomod = filepath::Join(dir, "go.mod");
    auto [overlay, overlaid] = fsys::OverlayPath(gomod);
    auto [data, err] = overlaid ? os::ReadFile(overlay) : lockedfile::Read(gomod);
    if (err)
      return {"", fmt::Errorf("reading %s: %v", base::ShortPath(gomod), err)};
    return {data, nullptr};
  }
  if (!semver::IsValid(m.Version))
    base::Fatalf("go: internal error: %s@%s: unexpected invalid semantic version", m.Path,
                 str::Printable(m.Version)); // a proxy's "@latest" can name anything
  return modfetch::GoMod(m.Path, m.Version);
}

// ---- Requirements ----

std::shared_ptr<const Requirements> newRequirements(modPruning pruning, std::vector<Version> roots,
                                                    std::set<std::string, std::less<>> direct) {
  // Outside a workspace the roots must be sorted, with no main module and no empty path or
  // version, or this panics. One path may occur at several versions: for c v1.0.0 and c v1.2.0,
  // maxRootVersion holds v1.2.0.
  auto rs = std::make_shared<Requirements>();
  rs->pruning = pruning;
  roots.shrink_to_fit();
  // Workspace roots are main modules with empty versions, which the checks below would reject.
  // maxRootVersion stays empty for them.
  if (pruning == pruningWorkspace) {
    rs->rootModules = std::move(roots);
    rs->direct = std::move(direct);
    return rs;
  }
  if (inWorkspaceMode())
    golib::runtime::Panic("in workspace mode, but pruning is not workspace in newRequirements");
  for (size_t i = 0; i < roots.size(); i++) {
    const Version& m = roots[i];
    if (m.Version.empty() && MainModules && MainModules->Contains(m.Path))
      golib::runtime::Panic(fmt::Sprintf(
          "newRequirements called with untrimmed build list: rootModules[%v] is a main module", i));
    if (m.Path.empty() || m.Version.empty())
      golib::runtime::Panic(fmt::Sprintf("bad requirement: rootModules[%v] = %v", i, m));
    if (i > 0 && versionLess(m, roots[i - 1]))
      golib::runtime::Panic(fmt::Sprintf("newRequirements called with unsorted roots: %v", roots));
    auto it = rs->maxRootVersion.find(m.Path);
    if (it == rs->maxRootVersion.end())
      rs->maxRootVersion.emplace(m.Path, m.Version);
    else if (cmpVersion(it->second, m.Version) < 0)
      it->second = m.Version;
  }
  rs->rootModules = std::move(roots);
  rs->direct = std::move(direct);
  return rs;
}

// The answer comes from the roots alone and loads nothing, so the full graph may select a higher
// version. A main module gives an empty version with true, which cmpVersion ranks above any
// requirement.
std::pair<std::string, bool> Requirements::rootSelected(std::string_view path) const {
  if (MainModules && MainModules->Contains(path))
    return {"", true};
  auto it = maxRootVersion.find(path);
  if (it == maxRootVersion.end())
    return {"", false};
  return {it->second, true};
}

bool Requirements::hasRedundantRoot() const {
  for (size_t i = 0; i < rootModules.size(); i++) {
    if (MainModules && MainModules->Contains(rootModules[i].Path))
      return true;
    // Comparing neighbours is enough because the roots are sorted by path.
    if (i > 0 && rootModules[i].Path == rootModules[i - 1].Path)
      return true;
  }
  return false;
}

std::pair<std::shared_ptr<ModuleGraph>, error> Requirements::Graph(Context ctx) const {
  // The graph is built on the first call, and later calls get the same result, including the same
  // error. The lock is still needed because loadedGraph reads the field without passing through
  // graphOnce.
  std::call_once(graphOnce, [&] {
    auto [mg, err] = buildModuleGraph(ctx, pruning, rootModules);
    std::lock_guard lock(graphMu);
    graph = mg;
    graphErr = err;
  });
  std::lock_guard lock(graphMu);
  return {graph, graphErr};
}

// Returns null until Graph has finished and never starts a load, so callers can use a graph that
// happens to be there without paying for one.
std::shared_ptr<ModuleGraph> Requirements::loadedGraph() const {
  std::lock_guard lock(graphMu);
  return graph;
}

std::pair<std::shared_ptr<ModuleGraph>, error> readModGraph(Context ctx, modPruning pruning,
                                                            const std::vector<Version>& roots) {
  // The result is not stored in any Requirements, so each call walks the graph again, though the
  // cached summaries spare it rereading the files.
  return buildModuleGraph(ctx, pruning, roots);
}

// ---- ModuleGraph ----

std::pair<std::vector<Version>, bool> ModuleGraph::RequiredBy(const Version& m) const {
  return g->RequiredBy(m);
}

std::string ModuleGraph::Selected(std::string_view path) const {
  return g->Selected(path);
}

void ModuleGraph::WalkBreadthFirst(const std::function<void(const Version&)>& f) const {
  g->WalkBreadthFirst(f);
}

const std::vector<Version>& ModuleGraph::BuildList() const {
  // The list is computed once, so the graph must be complete before the first call. Main modules
  // come first, and the rebuilding code below skips them by count.
  std::call_once(buildListOnce, [this] { buildList = g->BuildList(); });
  return buildList;
}

error ModuleGraph::findError() const {
  error found;
  // The predicate stores the error of the module it stops at, so found and path belong together.
  // The path then lets the message show through which requirements the failing module was reached.
  std::vector<Version> path = g->FindPath([&](const Version& m) {
    auto c = loadCache.Get(m);
    if (c && c->err) {
      found = c->err;
      return true;
    }
    return false;
  });
  if (path.empty())
    return nullptr;
  return error(mvs::NewBuildListError(found, path, nullptr));
}

// A path listed twice at different versions makes this false, since at most one of them can be
// selected.
bool ModuleGraph::allRootsSelected(const Requirements& rs) const {
  const std::vector<Version>& roots =
      rs.pruning == pruningWorkspace ? MainModules->Versions() : rs.rootModules;
  for (const Version& m : roots)
    if (Selected(m.Path) != m.Version)
      return false;
  return true;
}

// ---- Summaries of dependencies' go.mod files ----

Result<std::shared_ptr<const modFileSummary>> goModSummary(const Version& m) {
  if (m.Version.empty() && !inWorkspaceMode() && MainModules->Contains(m.Path))
    golib::runtime::Panic("internal error: goModSummary called on a main module");
  if (cfg::BuildMod == "vendor") {
    // The vendor tree keeps no go.mod files: a vendored module may need any other.
    auto s = std::make_shared<modFileSummary>();
    s->module = {m.Path, ""};
    const vendorManifest& vm = readVendorManifest();
    // Only the exact vendored version gets the list. Any other version gets a summary without
    // requirements, not an error.
    if (auto it = vm.version.find(m.Path); it != vm.version.end() && it->second == m.Version)
      s->require = vm.list;
    return {s, nullptr};
  }
  // From here on, the file read and its checksum are those of the replacement, while m stays the
  // identity used in the graph.
  Version actual = Replacement(m);
  if (actual.Path.empty())
    actual = m;
  // In readonly mode a missing go.sum entry must stop the load before anything is fetched. The
  // entry for a go.mod file is keyed by the version with "/go.mod" appended; a replacement
  // directory has no version and needs no entry.
  if (!actual.Version.empty() && cfg::BuildMod == "readonly" && !inWorkspaceMode() &&
      MainModules->Len() > 0 && !MainModules->ModRoot(MainModules->versions[0]).empty() &&
      !modfetch::HaveSum({actual.Path, actual.Version + "/go.mod"}))
    return {nullptr,
            module::VersionError(actual, golib::MakeError<sumMissingError>(fmt::Sprintf(
                                             "; to add it:\n\tgo mod download %s", m.Path)))};
  auto [summary, err] = rawGoModSummary(actual);
  if (err)
    return {nullptr, err};
  // With a replacement of a by b v1.0.0, the module line may name a or b, and anything else is an
  // error. Replacement directories are exempt from both checks.
  if (!actual.Version.empty()) {
    if (summary->module.Path.empty())
      return {nullptr,
              module::VersionError(actual, errors::New("parsing go.mod: missing module line"))};
    const std::string& mpath = summary->module.Path;
    if (mpath != m.Path && mpath != actual.Path)
      return {nullptr,
              module::VersionError(actual, fmt::Errorf("parsing go.mod:\n"
                                                       "\tmodule declares its path as: %s\n"
                                                       "\t        but was required as: %s",
                                                       str::Printable(mpath), m.Path))};
  }
  // Drop requirements on versions a main module excludes, in a copy of the cached summary.
  bool excludes = false;
  for (const Version& mm : MainModules->Versions())
    if (auto index = MainModules->Index(mm); index && !index->exclude.empty())
      excludes = true;
  if (!excludes)
    return {summary, nullptr};
  auto copy = std::make_shared<modFileSummary>(*summary);
  copy->require.clear();
  for (const Version& r : summary->require) {
    bool excluded = false;
    // Exclusion matches one exact version. Excluding c v1.1.0 drops a requirement on it without
    // moving to the next version, while a requirement on c v1.0.0 stays.
    for (const Version& mm : MainModules->Versions())
      if (auto index = MainModules->Index(mm); index && index->exclude.count({r.Path, r.Version}))
        excluded = true;
    if (!excluded)
      copy->require.push_back(r);
  }
  return {copy, nullptr};
}

Result<std::shared_ptr<const modFileSummary>> rawGoModSummary(const Version& m) {
  if (m.Version.empty() && !inWorkspaceMode() && MainModules->Contains(m.Path))
    golib::runtime::Panic("internal error: rawGoModSummary called on the Target module");
  // Replacements and exclusions are not applied here, so the cached summary reflects the file as
  // written. goModSummary adds both on top.
  summaryResult r = rawSummaryCache().Do(m, [&]() -> summaryResult {
    auto [data, err] = readGoModData(m);
    if (err)
      return {nullptr, err};
    std::string name = m.Version.empty() ? filepath::Join(m.Path, "go.mod") : "go.mod";
    // The lax parser skips directives it does not know, so a dependency written for a newer go
    // command can still be read.
    auto [f, perr] = modfile::ParseLax(name, data, nullptr);
    if (perr)
      return {nullptr,
              module::VersionError(m, fmt::Errorf("parsing %s: %v", base::ShortPath(name), perr))};
    auto s = std::make_shared<modFileSummary>();
    if (f->Module) {
      s->module = f->Module->Mod;
      s->deprecated = f->Module->Deprecated;
    }
    if (f->Go && !f->Go->Version.empty()) {
      s->goVersion = f->Go->Version;
      s->pruning = pruningFor(s->goVersion);
    }
    recordGoVersionIfAbsent(m, s->goVersion);
    for (const modfile::Require& req : f->Require)
      s->require.push_back(req.Mod);
    for (const modfile::Retract& ret : f->Retract)
      s->retract.push_back({ret.Interval, ret.Rationale});
    return {s, nullptr};
  });
  return {r.summary, r.err};
}

// ---- The requirement source of minimal version selection ----

Result<std::vector<Version>> mvsReqs::Required(const Version& m) {
  // A main module answers with the roots given to this object, not with its go.mod, so a rebuild
  // can try out roots that are written nowhere yet.
  if (m.Version.empty() && MainModules->Contains(m.Path))
    return {roots, nullptr};
  if (m.Version == "none")
    return {{}, nullptr};
  auto [summary, err] = goModSummary(m);
  if (err)
    return {{}, err};
  return {summary->require, nullptr};
}

std::string mvsReqs::Max(const std::string& v1, const std::string& v2) {
  return cmpVersion(v1, v2) < 0 ? v2 : v1;
}

Result<Version> mvsReqs::Previous(const Version& m) {
  // Main modules have no earlier version to fall back to, so a downgrade can only remove them.
  if (m.Version.empty() && MainModules->Contains(m.Path))
    return {{m.Path, "none"}, nullptr};
  std::vector<std::string> list;
  error err = modfetch::TryProxies([&](std::string_view proxy) -> error {
    auto [versions, verr] = modfetch::Lookup(proxy, m.Path)->Versions("");
    if (verr)
      return verr;
    list = versions;
    return nullptr;
  });
  if (err) {
    // A module that no proxy knows is treated as having no earlier version; other lookup failures
    // are passed on.
    if (errors::Is(err, golib::os::ErrNotExist))
      return {{m.Path, "none"}, nullptr};
    return {{}, err};
  }
  // The search needs the list in ascending order and finds the first version not below m. With
  // v1.0.0, v1.1.0 and v1.2.0 and m at v1.2.0, the loop tries v1.1.0, then v1.0.0 if v1.1.0 is
  // disallowed, and "none" is the answer when both are.
  auto it = std::lower_bound(
      list.begin(), list.end(), m.Version,
      [](const std::string& a, const std::string& b) { return semver::Compare(a, b) < 0; });
  // The highest lower version that exclusions and retractions allow.
  auto ctx = golib::context::Background();
  while (it != list.begin()) {
    --it;
    error aerr = CheckAllowed(ctx, {m.Path, *it});
    if (!aerr)
      return {{m.Path, *it}, nullptr};
    if (!errors::Is(aerr, ErrDisallowed))
      return {{}, aerr};
  }
  return {{m.Path, "none"}, nullptr};
}

// ---- Rebuilding the roots ----

namespace {

bool sameRoots(const Requirements& rs, const std::vector<Version>& roots,
               const std::set<std::string, std::less<>>& direct) {
  return rs.rootModules == roots && rs.direct == direct;
}

Result<std::shared_ptr<const Requirements>>
rebuildUnprunedRoots(Context ctx, const std::set<std::string, std::less<>>& direct,
                     std::shared_ptr<const Requirements> rs, const std::vector<Version>& add) {
  auto [mg, err] = rs->Graph(ctx);
  if (err)
    return {rs, err};
  // When go.mod may not change, this only verifies: roots and additions must be at their selected
  // versions and direct modules must be roots. Any mismatch is reported instead of repaired.
  if (requirementsMustBeComplete()) {
    for (const Version& m : rs->rootModules)
      if (mg->Selected(m.Path) != m.Version)
        return {rs, goModNeedsUpdate()};
    for (const Version& m : add)
      if (mg->Selected(m.Path) != m.Version)
        return {rs, goModNeedsUpdate()};
    for (const std::string& path : direct)
      if (!rs->rootSelected(path).second)
        return {rs, goModNeedsUpdate()};
    return {rs, nullptr};
  }

  std::vector<std::string> rootPaths;
  std::set<std::string> inRootPaths;
  auto addPath = [&](const std::string& p) {
    if (inRootPaths.insert(p).second)
      rootPaths.push_back(p);
  };
  // Roots already at their selected versions stay, so that go.mod does not churn.
  for (const Version& m : rs->rootModules)
    if (mg->Selected(m.Path) == m.Version)
      addPath(m.Path);
  const std::vector<Version>& bl = mg->BuildList();
  // The build list starts with the main modules, so the first Len() entries are skipped. What
  // remains pins the other modules at their selected versions, so that the new roots cannot lower
  // them.
  std::vector<Version> keep(bl.begin() + static_cast<std::ptrdiff_t>(MainModules->Len()), bl.end());
  for (const Version& m : keep)
    if (direct.count(m.Path))
      addPath(m.Path);
  for (const Version& m : add) {
    // keep may now hold two versions of one path; version selection takes the higher.
    keep.push_back(m);
    addPath(m.Path);
  }

  std::vector<Version> roots;
  for (const Version& mainModule : MainModules->Versions()) {
    mvsReqs reqs(keep);
    // The result holds the modules in rootPaths plus those whose versions would not otherwise be
    // implied by the other requirements.
    auto [min, rerr] = mvs::Req(mainModule, rootPaths, reqs);
    if (rerr)
      return {rs, rerr};
    roots.insert(roots.end(), min.begin(), min.end());
  }
  module::Sort(roots);
  // Returning the same object when nothing changed keeps the graph already loaded in it.
  if (rs->pruning == pruningOff && sameRoots(*rs, roots, direct))
    return {rs, nullptr};
  return {newRequirements(pruningOff, std::move(roots), direct), nullptr};
}

// Whether the go.mod files of mods agree with the roots, without loading the whole graph.
bool spotCheckRoots(Context, const Requirements& rs,
                    const std::set<Version, bool (*)(const Version&, const Version&)>& mods) {
  std::atomic<bool> failed{false};
  par::Queue queue(workers());
  for (const Version& m : mods)
    queue.Add([&rs, &failed, m] {
      if (failed.load())
        return;
      auto [summary, err] = goModSummary(m);
      // A go.mod that cannot be read counts as a disagreement, which makes the caller load the
      // full graph.
      if (err) {
        failed = true;
        return;
      }
      for (const Version& r : summary->require)
        if (auto [v, ok] = rs.rootSelected(r.Path); ok && cmpVersion(v, r.Version) < 0) {
          failed = true;
          return;
        }
    });
  queue.Idle().Recv();
  return !failed.load();
}

Result<std::shared_ptr<const Requirements>>
rebuildPrunedRoots(Context ctx, const std::set<std::string, std::less<>>& direct,
                   std::shared_ptr<const Requirements> rs, const std::vector<rootPkg>& pkgs,
                   const std::vector<Version>& add) {
  std::vector<Version> roots = rs->rootModules;
  bool rootsUpgraded = false;
  std::set<Version, bool (*)(const Version&, const Version&)> spotCheck(versionLess);
  for (const rootPkg& pkg : pkgs) {
    if (!pkg.counts || pkg.mod.Path.empty() || MainModules->Contains(pkg.mod.Path))
      continue;
    // With pruning, a module that provides a package must be listed as a root, so a missing one is
    // added. One already listed only needs its go.mod compared with the roots.
    if (rs->rootSelected(pkg.mod.Path).second) {
      spotCheck.insert(pkg.mod);
    } else {
      roots.push_back(pkg.mod);
      rootsUpgraded = true;
    }
  }
  for (const Version& m : add) {
    auto [v, ok] = rs->rootSelected(m.Path);
    // Additions can raise a root but not lower it; a version at or below the present root is
    // ignored.
    if (!ok || cmpVersion(v, m.Version) < 0) {
      roots.push_back(m);
      rootsUpgraded = true;
    }
  }
  // newRequirements panics on unsorted roots.
  module::Sort(roots);

  std::shared_ptr<const Requirements> cur = rs;
  // Repeats until a pass leaves the roots at their selected versions. If a v1.0.0 requires b
  // v1.2.0 and the roots say b v1.0.0, the first pass raises b; the second builds a graph with b
  // v1.2.0, whose own requirements may raise further roots.
  for (;;) {
    std::shared_ptr<ModuleGraph> mg;
    if (rootsUpgraded) {
      if (requirementsMustBeComplete())
        return {rs, goModNeedsUpdate()};
      cur = newRequirements(pruningOn, roots, direct);
      auto [g, err] = cur->Graph(ctx);
      if (err)
        return {cur, err};
      mg = g;
    } else if ((mg = cur->loadedGraph())) {
      // Already loaded: use it.
    } else if (cfg::BuildMod == "vendor") {
      golib::runtime::Panic("internal error: rs.graph is unexpectedly nil with -mod=vendor");
    } else if (!spotCheckRoots(ctx, *cur, spotCheck)) {
      // The full graph is loaded only when the spot check fails. When it passes, mg stays null and
      // the root versions are used as they are.
      auto [g, err] = cur->Graph(ctx);
      if (err)
        return {cur, err};
      mg = g;
    }

    roots.clear();
    rootsUpgraded = false;
    std::set<std::string> seen;
    for (const Version& m : cur->rootModules) {
      if (MainModules->Contains(m.Path) || !seen.insert(m.Path).second)
        continue;
      // Duplicates are sorted lowest first, so for c v1.0.0 and c v1.2.0 the first one seen
      // differs from the selected version. That marks the roots as upgraded and leaves a single
      // entry.
      std::string v = mg ? mg->Selected(m.Path) : cur->rootSelected(m.Path).first;
      if (v != m.Version)
        rootsUpgraded = true;
      roots.push_back({m.Path, v});
    }
    if (!rootsUpgraded) {
      // Outside -mod=mod, consistent roots are returned as they stand, without taking over the new
      // direct set.
      if (cfg::BuildMod != "mod")
        return {cur, nullptr};
      break;
    }
  }
  if (cur->pruning == pruningOn && sameRoots(*cur, roots, direct))
    return {cur, nullptr};
  return {newRequirements(pruningOn, std::move(roots), direct), nullptr};
}

} // namespace

Result<std::shared_ptr<const Requirements>>
rebuildRoots(Context ctx, const std::set<std::string, std::less<>>& direct,
             std::shared_ptr<const Requirements> rs, const std::vector<rootPkg>& pkgs,
             const std::vector<Version>& add, bool) {
  switch (rs->pruning) {
  case pruningOff:
    return rebuildUnprunedRoots(ctx, direct, rs, add);
  case pruningOn:
    return rebuildPrunedRoots(ctx, direct, rs, pkgs, add);
  case pruningWorkspace:
    // Workspace roots are the main modules, so there is nowhere to add a requirement.
    if (!add.empty())
      golib::runtime::Panic("add is not empty");
    return {rs, nullptr};
  }
  golib::runtime::Panic(
      fmt::Sprintf("unsupported pruning mode: %v", static_cast<int>(rs->pruning)));
}

Result<std::shared_ptr<const Requirements>>
changePruning(Context ctx, std::shared_ptr<const Requirements> rs, modPruning pruning) {
  if (rs->pruning == pruning)
    return {rs, nullptr};
  if (rs->pruning == pruningWorkspace || pruning == pruningWorkspace)
    golib::runtime::Panic(
        "attempthing to convert to/from workspace pruning and another pruning type");
  if (pruning == pruningOff) {
    auto [out, err] = rebuildUnprunedRoots(ctx, rs->direct, rs, {});
    if (err)
      return {rs, err};
    // rebuildUnprunedRoots may return rs itself, still marked as pruned, when go.mod must not
    // change, so the mode is set here.
    if (out->pruning != pruningOff)
      out = newRequirements(pruningOff, out->rootModules, out->direct);
    return {out, nullptr};
  }
  auto [mg, err] = rs->Graph(ctx);
  if (err)
    return {rs, err};
  // A pruned graph may no longer reach deeper dependencies, so the whole build list, apart from
  // the main modules, becomes roots to keep its versions.
  const std::vector<Version>& bl = mg->BuildList();
  std::vector<Version> roots(bl.begin() + static_cast<std::ptrdiff_t>(MainModules->Len()),
                             bl.end());
  module::Sort(roots);
  return {newRequirements(pruningOn, std::move(roots), rs->direct), nullptr};
}

Result<liftResult> liftRootsToGraph(Context ctx, std::shared_ptr<const Requirements> rs) {
  auto [mg, err] = rs->Graph(ctx);
  if (err)
    return {{rs, mg}, err};
  // Roots that already match the graph are returned unchanged. Otherwise they are rebuilt and the
  // graph is fetched again, because raised roots can bring in new requirements.
  if (mg->allRootsSelected(*rs))
    return {{rs, mg}, nullptr};
  auto [rebuilt, rerr] = rebuildRoots(ctx, rs->direct, rs, {}, {}, false);
  if (rerr)
    return {{rs, mg}, rerr};
  auto [mg2, gerr] = rebuilt->Graph(ctx);
  return {{rebuilt, mg2}, gerr};
}

std::shared_ptr<const Requirements>
requirementsFromModFiles(Context, const std::vector<std::shared_ptr<modfile::File>>& files) {
  if (inWorkspaceMode()) {
    // The requirements in files are not used here; the graph walk reads those of the main modules.
    std::vector<Version> roots = MainModules->Versions();
    return newRequirements(pruningWorkspace, std::move(roots), {});
  }
  if (files.size() != 1)
    golib::runtime::Panic(fmt::Errorf(
        "requirementsFromModFiles called with %v modfiles outside workspace mode", files.size()));
  const modfile::File& f = *files[0];
  modPruning pruning = pruningFor(MainModules->GoVersion());
  std::set<std::pair<std::string, std::string>> excluded;
  for (const modfile::Exclude& x : f.Exclude)
    excluded.insert({x.Mod.Path, x.Mod.Version});
  std::vector<Version> roots;
  std::set<std::string, std::less<>> direct;
  for (const modfile::Require& r : f.Require) {
    // The match is on path and exact version. The requirement is left out in both modes; only the
    // message differs.
    if (excluded.count({r.Mod.Path, r.Mod.Version})) {
      fmt::Fprintf(os::Stderr(),
                   cfg::BuildMod == "mod" ? "go: dropping requirement on excluded version %s %s\n"
                                          : "go: ignoring requirement on excluded version %s %s\n",
                   r.Mod.Path, r.Mod.Version);
      continue;
    }
    roots.push_back(r.Mod);
    // A path becomes direct as soon as one of its lines lacks the indirect mark.
    if (!r.Indirect)
      direct.insert(r.Mod.Path);
  }
  // go.mod may list requirements in any order, but newRequirements accepts only sorted roots.
  module::Sort(roots);
  return newRequirements(pruning, std::move(roots), std::move(direct));
}

} // namespace modload
