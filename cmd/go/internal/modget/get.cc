// go get in module mode: the command node, its flags and help topics, and the resolver that
// turns the queries of the arguments into a build list, checks it, writes go.mod and go.sum
// and reports what changed.
#include "cmd/go/internal/modget/modget.h"

#include "cmd/go/internal/cfg/cfg.h"
#include "cmd/go/internal/imports/imports.h"
#include "cmd/go/internal/modfetch/fetch.h"
#include "cmd/go/internal/modload/modload.h"
#include "cmd/go/internal/par/par.h"
#include "cmd/go/internal/search/search.h"
#include "cmd/go/internal/work/init.h"
#include "golib/errors/errors.h"
#include "golib/fmt/fmt.h"
#include "golib/os/os.h"
#include "golib/path/filepath/filepath.h"
#include "golib/runtime/proc.h"
#include "golib/strings/strings.h"
#include "x/mod/semver/semver.h"

#include <algorithm>
#include <map>

namespace modget {

// Run is not set here: Setup adds it, together with the flags.
base::Command CmdGet("go get [-t] [-u] [-v] [build flags] [packages]",
                     "add dependencies to current module and install them", R"(
Get turns each argument into a module version, changes the requirements of go.mod so
that these versions are the ones selected, and fetches what is needed into the module
cache. It builds and installs nothing: that is the job of 'go install'.

An argument is a module or package path, a directory of the main module, or a pattern,
optionally followed by "@" and a version query: a version (v1.2.3), a version prefix
(v1), a comparison ("<v1.2.0"), "latest", "upgrade", "patch", or "none". The query
"none" removes the requirement and lowers what needs it:

	go get example.com/mod@v1.2.3
	go get example.com/mod@none

Without "@" an argument asks for "upgrade": the latest release, unless the module is
already at a higher version.

-t also takes the modules that the tests of the named packages need.

-u moves the modules that provide dependencies of the named packages to their latest
minor or patch releases. -u=patch moves them to the latest patch release of their
current minor version, and makes "patch" the query of arguments without one.

-x prints the commands run, such as those that fetch from version control.

See 'go help modules' for modules and 'go help packages' for package arguments. In
GOPATH mode get behaves differently: see 'go help gopath-get'.
)");

// Setup builds the long text from CmdGet's usage line and help, so the two topics stay the same.
base::Command HelpModuleGet("module-get", "module-aware go get", "");

base::Command HelpVCS("vcs", "controlling version control with GOVCS", R"(
When a module is fetched straight from its repository rather than from a proxy, go get
runs a version control tool (bzr, fossil, git, hg or svn). A hostile server could try
to exploit such a tool, so GOVCS limits which tools may be run for which paths. Fetching
through a proxy speaks the proxy protocol and is never limited.

GOVCS is a comma-separated list of pattern:vcslist rules. A pattern is a glob that must
match one or more leading elements of the module path (of the import path of the
repository root in GOPATH mode). A vcslist names the allowed tools separated by "|", or
is "all" for any known tool or "off" for none. The first rule whose pattern matches
decides, even when a later one would match too. A module whose rule says "off" can still
be fetched when its server offers the "mod" scheme of the proxy protocol.

Two patterns are special: "public" matches every path that GOPRIVATE does not match, and
"private" every path it does (see 'go help private').

Paths no rule matches follow the default rule "public:git|hg,private:all": public code
only through git or hg, private code through any tool. For example

	GOVCS=example.com:git,example.net:off,*:git|hg

allows only git for paths under example.com, no tool for example.net, and git or hg
for everything else. GOVCS=*:all allows every tool everywhere; GOVCS=*:off none. 'go
env -w GOVCS=...' keeps a setting for later runs.
)");

namespace {

namespace fmt = golib::fmt;
namespace strings = golib::strings;
namespace errors = golib::errors;
using golib::error;
using golib::context::Context;
using module::Version;

// The defaults are repeated in Setup. getD starts true, and runGet refuses -d=false. getF and
// getFix just print a note, while getM and getInsecure end the command.
bool getD = true, getF = false, getFix = false, getM = false, getT = false, getInsecure = false;
// An empty version means that -u was not given; runGet accepts no values besides "upgrade" and
// "patch".
upgradeFlag getU;

// Carries an error as a candidate, so that it is reported by resolveQueries or applyUpgrades on
// the main thread instead of by a worker.
pathSet errSet(error err) {
  pathSet cs;
  cs.err = std::move(err);
  return cs;
}

// Whether a directory holds a package under any build tags.
bool dirHasPackage(const std::string& dir) {
  // A directory that is missing or cannot be read counts as holding no package.
  auto [entries, err] = golib::os::ReadDir(dir);
  if (err)
    return false;
  // Names alone decide. A file that build tags would leave out still counts, but a directory with
  // only _test.go files does not.
  for (const golib::os::DirEntry& e : entries)
    if (!e.IsDir() && strings::HasSuffix(e.Name(), ".go") && !base::IsTestFile(e.Name()))
      return true;
  return false;
}

// Whether the standard library has a package at path.
bool stdHasPackage(const std::string& path) {
  return dirHasPackage(cfg::GOROOTsrc + "/" + path);
}

// An empty old means that the module was not there before; a now of "none" or "" means that it is
// gone.
struct change {
  std::string path, old, now;
};

// The state of one go get. Queries collect candidate sets, partly on workers; resolveQueries then
// turns them into resolvedVersion one by one, and updateBuildList applies that map to the build
// list. Once a path has a version in resolvedVersion, another version for it is a conflict and
// never a replacement.
class resolver {
public:
  // Keeps raw pointers to the queries, so the caller's vector must outlive the resolver. The queue
  // gets at least one worker.
  resolver(Context ctx, std::vector<std::unique_ptr<query>>& queries)
      : ctx(ctx), work(std::max(1, golib::runtime::GOMAXPROCS(0))) {
    std::shared_ptr<modload::ModuleGraph> mg = modload::LoadModGraph(ctx, "");
    setBuildList(mg->BuildList());
    // The state before any change. "upgrade" and "patch" arguments are measured against it, and so
    // are the reported changes.
    initialVersion = buildListVersion;
    for (std::unique_ptr<query>& up : queries) {
      query* q = up.get();
      all.push_back(q);
      // Each query lands in exactly one of the four lists, and the order of the tests matters:
      // "./..." is both local and a wildcard, and belongs to the local ones.
      if (q->pattern == "all")
        patternAllQueries.push_back(q);
      else if (q->patternIsLocal)
        localQueries.push_back(q);
      else if (q->isWildcard())
        wildcardQueries.push_back(q);
      else
        pathQueries.push_back(q);
      // An extra index beside the lists: wildcard queries and disambiguate leave out the modules
      // that an argument removes by name. emplace keeps the first of two equal patterns.
      if (q->version == "none") {
        if (q->isWildcard())
          wildcardNones.push_back(q);
        else
          nonesByPath.emplace(q->pattern, q);
      }
    }
  }

