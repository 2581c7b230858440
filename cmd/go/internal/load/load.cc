// The loader proper: command-line patterns and files to package records, one import at a
// time with the import stack, the cycle test, the visibility rules of internal and vendor
// directories, the preloader that reads package directories ahead in parallel, and the
// dependency lists with the shortest import chain for each error.
#include "cmd/go/internal/base/base.h"
#include "cmd/go/internal/cfg/cfg.h"
#include "cmd/go/internal/cfg/settings.h"
#include "cmd/go/internal/fsys/fsys.h"
#include "cmd/go/internal/load/flag.h"
#include "cmd/go/internal/load/internal.h"
#include "cmd/go/internal/modfetch/cache.h"
#include "cmd/go/internal/modload/modload.h"
#include "cmd/go/internal/par/par.h"
#include "cmd/go/internal/search/search.h"
#include "cmd/go/internal/str/str.h"
#include "cmd/go/internal/trace/trace.h"
#include "golib/go/scanner/scanner.h"
#include "golib/os/os.h"
#include "golib/path/filepath/filepath.h"
#include "golib/path/path.h"
#include "golib/runtime/proc.h"
#include "x/mod/semver/semver.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>
#include <thread>
#include <unordered_map>

namespace load {

using golib::error;
namespace build = golib::build;
namespace filepath = golib::filepath;
namespace strings = golib::strings;
using Positions = std::vector<golib::token::Position>;
using detail::expandPath;

namespace {

// Records live until the process ends; the caches only point at them.
std::deque<std::unique_ptr<Package>> arena;
// Keyed by the resolved import path, not the path as written in the source. Only the loader's own
// thread touches this map. The preload tasks go no further than the detail:: lookups, which is why
// it has no lock.
std::unordered_map<std::string, Package*> packageCache;
// Maps a case-folded import path to the first spelling loaded. Clearing the package cache leaves
// these entries in place. Reloading under the same spelling still passes, since the stored
// spelling compares equal.
std::unordered_map<std::string, std::string> foldPath;

Package* newPackage() {
  arena.push_back(std::make_unique<Package>());
  return arena.back().get();
}

// A private copy for one import edge (errors of the visibility rules).
Package* copyPackage(const Package* p) {
  // The copy starts out sharing the original's Error pointer, so callers assign a new Error
  // instead of editing the old one. It is not entered in packageCache, so other importers still
  // get the unmarked record.
  arena.push_back(std::make_unique<Package>(*p));
  return arena.back().get();
}

// These bits travel in the same mode word as ResolveImport. loadImportWith tests them to mark
// records named on the command line.
enum : int { cmdlinePkg = 1 << 8, cmdlinePkgLiteral = 1 << 9 };

// The chain is whatever stands on stk at the time of the call. A caller that wants the failing
// package itself in the chain must push it first.
std::shared_ptr<PackageError> newError(const ImportStack& stk, error err) {
  auto e = std::make_shared<PackageError>();
  e->ImportStack = stk.Paths();
  e->Err = std::move(err);
  return e;
}

bool isStandardRecord(const build::Package& bp) {
  return bp.Goroot && !bp.ImportPath.empty() && search::IsStandardImportPath(bp.ImportPath);
}

// Path cleaning that keeps a leading "./" unless the result climbs out.
std::string cleanImport(const std::string& path) {
  // For example, "./a/../b" cleans to "b" and comes back as "./b", while "./../x" cleans to "../x"
  // and stays that way. Without the prefix, a local import would read as an ordinary import path.
  std::string clean = golib::path::Clean(path);
  if (strings::HasPrefix(path, "./") && clean != ".." && !strings::HasPrefix(clean, "../"))
    clean = "./" + clean;
  return clean;
}

// Applies an error of loading the package data to p.
void setLoadPackageDataError(Package* p, error err, const std::string& path, ImportStack* stk,
                             const Positions& importPos) {
  std::shared_ptr<const search::MatchError> matchErr;
  bool isMatchErr = false;
  // An error for a literal pattern equal to path is replaced by its cause. isMatchErr stays true
  // after the unwrapping, and that keeps path off the stack below even if the cause is a no-Go or
  // scanner error.
  if (auto m = std::dynamic_pointer_cast<const search::MatchError>(err.shared())) {
    isMatchErr = true;
    if (m->match != nullptr && m->match->Pattern() == path && m->match->IsLiteral())
      err = m->Err;
  }
  std::shared_ptr<const build::NoGoError> nogo;
  bool isNoGo = golib::errors::As(err, &nogo);
  if (isNoGo) {
    // Dir has to be filled in before the next step, because the new NoGoError is built from p.
    if (p->Dir.empty() && !nogo->Dir.empty())
      p->Dir = nogo->Dir;
    err = golib::MakeError<NoGoError>(p);
  }
  std::string pos;
  bool isScanErr = false;
  // Only the first scanner error is kept. Its position goes to Pos with a shortened file name, and
  // its bare message becomes the error, so the two can be printed separately.
  if (const auto* list = golib::scanner::ErrorsOf(err); list != nullptr && !list->empty()) {
    isScanErr = true;
    golib::token::Position sp = (*list)[0].Pos;
    sp.Filename = base::ShortPath(sp.Filename);
    pos = sp.String();
    err = golib::errors::New((*list)[0].Msg);
  }
  // No-Go and scanner errors lie in the package itself, so its path joins the chain while the
  // error is built. The same flag guards the Pop at the end, so the stack leaves as it came.
  bool pushed = !isMatchErr && (isNoGo || isScanErr);
  if (pushed)
    stk->Push(path);
  p->Error = newError(*stk, err);
  p->Error->Pos = pos;
  p->Incomplete = true;
  // The import statement's position is used only when path is not on top. Take b imported by a: a
  // scanner error in b makes the stack [a b], so the position inside b's file stays. A failed
  // lookup of b leaves [a], so the error points at the import in a.
  if (stk->Top() != path)
    p->Error->setPos(importPos);
  if (pushed)
    stk->Pop();
}

// Called on a cache hit, with the path just imported already on top of stk. ImportsSet still false
// means that p's own load is running further up the call stack, so this import closes a cycle. An
// error p already has is kept and only marked as a cycle.
Package* reusePackage(Package* p, const ImportStack& stk) {
  if (!p->Internal.ImportsSet) {
    if (!p->Error) {
      p->Error = newError(stk, golib::errors::New("import cycle not allowed"));
      p->Error->IsImportCycle = true;
    } else if (!p->Error->IsImportCycle) {
      p->Error->IsImportCycle = true;
    }
    p->Incomplete = true;
  }
  // When p is reached again by a shorter route, its error takes the shorter chain. The change is
  // made in the shared PackageError, so DepsErrors lists that already point to it show the new
  // chain too. Cycle errors are left out, since their chain is the cycle itself.
  if (p->Error && !p->Error->ImportStack.empty() && !p->Error->IsImportCycle) {
    ImportStack have;
    for (const std::string& s : p->Error->ImportStack)
      have.Push(s);
    if (stk.shorterThan(have))
      p->Error->ImportStack = stk.Paths();
  }
  return p;
}

// The index of the "internal" element that governs visibility, if any.
std::pair<size_t, bool> findInternal(std::string_view path) {
  // The last "internal" element wins, because it is the tightest rule. The index is that of its
  // letter i: "a/internal" has 10 characters and gives 2, and "a/internal/b" finds the slash at 1
  // and gives 2 as well. The bool tells index 0 from no match.
  if (strings::HasSuffix(path, "/internal"))
    return {path.size() - 8, true};
  if (size_t i = path.rfind("/internal/"); i != std::string_view::npos)
    return {i + 1, true};
  if (path == "internal" || strings::HasPrefix(path, "internal/"))
    return {0, true};
  return {0, false};
}

// The directory tree that may use a package whose import path has a special element at
// index i: the package directory cut by as much as the import path is after the element's
// parent. Empty when the cut falls outside the directory.
std::pair<std::string, bool> allowedTree(const Package* p, size_t i) {
  if (i > 0)
    i--; // the slash before the element
  // With ImportPath "x/y/internal/z" (14 characters), Dir "/src/x/y/internal/z" (19) and i = 4,
  // the slash is at 3 and the cut is 3 + 19 - 14 = 8, which leaves "/src/x/y". The sum is signed
  // because a Dir much shorter than the import path makes it negative.
  long cut = static_cast<long>(i) + static_cast<long>(p->Dir.size()) -
             static_cast<long>(p->ImportPath.size());
  if (cut < 0 || static_cast<size_t>(cut) > p->Dir.size())
    return {"", false};
  return {p->Dir.substr(0, static_cast<size_t>(cut)), true};
}

bool inTree(const std::string& dir, const std::string& tree) {
  return str::HasFilePathPrefix(dir, tree);
}

// Returns null when the import is allowed, otherwise a marked copy of p for this importer alone.
// The early returns are exemptions: p already has an error, the importer is one of the special
// cases, or there is no importer path, as for packages named on the command line.
Package* disallowInternal(const std::string& srcDir, const Package* importer,
                          const std::string& importerPath, bool importerIsStd, Package* p,
                          const ImportStack& stk) {
  if (p->Error)
    return nullptr;
  if (str::HasPathPrefix(p->ImportPath, "testing/internal") && importerPath == "testmain")
    return nullptr;
  if (cfg::BuildContext.Compiler == "kobgo" &&
      (importerIsStd || strings::HasPrefix(importerPath, "cmd/")))
    return nullptr;
  if (p->Standard && strings::HasPrefix(importerPath, "bootstrap/"))
    return nullptr;
  if (importerPath.empty())
    return nullptr;
  auto [i, ok] = findInternal(p->ImportPath);
  if (!ok)
    return nullptr;
  if (p->Module) {
    // A module package is visible by import path: the importer must lie below the parent of
    // the "internal" element. Command-line files count as the package of their directory.
    std::string from = importerPath;
    if (importer != nullptr && importer->Internal.CmdlineFiles)
      from = modload::DirImportPath(golib::context::Background(), importer->Dir).first;
    // For "m/a/internal/b" the index is 4, so the prefix is "m/a": an importer "m/a/c" passes and
    // "m/d" does not. For a module package this is the only test, and directories are not
    // consulted.
    if (str::HasPathPrefix(from, p->ImportPath.substr(0, i > 0 ? i - 1 : 0)))
      return nullptr;
  } else if (auto [tree, inBounds] = allowedTree(p, i); inBounds) {
    if (importer != nullptr && inTree(importer->Dir, tree))
      return nullptr;
    // The source directory gets a second chance with both sides run through expandPath. If
    // allowedTree found no tree, neither directory test runs and the import is refused.
    if (inTree(expandPath(srcDir), expandPath(tree)))
      return nullptr;
  }
  Package* perr = copyPackage(p);
  perr->Error = newError(
      stk, ImportErrorf(p->ImportPath, "use of internal package %s not allowed", p->ImportPath));
  perr->Error->alwaysPrintStack = true;
  perr->Incomplete = true;
  return perr;
}

// Two separate rules. The first looks at where the resolved package lies and refuses importers
// outside the parent of its vendor directory. The second looks at the path as written and refuses
// one that spells out the vendor element, even when the importer could use the package by its
// short name.
Package* disallowVendor(const std::string& srcDir, const std::string& path,
                        const std::string& importerPath, Package* p, const ImportStack& stk) {
  if (importerPath.empty())
    return nullptr;
  if (!p->Error) {
    if (auto [i, ok] = FindVendor(p->ImportPath); ok) {
      auto [tree, inBounds] = allowedTree(p, i);
      if (inBounds && !inTree(srcDir, tree) && !inTree(expandPath(srcDir), expandPath(tree))) {
        Package* perr = copyPackage(p);
        perr->Error = newError(stk, golib::errors::New("use of vendored package not allowed"));
        perr->Incomplete = true;
        return perr;
      }
    }
  }
  // The index is that of the "vendor" element and 7 is the length of "vendor/". For "a/vendor/b"
  // the index is 2, so the message says to import it as "b".
  if (auto [i, ok] = FindVendor(path); ok) {
    Package* perr = copyPackage(p);
    perr->Error =
        newError(stk, ImportErrorf(path, "%s must be imported as %s", path, path.substr(i + 7)));
    perr->Incomplete = true;
    return perr;
  }
  return nullptr;
}

// Reads package directories ahead of the loader, at most as many at once as processors and
// no more than four: these are reads of local files, and past four, on a warm cache, the
// readers mostly contend (for the kernel's file table and directory entries, the allocator,
// the loader's tables), each read taking more processor time and the whole no less wall time.
class preload {
  static constexpr int kMaxWorkers = 4;

public:
  // With 16 processors this gives 4 workers, with 2 it gives 2. opts is held by reference and must
  // outlive the preloader.
  explicit preload(const PackageOpts& opts)
      : opts_(opts), workers_(std::clamp(golib::runtime::GOMAXPROCS(0), 1, kMaxWorkers)) {}
  // Joining here covers exits that skip the explicit flush. A std::thread destroyed while still
  // joinable ends the process.
  ~preload() { flush(); }

