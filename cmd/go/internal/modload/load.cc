// Module-mode package loading: which packages a set of patterns names in the main modules,
// the standard library and the modules of the build list; the import closure of those
// packages, loaded in parallel pass after pass while the requirements grow (a root package
// that needs a newer module version, a missing import found on a proxy); "all" with the
// meaning of the main modules' go version; and the questions asked of the last load
// (Lookup, PackageModuleInfo, Why).
#include "cmd/go/internal/modload/loader.h"

#include "cmd/go/internal/base/base.h"
#include "cmd/go/internal/cfg/cfg.h"
#include "cmd/go/internal/fsys/fsys.h"
#include "cmd/go/internal/modfetch/cache.h"
#include "cmd/go/internal/str/str.h"
#include "golib/fmt/fmt.h"
#include "golib/go/build/build.h"
#include "golib/os/os.h"
#include "golib/path/filepath/filepath.h"
#include "golib/path/path.h"
#include "golib/runtime/panic.h"
#include "golib/runtime/proc.h"
#include "golib/strings/strings.h"
#include "x/mod/semver/semver.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <set>

namespace modload {

namespace fmt = golib::fmt;
namespace strings = golib::strings;
namespace errors = golib::errors;
namespace filepath = golib::filepath;
using module::Version;

// Set by LoadPackages and ImportFromFiles once runLoader has returned. The query functions at the
// end of the file read it and take null to mean that nothing has been loaded.
std::shared_ptr<loader> lastLoader;

namespace {

const error errDirectoryNotFound = errors::New("directory not found");
// refreshMatches compares this value and errPkgIsBuiltin with ==, so localDirToPackage has to
// return both as they are; wrapped in another error they would no longer be left out of wildcard
// matches.
const error errPkgIsGorootSrc = errors::New("GOROOT/src is not an importable package");
const error errPkgIsBuiltin =
    errors::New("\"builtin\" is a pseudo-package, not an importable package");

// Main modules carry no version, so a dependency that has the same path but a version is not taken
// for one. The null test lets this be asked before MainModules is set.
bool isMainModule(const Version& m) {
  return m.Version.empty() && MainModules && MainModules->Contains(m.Path);
}

std::string scopeText() {
  return inWorkspaceMode() ? "modules listed in go.work or their selected dependencies"
                           : "main module or its selected dependencies";
}

// Imports that never name packages of their own: cgo, and the legacy hosted-platform paths.
bool isPseudoImport(std::string_view p) {
  // The prefixes end in a slash so that a path such as "skyports/x", which merely starts with the
  // same letters, is kept.
  return p == "C" || p == "skyport" || p == "skyport_internal" ||
         strings::HasPrefix(p, "skyport/") || strings::HasPrefix(p, "skyport_internal/");
}

// A list of module versions as "[a@v1 b@v2]".
std::string versionListText(const std::vector<Version>& mods) {
  std::string out = "[";
  for (size_t i = 0; i < mods.size(); i++)
    out += (i ? " " : "") + mods[i].String();
  return out + "]";
}

std::vector<std::string> realImports(const std::vector<std::string>& in) {
  std::vector<std::string> out;
  out.reserve(in.size());
  for (const std::string& p : in)
    if (!isPseudoImport(p))
      out.push_back(p);
  return out;
}

} // namespace

// ---- Records ----

std::string loadPkg::stackText() const {
  // Follows the stack links that buildStacks set, from this package up to a root (null stack),
  // then prints them root first. For a root a that imports b, the test record of b gives "a
  // imports", "b tested by" and "b.test", with a newline and a tab between them.
  std::vector<const loadPkg*> chain;
  for (const loadPkg* p = this; p; p = p->stack)
    chain.push_back(p);
  std::reverse(chain.begin(), chain.end());
  std::string out;
  for (size_t i = 0; i < chain.size(); i++) {
    out += chain[i]->path;
    if (chain[i]->isTest())
      out += ".test";
    if (i + 1 < chain.size())
      out += chain[i + 1]->testOf == chain[i] ? " tested by\n\t" : " imports\n\t";
  }
  return out;
}

// Same chain as stackText, but one name per line with the root first and a newline after the last;
// a root yields just its own line.
std::string loadPkg::why() const {
  std::vector<const loadPkg*> chain;
  for (const loadPkg* p = this; p; p = p->stack)
    chain.push_back(p);
  std::string out;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    out += (*it)->isTest() ? (*it)->path + ".test\n" : (*it)->path + "\n";
  return out;
}

// ---- The loader ----

void loader::errorf(const std::string& text) {
  // With AllowErrors the text is printed and nothing is handed to base, so the caller goes on and
  // finds the errors in the package records.
  if (params.opts.AllowErrors) {
    fmt::Fprintf(golib::os::Stderr(), "%s", text);
    return;
  }
  base::ErrorfText(text);
}

void loader::queueLoad(Context ctx, loadPkg* p) {
  // runLoader queues its first root before any worker exists, so the queue can be created here
  // without a lock; calls made later from inside load find it already there.
  if (!work)
    work = std::make_unique<par::Queue>(workWidth);
  // Raised before the work is handed over and lowered only after load returns. Since load queues
  // its imports before it returns, the count cannot touch zero while the import closure is still
  // growing.
  pending++;
  work->Add([this, ctx, p] {
    load(ctx, p);
    pending--;
  });
}

// The queue does not exist yet if no package was ever queued, as when the patterns match nothing;
// there is then nothing to wait for.
void loader::waitIdle() {
  if (work)
    work->Idle().Recv();
}

void loader::reset() {
  // Workers hold loadPkg pointers and insert into the shards, so emptying them in the middle of a
  // load would mix the records of two passes.
  if (pending.load() != 0)
    golib::runtime::Panic("loader.reset when not idle");
  roots.clear();
  pkgs.clear();
  for (shard& sh : shards) {
    std::lock_guard lock(sh.mu);
    // Only the index by path is emptied. The arena keeps owning the old records, so a pointer
    // taken in an earlier pass does not dangle.
    sh.cache.clear();
  }
}

// Returns null for a path that was not loaded and inserts nothing. Test records are not in the
// cache, so a path leads to the package itself and its test is reached through the test field.
loadPkg* loader::lookup(const std::string& path) {
  shard& sh = shardOf(path);
  std::lock_guard lock(sh.mu);
  auto it = sh.cache.find(path);
  return it == sh.cache.end() ? nullptr : it->second;
}

// Finds or creates the record for path, adds flags and, for a new record, queues its load.
// pkgImportsLoaded is refused because it promises that p->imports is filled, which only the code
// that fills it can say.
loadPkg* loader::pkg(Context ctx, const std::string& path, uint32_t flags) {
  if (flags & pkgImportsLoaded)
    golib::runtime::Panic("internal error: (*loader).pkg called with pkgImportsLoaded flag set");
  loadPkg* p;
  bool fresh = false;
  {
    shard& sh = shardOf(path);
    std::lock_guard lock(sh.mu);
    // Lookup and insertion happen under one lock, so of several workers that import the same path
    // at once exactly one sees inserted as true, and the package is queued once per pass.
    auto [it, inserted] = sh.cache.try_emplace(path, nullptr);
    if (inserted) {
      sh.arena.push_back(std::make_unique<loadPkg>());
      it->second = sh.arena.back().get();
      it->second->path = path;
      fresh = true;
    }
    p = it->second;
  }
  // Called after the shard lock is released, because it can recurse into other packages and into
  // pkgTest, which lock shards themselves. It comes before queueLoad so that load already sees
  // these flags when it chooses the flags of the imports.
  applyPkgFlags(ctx, p, flags);
  if (fresh)
    queueLoad(ctx, p);
  return p;
}

// Adds flags to p and carries their consequences on: the test record that p now needs, and
// pkgInAll and pkgFromRoot for its imports. Import cycles end because a second visit adds nothing
// and returns early.
void loader::applyPkgFlags(Context ctx, loadPkg* p, uint32_t flags) {
  if (flags == 0)
    return;
  if ((flags & pkgInAll) && params.allPatternIsRoot && !p->isTest())
    flags |= pkgIsRoot; // every package in "all" is then a root
  // pkgIsRoot stays on the package itself, while pkgFromRoot is the flag that travels along
  // imports.
  if (flags & pkgIsRoot)
    flags |= pkgFromRoot;
  // The atomic or gives each caller the exact state before its own change. When two workers add
  // flags at the same time, this decides which of them does the follow-up work.
  uint32_t old = p->flags.fetch_or(flags);
  uint32_t now = old | flags;
  if (now == old || !(now & pkgImportsLoaded))
    return; // nothing new, or the imports are propagated when they are loaded

  if (!p->isTest()) {
    // A test record is made in three cases: a main module package when "all" is a pattern; a
    // package in "all" when "all" also closes over tests; and a root package when the caller asked
    // for tests.
    bool wantTest = false;
    bool inMain = isMainModule(p->mod);
    if (params.allPatternIsRoot && inMain)
      wantTest = true;
    else if (params.allPatternIsRoot && allClosesOverTests && (now & pkgInAll))
      wantTest = true;
    else if (params.opts.LoadTests && (now & pkgIsRoot))
      wantTest = true;
    if (wantTest) {
      uint32_t testFlags = 0;
      // The flag decides whether the test's own imports join "all". A root outside the main
      // modules that is tested because of LoadTests gets a test record, but what that test imports
      // stays out of "all".
      if (inMain || (allClosesOverTests && (now & pkgInAll)))
        testFlags |= pkgInAll;
      pkgTest(ctx, p, testFlags);
    }
  }
  // True for the one call that completes the pair of flag f and pkgImportsLoaded, whichever came
  // first. If pkgInAll was set before the load, setting pkgImportsLoaded propagates it; if it
  // comes after, the call that adds it does; if old had both, nothing is repeated.
  auto newly = [&](uint32_t f) { return (now & f) && !((old & f) && (old & pkgImportsLoaded)); };
  if (newly(pkgInAll))
    for (loadPkg* dep : p->imports)
      applyPkgFlags(ctx, dep, pkgInAll);
  if (newly(pkgFromRoot))
    for (loadPkg* dep : p->imports)
      applyPkgFlags(ctx, dep, pkgFromRoot);
}

// Returns the test record of p, creating it on first use. It copies mod, dir, err and inStd from
// p, so p must be loaded; applyPkgFlags ensures this by coming here only once pkgImportsLoaded is
// set.
loadPkg* loader::pkgTest(Context ctx, loadPkg* p, uint32_t flags) {
  if (p->isTest())
    golib::runtime::Panic("pkgTest called on a test package");
  bool created = false;
  // Concurrent callers wait here until p->test is set. The local created stays true for just one
  // of them, and that one loads the test imports below.
  std::call_once(p->testOnce, [&] {
    shard& sh = shardOf(p->path);
    std::lock_guard lock(sh.mu);
    // The arena owns the test record but the cache gets no entry, since it has the same path as
    // the package it tests.
    sh.arena.push_back(std::make_unique<loadPkg>());
    loadPkg* t = sh.arena.back().get();
    t->path = p->path;
    t->testOf = p;
    t->mod = p->mod;
    t->dir = p->dir;
    t->err = p->err;
    t->inStd = p->inStd;
    p->test = t;
    created = true;
  });
  loadPkg* t = p->test;
  // The flags go on before the imports are resolved, because importFlags is derived from them.
  applyPkgFlags(ctx, t, flags);
  if (created) {
    uint32_t importFlags = t->has(pkgInAll) ? pkgInAll : 0;
    std::vector<loadPkg*> imports;
    for (const std::string& path : p->testImports) {
      std::string ip = p->inStd ? stdVendor(t->path, path) : path;
      imports.push_back(pkg(ctx, ip, importFlags));
    }
    t->imports = std::move(imports);
    p->testImports.clear();
    // Comes after t->imports is filled: from this point applyPkgFlags may walk that list from any
    // worker.
    applyPkgFlags(ctx, t, pkgImportsLoaded);
  }
  return t;
}

// Maps an import written in a standard library package to its vendored copy under GOROOT/src if
// that directory exists. Imported from cmd/go, x.y/z becomes cmd/vendor/x.y/z; imported from
// net/http it becomes vendor/x.y/z. Without such a directory the path comes back unchanged.
std::string loader::stdVendor(const std::string& parentPath, const std::string& path) const {
  if (search::IsStandardImportPath(path))
    return path;
  auto dirExists = [](const std::string& p) {
    auto [fi, err] = fsys::Stat(filepath::Join(cfg::GOROOTsrc, p));
    return !err && fi.IsDir();
  };
  if (str::HasPathPrefix(parentPath, "cmd")) {
    // When cmd is itself a main module and the option is set, the import is left under its plain
    // path, to be resolved through modules like any other dependency.
    if (!params.opts.VendorModulesInGOROOTSrc || !MainModules->Contains("cmd")) {
      std::string vendorPath = golib::path::Join("cmd", "vendor", path);
      if (dirExists(vendorPath))
        return vendorPath;
    }
  } else if (!params.opts.VendorModulesInGOROOTSrc || !MainModules->Contains("std") ||
             str::HasPathPrefix(parentPath, "vendor")) {
    // A parent that is itself under vendor/ gets here even when std is a main module and the
    // option is set, so vendored packages keep importing each other's vendored copies.
    std::string vendorPath = golib::path::Join("vendor", path);
    if (dirExists(vendorPath))
      return vendorPath;
  }
  return path;
}

// Runs on a worker, once for each record that pkg creates. It resolves the import to a module and
// directory, scans the directory for imports, and queues those through pkg, which is how the whole
// closure gets loaded.
void loader::load(Context ctx, loadPkg* p) {
  std::shared_ptr<ModuleGraph> mg;
  // The graph is asked for only when pruning is off; otherwise, or if loading it fails, mg stays
  // null and the resolver works from the requirements alone.
  if (params.requirements->pruning == pruningOff) {
    auto [g, err] = params.requirements->Graph(ctx);
    if (!err)
      mg = g;
  }
  auto [r, err] = resolveImportInModules(ctx, p->path, params.requirements, mg);
  p->mod = r.mod;
  p->dir = r.dir;
  p->altMods = r.altMods;
  p->err = err;
  // Nothing was found: err tells why, the import list stays empty and pkgImportsLoaded is never
  // set, so no flags travel further from here.
  if (p->dir.empty())
    return;
  // Every main module package found is part of "all". This must happen before importFlags is
  // computed, so that the imports inherit the flag.
  if (isMainModule(p->mod))
    applyPkgFlags(ctx, p, pkgInAll);
  // A refusal is recorded but does not stop the load, so the imports of the refused package are
  // still followed.
  if (params.opts.AllowPackage)
    if (error aerr = params.opts.AllowPackage(ctx, p->path, p->mod))
      p->err = aerr;
  // A path that looks standard is not enough; the directory must lie in GOROOT/src too. The flag
  // decides whether imports go through stdVendor.
  p->inStd = search::IsStandardImportPath(p->path) &&
             str::HasFilePathPrefix(p->dir, cfg::GOROOTsrc) && !cfg::GOROOTsrc.empty();

  std::vector<std::string> importList, testImportList;
  // With this compiler, standard packages are not scanned and end up with no imports, though they
  // still reach pkgImportsLoaded.
  if (!(cfg::BuildContext.Compiler == "kobgo" && p->inStd)) {
    // Test imports are wanted only for test records, and a loader that never makes one need
    // not read the _test.go files (nearly half of a typical module's Go files).
    bool wantsTests = params.allPatternIsRoot || params.opts.LoadTests;
    auto [lists, serr] =
        wantsTests ? imports::ScanDir(p->dir, tags()) : imports::ScanDirNoTests(p->dir, tags());
    if (serr) {
      // Also the way out for a directory without matching Go files. The package keeps its module
      // and directory, but has no imports.
      p->err = serr;
      return;
    }
    importList = realImports(lists.Imports);
    testImportList = realImports(lists.TestImports);
  }
  // A snapshot: if another worker adds pkgInAll after this line, the applyPkgFlags call at the
  // end, or that worker's own call, passes it on to the imports.
  uint32_t importFlags = p->has(pkgInAll) ? pkgInAll : 0;
  std::vector<loadPkg*> deps;
  deps.reserve(importList.size());
  for (const std::string& path : importList) {
    std::string ip = p->inStd ? stdVendor(p->path, path) : path;
    deps.push_back(pkg(ctx, ip, importFlags));
  }
  p->imports = std::move(deps);
  p->testImports = std::move(testImportList);
  // Setting this flag publishes imports and testImports, so both are assigned first. It also
  // triggers the propagation of flags that arrived during the load and the creation of the test
  // record.
  applyPkgFlags(ctx, p, pkgImportsLoaded);
}

// Fills pkgs by a breadth-first walk from the roots. The first package to reach another becomes
// its stack, so stackText and why print a shortest chain. The order follows the roots and import
// lists and not the timing of the workers, which keeps messages and module order stable.
void loader::buildStacks() {
  if (!pkgs.empty())
    golib::runtime::Panic("buildStacks");
  std::set<const loadPkg*> seen;
  for (loadPkg* r : roots)
    if (seen.insert(r).second)
      pkgs.push_back(r);
  // pkgs grows while it is being walked, so the loop uses an index and reads size() again each
  // time; an iterator would be invalidated by push_back.
  for (size_t i = 0; i < pkgs.size(); i++) {
    loadPkg* p = pkgs[i];
    for (loadPkg* next : p->imports)
      if (seen.insert(next).second) {
        next->stack = p;
        pkgs.push_back(next);
      }
    // The test record follows the package's ordinary imports, so a dependency reached both ways at
    // the same depth is explained by the import.
    if (loadPkg* t = p->test; t && seen.insert(t).second) {
      t->stack = p;
      pkgs.push_back(t);
    }
  }
}

// ---- Patterns ----

// How many "ignoring symlink" warnings the walks have printed: a walk that printed one is
// done again rather than remembered, so that each pass prints what it saw.
namespace {
std::atomic<int> symlinkWarnings{0};
} // namespace

// Adds to m.Pkgs the packages below root whose import path matches; the path is prefix joined with
// the relative directory, so with root /m and prefix p/m the directory /m/a is p/m/a. The set have
// is shared by successive walks, so a path found in an earlier tree is not listed again.
void walkTree(search::Match& m, const imports::TagSet& tags, const std::string& root,
              const std::string& prefix, walkPrune prune, std::set<std::string>& have,
              const std::function<bool(std::string_view)>& match,
              const std::function<bool(std::string_view)>& treeCanMatch) {
  error err = fsys::Walk(
      root,
      [&](const std::string& path, const golib::os::FileInfo* fi, const error& werr) -> error {
        // An unreadable entry is noted on the match and the walk goes on with the rest of the
        // tree.
        if (werr) {
          m.AddError(werr);
          return nullptr;
        }
        if (!fi)
          return nullptr;
        bool want = true;
        std::string rel;
        if (path != root) {
          // Skips the root and the separator after it: with root "/src", "/src/net/http" is cut at
          // 5 and gives "net/http". A root that already ends in "/" has no extra separator to
          // skip.
          rel =
              filepath::ToSlash(path.substr(root.size() + (strings::HasSuffix(root, "/") ? 0 : 1)));
        } else if (prefix.empty()) {
          want = false; // the walk root itself is no package without an import path
        }
        std::string name = golib::path::Join(prefix, rel);
        if (!fi->IsDir()) {
          // Symbolic links are not followed. The warning is limited to wildcard patterns and to
          // links that lead to a directory, where packages might have been expected.
          if ((fi->Mode() & golib::os::ModeSymlink) && strings::Contains(m.Pattern(), "..."))
            if (auto [target, serr] = fsys::Stat(path); !serr && target.IsDir()) {
              fmt::Fprintf(golib::os::Stderr(), "warning: ignoring symlink %s\n", path);
              symlinkWarnings.fetch_add(1, std::memory_order_relaxed);
            }
          return nullptr;
        }
        if (path != root) {
          std::string elem = filepath::Base(path);
          if (strings::HasPrefix(elem, ".") || strings::HasPrefix(elem, "_") || elem == "testdata")
            return filepath::SkipDir;
        }
        // Cuts off subtrees that cannot hold a match. The empty name is the root of a walk without
        // a prefix, and it must be entered whatever the pattern is.
        if (!name.empty() && !treeCanMatch(name))
          return filepath::SkipDir;
        if (prune.nested && path != root) {
          // A go.mod file here marks the start of another module, whose packages do not belong to
          // this one. The root is exempt because it normally has a go.mod itself.
          auto [gomod, gerr] = fsys::Stat(filepath::Join(path, "go.mod"));
          if (!gerr && !gomod.IsDir())
            return filepath::SkipDir;
        }
        if (want && !have.count(name)) {
          have.insert(name);
          if (match(name)) {
            // Just the absence of Go files for these tags drops the directory. A package with some
            // other scanning error is still listed, so that loading it reports the error.
            auto [lists, serr] = imports::ScanDirFirst(path, tags);
            if (!errors::Is(serr, imports::ErrNoGo))
              m.Pkgs.push_back(name);
          }
        }
        // Tested after the match, so a directory named vendor may itself be a package while
        // everything below it is skipped.
        if (prune.vendor && path != root && filepath::Base(path) == "vendor")
          return filepath::SkipDir;
        return nullptr;
      });
  if (err)
    m.AddError(err);
}

namespace {

// The import path of a directory in a dependency's copy (module cache or directory
// replacement), "" when it lies in none.
std::string pathInModuleCache(Context ctx, const std::string& dir,
                              std::shared_ptr<const Requirements> rs) {
  // Finds the directory that holds m: a replacement without a version is a local directory,
  // relative ones being resolved against replaceRelativeTo(); a replacement with a version, or m
  // itself, is in the module cache. A module with no copy there is passed over.
  auto tryMod = [&](const Version& m) -> std::string {
    std::string root;
    if (Version r = Replacement(m); !r.Path.empty() && r.Version.empty()) {
      root = r.Path;
      if (!filepath::IsAbs(root))
        root = filepath::Join(replaceRelativeTo(), root);
    } else if (!r.Path.empty()) {
      auto [d, err] = modfetch::DownloadDir(r.Path, r.Version);
      if (err)
        return "";
      root = d;
    } else {
      auto [d, err] = modfetch::DownloadDir(m.Path, m.Version);
      if (err)
        return "";
      root = d;
    }
    std::string sub = search::InDir(dir, root);
    if (sub.empty())
      return "";
    sub = filepath::ToSlash(sub);
    if (strings::Contains(sub, "/vendor/") || strings::HasPrefix(sub, "vendor/") ||
        strings::Contains(sub, "@"))
      return "";
    // Built from m.Path even when m is replaced, because importers use the original path and not
    // that of the replacement.
    return golib::path::Join(m.Path, sub);
  };
  // With pruning on, the roots are tried first, so that a directory in one of them is found
  // without asking for the module graph.
  if (rs->pruning == pruningOn) {
    for (const Version& m : rs->rootModules) {
      auto [v, ok] = rs->rootSelected(m.Path);
      if (!ok || v != m.Version)
        continue; // only the highest root version counts
      if (std::string p = tryMod(m); !p.empty())
        return p;
    }
  }
  auto [mg, err] = rs->Graph(ctx);
  (void)err;
  for (const Version& m : mg->BuildList()) {
    if (isMainModule(m))
      continue;
    if (std::string p = tryMod(m); !p.empty())
      return p;
  }
  return "";
}

// Turns a directory into an import path. It tries the main module roots, then directories inside
// main modules, then GOROOT/src, and last the copies of dependencies; the first that claims the
// directory decides.
Result<std::string> localDirToPackage(Context ctx, const std::string& dir,
                                      std::shared_ptr<const Requirements> rs) {
  std::string absDir =
      filepath::IsAbs(dir) ? filepath::Clean(dir) : filepath::Join(base::Cwd(), dir);
  auto [bp, berr] = cfg::BuildContext.ImportDir(absDir, 0);
  // If files were found but build constraints excluded them, the directory still counts as a
  // package, so the error is dropped here.
  if (berr && bp.IgnoredGoFiles.empty()) {
    if (auto [fi, serr] = fsys::Stat(absDir); serr) {
      (void)fi;
      if (errors::Is(serr, golib::os::ErrNotExist))
        return {"", golib::os::MakePathError("stat", absDir, errDirectoryNotFound)};
      return {"", serr};
    }
    // A directory without Go files ends the search with that error. Other errors, such as a file
    // that does not parse, do not keep the directory from having an import path.
    std::shared_ptr<const golib::build::NoGoError> noGo;
    if (errors::As(berr, &noGo))
      return {"", berr};
  }
  for (const Version& m : MainModules->Versions()) {
    std::string root = MainModules->ModRoot(m);
    if (!root.empty() && absDir == root) {
      if (absDir == cfg::GOROOTsrc)
        return {"", errPkgIsGorootSrc};
      return {MainModules->PathPrefix(m), nullptr};
    }
  }
  error notFound;
  // When several main modules contain the directory but none provides a package there, the error
  // names the one with the longest path prefix.
  size_t notFoundPrefix = 0;
  for (const Version& m : MainModules->Versions()) {
    std::string root = MainModules->ModRoot(m);
    // The slash keeps /a/mod2 from counting as below /a/mod. "@" is looked for only past the root,
    // so a main module may itself be in a directory with "@" in its name.
    if (root.empty() || !strings::HasPrefix(absDir, root + "/") ||
        strings::Contains(absDir.substr(root.size()), "@"))
      continue;
    std::string suffix = filepath::ToSlash(absDir.substr(root.size()));
    if (strings::HasPrefix(suffix, "/vendor/")) {
      // Drops the 8 characters of "/vendor/", leaving the import path: "/vendor/x.y/z" gives
      // "x.y/z". Such a directory has that path only in vendor mode and only if the manifest lists
      // it.
      std::string pkg = suffix.substr(8);
      if (cfg::BuildMod != "vendor")
        return {"", fmt::Errorf("without -mod=vendor, directory %s has no package path", absDir)};
      if (!readVendorManifest().pkgModule.count(pkg))
        return {"",
                fmt::Errorf("directory %s is not a package listed in vendor/modules.txt", absDir)};
      return {pkg, nullptr};
    }
    std::string prefix = MainModules->PathPrefix(m);
    // A main module without a path prefix names its packages by their bare relative path, so
    // "/net/http" becomes "net/http".
    if (prefix.empty()) {
      std::string pkg(strings::TrimPrefix(suffix, "/"));
      if (pkg == "builtin")
        return {"", errPkgIsBuiltin};
      return {pkg, nullptr};
    }
    std::string pkg = golib::path::Join(prefix, suffix);
    auto [pd, perr] = packageDirInModule(pkg, prefix, root, true);
    if (perr)
      return {"", perr};
    if (!pd.haveGoFiles) {
      if (prefix.size() > notFoundPrefix || !notFound) {
        notFoundPrefix = prefix.size();
        notFound = golib::MakeError<PackageNotInModuleError>(std::vector<Version>{m}, Version{},
                                                             Version{}, "", pkg);
      }
      // Not final yet: the directory may belong to another main module, so the remaining ones are
      // tried before the stored error is returned.
      continue;
    }
    return {pkg, nullptr};
  }
  if (notFound)
    return {"", notFound};
  if (std::string sub = search::InDir(absDir, cfg::GOROOTsrc);
      !cfg::GOROOTsrc.empty() && !sub.empty() && sub != "." && !strings::Contains(sub, "@")) {
    std::string pkg = filepath::ToSlash(sub);
    if (pkg == "builtin")
      return {"", errPkgIsBuiltin};
    return {pkg, nullptr};
  }
  std::string pkg = pathInModuleCache(ctx, absDir, rs);
  if (pkg.empty())
    return {"", fmt::Errorf("directory %s outside %s", base::ShortPath(absDir), scopeText())};
  return {pkg, nullptr};
}

// The directories of a local pattern, once; a wildcard below a directory outside the main
// modules, GOROOT/src and the dependencies' copies matches nothing and is not walked.
void resolveLocalDirs(Context ctx, search::Match& m, const PackageOpts& opts,
                      std::shared_ptr<const Requirements> rs) {
  if (!m.IsLocal())
    golib::runtime::Panic(
        fmt::Sprintf("internal error: resolveLocalDirs on non-local pattern %s", m.Pattern()));
  std::vector<std::string> roots;
  // A chosen main module limits local patterns to its own directory; otherwise directories in any
  // main module count.
  if (!opts.MainModule.Path.empty()) {
    roots.push_back(MainModules->ModRoot(opts.MainModule));
  } else {
    for (const Version& mm : MainModules->Versions())
      roots.push_back(MainModules->ModRoot(mm));
  }
  if (size_t i = m.Pattern().find("..."); i != std::string::npos) {
    // The dots are kept until Dir has removed the last element: "./x/..." gives "x", and
    // "./a/b..." gives "a". If the text were cut before the dots, "./x/" would be cleaned to "x"
    // and Dir would return "." instead.
    std::string dir = filepath::Dir(filepath::Clean(m.Pattern().substr(0, i + 3)));
    std::string absDir = filepath::IsAbs(dir) ? dir : filepath::Join(base::Cwd(), dir);
    std::string modRoot = findModuleRoot(absDir);
    bool found = !modRoot.empty() && std::find(roots.begin(), roots.end(), modRoot) != roots.end();
    if (!found && (cfg::GOROOTsrc.empty() || search::InDir(absDir, cfg::GOROOTsrc).empty()) &&
        pathInModuleCache(ctx, absDir, rs).empty()) {
      // With Dirs empty, every later refreshMatches finds no packages for this pattern, and the
      // error added here stays on the match.
      m.Dirs.clear();
      m.AddError(fmt::Errorf("directory prefix %s does not contain %s", base::ShortPath(absDir),
                             scopeText()));
      return;
    }
  }
  m.MatchDirs(roots);
}

// The packages of mods (and of the standard library with withStd) that m's pattern matches.
void matchModulePackages(Context ctx, search::Match& m, const imports::TagSet& tags, bool withStd,
                         const std::vector<Version>& mods) {
  std::function<bool(std::string_view)> match = [](std::string_view) { return true; };
  std::function<bool(std::string_view)> treeCanMatch = match;
  // Meta patterns such as "all" and "std" accept every path; for them the choice of trees to walk
  // does the selecting.
  if (!m.IsMeta()) {
    match = search::MatchPattern(m.Pattern());
    treeCanMatch = search::TreeCanMatchPattern(m.Pattern());
  }
  // Paths placed in the set beforehand are never reported: "builtin" is no importable package, and
  // runtime/cgo is left out when cgo is disabled.
  std::set<std::string> have{"builtin"};
  if (!cfg::BuildContext.CgoEnabled)
    have.insert("runtime/cgo");
  if (withStd && !cfg::GOROOTsrc.empty()) {
    walkTree(m, tags, cfg::GOROOTsrc, "", {true, false}, have, match, treeCanMatch);
    // cmd is a module with its own go.mod inside GOROOT/src, so it gets its own walk, with its
    // directory as root and "cmd" as prefix.
    if (treeCanMatch("cmd"))
      walkTree(m, tags, filepath::Join(cfg::GOROOTsrc, "cmd"), "cmd", {true, false}, have, match,
               treeCanMatch);
  }
  // In vendor mode mods is not consulted: packages come from the main module and from the vendor
  // directory, which is walked without a prefix because the paths below it are already import
  // paths.
  if (cfg::BuildMod == "vendor") {
    const Version& mm = MainModules->mustGetSingleMainModule();
    if (std::string root = MainModules->ModRoot(mm); !root.empty()) {
      walkTree(m, tags, root, MainModules->PathPrefix(mm), {true, true}, have, match, treeCanMatch);
      walkTree(m, tags, VendorDir(), "", {false, true}, have, match, treeCanMatch);
    }
    return;
  }
  for (const Version& mod : mods) {
    // Tested before fetchModule, so a module whose path cannot match the pattern is not
    // downloaded.
    if (!treeCanMatch(mod.Path))
      continue;
    if (isMainModule(mod)) {
      std::string root = MainModules->ModRoot(mod);
      if (root.empty())
        continue;
      walkTree(m, tags, root, MainModules->PathPrefix(mod), {true, true}, have, match,
               treeCanMatch);
      continue;
    }
    auto [fetched, err] = fetchModule(ctx, mod);
    if (err) {
      m.AddError(err);
      continue;
    }
    walkTree(m, tags, fetched.dir, mod.Path, {false, true}, have, match, treeCanMatch);
  }
}

// Reads "all" off the flags left by the last pass. Test records are skipped because they repeat
// the path of the package they test.
std::vector<std::string> computePatternAll(loader& ld) {
  std::vector<std::string> all;
  for (loadPkg* p : ld.pkgs)
    if (!p->isTest() && p->has(pkgInAll))
      all.push_back(p->path);
  std::sort(all.begin(), all.end());
  return all;
}

// What a "..." pattern matched over a build list, for the next pass over the same list.
struct walkedMatch {
  std::vector<Version> buildList;
  std::vector<std::string> pkgs;
};
using walkedMatches = std::map<const search::Match*, walkedMatch>;

// Recomputes every match against rs; ld is null while loading passes list their roots. A
// "..." pattern whose build list is the one walked before (in walked) keeps the packages that
// walk found, when it met no error and printed no warning: the trees have not changed.
void refreshMatches(Context ctx, const std::vector<std::shared_ptr<search::Match>>& matches,
                    const PackageOpts& opts, std::shared_ptr<const Requirements> rs, loader* ld,
                    const imports::TagSet& tags, walkedMatches* walked) {
  for (const auto& mp : matches) {
    search::Match& m = *mp;
    const std::string& pat = m.Pattern();
    if (m.IsLocal()) {
      // Dirs was fixed by resolveLocalDirs, but the import paths are worked out again because they
      // can depend on rs. Errs is not cleared, since it may hold the error that function added.
      m.Pkgs.clear();
      for (const std::string& dir : m.Dirs) {
        auto [pkg, err] = localDirToPackage(ctx, dir, rs);
        if (err) {
          if (!m.IsLiteral() && (err == errPkgIsBuiltin || err == errPkgIsGorootSrc))
            continue; // wildcards leave out "builtin" and GOROOT/src
          if (!HasModRoot())
            die();
          // Added only in the final call, after loading. The passes may come through here many
          // times and would pile up copies of the same error.
          if (ld)
            m.AddError(err);
          continue;
        }
        m.Pkgs.push_back(pkg);
      }
    } else if (m.IsLiteral()) {
      // Taken as it stands, without checking that it exists; if it does not, the load of that root
      // records the error.
      m.Pkgs = {pat};
    } else if (strings::Contains(pat, "...")) {
      m.Errs.clear();
      m.Pkgs.clear();
      auto [mg, err] = rs->Graph(ctx);
      if (err)
        m.AddError(err);
      const std::vector<Version>& buildList = mg->BuildList();
      if (walked && !err) {
        auto it = walked->find(&m);
        if (it != walked->end() && it->second.buildList == buildList) {
          m.Pkgs = it->second.pkgs;
          continue;
        }
      }
      int warnings = symlinkWarnings.load(std::memory_order_relaxed);
      matchModulePackages(ctx, m, tags, true, buildList);
      // Results are kept only from a walk with no error and no warning. The warning count is
      // compared with the one taken before the walk, since walkTree reports warnings through that
      // counter.
      if (walked && !err && m.Errs.empty() &&
          symlinkWarnings.load(std::memory_order_relaxed) == warnings)
        (*walked)[&m] = {buildList, m.Pkgs};
    } else if (pat == "all") {
      // During the passes "all" starts from the packages of the main modules, and the pkgInAll
      // flags spread from them along imports. After loading, the answer is read from those flags.
      if (!ld) {
        m.Errs.clear();
        m.Pkgs.clear();
        std::vector<Version> mains;
        if (!opts.MainModule.Path.empty())
          mains.push_back(opts.MainModule);
        else
          mains = MainModules->Versions();
        matchModulePackages(ctx, m, tags, false, mains);
      } else {
        m.Pkgs = computePatternAll(*ld);
      }
    } else if (pat == "std" || pat == "cmd") {
      // These do not depend on the requirements, so the first refresh computes them and later ones
      // keep the result.
      if (m.Pkgs.empty() && m.Errs.empty())
        m.MatchPackages();
    } else {
      golib::runtime::Panic(
          fmt::Sprintf("internal error: modload missing case for pattern %s", pat));
    }
  }
}

// ---- Passes ----

std::vector<rootPkg> rootPkgs(loader& ld) {
  // Pairs the module of each loaded package with whether that package counts as one to be provided
  // by the roots. Packages without a module path are left out.
  std::vector<rootPkg> out;
  for (loadPkg* p : ld.pkgs) {
    if (p->mod.Path.empty())
      continue;
    bool counts = p->has(pkgInAll) || p->has(pkgIsRoot) ||
                  (ld.opts().AssumeRootsImported && p->has(pkgFromRoot));
    out.push_back({p->mod, counts});
  }
  return out;
}

// Adds modules to the loader's roots (the direct set unchanged); an addition that changes
// nothing is an internal inconsistency.
error addToRoots(Context ctx, loader& ld, const std::vector<Version>& add, bool rootsImported) {
  auto rs = ld.requirements();
  auto [rebuilt, err] = rebuildRoots(ctx, rs->direct, rs, {}, add, rootsImported);
  if (err)
    return err;
  // The callers start another pass when roots were added. If the roots stayed the same, that pass
  // would find the same need and the loop would not end.
  if (rebuilt->rootModules == rs->rootModules)
    golib::runtime::Panic(fmt::Sprintf(
        "internal error: adding %v to module graph had no effect on root requirements (%v)",
        versionListText(add), versionListText(rs->rootModules)));
  ld.requirements() = rebuilt;
  return nullptr;
}

// Adds the modules of root packages that the roots do not provide at the version needed.
// Returns whether roots were added.
bool preloadRootModules(Context ctx, loader& ld, const std::vector<std::string>& rootPkgPaths) {
  std::mutex mu;
  std::vector<Version> toAdd;
  {
    par::Queue q(ld.workWidth);
    auto rs = ld.requirements();
    for (const std::string& path : rootPkgPaths) {
      q.Add([&, path] {
        auto [r, err] = resolveImportInModules(ctx, path, rs, nullptr);
        Version m = r.mod;
        if (err) {
          std::shared_ptr<const ImportMissingError> ime;
          // Only a missing import is worth a query, and only if the caller allows it. Failures are
          // dropped here because loading the package meets them again and records them.
          if (!errors::As(err, &ime) || !ld.opts().ResolveMissingImports)
            return;
          auto [found, ferr] = findModuleForImport(ctx, path, rs);
          if (ferr)
            return;
          m = found;
        }
        if (m.Path.empty() || isMainModule(m))
          return;
        // Already a root at exactly this version. Adding it again would change nothing, which
        // addToRoots treats as an internal error.
        if (auto [v, ok] = rs->rootSelected(m.Path); ok && v == m.Version)
          return;
        std::lock_guard lock(mu);
        toAdd.push_back(m);
      });
    }
    // The tasks refer to locals of this function, so they must all finish before toAdd is read
    // without the lock and before those locals go away.
    q.Idle().Recv();
  }
  if (toAdd.empty())
    return false;
  std::vector<Version> add = std::move(toAdd);
  // Two root packages of one module put it in the list twice; sorting brings the copies together
  // for unique and also removes the influence of worker timing.
  module::Sort(add);
  add.erase(std::unique(add.begin(), add.end()), add.end());
  if (error err = addToRoots(ctx, ld, add, ld.opts().AssumeRootsImported)) {
    ld.errorf(fmt::Sprintf("go: %v\n", err));
    base::ExitIfErrors();
    // Reached when the error did not end the program. Returning false lets the pass go on with the
    // old roots rather than retry the same addition forever.
    return false;
  }
  return true;
}

// Makes the modules the main modules import direct and rebuilds the roots; returns whether
// the next pass may load differently.
Result<bool> updateRequirements(Context ctx, loader& ld) {
  auto rs = ld.requirements();
  std::set<std::string, std::less<>> direct;
  // With "all" and any tags, every import of the main modules is seen, so the direct set is built
  // from nothing and stale entries vanish. Any narrower load saw only part of the imports and may
  // only add to the existing set.
  if (!(ld.params.allPatternIsRoot && ld.opts().Tags == &imports::AnyTags()))
    direct = rs->direct;
  for (loadPkg* p : ld.pkgs) {
    // Only imports made by main module packages make a dependency direct. Test records carry the
    // module of their package, so imports in tests count as well.
    if (!isMainModule(p->mod))
      continue;
    for (loadPkg* dep : p->imports) {
      if (dep->mod.Path.empty() || isMainModule(dep->mod))
        continue;
      // In a workspace nothing is marked direct. A dependency that RequiredBy does not find is
      // recorded as an error on the importing package instead.
      if (inWorkspaceMode()) {
        auto [mg, err] = rs->Graph(ctx);
        if (err)
          return {false, err};
        if (!mg->RequiredBy(dep->mod).second)
          p->err = golib::MakeError<DirectImportFromImplicitDependencyError>(p->path, dep->path,
                                                                             dep->mod);
        continue;
      }
      // When go.mod may not be updated, the imported module has to be a root already, at the very
      // version that was loaded. An error the package already has is not overwritten.
      if (!p->err && cfg::BuildMod != "mod") {
        if (auto [v, ok] = rs->rootSelected(dep->mod.Path); !ok || v != dep->mod.Version) {
          p->err = golib::MakeError<DirectImportFromImplicitDependencyError>(p->path, dep->path,
                                                                             dep->mod);
          continue;
        }
      }
      direct.insert(dep->mod.Path);
    }
  }
  std::vector<Version> add;
  if (ld.opts().Tidy) {
    auto [tidy, terr] = tidyRoots(ctx, ld);
    if (terr)
      return {false, terr};
    // The tidied roots are merged in during the passes, so that when tidying runs after the loop,
    // each of its roots is already present; runLoader checks this.
    add = tidy->rootModules;
  }
  auto [rebuilt, err] =
      rebuildRoots(ctx, direct, rs, rootPkgs(ld), add, ld.opts().AssumeRootsImported);
  if (err)
    return {false, err};
  bool changed = false;
  if (rebuilt != rs && (rebuilt->rootModules != rs->rootModules || rebuilt->direct != rs->direct)) {
    auto [mg, gerr] = rebuilt->Graph(ctx);
    if (gerr)
      return {false, gerr};
    for (loadPkg* p : ld.pkgs) {
      // The package was loaded from a version that is no longer selected, for instance v1.1 where
      // the new graph picks v1.2, so its imports may differ and another pass is needed.
      if (p->fromExternalModule() && mg->Selected(p->mod.Path) != p->mod.Version) {
        changed = true;
        break;
      }
      // A package that failed may resolve under the new roots. This is tried only when the roots
      // or the direct set changed, so an error that persists does not cause endless passes.
      if (p->err) {
        auto [r, rerr] = resolveImportInModules(ctx, p->path, rebuilt, mg);
        (void)r;
        if (!rerr) {
          changed = true;
          break;
        }
      }
    }
  }
  // Stored even when no reload is needed, because the direct set may have changed without
  // affecting any package.
  ld.requirements() = rebuilt;
  return {changed, nullptr};
}

// Queries modules for missing imports and adds them; returns whether modules were added.
bool resolveMissingImports(Context ctx, loader& ld) {
  struct pkgMod {
    loadPkg* pkg;
    Version mod;
  };
  std::vector<pkgMod> found;
  std::mutex mu;
  {
    par::Queue q(ld.workWidth);
    auto rs = ld.requirements();
    for (loadPkg* p : ld.pkgs) {
      // A test record copies the error of its package, so without this the same import would be
      // queried twice.
      if (p->isTest())
        continue;
      std::shared_ptr<const ImportMissingError> ime;
      if (!errors::As(p->err, &ime))
        continue;
      q.Add([&, p, rs] {
        auto [m, err] = findModuleForImport(ctx, p->path, rs);
        std::lock_guard lock(mu);
        if (err) {
          // The failed query's error replaces the plain missing-import error, so the final report
          // tells why no module was found.
          p->err = err;
          return;
        }
        found.push_back({p, m});
      });
    }
    q.Idle().Recv();
  }
  if (found.empty())
    return false;
  // In package order, each module attributed to the first package that needed it.
  std::map<const loadPkg*, size_t> order;
  for (size_t i = 0; i < ld.pkgs.size(); i++)
    order[ld.pkgs[i]] = i;
  std::sort(found.begin(), found.end(),
            [&](const pkgMod& a, const pkgMod& b) { return order[a.pkg] < order[b.pkg]; });
  std::unordered_map<Version, loadPkg*> addedBy;
  std::vector<Version> add;
  for (const pkgMod& pm : found) {
    fmt::Fprintf(golib::os::Stderr(), "go: found %s in %s %s\n", pm.pkg->path, pm.mod.Path,
                 pm.mod.Version);
    // Several packages can come from one module; it is added once, and the first of them in
    // package order is remembered for the error message below.
    if (addedBy.try_emplace(pm.mod, pm.pkg).second)
      add.push_back(pm.mod);
  }
  module::Sort(add);
  if (error err = addToRoots(ctx, ld, add, true)) {
    std::shared_ptr<const mvs::BuildListError> ble;
    if (errors::As(err, &ble)) {
      // If the conflict concerns a module added here, the message names the import chain that
      // called for it and not just the module.
      if (auto it = addedBy.find(ble->Module()); it != addedBy.end()) {
        ld.errorf(fmt::Sprintf("go: %s: %v\n", it->second->stackText(), ble->Err));
        return false;
      }
    }
    ld.errorf(fmt::Sprintf("go: %v\n", err));
    return false;
  }
  return true;
}

// Reports two different module paths that end up at the same source after replacement: if a and b
// are both replaced by c v1, the second one found is an error. The roots are enough unless the
// full graph is loaded already; it is not loaded just for this check.
void checkMultiplePaths(loader& ld) {
  auto rs = ld.requirements();
  std::vector<Version> mods = rs->rootModules;
  if (auto mg = rs->loadedGraph())
    mods = mg->BuildList();
  std::unordered_map<Version, std::string> firstPath;
  for (const Version& m : mods) {
    Version src = m;
    if (Version r = Replacement(m); !r.Path.empty())
      src = r;
    auto [it, fresh] = firstPath.try_emplace(src, m.Path);
    if (!fresh && it->second != m.Path)
      ld.errorf(fmt::Sprintf("go: %s@%s used for two different module paths (%s and %s)\n",
                             src.Path, src.Version, it->second, m.Path));
  }
}

std::shared_ptr<loader> runLoader(Context ctx, loaderParams params) {
  auto ld = std::make_shared<loader>(std::move(params));
  // At least one worker, whatever the runtime reports.
  ld->workWidth = std::max(1, golib::runtime::GOMAXPROCS(0));
  PackageOpts& opts = ld->opts();
  ld->initialRequirements = ld->requirements();
  // Filled in first, because the tidy check, the compatible version, the meaning of "all" and the
  // pruning below are all derived from it.
  if (opts.GoVersion.empty())
    opts.GoVersion = MainModules->GoVersion();
  if (opts.Tidy) {
    std::string latest = LatestGoVersion();
    if (semver::Compare("v" + opts.GoVersion, "v" + latest) > 0) {
      ld->errorf(fmt::Sprintf(
          "go: go.mod file indicates go %s, but maximum version supported by tidy is %s\n",
          opts.GoVersion, latest));
      base::ExitIfErrors();
    }
  }
  if (opts.TidyCompatibleVersion.empty())
    opts.TidyCompatibleVersion = priorGoVersion(opts.GoVersion);
  // The compatible version is capped at the go version: asking for 1.22 with a go version of 1.20
  // yields 1.20.
  if (semver::Compare("v" + opts.TidyCompatibleVersion, "v" + opts.GoVersion) > 0)
    opts.TidyCompatibleVersion = opts.GoVersion;
  // For a go version before 1.16, "all" also takes in the tests of dependencies, unless
  // UseVendorAll is set: 1.15 compares below v1.16 and gives true, while 1.16 gives false.
  ld->allClosesOverTests = semver::Compare("v" + opts.GoVersion, "v1.16") < 0 && !opts.UseVendorAll;

  if (ld->requirements()->pruning != pruningWorkspace) {
    auto [conv, err] = changePruning(ctx, ld->requirements(), pruningFor(opts.GoVersion));
    if (err)
      ld->errorf(fmt::Sprintf("go: %v\n", err));
    ld->requirements() = conv;
  }
  if (ld->requirements()->pruning == pruningOff) {
    auto [lifted, err] = liftRootsToGraph(ctx, ld->requirements());
    if (err)
      ld->errorf(fmt::Sprintf("go: %v\n", err));
    ld->requirements() = lifted.rs;
  }

  // Each pass loads everything anew with the current requirements. The loop ends when a pass
  // changes nothing that affects loading and there are no missing imports left to add, or when
  // updating the requirements fails.
  for (;;) {
    ld->reset();
    std::vector<std::string> rootPaths = ld->params.listRoots(ctx, ld->requirements());
    if (ld->requirements()->pruning == pruningOn && cfg::BuildMod == "mod") {
      if (preloadRootModules(ctx, *ld, rootPaths))
        continue;
    }
    // Several patterns can match the same package; it becomes a root once, at its first place in
    // the list.
    std::set<std::string> seenRoot;
    for (const std::string& path : rootPaths)
      if (seenRoot.insert(path).second)
        ld->roots.push_back(ld->pkg(ctx, path, pkgIsRoot));
    // buildStacks reads imports and test without a lock, so every load must have finished.
    ld->waitIdle();
    ld->buildStacks();

    auto [changed, err] = updateRequirements(ctx, *ld);
    if (err) {
      ld->errorf(fmt::Sprintf("go: %v\n", err));
      break;
    }
    if (changed)
      continue;
    // Without a module root, missing imports are queried only if that is explicitly allowed.
    if (!ld->opts().ResolveMissingImports || (!HasModRoot() && !missingModuleImportsAllowed()))
      break;
    if (!resolveMissingImports(ctx, *ld))
      break;
  }
  // Errors from the passes stop the program here, before the requirements are tidied and package
  // errors are reported.
  base::ExitIfErrors();

  if (opts.Tidy) {
    auto [tidy, err] = tidyRoots(ctx, *ld);
    if (err)
      ld->errorf(fmt::Sprintf("go: %v\n", err));
    if (tidy && ld->requirements()->pruning == pruningOn) {
      for (const Version& m : tidy->rootModules) {
        auto [v, ok] = ld->requirements()->rootSelected(m.Path);
        if (!ok || v != m.Version) {
          ld->errorf(fmt::Sprintf("go: internal error: a requirement on %v is needed but was not "
                                  "added during package loading\n",
                                  m.String()));
          base::ExitIfErrors();
        }
      }
    }
    if (tidy)
      ld->requirements() = tidy;
  }

  for (loadPkg* p : ld->pkgs) {
    if (!p->err)
      continue;
    std::shared_ptr<const ImportMissingSumError> sumErr;
    if (errors::As(p->err, &sumErr)) {
      if (loadPkg* importer = p->stack) {
        // The error is shared and const, so a copy receives the importer, which is known only now
        // that buildStacks has set the stack. A root has no importer and keeps its error as it
        // was.
        auto e = std::make_shared<ImportMissingSumError>(*sumErr);
        e->importer = importer->path;
        e->importerVersion = importer->mod.Version;
        e->importerIsTest = importer->isTest();
        p->err = error(e);
      }
    }
    std::shared_ptr<const ImportMissingError> ime;
    // The silencing options suppress just the message; p->err stays set and Lookup still returns
    // it.
    if (opts.SilenceMissingStdImports && errors::As(p->err, &ime) && ime->isStd)
      continue;
    if (opts.SilencePackageErrors)
      continue;
    if (opts.SilenceNoGoErrors && errors::Is(p->err, imports::ErrNoGo))
      continue;
    ld->errorf(fmt::Sprintf("%s: %v\n", p->stackText(), p->err));
  }
  checkMultiplePaths(*ld);
  return ld;
}

} // namespace

// ---- Entries ----

std::string priorGoVersion(const std::string& goVersion) {
  const auto& tags = cfg::BuildContext.ReleaseTags;
  std::string want = "go" + goVersion;
  for (size_t i = 0; i < tags.size(); i++) {
    // The release tags are in ascending order, so the entry before the match is the prior version:
    // for "1.20" the tag "go1.20" matches and "go1.19" gives "1.19". The first tag has none before
    // it, and the version itself is returned.
    if (tags[i] != want)
      continue;
    if (i == 0)
      return goVersion;
    const std::string& prev = tags[i - 1];
    if (!strings::HasPrefix(prev, "go") || !modfile::IsGoVersion(prev.substr(2)))
      base::Fatalf("go: internal error: unrecognized version %q", prev);
    return prev.substr(2);
  }
  // A version beyond the release tags: the previous minor release.
  auto [major, minor, ok] = strings::Cut(goVersion, ".");
  if (ok) {
    // Just the minor number is used: "1.30.2" is cut into "1" and "30.2", the digits are "30", and
    // the result is "1.29". With minor 0 there is nothing lower, so the input is returned.
    std::string_view digits = minor.substr(0, minor.find('.'));
    int n = 0;
    for (char c : digits)
      n = c >= '0' && c <= '9' ? n * 10 + (c - '0') : n;
    if (n > 0)
      return std::string(major) + "." + std::to_string(n - 1);
  }
  return goVersion;
}

LoadPackagesResult LoadPackages(Context ctx, PackageOpts opts,
                                const std::vector<std::string>& patterns) {
  if (!opts.Tags)
    opts.Tags = &imports::Tags();
  std::vector<std::string> cleaned = search::CleanPatterns(patterns);
  LoadPackagesResult res;
  bool allPatternIsRoot = false;
  for (const std::string& p : cleaned) {
    res.matches.push_back(search::NewMatch(p));
    if (p == "all")
      allPatternIsRoot = true;
  }
  auto rs = LoadModFile(ctx);
  const imports::TagSet& tags = *opts.Tags;
  // Directories are looked up once, before the passes; each refresh then only maps them to import
  // paths.
  for (const auto& m : res.matches)
    if (m->IsLocal())
      resolveLocalDirs(ctx, *m, opts, rs);

  loaderParams params;
  params.opts = opts;
  params.requirements = rs;
  params.allPatternIsRoot = allPatternIsRoot;
  auto matches = res.matches;
  // Shared because the listRoots closure is kept in the loader's parameters and this function uses
  // the same map again after loading.
  auto walked = std::make_shared<walkedMatches>();
  params.listRoots = [matches, opts, &tags, walked](Context c,
                                                    std::shared_ptr<const Requirements> r) {
    refreshMatches(c, matches, opts, r, nullptr, tags, walked.get());
    std::vector<std::string> roots;
    for (const auto& m : matches)
      roots.insert(roots.end(), m->Pkgs.begin(), m->Pkgs.end());
    return roots;
  };
  std::shared_ptr<loader> ld = runLoader(ctx, std::move(params));
  // This time the loader is passed, so "all" becomes the set that was really loaded, and local
  // directories without an import path now add their errors.
  refreshMatches(ctx, res.matches, ld->opts(), ld->requirements(), ld.get(), tags, walked.get());

  if (!opts.SilencePackageErrors)
    for (const auto& m : res.matches)
      for (const error& err : m->Errs)
        ld->errorf(fmt::Sprintf("%v\n", err));
  base::ExitIfErrors();
  if (!opts.SilenceUnmatchedWarnings)
    search::WarnUnmatched(res.matches);
  if (opts.Tidy)
    tidyAfterLoading(ctx, *ld);

  lastLoader = ld;
  // Must precede commitRequirements, which receives no requirements as an argument.
  requirements = ld->requirements();
  if (opts.ResolveMissingImports && !ExplicitWriteGoMod)
    if (error err = commitRequirements(ctx))
      base::Fatalf("go: %v", err);

  for (loadPkg* p : ld->pkgs)
    if (!p->isTest())
      res.loadedPackages.push_back(p->path);
  std::sort(res.loadedPackages.begin(), res.loadedPackages.end());
  return res;
}

// Loads what the given files import, tests included. Package errors are not printed here; they
// stay in the records and come out through Lookup.
void ImportFromFiles(Context ctx, const std::vector<std::string>& gofiles) {
  auto rs = LoadModFile(ctx);
  auto [lists, err] = imports::ScanFiles(gofiles, imports::Tags());
  if (err)
    base::Fatalf("go: %v", err);
  loaderParams params;
  params.opts.Tags = &imports::Tags();
  params.opts.ResolveMissingImports = true;
  params.opts.SilencePackageErrors = true;
  params.requirements = rs;
  std::vector<std::string> roots = realImports(lists.Imports);
  for (const std::string& p : realImports(lists.TestImports))
    roots.push_back(p);
  // The roots come from the files and not from patterns, so they are the same in every pass,
  // whatever the requirements become.
  params.listRoots = [roots](Context, std::shared_ptr<const Requirements>) { return roots; };
  auto ld = runLoader(ctx, std::move(params));
  lastLoader = ld;
  requirements = ld->requirements();
}

LookupResult Lookup(const std::string& parentPath, bool parentIsStd, const std::string& path) {
  if (path.empty())
    golib::runtime::Panic("Lookup called with empty package path");
  std::string p = path;
  // The same mapping that load applied to imports of standard packages; without it, a vendored
  // package would be looked up under a path that is not in the cache.
  if (parentIsStd && lastLoader)
    p = lastLoader->stdVendor(parentPath, path);
  if (lastLoader)
    if (loadPkg* pkg = lastLoader->lookup(p))
      return {pkg->dir, pkg->path, pkg->err};
  if (p.empty())
    golib::runtime::Panic("findStandardImportPath called with empty path");
  if (search::IsStandardImportPath(p) && !cfg::GOROOTsrc.empty()) {
    std::string dir = filepath::Join(cfg::GOROOTsrc, p);
    if (auto [fi, err] = fsys::Stat(dir); !err && fi.IsDir())
      return {dir, p, nullptr};
    // What the loader never saw is an implicit import (runtime, runtime/cgo, or one of
    // theirs): missing, it gets the error an import written in the source would get, which
    // names it, rather than a bare one that reads as if the importer were missing.
    auto e = std::make_shared<ImportMissingError>();
    e->Path = p;
    e->isStd = true;
    return {"", "", error(e)};
  }
  return {"", "", errors::New("cannot find package")};
}

std::shared_ptr<search::Match> MatchInModule(Context ctx, const std::string& pattern,
                                             const Version& m, const imports::TagSet& tags) {
  auto match = search::NewMatch(pattern);
  // A zero module stands for the standard library, so no module of the build list is passed.
  if (m.Path.empty())
    matchModulePackages(ctx, *match, tags, true, {});
  LoadModFile(ctx);
  if (!match->IsLiteral()) {
    if (!m.Path.empty())
      matchModulePackages(ctx, *match, tags, false, {m});
    return match;
  }
  if (m.Path.empty())
    return match;
  // A literal pattern names one directory, so after the fetch that directory is checked directly
  // and the module is not walked.
  auto [fetched, err] = fetchModule(ctx, m);
  if (err) {
    match->Errs = {err};
    return match;
  }
  auto [pd, perr] = packageDirInModule(pattern, m.Path, fetched.dir, fetched.local);
  if (perr) {
    match->Errs = {perr};
    return match;
  }
  // Other scanning errors do not keep the package from existing.
  if (pd.haveGoFiles && !errors::Is(imports::ScanDir(pd.dir, tags).err, imports::ErrNoGo))
    match->Pkgs = {pattern};
  return match;
}

std::string ImportMap(const std::string& path) {
  loadPkg* p = lastLoader ? lastLoader->lookup(path) : nullptr;
  // Records are stored under their own path, so the answer is the path itself if it was loaded and
  // "" if not.
  return p ? p->path : "";
}

std::string PackageDir(const std::string& path) {
  loadPkg* p = lastLoader ? lastLoader->lookup(path) : nullptr;
  return p ? p->dir : "";
}

Version PackageModule(const std::string& path) {
  loadPkg* p = lastLoader ? lastLoader->lookup(path) : nullptr;
  return p ? p->mod : Version{};
}

std::shared_ptr<modinfo::ModulePublic> PackageModuleInfo(Context ctx, const std::string& path) {
  if (search::IsStandardImportPath(path) || !Enabled() || !lastLoader)
    return nullptr;
  loadPkg* p = lastLoader->lookup(path);
  if (!p || p->mod.Path.empty())
    return nullptr;
  // One record per module version of these requirements, shared by its packages.
  static std::mutex mu;
  static std::shared_ptr<const Requirements> recordsOf;
  static std::unordered_map<Version, std::shared_ptr<modinfo::ModulePublic>> records;
  std::shared_ptr<const Requirements> rs = requirements;
  {
    std::lock_guard lock(mu);
    // A new load replaces the requirements object, which makes the kept records stale. Holding a
    // shared_ptr to the old object keeps its address from being reused, so comparing pointers is
    // reliable.
    if (recordsOf != rs) {
      records.clear();
      recordsOf = rs;
    }
    if (auto it = records.find(p->mod); it != records.end())
      return it->second;
  }
  // Computed without the lock so that other callers are not held up. Two threads may compute the
  // same record, but try_emplace keeps the first and both return that one.
  auto rec = moduleInfoOf(ctx, rs.get(), p->mod);
  std::lock_guard lock(mu);
  return records.try_emplace(p->mod, rec).first->second;
}

std::string Why(const std::string& path) {
  loadPkg* p = lastLoader ? lastLoader->lookup(path) : nullptr;
  return p ? p->why() : "";
}

// Counts the package itself, so a root gives 1, a direct import of a root gives 2, and a path that
// was not loaded gives 0.
int WhyDepth(const std::string& path) {
  int n = 0;
  for (loadPkg* p = lastLoader ? lastLoader->lookup(path) : nullptr; p; p = p->stack)
    n++;
  return n;
}

std::pair<std::string, Version> DirImportPath(Context ctx, std::string dir) {
  if (!HasModRoot())
    return {".", {}};
  LoadModFile(ctx);
  if (!filepath::IsAbs(dir))
    dir = filepath::Join(base::Cwd(), dir);
  else
    dir = filepath::Clean(dir);
  std::string bestPath = ".";
  Version best;
  for (const Version& m : MainModules->Versions()) {
    std::string root = MainModules->ModRoot(m);
    if (root.empty())
      continue;
    // An exact match ends the search at once; for a directory below several roots, all of them are
    // compared.
    if (dir == root)
      return {MainModules->PathPrefix(m), m};
    if (!str::HasFilePathPrefix(dir, root))
      continue;
    std::string prefix = MainModules->PathPrefix(m);
    // Among roots that contain dir, the prefix that is greater in string order wins, so a module
    // a/b nested in a takes the directory.
    if (!best.Path.empty() && prefix <= MainModules->PathPrefix(best))
      continue;
    std::string suffix = filepath::ToSlash(str::TrimFilePathPrefix(dir, root));
    // The slash put in front lets "vendor/x.y/z" match at the start of the suffix and yield
    // "x.y/z", while a directory such as "myvendor/x" is joined to the module prefix as usual.
    if (strings::HasPrefix("/" + suffix, "/vendor/"))
      bestPath = std::string(strings::TrimPrefix("/" + suffix, "/vendor/"));
    else
      bestPath = golib::path::Join(prefix, suffix);
    best = m;
  }
  return {bestPath, best};
}

} // namespace modload