  std::string initialSelected(const std::string& path) const {
    return lookup(initialVersion, path);
  }
  // Follows the edits of the build list, unlike initialSelected.
  std::string selected(const std::string& path) const { return lookup(buildListVersion, path); }

  void performLocalQueries();
  void performPathQueries();
  void performWildcardQueries();
  void performPatternAllQueries();
  void findMissingWildcards();
  void checkWildcardVersions();
  std::vector<std::string> packagePatterns() const;
  modload::LoadPackagesResult loadPackages(const std::vector<std::string>& patterns,
                                           modload::PackageOpts opts = {});
  std::vector<pathSet> findAndUpgradeImports();
  // Like resolveQueries, returns true when the build list changed, which makes runGet start
  // another round.
  bool applyUpgrades(const std::vector<pathSet>& upgrades);
  bool resolveQueries(const std::vector<query*>& queries);
  void checkPackageProblems();
  void reportChanges(const std::vector<modfile::Require>& oldReqs,
                     const std::vector<modfile::Require>& newReqs);

  std::vector<query*> all, localQueries, pathQueries, wildcardQueries, patternAllQueries;

private:
  // A path that is not in the list gives "none", the same word a query uses for removal.
  static std::string lookup(const std::map<std::string, std::string>& m, const std::string& p) {
    auto it = m.find(p);
    return it == m.end() ? "none" : it->second;
  }
  // The list and the map by path are replaced together, so they always describe the same state.
  void setBuildList(const std::vector<Version>& list) {
    buildList = list;
    buildListVersion.clear();
    for (const Version& m : buildList)
      buildListVersion[m.Path] = m.Version;
  }
  modload::AllowedFunc checkAllowedOr(const std::string& requested) const;
  void queryPath(query* q);
  // The modules that provide q's pattern at q's version, against the initial build list.
  std::pair<pathSet, error> queryPattern(const query* q);
  void queryNone(query* q);
  void queryWildcard(query* q);
  pathSet tryWildcard(const query* q, const Version& m);
  std::pair<std::vector<std::string>, error> matchInModule(const std::string& pattern,
                                                           const Version& m);
  // With unique set, m is the answer, or has an empty path when no candidate fits the versions
  // already resolved. Otherwise filtered holds the candidates still possible.
  struct choice {
    bool unique = false, isPackage = false;
    Version m;
    pathSet filtered;
  };
  choice disambiguate(const pathSet& cs) const;
  std::pair<bool, Version> chooseArbitrarily(const pathSet& cs) const;
  void resolve(query* q, const Version& m, bool isPackage);
  bool updateBuildList(const std::vector<Version>& additions);

  // Runs f on the work queue for each index below n, and waits until all are done.
  void forEach(size_t n, const std::function<void(size_t)>& f) {
    // i is copied into each task, while f is only referenced; that is enough because forEach does
    // not return before the tasks end. f must not call forEach itself, as it would then wait for
    // its own task.
    for (size_t i = 0; i < n; i++)
      work.Add([&f, i] { f(i); });
    work.Idle().Recv();
  }

