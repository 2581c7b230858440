// Minimal version selection over a caller's requirement source: the graph, the parallel
// build-list walk, and the requirement, upgrade and downgrade computations built on it.
#include "cmd/go/internal/mvs/mvs.h"

#include "cmd/go/internal/par/par.h"
#include "golib/fmt/fmt.h"
#include "golib/runtime/panic.h"

#include <algorithm>
#include <deque>
#include <mutex>
#include <set>
#include <unordered_set>

namespace mvs {

namespace {

// At most this many Required calls run at once: requirements may come from the network.
constexpr int maxParallelRequired = 10;

// Answers target's requirements with a fixed list and everything else from the wrapped
// source.
class override final : public Reqs {
public:
  // The inner source is held by reference and must outlive this wrapper, while target and list are
  // owned. Upgrade and Downgrade use it to try another requirement list for the target without
  // touching the caller's source.
  override(Version target, std::vector<Version> list, Reqs& inner)
      : target_(std::move(target)), list_(std::move(list)), inner_(inner) {}
  Result<std::vector<Version>> Required(const Version& m) override {
    if (m == target_)
      return {list_, nullptr};
    return inner_.Required(m);
  }
  std::string Max(const std::string& v1, const std::string& v2) override {
    return inner_.Max(v1, v2);
  }

private:
  Version target_;
  std::vector<Version> list_;
  Reqs& inner_;
};

using UpgradeFunc = std::function<Result<Version>(const Version&)>;

// The engine behind the public functions below. Workers fetch requirements in parallel, record
// them in one Graph and queue what they find; versions are selected once the walk has ended.
// upgrade may be null. Otherwise its answer becomes an extra requirement of the version it was
// asked about, so the requirements of the old version still count.
Result<std::vector<Version>> buildList(const std::vector<Version>& targets, Reqs& reqs,
                                       const UpgradeFunc& upgrade) {
  // Turns Max into a three-way order. For v1.1.0 and v1.2.0 the first Max gives v1.2.0, which is
  // not v1, hence -1; with the arguments swapped the first test passes and the second gives 1.
  auto cmp = [&reqs](const std::string& v1, const std::string& v2) {
    if (reqs.Max(v1, v2) != v1)
      return -1;
    if (reqs.Max(v2, v1) != v2)
      return 1;
    return 0;
  };

  std::mutex mu;
  Graph g(cmp, targets);
  std::unordered_map<Version, error> errs;
  std::unordered_map<Version, Version> upgrades;

  par::Work<Version> work;
  for (const Version& t : targets)
    work.Add(t);
  work.Do(maxParallelRequired, [&](const Version& m) {
    std::vector<Version> required;
    error err;
    // A "none" version has nothing to fetch, yet it still goes through upgrade below. That is how
    // Upgrade turns its placeholders into real versions.
    if (m.Version != "none") {
      auto r = reqs.Required(m);
      required = std::move(r.value);
      err = r.err;
    }
    Version upgradeTo = m;
    if (upgrade) {
      auto u = upgrade(m);
      // An error from Required takes precedence: the one from upgrade is kept only when there was
      // none before.
      if (!err) {
        err = u.err;
        if (!u.err)
          upgradeTo = std::move(u.value);
      }
    }
    {
      // Graph has no locking of its own, and the two maps are shared as well. The calls to
      // Required and upgrade stay outside the lock so that slow reads can overlap.
      std::lock_guard lock(mu);
      if (err)
        errs[m] = err;
      if (upgradeTo != m) {
        upgrades[m] = upgradeTo;
        // Placed first so that a breadth-first search meets the upgrade before the other
        // requirements of m.
        required.insert(required.begin(), upgradeTo);
      }
      // Must come before the requirements are queued. Recording m makes them reachable, and a
      // worker that took one up earlier would hit the panic in Graph::Require. That function also
      // refuses a second record, so the walk relies on each version being handed out once.
      g.Require(m, required);
    }
    for (const Version& r : required)
      work.Add(r);
  });

  if (!errs.empty()) {
    // Several versions may have failed. The search picks one with the fewest steps from a root,
    // not the one that failed first in time.
    std::vector<Version> errPath = g.FindPath([&](const Version& m) { return errs.count(m) != 0; });
    if (errPath.empty())
      golib::runtime::Panic("internal error: could not reconstruct path to module with error");
    auto isUpgrade = [&](const Version& from, const Version& to) {
      auto it = upgrades.find(from);
      return it != upgrades.end() && it->second == to;
    };
    return {{}, error(NewBuildListError(errs[errPath.back()], errPath, isUpgrade))};
  }

  std::vector<Version> list = g.BuildList();
  // The targets must head the list unchanged. This depends on the caller's Max ranking a target
  // above whatever other versions of its path are required; if a requirement outranks it, the
  // panic below follows.
  bool same = list.size() >= targets.size();
  for (size_t i = 0; same && i < targets.size(); i++)
    same = list[i] == targets[i];
  if (!same)
    golib::runtime::Panic(golib::fmt::Sprintf(
        "mistake: chose versions %+v instead of targets %+v",
        std::vector<Version>(list.begin(), list.begin() + std::min(list.size(), targets.size())),
        targets));
  return {std::move(list), nullptr};
}

} // namespace

// The same path may appear among the roots at several versions: selected_ keeps the highest, and
// BuildList lists the path once, at its first position.
Graph::Graph(CmpFunc cmp, std::vector<Version> roots)
    : cmp_(std::move(cmp)), roots_(std::move(roots)) {
  roots_.shrink_to_fit();
  for (const Version& r : roots_) {
    isRoot_[r] = true;
    auto it = selected_.find(r.Path);
    if (it == selected_.end())
      selected_.emplace(r.Path, r.Version);
    else if (cmp_(it->second, r.Version) < 0)
      it->second = r.Version;
  }
}

// Roots are known from the start, while any other version becomes known when something requiring
// it is recorded, so requirers go first. Selected versions only rise as lists come in.
void Graph::Require(const Version& m, std::vector<Version> reqs) {
  if (isRoot_.find(m) == isRoot_.end())
    golib::runtime::Panic(golib::fmt::Sprintf("%v is not reachable from any root", m));
  if (required_.count(m))
    golib::runtime::Panic(golib::fmt::Sprintf("requirements of %v have already been set", m));
  reqs.shrink_to_fit();
  for (const Version& dep : reqs) {
    // try_emplace leaves an existing entry alone, so a root that another module requires keeps its
    // true mark.
    isRoot_.try_emplace(dep, false);
    auto it = selected_.find(dep.Path);
    if (it == selected_.end())
      selected_.emplace(dep.Path, dep.Version);
    else if (cmp_(it->second, dep.Version) < 0)
      it->second = dep.Version;
  }
  required_.emplace(m, std::move(reqs));
}

// An empty list with true means the version was recorded without requirements; with false, that
// nothing was recorded for it yet.
std::pair<std::vector<Version>, bool> Graph::RequiredBy(const Version& m) const {
  auto it = required_.find(m);
  if (it == required_.end())
    return {{}, false};
  return {it->second, true};
}

std::string Graph::Selected(std::string_view path) const {
  auto it = selected_.find(path);
  return it == selected_.end() ? std::string("none") : it->second;
}

// With roots main and b, and a, b and c selected besides main, the result is main, b, a, c: root
// order first, then the sorted remainder.
std::vector<Version> Graph::BuildList() const {
  std::vector<Version> list;
  std::set<std::string, std::less<>> seenRoot;
  for (const Version& r : roots_) {
    if (!seenRoot.insert(r.Path).second)
      continue;
    std::string v = Selected(r.Path);
    if (v != "none")
      list.push_back({r.Path, v});
  }
  size_t n = list.size();
  for (const auto& [path, v] : selected_)
    if (!seenRoot.count(path) && v != "none")
      list.push_back({path, v});
  // Only the part after the roots is sorted, in a copy that is then written back over it.
  std::vector<Version> rest(list.begin() + static_cast<std::ptrdiff_t>(n), list.end());
  module::Sort(rest);
  std::copy(rest.begin(), rest.end(), list.begin() + static_cast<std::ptrdiff_t>(n));
  return list;
}

void Graph::WalkBreadthFirst(const std::function<void(const Version&)>& visit) const {
  std::deque<Version> queue;
  std::unordered_set<Version> enqueued;
  auto enqueue = [&](const Version& m) {
    // Versions are marked when queued, not when visited, so one required by several modules or
    // lying on a cycle is queued once. Leaving out "none" also cuts off whatever is reachable only
    // through it.
    if (m.Version == "none" || !enqueued.insert(m).second)
      return;
    queue.push_back(m);
  };
  for (const Version& r : roots_)
    enqueue(r);
  while (!queue.empty()) {
    Version m = std::move(queue.front());
    queue.pop_front();
    visit(m);
    auto it = required_.find(m);
    if (it != required_.end())
      for (const Version& r : it->second)
        enqueue(r);
  }
}

// firstRequires serves both as the visited set and as the links back to a root. Its pointers lead
// into roots_ and required_, so the graph must not change during the search, not even from within
// pred. Unlike WalkBreadthFirst, this also passes "none" versions to pred.
std::vector<Version> Graph::FindPath(const std::function<bool(const Version&)>& pred) const {
  // The first requirer of each version met; roots have none.
  std::unordered_map<Version, const Version*> firstRequires;
  std::deque<const Version*> queue;
  for (const Version& r : roots_)
    if (firstRequires.try_emplace(r, nullptr).second)
      queue.push_back(&r);
  while (!queue.empty()) {
    const Version* m = queue.front();
    queue.pop_front();
    if (pred(*m)) {
      std::vector<Version> path;
      // Follows the links until the null of a root, then reverses. For main requiring a and a
      // requiring b, a match on b collects b, a, main and returns main, a, b.
      for (const Version* v = m; v; v = firstRequires.at(*v))
        path.push_back(*v);
      std::reverse(path.begin(), path.end());
      return path;
    }
    auto it = required_.find(*m);
    if (it == required_.end())
      continue;
    for (const Version& r : it->second)
      if (firstRequires.try_emplace(r, m).second)
        queue.push_back(&r);
  }
  return {};
}

// The reason stored with an element describes the step to the one after it, which is why the last
// has none. A null isVersionChange labels the steps "requires".
std::shared_ptr<const BuildListError>
NewBuildListError(error err, const std::vector<Version>& path,
                  const std::function<bool(const Version&, const Version&)>& isVersionChange) {
  std::vector<BuildListError::Elem> stack;
  for (size_t i = 0; i < path.size(); i++) {
    BuildListError::Elem e{path[i], ""};
    if (i + 1 < path.size())
      e.nextReason =
          isVersionChange && isVersionChange(path[i], path[i + 1]) ? "updating to" : "requires";
    stack.push_back(std::move(e));
  }
  return std::make_shared<const BuildListError>(std::move(err), std::move(stack));
}

Version BuildListError::Module() const {
  return stack.empty() ? Version{} : stack.back().m;
}

std::string BuildListError::Error() const {
  size_t start = 0;
  // Main modules lead the chain without saying anything useful.
  while (start < stack.size() && stack[start].m.Version.empty())
    start++;
  if (start == stack.size())
    return Err.Error();
  std::string b;
  for (size_t i = start; i + 1 < stack.size(); i++)
    golib::fmt::Appendf(b, "%s %s\n\t", stack[i].m, stack[i].nextReason);
  const Version& last = stack.back().m;
  std::shared_ptr<const module::ModuleError> mErr;
  // A ModuleError names a module itself. If that is the last one of the chain, the error is
  // printed whole to avoid naming it twice. If not, the failure came from a replacement, so both
  // are named and only the inner cause follows.
  if (golib::errors::As(Err, &mErr)) {
    Version named{mErr->Path, mErr->Version};
    std::shared_ptr<const module::InvalidVersionError> vErr;
    if (golib::errors::As(mErr->Err, &vErr))
      named.Version = vErr->Version;
    if (named == last)
      golib::fmt::Appendf(b, "%v", Err);
    else
      golib::fmt::Appendf(b, "%s (replaced by %s): %v", last, named, mErr->Err);
  } else {
    b += module::VersionError(last, Err).Error();
  }
  return b;
}

Result<std::vector<Version>> BuildList(const std::vector<Version>& targets, Reqs& reqs) {
  return buildList(targets, reqs, nullptr);
}

// The build list gives the selected versions, a post-order walk caches requirements, and the
// reverse of that order picks what is not yet implied. Say main requires a, b and c, a requires b,
// and b requires c: the post-order is c, b, a, so going backwards a comes first, covers b and c,
// and is the only one kept.
Result<std::vector<Version>> Req(const Version& mainModule, const std::vector<std::string>& base,
                                 Reqs& reqs) {
  auto [list, err] = BuildList({mainModule}, reqs);
  if (err)
    return {{}, err};

  std::unordered_map<std::string, std::string> max;
  for (const Version& m : list)
    max[m.Path] = m.Version;

  // Depth-first post-order of the requirement graph; the main module counts as walked.
  std::unordered_map<Version, std::vector<Version>> reqCache;
  // Without this entry walk would descend from the main module and put it into the result.
  reqCache[mainModule] = {};
  std::vector<Version> postorder;
  std::function<error(const Version&)> walk = [&](const Version& m) -> error {
    if (reqCache.count(m))
      return nullptr;
    auto [required, err] = reqs.Required(m);
    if (err)
      return err;
    // Stored before descending, so a requirement cycle ends at the check above.
    reqCache[m] = required;
    for (const Version& r : required)
      if (r.Version != "none")
        if (error e = walk(r))
          return e;
    postorder.push_back(m);
    return nullptr;
  };
  for (const Version& m : list)
    if (error e = walk(m))
      return {{}, e};

  std::vector<Version> min;
  std::unordered_set<Version> haveBase;
  std::unordered_set<Version> walked;
  // Marks what m reaches, using the cached requirements only. A version marked here is implied by
  // something already in min.
  std::function<void(const Version&)> mark = [&](const Version& m) {
    if (!walked.insert(m).second)
      return;
    auto it = reqCache.find(m);
    if (it != reqCache.end())
      for (const Version& r : it->second)
        mark(r);
  };
  std::unordered_set<std::string> seenBase;
  // Base paths go in before the others and without a look at walked, so they stay even when
  // implied. What they reach is marked and need not be listed again.
  for (const std::string& path : base) {
    if (!seenBase.insert(path).second)
      continue;
    Version m{path, max[path]};
    min.push_back(m);
    mark(m);
  }
  // Going backwards puts a requirer ahead of what it requires, cycles aside, so a version is
  // listed only if nothing chosen so far reaches it.
  for (size_t i = postorder.size(); i-- > 0;) {
    const Version& m = postorder[i];
    auto it = max.find(m.Path);
    if (it == max.end() || it->second != m.Version)
      continue; // not selected
    if (!walked.count(m)) {
      min.push_back(m);
      mark(m);
    }
  }
  std::stable_sort(min.begin(), min.end(),
                   [](const Version& a, const Version& b) { return a.Path < b.Path; });
  return {std::move(min), nullptr};
}

Result<std::vector<Version>> UpgradeAll(const Version& target, UpgradeReqs& reqs) {
  return buildList({target}, reqs, [&](const Version& m) -> Result<Version> {
    // Mapping the target to itself adds no edge, so it is left out of the upgrade.
    if (m.Path == target.Path)
      return {target, nullptr};
    return reqs.Upgrade(m);
  });
}

Result<std::vector<Version>> Upgrade(const Version& target, UpgradeReqs& reqs,
                                     const std::vector<Version>& upgrades) {
  auto [list, err] = reqs.Required(target);
  if (err)
    return {{}, err};
  std::unordered_set<std::string> pathInList;
  for (const Version& m : list)
    pathInList.insert(m.Path);
  std::unordered_map<std::string, std::string> upgradeTo;
  for (const Version& u : upgrades) {
    if (pathInList.insert(u.Path).second)
      list.push_back({u.Path, "none"});
    auto it = upgradeTo.find(u.Path);
    if (it == upgradeTo.end())
      upgradeTo.emplace(u.Path, u.Version);
    else
      it->second = reqs.Max(it->second, u.Version);
  }
  override o(target, list, reqs);
  return buildList({target}, o, [&](const Version& m) -> Result<Version> {
    // The wanted version is added beside m rather than put in its place, so asking for less than
    // the graph already requires lowers nothing.
    auto it = upgradeTo.find(m.Path);
    if (it != upgradeTo.end())
      return {{m.Path, it->second}, nullptr};
    return {m, nullptr};
  });
}

// Caps each path of the current build list at its present version, lowers the caps named in
// downgrades, then steps each module down until neither it nor its requirements exceed a cap. Two
// more selection passes settle the final versions.
Result<std::vector<Version>> Downgrade(const Version& target, DowngradeReqs& reqs,
                                       const std::vector<Version>& downgrades) {
  auto [full, err] = BuildList({target}, reqs);
  if (err)
    return {{}, err};
  // buildList has checked that the target comes first, so skipping one element drops exactly that.
  std::vector<Version> list(full.begin() + 1, full.end());

  std::unordered_map<std::string, std::string> max;
  for (const Version& r : list)
    max[r.Path] = r.Version;
  // Caps only go down: with b at v1.2.0, a request for v1.1.0 lowers the cap, while v1.3.0 leaves
  // it. Paths outside the list get a cap too, in case a version tried later requires them.
  for (const Version& d : downgrades) {
    auto it = max.find(d.Path);
    if (it == max.end())
      max.emplace(d.Path, d.Version);
    else if (reqs.Max(it->second, d.Version) != d.Version)
      it->second = d.Version;
  }

  std::unordered_set<Version> added, excluded;
  std::unordered_map<Version, std::vector<Version>> rdeps;
  // Spreads to the requirers noted in rdeps; the insert check stops it on cycles.
  std::function<void(const Version&)> exclude = [&](const Version& m) {
    if (!excluded.insert(m).second)
      return;
    auto it = rdeps.find(m);
    if (it != rdeps.end())
      for (const Version& p : std::vector<Version>(it->second))
        exclude(p);
  };
  std::function<void(const Version&)> add = [&](const Version& m) {
    // Marked before testing, so a cycle returns here while m is still undecided. The requirer then
    // counts m as acceptable for now, and its rdeps link lets a later exclusion of m reach it.
    if (!added.insert(m).second)
      return;
    auto mx = max.find(m.Path);
    if (mx != max.end() && reqs.Max(m.Version, mx->second) != mx->second) {
      exclude(m);
      return;
    }
    auto [required, err] = reqs.Required(m);
    // With its requirements unreadable, m can't be checked against the caps, so it is treated as
    // breaking them.
    if (err) {
      exclude(m);
      return;
    }
    for (const Version& r : required) {
      add(r);
      if (excluded.count(r)) {
        exclude(m);
        return;
      }
      rdeps[r].push_back(m);
    }
  };

  std::vector<Version> downgraded{target};
  for (Version m : list) {
    add(m);
    bool dropped = false;
    while (excluded.count(m)) {
      auto [p, err] = reqs.Previous(m);
      if (err)
        return {{}, err};
      // Skip straight to the maximum when the previous version lies below it.
      auto mx = max.find(m.Path);
      if (mx != max.end()) {
        const std::string& v = mx->second;
        if (reqs.Max(v, m.Version) != v && reqs.Max(p.Version, v) != p.Version)
          p.Version = v;
      }
      if (p.Version == "none") {
        dropped = true;
        break;
      }
      add(p);
      m = p;
    }
    if (!dropped)
      downgraded.push_back(m);
  }

  // The versions just chosen may require modules at versions above what the walk kept;
  // take what minimal version selection makes of them, in the original order.
  override first(target, std::vector<Version>(downgraded.begin() + 1, downgraded.end()), reqs);
  auto [actual, aerr] = BuildList({target}, first);
  if (aerr)
    return {{}, aerr};
  std::unordered_map<std::string, std::string> actualVersion;
  for (const Version& m : actual)
    actualVersion[m.Path] = m.Version;
  // Keeps the paths of the original list at the versions just selected. A path that is new in
  // actual is not made a direct requirement; the last BuildList finds it again through its
  // requirers.
  std::vector<Version> corrected;
  for (const Version& m : list) {
    auto it = actualVersion.find(m.Path);
    if (it != actualVersion.end())
      corrected.push_back({m.Path, it->second});
  }
  override second(target, std::move(corrected), reqs);
  return BuildList({target}, second);
}

} // namespace mvs