  void preloadMatches(const std::vector<std::shared_ptr<search::Match>>& matches) {
    std::string cwd = base::Cwd();
    for (const auto& m : matches)
      for (const std::string& pkg : m->Pkgs)
        start([this, pkg, cwd] {
          // The result is used only to find more to read. An error is dropped here because the
          // loader asks for the same path itself later and reports it then, with an import chain.
          auto r = detail::loadPackageData(pkg, "", cwd, "", false, 0);
          if (r.p && r.loaded && !r.err)
            loaded(r.p);
        });
  }

  // The imports are read in runs of kImportsPerTask, each run a task: a package with many
  // imports (a main package that is the only root, importing hundreds of packages of many
  // modules) has them read on every worker, not one after the other on one, while a task
  // (and a worker woken) per import cost more than the reads: most imports are read already
  // when a task gets to them.
  void preloadImports(const std::shared_ptr<build::Package>& parent) {
    constexpr size_t kImportsPerTask = 32;
    bool parentIsStd = isStandardRecord(*parent);
    const std::vector<std::string>& imports = parent->Imports;
    for (size_t first = 0; first < imports.size(); first += kImportsPerTask) {
      size_t last = std::min(imports.size(), first + kImportsPerTask);
      // The task may run long after this call returns, so it holds the parent by shared pointer
      // and the range by value. With 70 imports the runs are 0 to 32, 32 to 64 and 64 to 70.
      start([this, parent, parentIsStd, first, last] {
        for (size_t i = first; i < last; ++i) {
          const std::string& path = parent->Imports[i];
          // "C" is the cgo pseudo-package and has no directory. "unsafe" is left out only here:
          // loadPackage skips just "C" and still loads "unsafe".
          if (path == "C" || path == "unsafe")
            continue;
          auto r = detail::loadPackageData(path, parent->ImportPath, parent->Dir, parent->Root,
                                           parentIsStd, ResolveImport);
          if (r.p && r.loaded && !r.err)
            loaded(r.p);
        }
      });
    }
  }

