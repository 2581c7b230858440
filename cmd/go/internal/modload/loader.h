// The module-mode package loader's records, shared by load.cc (the loading passes and the
// pattern rules), tidy.cc (go mod tidy's steps after loading) and why.cc (import chains).
// Not part of the module loader's public surface: modload.h is.
#pragma once

#include "cmd/go/internal/modload/modload.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace modload {

// Flag bits of a loadPkg.
enum loadPkgFlags : uint32_t {
  pkgInAll = 1,         // the package is in "all"
  pkgIsRoot = 2,        // it matches a root pattern
  pkgFromRoot = 4,      // it is in the import closure of the roots
  pkgImportsLoaded = 8, // its imports and testImports are filled
};

// One import path, or the test of one.
struct loadPkg {
  std::string path;
  loadPkg* testOf = nullptr;
  std::atomic<uint32_t> flags{0};
  module::Version mod;
  std::string dir;
  error err;
  std::vector<loadPkg*> imports;
  std::vector<std::string> testImports;
  bool inStd = false;
  std::vector<module::Version> altMods;
  std::once_flag testOnce;
  loadPkg* test = nullptr;
  loadPkg* stack = nullptr;

  bool has(uint32_t f) const { return (flags.load() & f) == f; }
  bool isTest() const { return testOf != nullptr; }
  // Whether the package comes from a module that is no main module.
  bool fromExternalModule() const {
    return !mod.Path.empty() && !(mod.Version.empty() && MainModules->Contains(mod.Path));
  }
  // The chain from the root down to this package, "a imports\n\tb tested by\n\tb.test".
  std::string stackText() const;
  // Why as text: one path a line.
  std::string why() const;
};

struct loaderParams {
  PackageOpts opts;
  std::shared_ptr<const Requirements> requirements;
  bool allPatternIsRoot = false;
  std::function<std::vector<std::string>(Context, std::shared_ptr<const Requirements>)> listRoots;
};

class loader {
public:
  explicit loader(loaderParams p) : params(std::move(p)) {}

  loaderParams params;
  PackageOpts& opts() { return params.opts; }
  std::shared_ptr<const Requirements>& requirements() { return params.requirements; }
  bool allClosesOverTests = false;
  int workWidth = 1;
  std::vector<loadPkg*> roots;
  std::vector<loadPkg*> pkgs; // every record in a deterministic order (buildStacks)
  // What the loader's tidy steps read of the state before loading.
  std::shared_ptr<const Requirements> initialRequirements;

  // The one record of a path; flags may not hold pkgImportsLoaded.
  loadPkg* pkg(Context ctx, const std::string& path, uint32_t flags);
  loadPkg* pkgTest(Context ctx, loadPkg* p, uint32_t flags);
  void applyPkgFlags(Context ctx, loadPkg* p, uint32_t flags);
  // A loaded record by path (non-test), or null.
  loadPkg* lookup(const std::string& path);
  // Reports a problem: with AllowErrors only printed, otherwise an error (exit status 1).
  void errorf(const std::string& text);
  // Waits until no load is running.
  void waitIdle();
  void reset();
  void buildStacks();
  std::string stdVendor(const std::string& parentPath, const std::string& path) const;
  const imports::TagSet& tags() const {
    return params.opts.Tags ? *params.opts.Tags : imports::Tags();
  }

private:
  void load(Context ctx, loadPkg* p);
  void queueLoad(Context ctx, loadPkg* p);

  // The records by path, spread over shards with a lock each: every worker looks up and adds
  // records for every import it resolves, and one lock would have them queue on it.
  struct shard {
    std::mutex mu; // guards cache and arena
    std::unordered_map<std::string, loadPkg*> cache;
    std::deque<std::unique_ptr<loadPkg>> arena;
  };
  static constexpr size_t kShards = 16;
  std::array<shard, kShards> shards;
  shard& shardOf(const std::string& path) {
    return shards[std::hash<std::string>{}(path) % kShards];
  }
  std::unique_ptr<par::Queue> work;
  std::atomic<int> pending{0}; // loads queued or running
};

struct walkPrune {
  bool nested = false; // skip directories (other than the root) that hold a go.mod
  bool vendor = false; // list "vendor" directories but do not enter them
};
// Adds to m the packages (directories with Go files under tags) of the tree at root, whose
// import path is prefix, that match and are not in have yet; treeCanMatch prunes the walk.
void walkTree(search::Match& m, const imports::TagSet& tags, const std::string& root,
              const std::string& prefix, walkPrune prune, std::set<std::string>& have,
              const std::function<bool(std::string_view)>& match,
              const std::function<bool(std::string_view)>& treeCanMatch);

// The loader of the last LoadPackages or ImportFromFiles.
extern std::shared_ptr<loader> lastLoader;

// go mod tidy's steps after the loading passes (tidy.cc).
void tidyAfterLoading(Context ctx, loader& ld);
// The minimal roots of the tidied requirements.
Result<std::shared_ptr<const Requirements>> tidyRoots(Context ctx, loader& ld);
// The modules (and go.mod hashes) whose go.sum lines a tidy keeps: those the graph of rs
// needs and the archives of the modules providing loaded packages.
std::unordered_set<module::Version> keepSumsOfPackages(const loader& ld, const Requirements& rs);

} // namespace modload