  Context ctx;
  par::Queue work;
  std::map<std::string, query*> nonesByPath;
  std::vector<query*> wildcardNones;
  // Module path to chosen version and the query behind it. resolve writes it on the main thread
  // while no tasks run.
  std::map<std::string, versionReason> resolvedVersion;
  std::vector<Version> buildList;
  std::map<std::string, std::string> buildListVersion, initialVersion;
  // The packages of a module version matching a pattern, keyed by pattern and version.
  par::Cache<std::string, std::pair<std::vector<std::string>, error>> matchInModuleCache;
};

// Whether err says that no version of the module (or none holding the packages) exists.
bool isNoSuchVersion(const error& err) {
  // As also finds these types inside wrapped errors.
  std::shared_ptr<const modload::NoMatchingVersionError> nv;
  std::shared_ptr<const modload::PackageNotInModuleError> np;
  return errors::As(err, &nv) || errors::As(err, &np);
}

// Three rules by what was asked. A version named exactly, such as v1.2.3, must just not be
// excluded, so a retracted one can be requested. "upgrade" and "patch" may stay at the initial
// version whatever its state. Everything else passes the full check.
modload::AllowedFunc resolver::checkAllowedOr(const std::string& requested) const {
  return [this, requested](Context c, const Version& m) -> error {
    if (m.Version == requested)
      return modload::CheckExclusions(c, m);
    if ((requested == "upgrade" || requested == "patch") && m.Version == initialSelected(m.Path))
      return nullptr;
    return modload::CheckAllowed(c, m);
  };
}

// Runs on the calling thread and resolves nothing: each query gets a candidate set or an error,
// which resolveQueries handles later.
void resolver::performLocalQueries() {
  const std::vector<Version>& mains = modload::MainModules->Versions();
  for (query* q : localQueries) {
    // Join also cleans the path, so "./x" in /src/m becomes /src/m/x and can be compared with
    // module roots.
    std::string abs = golib::filepath::Join({base::Cwd(), q->pattern});
    if (golib::filepath::IsAbs(q->pattern))
      abs = golib::filepath::Clean(q->pattern);
    const Version* mm = nullptr;
    std::string root;
    for (const Version& m : mains) {
      std::string r = modload::MainModules->ModRoot(m);
      // The added "/" keeps /src/mod2 from counting as inside /src/mod. The first main module that
      // holds the directory is taken.
      if (!r.empty() && (abs == r || strings::HasPrefix(abs, r + "/"))) {
        mm = &m;
        root = r;
        break;
      }
    }
    std::string absDetail;
    // For a relative pattern, errors also show the absolute path it stood for.
    if (!golib::filepath::IsAbs(q->pattern))
      absDetail = fmt::Sprintf(" (%s)", abs);
    if (!mm) {
      std::vector<std::string> roots;
      for (const Version& m : mains)
        roots.push_back(modload::MainModules->ModRoot(m));
      q->pathOnce(q->pattern, [&] {
        return errSet(fmt::Errorf("%s%s is not within module%s rooted at %s", q->pattern, absDetail,
                                  mains.size() == 1 ? "" : "s", strings::Join(roots, ", ")));
      });
      continue;
    }
    if (q->isWildcard()) {
      q->pathOnce(q->pattern, [&] {
        // Turns the directory pattern into an import pattern. With root /src/m and module
        // example.com/m, "./cmd/..." is /src/m/cmd/... and becomes example.com/m/cmd/...
        std::string ipattern = mm->Path;
        if (abs != root)
          ipattern += abs.substr(root.size());
        auto [pkgs, err] = matchInModule(ipattern, *mm);
        if (err)
          return errSet(err);
        // No match is a warning here, not an error. The empty set that is returned gets skipped in
        // resolveQueries.
        if (pkgs.empty()) {
          search::WarnUnmatched({search::NewMatch(q->pattern)});
          return pathSet{};
        }
        pathSet cs;
        cs.path = q->pattern;
        cs.pkgMods.push_back(*mm);
        return cs;
      });
      continue;
    }
    q->pathOnce(q->pattern, [&] {
      if (!dirHasPackage(abs)) {
        // Without an argument, or with ".", the user typed no path worth repeating, so the message
        // speaks of the current directory.
        if (q->raw.empty() || q->pattern == ".")
          return errSet(errors::New("no package to get in current directory"));
        return errSet(fmt::Errorf("%s%s is not a package in module rooted at %s", q->pattern,
                                  absDetail, root));
      }
      pathSet cs;
      cs.path = q->pattern;
      cs.pkgMods.push_back(*mm);
      return cs;
    });
  }
}

void resolver::queryPath(query* q) {
  // The candidate is made once for the pattern, however many rounds the resolver needs.
  q->pathOnce(q->pattern, [&]() -> pathSet {
    if (search::IsStandardImportPath(q->pattern) && stdHasPackage(q->pattern)) {
      if (!q->rawVersion.empty())
        return errSet(
            fmt::Errorf("can't request explicit version %q of standard library package %s",
                        q->version, q->pattern));
      q->matchesPackages = true;
      return pathSet{}; // the standard library needs no module
    }
    auto [cs, err] = queryPattern(q);
    if (err)
      return errSet(err);
    return cs;
  });
}

std::pair<pathSet, error> resolver::queryPattern(const query* q) {
  // Measured against the initial list, so the answer does not depend on how far the build list has
  // been edited.
  auto current = [this](const std::string& p) { return initialSelected(p); };
  auto [res, err] =
      modload::QueryPattern(ctx, q->pattern, q->version, current, checkAllowedOr(q->version));
  if (err)
    return {pathSet{}, err};
  pathSet cs;
  cs.path = q->pattern;
  for (const modload::QueryResult& r : res.pkgMods)
    cs.pkgMods.push_back(r.Mod);
  // A module that may be required by its path without providing a matching package. disambiguate
  // weighs it against pkgMods.
  if (res.modOnly)
    cs.mod = res.modOnly->Mod;
  return {cs, nullptr};
}

// "none" for a plain path is recorded even when the module is not in the build list. In addition,
// each module of the list that the pattern matches gets its own candidate, so example.com/...@none
// removes all modules below example.com.
void resolver::queryNone(query* q) {
  const std::vector<Version>& mains = modload::MainModules->Versions();
  auto noneSet = [&](const std::string& path) {
    pathSet cs;
    cs.path = path;
    // A main module cannot be removed from its own build, so this becomes an error.
    if (modload::MainModules->Contains(path))
      cs.err =
          golib::MakeError<modload::QueryMatchesMainModulesError>(mains, q->pattern, q->version);
    else
      cs.mod = Version{path, "none"};
    return cs;
  };
  if (!q->isWildcard())
    q->pathOnce(q->pattern, [&] { return noneSet(q->pattern); });
  for (const Version& m : buildList)
    if (q->matchesPath(m.Path))
      q->pathOnce(m.Path, [&] { return noneSet(m.Path); });
}

void resolver::performPathQueries() {
  // Each task touches its own query; conflicts between queries are found later, when
  // resolveQueries runs on the main thread.
  forEach(pathQueries.size(), [this](size_t i) {
    query* q = pathQueries[i];
    if (q->version == "none")
      queryNone(q);
    else
      queryPath(q);
  });
}

void resolver::performWildcardQueries() {
  // Called again in each round because an edit can bring new modules into the build list. pathOnce
  // keeps the ones already asked from being asked again.
  forEach(wildcardQueries.size(), [this](size_t i) {
    query* q = wildcardQueries[i];
    if (q->version == "none")
      queryNone(q);
    else
      queryWildcard(q);
  });
}

std::pair<std::vector<std::string>, error> resolver::matchInModule(const std::string& pattern,
                                                                   const Version& m) {
  // The newline separates the pattern from the module. An error is cached like a result, and of
  // several errors the first is kept.
  return matchInModuleCache.Do(pattern + "\n" + m.Path + "@" + m.Version, [&] {
    std::shared_ptr<search::Match> match =
        modload::MatchInModule(ctx, pattern, m, imports::AnyTags());
    return std::pair(match->Pkgs, match->Errs.empty() ? error() : match->Errs[0]);
  });
}

// Matching packages count more than a matching path: a module with both is a package candidate.
// With neither the set stays empty and requires nothing.
pathSet resolver::tryWildcard(const query* q, const Version& m) {
  auto [pkgs, err] = matchInModule(q->pattern, m);
  if (err)
    return errSet(err);
  pathSet cs;
  cs.path = m.Path;
  if (!pkgs.empty())
    cs.pkgMods.push_back(m);
  else if (q->matchesPath(m.Path))
    cs.mod = m;
  return cs;
}

void resolver::queryWildcard(query* q) {
  std::vector<Version> list = buildList;
  for (const Version& cur : list) {
    // Decided from the path alone, which spares a version query for modules that cannot match.
    if (!q->canMatchInModule(cur.Path))
      continue;
    q->pathOnce(cur.Path, [&]() -> pathSet {
      // An argument such as example.com/a@none takes precedence over example.com/...@latest for
      // that module, so the two do not conflict.
      if (nonesByPath.count(cur.Path))
        return pathSet{};
      if (modload::MainModules->Contains(cur.Path)) {
        // A main module has no other version to go to. "upgrade" and "patch" leave it as it is,
        // but any other version is an error if the pattern matches the module's path or one of its
        // packages.
        if (q->version != "upgrade" && q->version != "patch") {
          if (q->matchesPath(cur.Path))
            return errSet(golib::MakeError<modload::QueryMatchesMainModulesError>(
                std::vector<Version>{cur}, q->pattern, q->version));
          auto [pkgs, err] = matchInModule(q->pattern, cur);
          if (err)
            return errSet(err);
          if (!pkgs.empty())
            return errSet(golib::MakeError<modload::QueryMatchesPackagesInMainModuleError>(
                q->pattern, q->version, pkgs));
        }
        return tryWildcard(q, cur);
      }
      auto [rev, err] = modload::Query(ctx, cur.Path, q->version, initialSelected(cur.Path),
                                       checkAllowedOr(q->version));
      if (err) {
        if (isNoSuchVersion(err) || errors::Is(err, golib::os::ErrNotExist))
          return pathSet{};
        return errSet(err);
      }
      return tryWildcard(q, {cur.Path, rev->Version});
    });
  }
}

void resolver::performPatternAllQueries() {
  if (patternAllQueries.empty())
    return;
  // Each package of "all" is queried once per query; a version is acceptable only when the
  // query settles on the module that provides the package now.
  par::Cache<std::string, pathSet> sets;
  modload::PackageOpts opts;
  // The loader calls this for the packages it meets. An error makes it reject the package at this
  // version, so imports of a version that will be replaced do not add needless modules.
  opts.AllowPackage = [&](Context c, const std::string& path, const Version& m) -> error {
    // The standard library has no module path, and main modules are fixed, so both pass.
    if (m.Path.empty() || modload::MainModules->Contains(m.Path))
      return nullptr;
    bool acceptable = true;
    // The loop does not stop at the first query that disagrees, as each query must get its
    // candidate for this package.
    for (size_t i = 0; i < patternAllQueries.size(); i++) {
      query* q = patternAllQueries[i];
      // The index is part of the key because two "all" queries can ask for different versions of
      // the same package.
      pathSet cs = sets.Do(std::to_string(i) + "\n" + path, [&]() -> pathSet {
        auto current = [this](const std::string& p) { return initialSelected(p); };
        auto [res, err] =
            modload::QueryPackages(c, path, q->version, current, checkAllowedOr(q->version));
        if (err)
          return errSet(err);
        pathSet s;
        s.path = path;
        for (const modload::QueryResult& r : res)
          s.pkgMods.push_back(r.Mod);
        return s;
      });
      q->pathOnce(path, [&] { return cs; });
      // Anything but one module equal to the current one means that the version is still open.
      if (cs.err || cs.pkgMods.size() != 1 || !(cs.pkgMods[0] == m))
        acceptable = false;
    }
    if (!acceptable)
      return errors::New("version not acceptable to the \"all\" query");
    return nullptr;
  };
  // The result is ignored: the load runs for its calls of AllowPackage. It ends before the
  // captured locals go out of scope.
  loadPackages({"all"}, std::move(opts));
  for (query* q : patternAllQueries) {
    std::lock_guard lock(q->candidatesMu);
    // The loader meets packages in no fixed order. Sorting makes the later choices and messages
    // the same from run to run.
    std::sort(q->candidates.begin(), q->candidates.end(),
              [](const pathSet& a, const pathSet& b) { return a.path < b.path; });
  }
}

void resolver::findMissingWildcards() {
  std::vector<query*> missing;
  // Wildcards that matched no package in the build list: their module may not be required yet, so
  // the pattern itself is looked up.
  for (query* q : wildcardQueries)
    if (q->version != "none" && !q->matchesPackages)
      missing.push_back(q);
  forEach(missing.size(), [&](size_t i) {
    query* q = missing[i];
    q->pathOnce(q->pattern, [&]() -> pathSet {
      auto [cs, err] = queryPattern(q);
      if (err) {
        if (isNoSuchVersion(err) && !q->resolved.empty())
          return pathSet{}; // the pattern named modules only
        return errSet(err);
      }
      return cs;
    });
  });
}

// A last check that edits nothing: each module a wildcard can match must still be at the version
// the query asks for. Later edits can have moved it.
void resolver::checkWildcardVersions() {
  for (query* q : wildcardQueries) {
    if (q->version == "none")
      continue;
    for (const Version& cur : buildList) {
      if (!q->canMatchInModule(cur.Path) || modload::MainModules->Contains(cur.Path))
        continue;
      // The path does not match, so the module matters only if it holds matching packages at the
      // selected version. An error is reported only when it left no packages.
      if (!q->matchesPath(cur.Path)) {
        auto [pkgs, err] = matchInModule(q->pattern, cur);
        if (pkgs.empty()) {
          if (err)
            reportError(*q, err);
          continue;
        }
      }
      auto [rev, err] = modload::Query(ctx, cur.Path, q->version, initialSelected(cur.Path),
                                       checkAllowedOr(q->version));
      if (err) {
        reportError(*q, err);
        continue;
      }
      if (rev->Version == cur.Version)
        continue;
      if (!q->matchesPath(cur.Path)) {
        Version m{cur.Path, rev->Version};
        auto [pkgs, perr] = matchInModule(q->pattern, m);
        if (perr) {
          reportError(*q, perr);
          continue;
        }
        if (pkgs.empty()) {
          // Shows both the query and its result when they differ, as in "m@latest (v1.4.0)".
          std::string shown = m.String();
          if (rev->Version != q->version)
            shown = fmt::Sprintf("%s@%s (%s)", m.Path, q->version, m.Version);
          reportError(*q, fmt::Errorf("%v matches packages in %v but not %s: specify a different "
                                      "version for module %s",
                                      q->String(), cur, shown, m.Path));
          continue;
        }
      }
      // Wildcard resolution should have pinned any other module, so a difference here is an
      // internal error and not the user's.
      reportError(*q, fmt::Errorf("internal error: selected %v instead of %v", cur, rev->Version));
    }
  }
  base::ExitIfErrors();
}

// Narrows a set by what is already resolved. If a package could come from a v1.0.0 or a/b v1.0.0,
// and a is resolved at v2.0.0, only a/b is left and the answer is unique.
resolver::choice resolver::disambiguate(const pathSet& cs) const {
  choice c;
  c.filtered.path = cs.path;
  for (const Version& m : cs.pkgMods) {
    if (nonesByPath.count(m.Path))
      continue;
    // A main module with its empty version wins at once. With a version it cannot be selected and
    // is dropped.
    if (modload::MainModules->Contains(m.Path)) {
      if (m.Version.empty())
        return {true, true, m, {}};
      continue;
    }
    auto it = resolvedVersion.find(m.Path);
    if (it == resolvedVersion.end()) {
      c.filtered.pkgMods.push_back(m);
      continue;
    }
    // The path is fixed at another version, so this candidate is out. At the same version it
    // settles the matter at once, as nothing new has to be added.
    if (it->second.version != m.Version)
      continue;
    return {true, true, m, {}};
  }
  // The module-only candidate follows the same rule: a path resolved at another version excludes
  // it.
  if (cs.mod) {
    auto it = resolvedVersion.find(cs.mod->Path);
    if (it == resolvedVersion.end() || it->second.version == cs.mod->Version)
      c.filtered.mod = cs.mod;
  }
  // One package candidate is not enough when a different module-only candidate also remains: then
  // the set stays undecided.
  if (c.filtered.pkgMods.size() == 1 &&
      (!c.filtered.mod || *c.filtered.mod == c.filtered.pkgMods[0]))
    return {true, true, c.filtered.pkgMods[0], {}};
  // Gives the module-only candidate or, with none left, an empty Version, which tells the caller
  // that everything was ruled out.
  if (c.filtered.pkgMods.empty())
    return {true, false, c.filtered.mod.value_or(Version{}), {}};
  return c;
}

// Prefers a module that was in the build list at the start, to change as little as possible, then
// the first package candidate, then the module alone. The bool says whether a package candidate
// was chosen.
std::pair<bool, Version> resolver::chooseArbitrarily(const pathSet& cs) const {
  for (const Version& m : cs.pkgMods)
    if (initialSelected(m.Path) != "none")
      return {true, m};
  if (!cs.pkgMods.empty())
    return {true, cs.pkgMods[0]};
  return {false, cs.mod.value_or(Version{})};
}

void resolver::resolve(query* q, const Version& m, bool isPackage) {
  if (m.Path.empty())
    base::Fatalf("internal error: resolving a module.Version with an empty path");
  // A main module is valid here only with the empty version.
  if (modload::MainModules->Contains(m.Path) && !m.Version.empty()) {
    reportError(*q, golib::MakeError<modload::QueryMatchesMainModulesError>(
                        std::vector<Version>{m}, q->pattern, q->version));
    return;
  }
  auto it = resolvedVersion.find(m.Path);
  if (it != resolvedVersion.end() && it->second.version != m.Version) {
    if (q->conflict)
      return;
    q->conflict = it->second.reason;
    versionReason proposed{m.Version, q}, conflict = it->second;
    // Puts the more specific query first in the message when the later one is a wildcard.
    if (q->isWildcard() && !conflict.reason->isWildcard())
      std::swap(proposed, conflict);
    reportError(*q, golib::MakeError<conflictError>(m.Path, proposed, conflict));
    return;
  }
  if (isPackage)
    q->matchesPackages = true;
  // When the version is the same as before, this just makes q the newer reason.
  resolvedVersion[m.Path] = {m.Version, q};
  q->resolved.push_back(m);
}

// Works in two steps: first everything that has one answer, then, if that did not change the build
// list, a guess for the rest. Returns true when the build list changed.
bool resolver::resolveQueries(const std::vector<query*>& queries) {
  bool resolvedAny = false;
  // Each settled set can rule out candidates of others, so the passes repeat until one brings
  // nothing new. Each pass with progress uses up at least one set, so the loop ends.
  for (;;) {
    bool progress = false;
    for (query* q : queries) {
      std::vector<pathSet> unresolved;
      std::vector<pathSet> cands;
      {
        // The sets are taken out under the lock and worked on without it; the undecided ones are
        // put back at the end.
        std::lock_guard lock(q->candidatesMu);
        cands.swap(q->candidates);
      }
      for (pathSet& cs : cands) {
        if (cs.err) {
          reportError(*q, cs.err);
          progress = true;
          continue;
        }
        if (cs.pkgMods.empty() && !cs.mod)
          continue; // nothing to require, as for the standard library
        choice c = disambiguate(cs);
        if (!c.unique) {
          unresolved.push_back(std::move(c.filtered));
          continue;
        }
        // Nothing in the set fits what is resolved. Choosing from the full set, not the filtered
        // one, lets resolve find the clash and report it with both queries.
        if (c.m.Path.empty())
          std::tie(c.isPackage, c.m) = chooseArbitrarily(cs);
        resolve(q, c.m, c.isPackage);
        progress = resolvedAny = true;
      }
      std::lock_guard lock(q->candidatesMu);
      q->candidates = std::move(unresolved);
    }
    if (!progress)
      break;
  }
  // Waits for the end of the passes, so the user sees all conflicts and query errors at once.
  base::ExitIfErrors();
  // Return before any guess: the new build list can give the open sets a single answer, and they
  // are still stored in their queries.
  if (resolvedAny && updateBuildList({}))
    return true;

  bool chose = false;
  for (query* q : queries) {
    std::vector<pathSet> cands;
    {
      std::lock_guard lock(q->candidatesMu);
      cands.swap(q->candidates);
    }
    for (const pathSet& cs : cands) {
      auto [isPackage, m] = chooseArbitrarily(cs);
      if (m.Path.empty())
        continue;
      resolve(q, m, isPackage);
      chose = true;
    }
  }
  base::ExitIfErrors();
  return chose && updateBuildList({});
}

// The patterns of the queries that matched packages outside the standard library.
std::vector<std::string> resolver::packagePatterns() const {
  // Standard packages are left out by their import path, as they need no module.
  std::vector<std::string> patterns;
  for (const query* q : all)
    if (q->matchesPackages && !search::IsStandardImportPath(q->pattern))
      patterns.push_back(q->pattern);
  return patterns;
}

// Loads the packages of patterns under all build tags (and their tests with -t), leaving
// the problems on the packages.
modload::LoadPackagesResult resolver::loadPackages(const std::vector<std::string>& patterns,
                                                   modload::PackageOpts opts) {
  // Errors stay on the packages and are not printed, because a package missing in this round may
  // be found in the next. checkPackageProblems reports what is left.
  opts.Tags = &imports::AnyTags();
  opts.VendorModulesInGOROOTSrc = true;
  opts.LoadTests = getT;
  opts.AssumeRootsImported = true;
  opts.AllowErrors = true;
  opts.SilencePackageErrors = true;
  opts.SilenceUnmatchedWarnings = true;
  return modload::LoadPackages(ctx, opts, patterns);
}

std::vector<pathSet> resolver::findAndUpgradeImports() {
  std::vector<std::string> patterns = packagePatterns();
  if (patterns.empty())
    return {};
  modload::LoadPackagesResult res = loadPackages(patterns);

  // The packages in no module of the build list go to "latest"; with -u, so do the modules
  // of the others, unless an argument fixed their version.
  struct need {
    std::string path, version;
    Version current;
  };
  std::vector<need> needs;
  // The loaded packages include the dependencies of the named ones, which is how -u reaches
  // modules that no argument mentions.
  for (const std::string& path : res.loadedPackages) {
    modload::LookupResult lr = modload::Lookup("", false, path);
    std::shared_ptr<const modload::ImportMissingError> missing;
    std::shared_ptr<const modload::AmbiguousImportError> ambiguous;
    // For a package in no module, or in several, current stays empty. This happens with and
    // without -u.
    if (lr.err && (errors::As(lr.err, &missing) || errors::As(lr.err, &ambiguous))) {
      needs.push_back({path, "latest", {}});
      continue;
    }
    // Other load errors are not for an upgrade to solve; checkPackageProblems reports them.
    if (lr.err || getU.version.empty())
      continue;
    Version m = modload::PackageModule(path);
    if (m.Path.empty() || modload::MainModules->Contains(m.Path) || resolvedVersion.count(m.Path))
      continue;
    needs.push_back({path, getU.version, m});
  }
  // One slot for each need, so the tasks write without a lock. An empty slot means that there is
  // nothing to change.
  std::vector<std::optional<pathSet>> found(needs.size());
  forEach(needs.size(), [&](size_t i) {
    const need& n = needs[i];
    // Measured against the present build list, not the initial one as for arguments, because
    // earlier rounds may have raised the module already.
    auto current = [this](const std::string& p) { return selected(p); };
    auto [results, err] =
        modload::QueryPackages(ctx, n.path, n.version, current, checkAllowedOr(n.version));
    if (err) {
      std::shared_ptr<const modload::NoMatchingVersionError> nv;
      std::shared_ptr<const modload::PackageNotInModuleError> np;
      std::shared_ptr<const module::InvalidPathError> ip;
      // No version helps, so the package stays as it is; a missing one is reported by
      // checkPackageProblems. An invalid path is passed over only when no module provides the
      // package now.
      if (errors::As(err, &nv) || errors::As(err, &np) || errors::Is(err, golib::os::ErrNotExist) ||
          (n.current.Path.empty() && errors::As(err, &ip)))
        return;
      found[i] = errSet(err);
      return;
    }
    pathSet cs;
    cs.path = n.path;
    for (const modload::QueryResult& r : results) {
      // The module is already at the version found. Leaving the task here drops the whole set,
      // which also lets runGet's loop come to an end.
      if (r.Mod == n.current)
        return;
      cs.pkgMods.push_back(r.Mod);
    }
    found[i] = std::move(cs);
  });
  std::vector<pathSet> upgrades;
  for (std::optional<pathSet>& cs : found)
    if (cs)
      upgrades.push_back(std::move(*cs));
  // A fixed order makes the choices in applyUpgrades repeatable.
  std::sort(upgrades.begin(), upgrades.end(),
            [](const pathSet& a, const pathSet& b) { return a.path < b.path; });
  return upgrades;
}

// These versions do not go into resolvedVersion: they are tentative, and a version fixed by an
// argument has priority.
bool resolver::applyUpgrades(const std::vector<pathSet>& upgrades) {
  std::vector<Version> tentative;
  for (const pathSet& cs : upgrades) {
    if (cs.err) {
      base::Errorf("go: %v", cs.err);
      continue;
    }
    choice c = disambiguate(cs);
    Version m = c.m;
    // Chooses from the filtered set, so that a guess cannot contradict an argument. resolveQueries
    // takes the full set instead, since there the clash must be reported.
    if (!c.unique)
      m = chooseArbitrarily(c.filtered).second;
    if (m.Path.empty())
      continue;
    tentative.push_back(m);
  }
  base::ExitIfErrors();
  if (tentative.empty())
    return false;
  return updateBuildList(tentative);
}

// Resolved versions must be selected exactly as they are, while additions can be adjusted to make
// that possible. With a fixed at v1.0.0, an upgrade that needs a v1.2.0 has to give way.
bool resolver::updateBuildList(const std::vector<Version>& additions) {
  std::vector<Version> mustSelect;
  for (const auto& [path, vr] : resolvedVersion)
    if (!modload::MainModules->Contains(path))
      mustSelect.push_back({path, vr.version});
  auto [changed, err] = modload::EditBuildList(ctx, additions, mustSelect);
  if (err) {
    std::shared_ptr<const modload::ConstraintError> cerr;
    if (errors::As(err, &cerr)) {
      // Names the argument behind a version if there is one. A constraint always comes from
      // resolvedVersion, so a missing reason is an internal error, while the source of a conflict
      // can be any module.
      auto shown = [this](const Version& m, bool required) {
        auto it = resolvedVersion.find(m.Path);
        if (it == resolvedVersion.end()) {
          if (required)
            base::Fatalf("internal error: can't find reason for requirement on %v", m);
          return m.String();
        }
        return it->second.reason->ResolvedString(m);
      };
      for (const modload::Conflict& c : cerr->Conflicts)
        base::Errorf("go: %v requires %v, not %v", shown(c.Source, false), c.Dep,
                     shown(c.Constraint, true));
    } else {
      base::Errorf("go: %v", err);
    }
    base::ExitIfErrors();
    return false;
  }
  if (!changed)
    return false;
  // The selection can move modules that were not asked for, so the list is taken anew from the
  // graph.
  setBuildList(modload::LoadModGraph(ctx, "")->BuildList());
  return true;
}

void resolver::checkPackageProblems() {
  struct modMessage {
    Version m;
    std::string message;
  };
  // Why a module matters, as bits: chosen by an argument, holding a package that was named,
  // providing a loaded package, or a direct requirement.
  enum : unsigned { resolved = 1, named = 2, needed = 4, direct = 8 };
  std::map<std::pair<std::string, std::string>, unsigned> flags; // by path, then version
  // The version is part of the key because an ambiguous import can bring in modules that are not
  // selected. Marks add up over the calls.
  auto mark = [&flags](const Version& m, unsigned f) { flags[{m.Path, m.Version}] |= f; };
  for (const auto& [path, vr] : resolvedVersion)
    mark({path, vr.version}, resolved);

  // The named packages again, as they are now: a package that cannot be loaded fails the
  // command after the other checks (the loader is told to keep quiet, so the problem is
  // printed here); the modules they come from are needed.
  std::vector<std::string> patterns = packagePatterns();
  if (!patterns.empty()) {
    modload::LoadPackagesResult res = loadPackages(patterns);
    // Sets the exit status but goes on, so the remaining checks still run.
    for (const std::shared_ptr<search::Match>& m : res.matches)
      if (!m->Errs.empty())
        base::SetExitStatus(1);
    for (const std::string& path : res.loadedPackages) {
      modload::LookupResult lr = modload::Lookup("", false, path);
      // A directory that exists but has no Go files for the build is not a failure here.
      if (lr.err && !(!lr.dir.empty() && errors::Is(lr.err, imports::ErrNoGo))) {
        base::Errorf("go: %v", lr.err);
        std::shared_ptr<const modload::AmbiguousImportError> ambiguous;
        if (errors::As(lr.err, &ambiguous))
          for (const Version& m : ambiguous->Modules)
            mark(m, needed);
      }
      if (Version m = modload::PackageModule(path); !m.Path.empty())
        mark(m, needed);
    }
    for (const std::shared_ptr<search::Match>& match : res.matches)
      for (const std::string& pkg : match->Pkgs) {
        if (Version m = modload::PackageModule(pkg); !m.Path.empty())
          mark(m, named);
      }
  }
  std::shared_ptr<const modload::Requirements> rs = modload::LoadModFile(ctx);
  for (const Version& m : rs->rootModules)
    if (rs->IsDirect(m.Path))
      mark(m, direct);

  std::vector<modMessage> retractions, deprecations;
  for (const auto& [key, f] : flags) {
    Version m{key.first, key.second};
    if (m.Version.empty() || m.Version == "none" || modload::MainModules->Contains(m.Path))
      continue;
    // A retraction concerns the version in use, so any of the first three marks is enough; a
    // module that is merely a direct requirement is not checked.
    if (f & (resolved | named | needed))
      retractions.push_back({m, ""});
    // Deprecation is reported for indirect modules only if an argument touched them. Otherwise
    // both bits are needed, 4 | 8 = 12: a module with just 4 is one the user cannot easily
    // replace.
    if ((f & (resolved | named)) || (f & (needed | direct)) == (needed | direct))
      deprecations.push_back({m, ""});
  }
  // The tasks fill in the messages by index, and the vector no longer grows. An empty message
  // means that there is nothing to say.
  forEach(retractions.size(), [&](size_t i) {
    if (error err = modload::CheckRetractions(ctx, retractions[i].m))
      retractions[i].message = err.Error();
  });
  forEach(deprecations.size(), [&](size_t i) {
    // A failed lookup is ignored, as a deprecation is only advice.
    auto [dep, err] = modload::CheckDeprecation(ctx, deprecations[i].m);
    if (!err && !dep.empty())
      deprecations[i].message = modload::ShortMessage(dep, "");
  });

  // A module whose version changed only as a side effect still needs its new checksum in
  // go.sum, when go.sum had the old one.
  struct sumCheck {
    // m and old are the new and the initial version; actual is what is downloaded for m after
    // replacements.
    Version m, old, actual;
    std::string err;
  };
  std::vector<sumCheck> sums;
  for (const Version& m : buildList) {
    auto it = initialVersion.find(m.Path);
    if (it == initialVersion.end() || it->second.empty() || m.Version.empty())
      continue;
    Version old{m.Path, it->second};
    Version r = modload::Replacement(m), ro = modload::Replacement(old);
    Version mActual = r.Path.empty() ? m : r, oldActual = ro.Path.empty() ? old : ro;
    // No new sum is needed if both versions are replaced by the same thing, if the replacement has
    // no version, as a directory does, or if go.sum had no sum for the old one.
    if (mActual == oldActual || mActual.Version.empty() || !modfetch::HaveSum(oldActual))
      continue;
    sums.push_back({m, old, mActual, ""});
  }
  forEach(sums.size(), [&](size_t i) {
    sumCheck& c = sums[i];
    auto [_, err] = modfetch::DownloadZip(ctx, c.actual);
    if (!err)
      return;
    // From v1.4.0 to v1.2.0 the comparison is negative, which gives "downgraded".
    std::string verb = semver::Compare(c.m.Version, c.old.Version) < 0 ? "downgraded" : "upgraded";
    std::string replaced;
    if (!(c.actual == c.m))
      replaced = fmt::Sprintf(" (replaced by %s)", c.actual);
    c.err = fmt::Sprintf("%s %s %s => %s%s: error finding sum for %s: %v", c.m.Path, verb,
                         c.old.Version, c.m.Version, replaced, c.actual, err);
  });

  golib::io::Writer& w = golib::os::Stderr();
  // The hint names the module if all retractions are of one path. With a and b both retracted it
  // becomes "go get <module>@latest".
  int retracted = 0;
  std::string retractedPath;
  // Printing starts after all tasks are done, so lines do not mix and follow the order of the map:
  // path, then version.
  for (const modMessage& d : deprecations)
    if (!d.message.empty())
      fmt::Fprintf(w, "go: module %s is deprecated: %s\n", d.m.Path, d.message);
  for (const modMessage& r : retractions)
    if (!r.message.empty()) {
      fmt::Fprintf(w, "go: warning: %v\n", r.message);
      if (retracted++ == 0)
        retractedPath = r.m.Path;
      else if (retractedPath != r.m.Path)
        retractedPath = "<module>";
    }
  if (retracted > 0)
    fmt::Fprintf(w, "go: to switch to the latest unretracted version, run:\n\tgo get %s@latest\n",
                 retractedPath);
  for (const sumCheck& c : sums)
    if (!c.err.empty())
      base::Errorf("go: %s", c.err);
  base::ExitIfErrors();
}

// Gathers changes from the resolved arguments, the old requirements and the new ones. A later
// source replaces an earlier entry for the same path, so each module gets one line.
void resolver::reportChanges(const std::vector<modfile::Require>& oldReqs,
                             const std::vector<modfile::Require>& newReqs) {
  std::map<std::string, change> changes;
  // Gives "" for an absent module, where initialSelected gives "none": the empty string is what
  // marks an addition below.
  auto initial = [this](const std::string& p) {
    auto it = initialVersion.find(p);
    return it == initialVersion.end() ? std::string() : it->second;
  };
  for (const auto& [path, vr] : resolvedVersion) {
    std::string old = initial(path);
    // Removing a module that was not there is no change: old is empty and the version is "none".
    if (old != vr.version && (!old.empty() || vr.version != "none"))
      changes[path] = {path, old, vr.version};
  }
  for (const modfile::Require& req : oldReqs) {
    auto it = buildListVersion.find(req.Mod.Path);
    std::string now = it == buildListVersion.end() ? "" : it->second;
    // Catches requirements that were dropped or moved as a side effect: one at v1.0.0 that is now
    // selected at v1.2.0 is shown as upgraded.
    if (req.Mod.Version != now)
      changes[req.Mod.Path] = {req.Mod.Path, req.Mod.Version, now};
  }
  for (const modfile::Require& req : newReqs) {
    std::string old = initial(req.Mod.Path);
    if (old != req.Mod.Version)
      changes[req.Mod.Path] = {req.Mod.Path, old, req.Mod.Version};
  }
  golib::io::Writer& w = golib::os::Stderr();
  // The map is sorted by path, and so is the output.
  for (const auto& [path, c] : changes) {
    // The addition is tested first because an empty old version cannot be compared usefully.
    if (c.old.empty())
      fmt::Fprintf(w, "go: added %s %s\n", c.path, c.now);
    else if (c.now == "none" || c.now.empty())
      fmt::Fprintf(w, "go: removed %s %s\n", c.path, c.old);
    else if (semver::Compare(c.now, c.old) > 0)
      fmt::Fprintf(w, "go: upgraded %s %s => %s\n", c.path, c.old, c.now);
    else
      fmt::Fprintf(w, "go: downgraded %s %s => %s\n", c.path, c.old, c.now);
  }
}

std::vector<modfile::Require> currentRequires() {
  // Returns a copy, so the list taken before WriteGoMod still shows the old state afterwards.
  std::shared_ptr<modfile::File> mf = modload::ModFile();
  return mf ? mf->Require : std::vector<modfile::Require>{};
}

void runGet(Context ctx, base::Command&, std::vector<std::string> args) {
  // The flag accepts any text, so unknown values are refused here, before anything is loaded.
  if (!getU.version.empty() && getU.version != "upgrade" && getU.version != "patch")
    base::Fatalf("go: unknown upgrade flag -u=%s", getU.rawVersion);
  if (!getD)
    base::Fatalf("go: -d flag may not be disabled");
  if (getF)
    fmt::Fprintf(golib::os::Stderr(), "go: -f flag is a no-op when using modules\n");
  if (getFix)
    fmt::Fprintf(golib::os::Stderr(), "go: -fix flag is a no-op when using modules\n");
  if (getM)
    base::Fatalf("go: -m flag is no longer supported");
  if (getInsecure)
    base::Fatalf("go: -insecure flag is no longer supported; use GOINSECURE instead");

  // These switches come before Init, which sets up the module state under them. go.mod is written
  // by the explicit WriteGoMod at the end and not during the loads.
  modload::ForceUseModules = true;
  modload::ExplicitWriteGoMod = true;
  modload::AllowMissingModuleImports();
  modload::Init();
  if (!modload::HasModRoot())
    base::Fatalf("go: go.mod file not found in current directory or any parent directory.\n"
                 "\t'go get' is no longer supported outside a module.\n"
                 "\tTo build and install a command, use 'go install' with a version,\n"
                 "\tlike 'go install example.com/cmd@latest'\n"
                 "\tFor more information, see " KOB_GO_DOC_URL "/doc/go-get-install-deprecation\n"
                 "\tor run 'go help get' or 'go help install'.");

  modload::LoadModFile(ctx);
  // Owns the queries. It is declared before the resolver, which points into it, and so is
  // destroyed after it.
  std::vector<std::unique_ptr<query>> queries = parseArgs(args, getU);
  resolver r(ctx, queries);
  // Local and path queries run once, as their answers do not depend on later build lists.
  // Wildcards and "all" do, and belong in the loop.
  r.performLocalQueries();
  r.performPathQueries();
  // Runs until a whole round leaves the build list as it was. Each change starts again from the
  // top, because it can add modules for the wildcards or solve a missing import. Arguments come
  // before upgrades, so their versions are fixed first.
  for (;;) {
    r.performWildcardQueries();
    r.performPatternAllQueries();
    if (r.resolveQueries(r.all))
      continue;
    if (r.applyUpgrades(r.findAndUpgradeImports()))
      continue;
    // Comes last in the round, when neither the arguments nor the imports have brought in a module
    // with matching packages.
    r.findMissingWildcards();
    if (r.resolveQueries(r.wildcardQueries))
      continue;
    break;
  }
  // Both checks need the final build list. They end the command on errors, so a failed get does
  // not reach the writing of go.mod below.
  r.checkWildcardVersions();
  r.checkPackageProblems();

  // Must be read before WriteGoMod, which updates the requirements.
  std::vector<modfile::Require> oldReqs = currentRequires();
  if (error err = modload::WriteGoMod(ctx))
    base::Fatalf("go: %v", err);
  r.reportChanges(oldReqs, currentRequires());
}

} // namespace

// May be called more than once: the flag keeps the second call from defining the same flags again.
void Setup() {
  static bool done = false;
  if (done)
    return;
  done = true;
  CmdGet.Run = runGet;
  golib::flag::FlagSet& fs = CmdGet.Flag;
  // Leaves out -mod, since this command has to be free to change go.mod.
  work::AddBuildFlags(CmdGet, work::OmitModFlag);
  fs.BoolVar(&getD, "d", true, "");
  fs.BoolVar(&getF, "f", false, "");
  fs.BoolVar(&getFix, "fix", false, "");
  fs.BoolVar(&getM, "m", false, "");
  fs.BoolVar(&getT, "t", false, "");
  fs.BoolVar(&getInsecure, "insecure", false, "");
  // A Var and not a BoolVar, because -u can stand alone or carry a value such as "patch".
  fs.Var(&getU, "u", "");
  HelpModuleGet.Long = "\nWhat go get does depends on the mode of the go command: modules, or\n"
                       "the older GOPATH mode. This text, shown by 'go help module-get' in either\n"
                       "mode, tells what it does with modules.\n\n"
                       "Usage: " +
                       CmdGet.UsageLine + "\n" + CmdGet.Long;
}

} // namespace modget