  // A package read here: its embed patterns are resolved here too (walks of embedded
  // directories would otherwise run on the loader's one task), and its imports are read.
  void loaded(const std::shared_ptr<build::Package>& p) {
    if (!p->EmbedPatterns.empty())
      detail::resolveEmbedOnce(p->Dir, p->EmbedPatterns);
    if (!opts_.IgnoreImports)
      preloadImports(p);
  }

  // Stops new starts, drops the queued reads and waits for the running ones.
  void flush() {
    {
      // cancel_ is set under the lock, so a worker about to wait cannot miss it. After that, start
      // adds no more threads, which makes it sound to walk threads_ without the lock. The joins
      // must happen outside the lock, because workers need it to finish. A second flush finds no
      // threads and does nothing.
      std::lock_guard lock(mu_);
      cancel_ = true;
      todo_.clear();
    }
    work_.notify_all();
    for (std::thread& t : threads_)
      t.join();
    threads_.clear();
  }

private:
  void start(std::function<void()> f) {
    std::lock_guard lock(mu_);
    if (cancel_)
      return;
    todo_.push_back(std::move(f));
    // A thread is added only when none is waiting and the limit is not reached. If all are busy at
    // the limit, the notify reaches no one, but nothing is lost: a worker checks the queue again
    // before it waits. A new thread blocks on mu_ until this call returns.
    if (idleWorkers_ == 0 && static_cast<int>(threads_.size()) < workers_)
      threads_.emplace_back([this] { run(); });
    else
      work_.notify_one();
  }

  // A worker: runs queued reads until flushed.
  void run() {
    std::unique_lock lock(mu_);
    for (;;) {
      idleWorkers_++;
      work_.wait(lock, [this] { return cancel_ || !todo_.empty(); });
      idleWorkers_--;
      // The wait ends with an empty queue only after a cancel, so this is the worker's one way
      // out.
      if (todo_.empty())
        return;
      std::function<void()> f = std::move(todo_.front());
      todo_.pop_front();
      // The lock is released while the read runs. Besides letting the other workers proceed, this
      // is required because a read can queue further reads through start, which locks mu_ again
      // and would deadlock.
      lock.unlock();
      f();
      lock.lock();
    }
  }

  const PackageOpts& opts_;
  int workers_;
  std::mutex mu_;
  std::condition_variable work_;
  std::deque<std::function<void()>> todo_;
  std::vector<std::thread> threads_; // started on demand, at most workers_
  int idleWorkers_ = 0;
  bool cancel_ = false;
};

// Walks the import graph breadth first and keeps one record per import path. Several records can
// share a path, because the visibility checks make marked copies for single importers. A record
// with an error beats one without, and between two errors the shorter chain wins.
void collectDeps(Package* p) {
  std::unordered_map<std::string, Package*> deps;
  std::vector<Package*> q(p->Internal.Imports.begin(), p->Internal.Imports.end());
  // The queue grows during the walk, so it is indexed instead of iterated. p0 is a reference into
  // the map and stays valid, since an unordered_map does not move its elements on a rehash.
  for (size_t i = 0; i < q.size(); ++i) {
    Package* p1 = q[i];
    Package*& p0 = deps[p1->ImportPath];
    // A replaced entry has its imports queued again. The walk still ends, because each replacement
    // either brings in a first error or strictly shortens the chain.
    if (p0 == nullptr || (p1->Error && (!p0->Error || p0->Error->ImportStack.size() >
                                                          p1->Error->ImportStack.size()))) {
      p0 = p1;
      for (Package* p2 : p1->Internal.Imports) {
        auto it = deps.find(p2->ImportPath);
        if (it == deps.end() || it->second != p2)
          q.push_back(p2);
      }
    }
  }
  p->Deps.clear();
  p->Deps.reserve(deps.size());
  for (const auto& [dep, _] : deps)
    p->Deps.push_back(dep);
  // The map's order is arbitrary. Sorting makes Deps the same from run to run, and DepsErrors,
  // filled from Deps below, follows that order.
  std::sort(p->Deps.begin(), p->Deps.end());
  p->DepsErrors.clear();
  for (const std::string& dep : p->Deps) {
    Package* p1 = deps[dep];
    if (p1 == nullptr)
      golib::runtime::Panic("impossible: missing entry in package cache for " + dep +
                            " imported by " + p->ImportPath);
    if (p1->Error)
      p->DepsErrors.push_back(p1->Error);
  }
}

void copyBuild(Package* p, const PackageOpts& opts, const std::shared_ptr<build::Package>& pp) {
  p->Internal.Build = pp;
  // Moves the install location under the chosen package directory, in the build record itself.
  // With root "/g/pkg", object "/g/pkg/a.a" and directory "/tmp/p", the object becomes
  // "/tmp/p/a.a". The old root is saved first because it is the prefix to strip. Doing this twice
  // to one record changes nothing further.
  if (!pp->PkgTargetRoot.empty() && !cfg::BuildPkgdir.empty()) {
    std::string old = pp->PkgTargetRoot;
    pp->PkgRoot = cfg::BuildPkgdir;
    pp->PkgTargetRoot = cfg::BuildPkgdir;
    if (!pp->PkgObj.empty())
      pp->PkgObj = filepath::Join(cfg::BuildPkgdir, strings::TrimPrefix(pp->PkgObj, old));
  }
  p->Dir = pp->Dir;
  p->ImportPath = pp->ImportPath;
  p->ImportComment = pp->ImportComment;
  p->Name = pp->Name;
  p->Doc = pp->Doc;
  p->Root = pp->Root;
  p->ConflictDir = pp->ConflictDir;
  p->BinaryOnly = pp->BinaryOnly;
  p->Goroot = pp->Goroot;
  // The same test as isStandardRecord, so the preloader and the loader pass the same parentIsStd
  // for a given parent.
  p->Standard = p->Goroot && !p->ImportPath.empty() && search::IsStandardImportPath(p->ImportPath);
  p->GoFiles = pp->GoFiles;
  p->CgoFiles = pp->CgoFiles;
  p->IgnoredGoFiles = pp->IgnoredGoFiles;
  p->InvalidGoFiles = pp->InvalidGoFiles;
  p->IgnoredOtherFiles = pp->IgnoredOtherFiles;
  p->CFiles = pp->CFiles;
  p->CXXFiles = pp->CXXFiles;
  p->MFiles = pp->MFiles;
  p->HFiles = pp->HFiles;
  p->FFiles = pp->FFiles;
  p->SFiles = pp->SFiles;
  p->SwigFiles = pp->SwigFiles;
  p->SwigCXXFiles = pp->SwigCXXFiles;
  p->SysoFiles = pp->SysoFiles;
  p->CgoCFLAGS = pp->CgoCFLAGS;
  p->CgoCPPFLAGS = pp->CgoCPPFLAGS;
  p->CgoCXXFLAGS = pp->CgoCXXFLAGS;
  p->CgoFFLAGS = pp->CgoFFLAGS;
  p->CgoLDFLAGS = pp->CgoLDFLAGS;
  p->CgoPkgConfig = pp->CgoPkgConfig;
  p->TestGoFiles = pp->TestGoFiles;
  p->XTestGoFiles = pp->XTestGoFiles;
  p->EmbedPatterns = pp->EmbedPatterns;
  p->TestEmbedPatterns = pp->TestEmbedPatterns;
  p->XTestEmbedPatterns = pp->XTestEmbedPatterns;
  p->Internal.OrigImportPath = pp->ImportPath;
  // RawImports keeps the paths as written, while loadPackage later overwrites Imports with
  // resolved ones. With IgnoreImports all of these lists stay empty.
  if (!opts.IgnoreImports) {
    p->Imports = pp->Imports;
    p->Internal.RawImports = pp->Imports;
    p->TestImports = pp->TestImports;
    p->XTestImports = pp->XTestImports;
  }
}

// Declared ahead because the two functions call each other: loadPackage loads its imports through
// loadImportWith, which calls loadPackage for a package not yet cached.
Package* loadImportWith(preload* pre, const PackageOpts& opts, const std::string& path,
                        const std::string& srcDir, Package* parent, ImportStack* stk,
                        const Positions& importPos, int mode);

// Fills a new record from its build data, works out the install target, then loads its imports
// depth first. Failures are recorded in p, not returned. Some of them end the load early, and p
// then has no Internal.Imports or Deps. A caller that caches p must do so before this call, or
// cycles through p go unnoticed.
void loadPackage(Package* p, const PackageOpts& opts, const std::string& path, ImportStack* stk,
                 const Positions& importPos, const std::shared_ptr<build::Package>& bp, error err) {
  copyBuild(p, opts, bp);
  if (p->Internal.Local && !cfg::ModulesEnabled)
    p->Internal.LocalPrefix = DirToImportPath(p->Dir);
  // Command-line files need the fixed name here because GoFilesPackage renames the record only
  // after this function returns.
  if (cfg::ModulesEnabled)
    p->Module = modload::PackageModuleInfo(golib::context::Background(),
                                           p->Internal.CmdlineFiles ? "command-line-arguments"
                                                                    : p->ImportPath);
  // However the load ends, it is over: a later import of p is no cycle.
  struct loaded {
    Package* p;
    ~loaded() { p->Internal.ImportsSet = true; }
  } done{p};

  // Only the first error counts.
  auto setError = [&](error e) {
    if (p->Error)
      return;
    p->Error = newError(*stk, std::move(e));
    p->Incomplete = true;
    // Errors raised before path is pushed below get the position of the import statement. Later
    // ones find path on top and do not.
    if (path != stk->Top())
      p->Error->setPos(importPos);
  };
  // A data error does not stop the load. Whatever the build record holds is still used, and its
  // imports are still followed.
  if (err) {
    p->Incomplete = true;
    setLoadPackageDataError(p, err, path, stk, importPos);
  }

  bool useBindir = p->Name == "main";
  // In these build modes a main package outside the standard library is not an installed command,
  // so it takes the library branches for its target.
  if (!p->Standard && (cfg::BuildBuildmode == "c-archive" || cfg::BuildBuildmode == "c-shared" ||
                       cfg::BuildBuildmode == "plugin"))
    useBindir = false;
  if (useBindir) {
    if (InstallTargetDir(p) == StalePath) {
      std::string newPath = strings::Replace(p->ImportPath, cfg::settings::RetiredToolsPrefix,
                                             cfg::settings::ExtendedLibraryPrefix, 1);
      setError(ImportErrorf(p->ImportPath, "the %v command has moved; use %v instead.",
                            p->ImportPath, newPath));
      return;
    }
    std::string elem = p->DefaultExecName() + cfg::ExeSuffix;
    std::string full = cfg::BuildContext.GOOS + "_" + cfg::BuildContext.GOARCH + "/" + elem;
    // For linux/ppc64le the bare name is kept. Any other target gets a subdirectory: a command x
    // for windows/amd64 becomes "windows_amd64/x" plus any suffix.
    if (cfg::BuildContext.GOOS != "linux" || cfg::BuildContext.GOARCH != "ppc64le")
      elem = full;
    if (!p->Internal.Build->BinDir.empty()) {
      p->Target = filepath::Join(p->Internal.Build->BinDir, elem);
      // With GOBIN set, a target that would land in a platform subdirectory is dropped and only
      // flagged, for packages outside GOROOT.
      if (!p->Goroot && elem.find('/') != std::string::npos && !cfg::GOBIN.empty()) {
        p->Target.clear();
        p->Internal.GobinSubdir = true;
      }
    }
    // Comes after the BinDir step because a tool's location replaces any target chosen there.
    if (InstallTargetDir(p) == ToTool) {
      if (cfg::BuildToolchainName == "kobgo")
        p->Target = filepath::Join(filepath::Join(cfg::GOROOTpkg, "tool"), elem);
      else
        p->Target = filepath::Join(filepath::Join(cfg::GOROOTpkg, "tool"), full);
    }
    if (!p->Target.empty() && cfg::BuildContext.GOOS == "windows")
      p->Target += ".exe";
  } else if (p->Internal.Local) {
    p->Target.clear();
  } else {
    p->Target = p->Internal.Build->PkgObj;
    if (cfg::BuildLinkshared && p->Target.size() >= 2) {
      // Swaps the two-character ending for the new one: "/g/x.a" gives "/g/x.shlibname". That file
      // holds the name of the shared library containing the package. A missing file is normal and
      // leaves Shlib empty, while any other read error ends the program.
      std::string shlibnamefile = p->Target.substr(0, p->Target.size() - 2) + ".shlibname";
      auto [shlib, serr] = golib::os::ReadFile(shlibnamefile);
      if (serr && !golib::errors::Is(serr, golib::os::ErrNotExist))
        base::Fatalf("reading shlibname: %v", serr);
      if (!serr) {
        std::string libname(strings::TrimSpace(shlib));
        if (cfg::BuildContext.Compiler == "kobgo")
          p->Shlib =
              filepath::Join(filepath::Join(p->Internal.Build->PkgTargetRoot, "shlibs"), libname);
        else
          p->Shlib = filepath::Join(p->Internal.Build->PkgTargetRoot, libname);
      }
    }
  }

  std::vector<std::string> importPaths = p->Imports;
  // Implicit imports go after the ones from the source, in a separate copy. The loop over
  // importPaths relies on that order to tell which entries belong to p->Imports. A path the source
  // already imports is not added again, nor listed in CompiledImports.
  auto addImport = [&](const std::string& ipath, bool forCompiler) {
    if (std::find(importPaths.begin(), importPaths.end(), ipath) != importPaths.end())
      return;
    importPaths.push_back(ipath);
    if (forCompiler)
      p->Internal.CompiledImports.push_back(ipath);
  };
  if (!opts.IgnoreImports) {
    if (p->UsesCgo()) {
      addImport("unsafe", true);
      // runtime/cgo uses cgo itself, so without this exemption it would import itself.
      if (!(p->Standard && p->ImportPath == "runtime/cgo"))
        addImport("runtime/cgo", true);
      if (!(p->Standard && (p->ImportPath == "runtime/race" || p->ImportPath == "runtime/msan" ||
                            p->ImportPath == "runtime/cgo" || p->ImportPath == "runtime/asan")))
        addImport("syscall", true);
    }
    if (p->UsesSwig()) {
      for (const char* s : {"unsafe", "runtime/cgo", "syscall", "sync"})
        addImport(s, true);
    }
    // The linker's needs become dependencies of a main package so that they get built, but they
    // are not listed as imports for the compiler.
    if (p->Name == "main" && !p->Internal.ForceLibrary)
      for (const std::string& dep : LinkerDeps(p))
        addImport(dep, false);
  }

  std::string fold = str::ToFold(p->ImportPath);
  // The first spelling loaded owns the folded key, since emplace does not overwrite. If "x/Foo"
  // came first, "x/foo" is refused here, before any of its imports are loaded. On a
  // case-insensitive file system the two would share one directory.
  if (auto [it, fresh] = foldPath.emplace(fold, p->ImportPath);
      !fresh && it->second != p->ImportPath) {
    setError(ImportErrorf(p->ImportPath, "case-insensitive import collision: %q and %q",
                          p->ImportPath, it->second));
    return;
  }
  if (!SafeArg(p->ImportPath)) {
    setError(ImportErrorf(p->ImportPath, "invalid import path %q", p->ImportPath));
    return;
  }

  // From here on p itself is in the chain of each error. The guard below pops it on each of the
  // returns that follow.
  stk->Push(path);
  struct popper {
    ImportStack* s;
    ~popper() { s->Pop(); }
  } pop{stk};

  if (!p->EmbedPatterns.empty()) {
    std::shared_ptr<const detail::embedResult> er =
        detail::resolveEmbedOnce(p->Dir, p->EmbedPatterns);
    p->EmbedFiles = er->files;
    p->Internal.Embed = er->pmap;
    // The files and pattern map are taken over even on failure, and the load goes on to the
    // imports. If the error names a pattern, the position is narrowed to where that pattern stands
    // in the source.
    if (er->err) {
      p->Incomplete = true;
      setError(er->err);
      std::shared_ptr<const EmbedError> ee;
      if (golib::errors::As(er->err, &ee)) {
        auto it = p->Internal.Build->EmbedPatternPos.find(ee->Pattern);
        if (it != p->Internal.Build->EmbedPatternPos.end())
          p->Error->setPos(it->second);
      }
    }
  }

  std::vector<std::string> inputs = p->AllFiles();
  // Catches pairs such as "A.go" and "a.go", which cannot both exist in a case-insensitive
  // directory.
  if (auto [f1, f2] = str::FoldDup(inputs); !f1.empty()) {
    setError(golib::fmt::Errorf("case-insensitive file name collision: %q and %q", f1, f2));
    return;
  }
  // Names starting with "_cgo_" are refused because cgo gives that prefix to the files it
  // generates, and an input could collide with them.
  for (const std::string& file : inputs)
    if (!SafeArg(file) || strings::HasPrefix(file, "_cgo_")) {
      setError(golib::fmt::Errorf("invalid input file name %q", file));
      return;
    }
  if (std::string name = golib::path::Base(p->ImportPath); !SafeArg(name)) {
    setError(golib::fmt::Errorf("invalid input directory name %q", name));
    return;
  }

  std::vector<Package*> imports;
  imports.reserve(importPaths.size());
  static const Positions noPositions;
  for (size_t i = 0; i < importPaths.size(); ++i) {
    if (importPaths[i] == "C")
      continue;
    // Positions are keyed by the path as written, so this lookup must come before the entry is
    // overwritten with the resolved path.
    auto pos = p->Internal.Build->ImportPos.find(importPaths[i]);
    const Positions& ipos = pos == p->Internal.Build->ImportPos.end() ? noPositions : pos->second;
    Package* p1 =
        loadImportWith(nullptr, opts, importPaths[i], p->Dir, p, stk, ipos, ResolveImport);
    importPaths[i] = p1->ImportPath;
    // Only the leading entries come from the source. The implicit imports after them must not be
    // written to p->Imports.
    if (i < p->Imports.size())
      p->Imports[i] = p1->ImportPath;
    imports.push_back(p1);
    // Incompleteness spreads to importers even though the error itself stays with the package that
    // has it.
    if (p1->Incomplete)
      p->Incomplete = true;
  }
  p->Internal.Imports = std::move(imports);
  // Has to follow the complete import loop, and the build info step after it depends on DepsErrors
  // being filled.
  collectDeps(p);
  if (!p->Error && p->Name == "main" && !p->Internal.ForceLibrary && p->DepsErrors.empty())
    detail::setBuildInfo(p);

  // With cgo disabled these sources are ignored rather than refused, so the lists are emptied
  // before the checks below. FFiles is not among them, so Fortran files are still refused.
  if (!cfg::BuildContext.CgoEnabled) {
    p->CFiles.clear();
    p->CXXFiles.clear();
    p->MFiles.clear();
    p->SwigFiles.clear();
    p->SwigCXXFiles.clear();
  }
  if (p->UsesCgo() || p->UsesSwig())
    return;
  // Returns true when there are such files, even if an earlier error kept this one from being
  // recorded.
  auto refuse = [&](const std::vector<std::string>& files, const char* kind) {
    if (files.empty())
      return false;
    setError(golib::fmt::Errorf("%s source files not allowed when not using cgo or SWIG: %s", kind,
                                strings::Join(files, " ")));
    return true;
  };
  if (cfg::BuildContext.Compiler == "gc" && refuse(p->CFiles, "C"))
    return;
  if (refuse(p->CXXFiles, "C++") || refuse(p->MFiles, "Objective-C"))
    return;
  refuse(p->FFiles, "Fortran");
}

// Finds or loads the package for one import and applies the rules that depend on the importer. The
// result is not null: failures are carried in the record's Error. It may be a marked copy, so two
// importers of one path can hold different records.
Package* loadImportWith(preload* pre, const PackageOpts& opts, const std::string& path,
                        const std::string& srcDir, Package* parent, ImportStack* stk,
                        const Positions& importPos, int mode) {
  if (path.empty())
    golib::runtime::Panic("LoadImport called with empty package path");
  std::string parentPath, parentRoot;
  bool parentIsStd = false;
  if (parent != nullptr) {
    parentPath = parent->ImportPath;
    parentRoot = parent->Root;
    parentIsStd = parent->Standard;
  }
  auto data = detail::loadPackageData(path, parentPath, srcDir, parentRoot, parentIsStd, mode);
  // Queued before this package is processed, so that workers read its imports while the loader is
  // still busy with it.
  if (data.loaded && pre != nullptr && !opts.IgnoreImports && data.p)
    pre->preloadImports(data.p);
  if (!data.p) {
    // This record is not cached, so another import of the same path builds its own, with its own
    // chain.
    Package* p = newPackage();
    p->ImportPath = path;
    p->Incomplete = true;
    std::shared_ptr<const ImportPathError> ipe;
    // An error that already names path needs no entry for it on the stack. Otherwise path is
    // pushed, so that the chain shows what failed to load.
    bool named = golib::errors::As(data.err, &ipe) && ipe->ImportPath() == path;
    if (!named)
      stk->Push(path);
    setLoadPackageDataError(p, data.err, path, stk, {});
    if (!named)
      stk->Pop();
    return p;
  }

  auto setCmdline = [mode](Package* p) {
    if (mode & cmdlinePkg)
      p->Internal.CmdlinePkg = true;
    if (mode & cmdlinePkgLiteral)
      p->Internal.CmdlinePkgLiteral = true;
  };
  Package* p;
  if (auto it = packageCache.find(data.p->ImportPath); it != packageCache.end()) {
    // The path is pushed for this one call so that a cycle's chain ends with the import that
    // closes it.
    stk->Push(path);
    p = reusePackage(it->second, *stk);
    stk->Pop();
    setCmdline(p);
  } else {
    p = newPackage();
    p->Internal.Local = detail::isLocal(path);
    p->ImportPath = data.p->ImportPath;
    // The record must be in the cache before its load starts. An import that leads back here then
    // finds it with ImportsSet false and is reported as a cycle; without the entry the recursion
    // would not end.
    packageCache[p->ImportPath] = p;
    setCmdline(p);
    loadPackage(p, opts, path, stk, importPos, data.p, data.err);
    // Outside module mode a path such as "a//b" is refused in favour of "a/b". This runs only when
    // the record is first made, and it replaces any error from the load.
    if (!cfg::ModulesEnabled && path != cleanImport(path)) {
      p->Error = newError(*stk, ImportErrorf(path, "non-canonical import path %q: should be %q",
                                             path, cleanImport(path)));
      p->Incomplete = true;
      p->Error->setPos(importPos);
    }
  }

  // The checks from here on run for cached packages too, because the verdict depends on the
  // importer. Each refusal marks a copy and leaves the cached record as it is.
  if (Package* perr = disallowInternal(srcDir, parent, parentPath, parentIsStd, p, *stk)) {
    perr->Error->setPos(importPos);
    return perr;
  }
  if (mode & ResolveImport) {
    if (Package* perr = disallowVendor(srcDir, path, parentPath, p, *stk)) {
      perr->Error->setPos(importPos);
      return perr;
    }
  }
  // The same-directory exception lets the external tests of a main package import it;
  // TestPackageList loads such imports with the package itself as the parent.
  if (p->Name == "main" && parent != nullptr && parent->Dir != p->Dir) {
    Package* perr = copyPackage(p);
    perr->Error = newError(
        *stk, ImportErrorf(path, "import %q is a program, not an importable package", path));
    perr->Incomplete = true;
    perr->Error->setPos(importPos);
    return perr;
  }
  if (p->Internal.Local && parent != nullptr && !parent->Internal.Local) {
    error e = path == "." ? ImportErrorf(path, "%s: cannot import current directory", path)
                          : ImportErrorf(path, "local import %q in non-local package", path);
    Package* perr = copyPackage(p);
    perr->Error = newError(*stk, e);
    perr->Incomplete = true;
    perr->Error->setPos(importPos);
    return perr;
  }
  return p;
}

// Keeps main packages, nameless ones with an error, ones with invalid Go files, and those named
// literally. A literal name that is not a main package is kept with an error, while wildcard
// matches that are not main are dropped. A wildcard whose matches include nothing from treatAsMain
// gets a warning.
std::vector<Package*> mainPackagesOnly(const std::vector<Package*>& pkgs,
                                       const std::vector<std::shared_ptr<search::Match>>& matches) {
  std::set<std::string> treatAsMain;
  for (const auto& m : matches)
    if (m->IsLiteral())
      treatAsMain.insert(m->Pkgs.begin(), m->Pkgs.end());
  std::vector<Package*> mains;
  for (Package* pkg : pkgs) {
    if (pkg->Name == "main" || (pkg->Name.empty() && pkg->Error)) {
      treatAsMain.insert(pkg->ImportPath);
      mains.push_back(pkg);
      continue;
    }
    if (!pkg->InvalidGoFiles.empty()) {
      mains.push_back(pkg);
      continue;
    }
    if (treatAsMain.count(pkg->ImportPath)) {
      // An earlier error is more telling than "not a main package", so it is left in place.
      if (!pkg->Error) {
        pkg->Error = std::make_shared<PackageError>();
        pkg->Error->Err = golib::MakeError<MainPackageError>(pkg->ImportPath);
        pkg->Incomplete = true;
      }
      mains.push_back(pkg);
    }
  }
  for (const auto& m : matches) {
    if (m->IsLiteral() || m->Pkgs.empty())
      continue;
    bool found = std::any_of(m->Pkgs.begin(), m->Pkgs.end(),
                             [&](const std::string& p) { return treatAsMain.count(p) > 0; });
    if (!found)
      golib::fmt::Fprintf(golib::os::Stderr(), "go: warning: %q matched only non-main packages\n",
                          m->Pattern());
  }
  return mains;
}

} // namespace

namespace detail {
// These wrappers open the unnamed-namespace helpers to the rest of the package. The records they
// return belong to the arena and must not be deleted by the caller.
Package* newRecord() {
  return newPackage();
}
Package* copyRecord(const Package* p) {
  return copyPackage(p);
}
void computeDeps(Package* p) {
  collectDeps(p);
}
void setDataError(Package* p, error err, const std::string& path, ImportStack* stk) {
  setLoadPackageDataError(p, std::move(err), path, stk, {});
}
} // namespace detail

Package* LoadImport(const golib::context::Context&, const PackageOpts& opts,
                    const std::string& path, const std::string& srcDir, Package* parent,
                    ImportStack* stk, const Positions& importPos, int mode) {
  return loadImportWith(nullptr, opts, path, srcDir, parent, stk, importPos, mode);
}

Package* LoadImportWithFlags(const std::string& path, const std::string& srcDir, Package* parent,
                             ImportStack* stk, const Positions& importPos, int mode) {
  Package* p = loadImportWith(nullptr, PackageOpts{}, path, srcDir, parent, stk, importPos, mode);
  setToolFlags({p});
  return p;
}

// Resolves the patterns to matches, loads each matched package as a root and returns the records
// without duplicates. A package's failure does not fail the call, so callers must look at each
// record's Error.
std::vector<Package*> PackagesAndErrors(const golib::context::Context& ctx, const PackageOpts& opts,
                                        const std::vector<std::string>& patterns) {
  struct spanEnd {
    trace::SpanPtr span;
    ~spanEnd() {
      if (span)
        span->Done();
    }
  } span{trace::StartSpan(ctx, "load.PackagesAndErrors").span};
  for (const std::string& p : patterns) {
    // One argument that names an existing .go file turns the whole list into a list of files. A
    // directory called "x.go", or a name that does not exist, is still treated as a package
    // pattern.
    if (!strings::HasSuffix(p, ".go"))
      continue;
    if (auto [fi, err] = fsys::Stat(p); !err && !fi.IsDir())
      return {GoFilesPackage(ctx, opts, patterns)};
  }

  modload::Init();
  // The module loader reads the head of every Go file it scans for imports; go/build then
  // takes those heads instead of opening the files again.
  fsys::KeepHeads keepHeads;
  std::vector<std::shared_ptr<search::Match>> matches;
  if (cfg::ModulesEnabled) {
    modload::PackageOpts modOpts;
    modOpts.ResolveMissingImports = true;
    modOpts.LoadTests = opts.ModResolveTests;
    modOpts.SilencePackageErrors = true;
    matches = modload::LoadPackages(ctx, modOpts, patterns).matches;
  } else {
    matches = search::ImportPaths(patterns, {});
  }
  std::vector<Package*> pkgs;
  {
    preload pre(opts);
    pre.preloadMatches(matches);
    std::set<const Package*> seen;
    std::string cwd = base::Cwd();
    for (const auto& m : matches) {
      for (const std::string& pkg : m->Pkgs) {
        if (pkg.empty())
          golib::runtime::Panic(golib::fmt::Sprintf(
              "ImportPaths returned empty package for pattern %s", m->Pattern()));
        int mode = cmdlinePkg | (m->IsLiteral() ? cmdlinePkgLiteral : 0);
        // Each root starts with an empty stack, so import chains begin at the package named on the
        // command line.
        ImportStack stk;
        Package* p = loadImportWith(&pre, opts, pkg, cwd, nullptr, &stk, {}, mode);
        // A package matched by two patterns is returned once, but its Match lists both.
        p->Match.push_back(m->Pattern());
        if (seen.insert(p).second)
          pkgs.push_back(p);
      }
      // A pattern that failed gets a stand-alone record under its own name, with the first error
      // only. It comes in addition to any packages the pattern did match.
      if (!m->Errs.empty()) {
        Package* p = newPackage();
        p->ImportPath = m->Pattern();
        ImportStack stk;
        setLoadPackageDataError(p, m->Errs[0], m->Pattern(), &stk, {});
        p->Incomplete = true;
        p->Match.push_back(m->Pattern());
        p->Internal.CmdlinePkg = true;
        if (m->IsLiteral())
          p->Internal.CmdlinePkgLiteral = true;
        pkgs.push_back(p);
      }
    }
    // All roots are loaded by now, so reads still queued are no longer of use.
    pre.flush();
  }
  // Filtering comes first, so the tool flags are set only for the packages that are returned.
  if (opts.MainOnly)
    pkgs = mainPackagesOnly(pkgs, matches);
  setToolFlags(pkgs);
  return pkgs;
}

// Loads packages at a given version with no main module present. args must hold at least one
// entry, each of the form path@version with the same version. Bad arguments and module failures
// come back as the error; problems with single packages are put in their records.
golib::Result<std::vector<Package*>>
PackagesAndErrorsOutsideModule(const golib::context::Context& ctx, const PackageOpts& opts,
                               const std::vector<std::string>& args) {
  if (!modload::ForceUseModules)
    golib::runtime::Panic("modload.ForceUseModules must be true");
  if (modload::RootMode != modload::NoRoot)
    golib::runtime::Panic("modload.RootMode must be NoRoot");
  using golib::fmt::Errorf;
  std::string version;
  // The first argument with an "@" sets the version for all. If none has one, version stays empty
  // and the suffix test below rejects the first argument.
  for (const std::string& arg : args)
    if (size_t i = arg.find('@'); i != std::string::npos) {
      version = arg.substr(i + 1);
      if (version.empty())
        return {{}, Errorf("%s: version must not be empty", arg)};
      break;
    }
  std::vector<std::string> patterns;
  for (const std::string& arg : args) {
    if (!strings::HasSuffix(arg, "@" + version))
      return {{}, Errorf("%s: all arguments must have the same version (@%s)", arg, version)};
    std::string p = arg.substr(0, arg.size() - version.size() - 1);
    if (build::IsLocalImport(p))
      return {{}, Errorf("%s: argument must be a package path, not a relative path", arg)};
    if (filepath::IsAbs(p))
      return {{}, Errorf("%s: argument must be a package path, not an absolute path", arg)};
    if (search::IsMetaPackage(p))
      return {{}, Errorf("%s: argument must be a package path, not a meta-package", arg)};
    if (golib::path::Clean(p) != p)
      return {{}, Errorf("%s: argument must be a clean package path", arg)};
    if (!strings::Contains(p, "...") && search::IsStandardImportPath(p) &&
        modload::Lookup("", false, p).err == nullptr)
      return {{}, Errorf("%s: argument must not be a package in the standard library", arg)};
    patterns.push_back(std::move(p));
  }

  // Revision queries name one version; only choices among versions are checked against
  // retractions and exclusions.
  bool chooses = version == "latest" || version == "upgrade" || version == "patch" ||
                 strings::HasPrefix(version, "<") || strings::HasPrefix(version, ">") ||
                 (modload::isSemverPrefix(version) && !semver::IsValid(version)) ||
                 (semver::IsValid(version) && semver::Canonical(version) != version);
  // Left empty, this applies no filter. "v1.2" has the canonical form "v1.2.0", which differs, so
  // it counts as a choice and is checked. "v1.2.3" is its own canonical form and names one version
  // exactly.
  modload::AllowedFunc allowed;
  if (chooses)
    allowed = modload::CheckAllowed;
  modload::LoadModFile(ctx); // the empty main module set the build list starts from
  auto none = [](const std::string&) { return std::string("none"); };
  auto [qrs, qerr] = modload::QueryPackages(ctx, patterns[0], version, none, allowed);
  if (qerr)
    return {{}, Errorf("%s: %w", args[0], qerr)};
  // The first pattern alone decides the module. Whether the other packages come from it as well is
  // checked after loading.
  module::Version installMod = qrs.at(0).Mod;
  auto [data, gerr] = modfetch::GoMod(installMod.Path, installMod.Version);
  if (gerr)
    return {{}, Errorf("%s: %w", args[0], gerr)};
  auto [f, perr] = modfile::Parse("go.mod", data, nullptr);
  if (perr)
    return {{}, Errorf("%s (in %s): %w", args[0], installMod.String(), perr)};
  const char* directive = !f->Replace.empty() ? "replace" : !f->Exclude.empty() ? "exclude" : "";
  if (*directive)
    return {{},
            Errorf("%s (in %s):\n\tThe go.mod file for the module providing named packages "
                   "contains one or\n\tmore %s directives. It must not contain directives "
                   "that would cause\n\tit to be interpreted differently than if it were the "
                   "main module.",
                   args[0], installMod.String(), directive)};

  // Puts the chosen module version in the build list before the patterns are loaded, so that they
  // resolve against it.
  if (auto [changed, eerr] = modload::EditBuildList(ctx, {}, {installMod}); eerr) {
    (void)changed;
    return {{}, eerr};
  }
  std::vector<Package*> pkgs = PackagesAndErrors(ctx, opts, patterns);
  // A package from another module, or from none, is marked in its own record, and the call still
  // succeeds. Records that already have an error keep it.
  for (Package* pkg : pkgs) {
    if (pkg->Error)
      continue;
    error err;
    if (!pkg->Module)
      err = Errorf("package %s not provided by module %s", pkg->ImportPath, installMod.String());
    else if (pkg->Module->Path != installMod.Path || pkg->Module->Version != installMod.Version)
      err = Errorf("package %s provided by module %s@%s\n\tAll packages must be provided by the "
                   "same module (%s).",
                   pkg->ImportPath, pkg->Module->Path, pkg->Module->Version, installMod.String());
    if (err) {
      pkg->Error = std::make_shared<PackageError>();
      pkg->Error->Err = err;
      pkg->Incomplete = true;
    }
  }
  return {pkgs, nullptr};
}

Package* GoFilesPackage(const golib::context::Context& ctx, const PackageOpts& opts,
                        const std::vector<std::string>& gofiles) {
  modload::Init();
  for (const std::string& f : gofiles) {
    if (!strings::HasSuffix(f, ".go")) {
      Package* p = newPackage();
      p->Internal.Local = true;
      p->Internal.CmdlineFiles = true;
      p->ImportPath = "command-line-arguments";
      p->Match = gofiles;
      p->Incomplete = true;
      p->Error = std::make_shared<PackageError>();
      p->Error->Err = golib::fmt::Errorf("named files must be .go files: %s", f);
      setToolFlags({p});
      return p;
    }
  }

  std::vector<golib::os::FileInfo> dirent;
  std::string dir;
  for (const std::string& file : gofiles) {
    auto [fi, err] = fsys::Stat(file);
    if (err)
      base::Fatalf("%v", err);
    if (fi.IsDir())
      base::Fatalf("%s is a directory, should be a Go file", file);
    std::string dir1 = filepath::Dir(file);
    if (dir.empty())
      dir = dir1;
    else if (dir != dir1)
      base::Fatalf("named files must all be in one directory; have %s and %s", dir, dir1);
    dirent.push_back(fi);
  }

  if (cfg::ModulesEnabled)
    modload::ImportFromFiles(ctx, gofiles);
  build::Context ctxt = cfg::BuildContext;
  // Naming a file explicitly overrides its build constraints, so none of the files is filtered
  // out.
  ctxt.UseAllFiles = true;
  // The directory listing is replaced by the named files whatever directory is asked for, so
  // ImportDir does not see their neighbours. The list is captured by value and lives as long as
  // the context.
  ctxt.ReadDir = [dirent](const std::string&) {
    std::vector<golib::os::DirEntry> out;
    for (const auto& fi : dirent)
      out.push_back(golib::os::DirEntry(fi));
    return golib::Result<std::vector<golib::os::DirEntry>>{std::move(out), nullptr};
  };
  if (dir.empty())
    dir = base::Cwd();
  auto [abs, aerr] = filepath::Abs(dir);
  if (aerr)
    base::Fatalf("%v", aerr);
  dir = abs;

  auto [bp, err] = ctxt.ImportDir(dir, 0);
  auto bpp = std::make_shared<build::Package>(std::move(bp));
  // This record does not go into packageCache, so no import can resolve to it.
  Package* pkg = newPackage();
  pkg->Internal.Local = true;
  pkg->Internal.CmdlineFiles = true;
  ImportStack stk;
  loadPackage(pkg, opts, "command-line-arguments", &stk, {}, bpp, err);
  // These settings must follow loadPackage, which copies the import path from the build data and
  // picks its own target. A main package then gets its target from GOBIN, or else from the module
  // bin directory; outside module mode with no GOBIN it stays empty.
  pkg->Internal.LocalPrefix = DirToImportPath(dir);
  pkg->ImportPath = "command-line-arguments";
  pkg->Target.clear();
  pkg->Match = gofiles;
  if (pkg->Name == "main") {
    std::string exe = pkg->DefaultExecName() + cfg::ExeSuffix;
    if (!cfg::GOBIN.empty())
      pkg->Target = filepath::Join(cfg::GOBIN, exe);
    else if (cfg::ModulesEnabled)
      pkg->Target = filepath::Join(modload::BinDir(), exe);
  }
  if (opts.MainOnly && pkg->Name != "main" && !pkg->Error) {
    pkg->Error = std::make_shared<PackageError>();
    pkg->Error->Err = golib::MakeError<MainPackageError>(pkg->ImportPath);
    pkg->Incomplete = true;
  }
  setToolFlags({pkg});
  return pkg;
}

// Drops the cached record and its data, then loads afresh. arg is looked up as a cache key, so it
// must be the resolved import path for the eviction to happen. The old record stays in the arena,
// so pointers to it remain valid but show the old state.
Package* ReloadPackageNoFlags(const std::string& arg, ImportStack* stk) {
  auto it = packageCache.find(arg);
  if (it != packageCache.end()) {
    std::string path = it->second->ImportPath;
    packageCache.erase(it);
    detail::clearDataCachesFor({path});
  }
  return loadImportWith(nullptr, PackageOpts{}, arg, base::Cwd(), nullptr, stk, {}, 0);
}

void ClearPackageCache() {
  packageCache.clear();
  detail::clearDataCaches();
}

// Only the named entries go. Cached packages that import them keep pointing at the old records
// until they are reloaded themselves.
void ClearPackageCachePartial(const std::vector<std::string>& args) {
  for (const std::string& arg : args)
    packageCache.erase(arg);
  detail::clearDataCachesFor(args);
}

// Collects the roots, what they depend on, and what their tests import, each record once. Test
// imports are loaded with the root as the parent, so the visibility rules apply as they do for the
// root. An import that comes back with an error is left out, along with its dependencies.
std::vector<Package*> TestPackageList(const golib::context::Context& ctx, const PackageOpts& opts,
                                      const std::vector<Package*>& roots) {
  std::vector<Package*> all;
  std::set<const Package*> seen;
  auto walk = [&](Package* p) {
    for (Package* q : PackageList({p}))
      if (seen.insert(q).second)
        all.push_back(q);
  };
  for (Package* root : roots) {
    walk(root);
    const build::Package* bp = root->Internal.Build.get();
    for (bool external : {false, true}) {
      const std::vector<std::string>& imports = external ? root->XTestImports : root->TestImports;
      for (const std::string& path : imports) {
        static const Positions none;
        const Positions* pos = &none;
        if (bp != nullptr) {
          const auto& m = external ? bp->XTestImportPos : bp->TestImportPos;
          if (auto it = m.find(path); it != m.end())
            pos = &it->second;
        }
        ImportStack stk;
        Package* p1 = LoadImport(ctx, opts, path, root->Dir, root, &stk, *pos, ResolveImport);
        if (!p1->Error)
          walk(p1);
      }
    }
  }
  return all;
}

} // namespace load
