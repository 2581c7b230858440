// The module loader: whether the go command is in module mode, which main module (or which
// main modules of a workspace) it works in, the go.mod and go.work files as read and
// written, the root requirements of the main modules and the module graph that minimal
// version selection builds from them.
//
// Every command that resolves packages or modules calls Init (directly or through Enabled,
// HasModRoot, MustHaveModRoot or LoadModFile) before anything else here:
//
//   modload::InitWorkfile();
//   auto rs = modload::LoadModFile(ctx);       // the main modules' root requirements
//   auto [mg, err] = rs->Graph(ctx);           // the whole module graph, read on demand
//
// go.mod is rewritten only by commitRequirements (WriteGoMod), under an exclusive file
// lock, and never over an edit another process made since it was read.
#pragma once

#include "cmd/go/internal/mvs/mvs.h"
#include "cmd/go/internal/par/par.h"
#include "golib/context/context.h"
#include "golib/errors/errors.h"
#include "x/mod/modfile/modfile.h"
#include "x/mod/module/module.h"

#include "cmd/go/internal/imports/imports.h"
#include "cmd/go/internal/modfetch/modfetch.h"
#include "cmd/go/internal/modinfo/modinfo.h"
#include "cmd/go/internal/search/search.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace modload {

using golib::error;
template <typename T> using Result = golib::Result<T>;
using golib::context::Context;

// How the main module root is chosen.
enum Root { AutoRoot = 0, NoRoot = 1, NeedRoot = 2 };

// Set by commands that always need module mode (go mod, go work, module-aware get).
extern bool ForceUseModules;
extern Root RootMode;
// When set, package loading leaves writing go.mod to the caller (WriteGoMod).
extern bool ExplicitWriteGoMod;

// "go.mod file not found in current directory or any parent directory; see 'go help modules'"
extern const error ErrNoModRoot;
// "disallowed module version"
extern const error ErrDisallowed;

// From this go version on, go.mod lists every module that provides a package to the main
// module, requirements are pruned and indirect requirements get a block of their own.
inline constexpr std::string_view ExplicitIndirectVersionV = "v1.17";

// What one main go.mod said when it was read or last written.
struct modFileIndex {
  std::string data;
  bool dataNeedsFix = false;
  module::Version module;
  std::string goVersionV; // "v" + the go directive, "" when there is none
  std::unordered_map<module::Version, bool> require; // → indirect
  std::unordered_map<module::Version, module::Version> replace;
  std::set<std::pair<std::string, std::string>> exclude;

  // Whether file differs from what the index recorded in a way that needs a write.
  bool modFileIsDirty(const modfile::File* file) const;
};

std::shared_ptr<const modFileIndex> newModFileIndex(std::string data, const modfile::File& file,
                                                    bool needsFix);

// The main modules.
class MainModuleSet {
public:
  const std::vector<module::Version>& Versions() const { return versions; }
  size_t Len() const { return versions.size(); }
  bool Contains(std::string_view path) const;
  std::string ModRoot(const module::Version& m) const;
  std::string PathPrefix(const module::Version& m) const;
  bool InGorootSrc(const module::Version& m) const;
  std::shared_ptr<modfile::File> ModFile(const module::Version& m) const;
  module::Version ModContainingCWD() const { return modContainingCWD; }
  const std::map<std::string, std::string>& HighestReplaced() const { return highestReplaced; }
  const std::unordered_map<module::Version, module::Version>& WorkFileReplaceMap() const {
    return workFileReplaceMap;
  }
  std::shared_ptr<const modFileIndex> Index(const module::Version& m) const;
  void SetIndex(const module::Version& m, std::shared_ptr<const modFileIndex> index);
  std::shared_ptr<const modFileIndex> GetSingleIndexOrNil() const;
  const module::Version& mustGetSingleMainModule() const;
  std::string GoVersion() const;

  std::vector<module::Version> versions;
  std::unordered_map<module::Version, std::string> modRoot;
  std::unordered_map<module::Version, std::string> pathPrefix;
  std::unordered_map<module::Version, bool> inGorootSrc;
  std::unordered_map<module::Version, std::shared_ptr<modfile::File>> modFiles;
  module::Version modContainingCWD;
  std::string workFileGoVersion;
  std::unordered_map<module::Version, module::Version> workFileReplaceMap;
  std::map<std::string, std::string> highestReplaced;

private:
  mutable std::mutex indexMu;
  std::unordered_map<module::Version, std::shared_ptr<const modFileIndex>> indices;
};

extern std::shared_ptr<MainModuleSet> MainModules;

// ---- Requirements and the module graph ----

enum modPruning { pruningOn = 0, pruningOff = 1, pruningWorkspace = 2 };
modPruning pruningFor(std::string_view goVersion);

// The empty version (a main module) is above every other; otherwise semantic order.
int cmpVersion(std::string_view v1, std::string_view v2);

struct retraction {
  modfile::VersionInterval interval;
  std::string Rationale;
};

// What the loader needs of a dependency's go.mod.
struct modFileSummary {
  module::Version module;
  std::string goVersion;
  modPruning pruning = pruningOff;
  std::vector<module::Version> require;
  std::vector<retraction> retract;
  std::string deprecated;
};

class ModuleGraph {
public:
  std::pair<std::vector<module::Version>, bool> RequiredBy(const module::Version& m) const;
  std::string Selected(std::string_view path) const;
  void WalkBreadthFirst(const std::function<void(const module::Version&)>& f) const;
  // The main modules, then the other selected versions sorted by path.
  const std::vector<module::Version>& BuildList() const;
  error findError() const;
  bool allRootsSelected(const class Requirements& rs) const;

  std::unique_ptr<mvs::Graph> g;
  // The summary (or error) of every go.mod read for this graph.
  struct summaryError {
    std::shared_ptr<const modFileSummary> summary;
    error err;
  };
  par::Cache<module::Version, summaryError> loadCache;

private:
  mutable std::once_flag buildListOnce;
  mutable std::vector<module::Version> buildList;
};

// The root requirements of the main modules; immutable once built.
class Requirements {
public:
  modPruning pruning;
  std::vector<module::Version> rootModules;
  std::map<std::string, std::string, std::less<>> maxRootVersion;
  std::set<std::string, std::less<>> direct;

  std::pair<std::string, bool> rootSelected(std::string_view path) const;
  bool IsDirect(std::string_view path) const { return direct.count(path) != 0; }
  bool hasRedundantRoot() const;
  // Loads the graph once; the graph is usable even when an error comes with it.
  std::pair<std::shared_ptr<ModuleGraph>, error> Graph(Context ctx) const;
  // The graph when it has been loaded, else null.
  std::shared_ptr<ModuleGraph> loadedGraph() const;
  // Under -mod=vendor: the graph made from vendor/modules.txt instead of go.mod files.
  void initVendor(const std::vector<module::Version>& vendorList) const;

private:
  mutable std::once_flag graphOnce;
  mutable std::mutex graphMu;
  mutable std::shared_ptr<ModuleGraph> graph;
  mutable error graphErr;
};

std::shared_ptr<const Requirements> newRequirements(modPruning pruning,
                                                    std::vector<module::Version> rootModules,
                                                    std::set<std::string, std::less<>> direct);

// A loaded package as the root updates see it: its module and whether it makes its module
// a root (it is in "all", is reached from a root while the roots count as imported, or is a
// root package).
struct rootPkg {
  module::Version mod;
  bool counts = true;
};

// The module graph of roots (not cached with any requirements); usable with an error.
std::pair<std::shared_ptr<ModuleGraph>, error>
readModGraph(Context ctx, modPruning pruning, const std::vector<module::Version>& roots);

Result<std::shared_ptr<const Requirements>>
rebuildRoots(Context ctx, const std::set<std::string, std::less<>>& direct,
             std::shared_ptr<const Requirements> rs, const std::vector<rootPkg>& pkgs,
             const std::vector<module::Version>& add, bool rootsImported);
Result<std::shared_ptr<const Requirements>>
changePruning(Context ctx, std::shared_ptr<const Requirements> rs, modPruning pruning);
struct liftResult {
  std::shared_ptr<const Requirements> rs;
  std::shared_ptr<ModuleGraph> mg;
};
Result<liftResult> liftRootsToGraph(Context ctx, std::shared_ptr<const Requirements> rs);
// The graph for go mod graph, go mod why and go get; errors stop the program.
std::shared_ptr<ModuleGraph> LoadModGraph(Context ctx, std::string_view goVersion);
std::shared_ptr<const Requirements>
requirementsFromModFiles(Context ctx, const std::vector<std::shared_ptr<modfile::File>>& files);

Result<std::shared_ptr<const modFileSummary>> goModSummary(const module::Version& m);
Result<std::shared_ptr<const modFileSummary>> rawGoModSummary(const module::Version& m);

// The requirement source minimal version selection reads for a main module.
class mvsReqs final : public mvs::UpgradeReqs, public mvs::DowngradeReqs {
public:
  explicit mvsReqs(std::vector<module::Version> roots) : roots(std::move(roots)) {}
  Result<std::vector<module::Version>> Required(const module::Version& m) override;
  std::string Max(const std::string& v1, const std::string& v2) override;
  Result<module::Version> Upgrade(const module::Version& m) override { return {m, nullptr}; }
  Result<module::Version> Previous(const module::Version& m) override;
  std::vector<module::Version> roots;
};

// ---- Build-list edits ----

struct Conflict {
  module::Version Source, Dep, Constraint;
};

// Requested versions that cannot all be selected together.
class ConstraintError final : public golib::ErrorValue {
public:
  explicit ConstraintError(std::vector<Conflict> conflicts) : Conflicts(std::move(conflicts)) {}
  std::string Error() const override;
  std::string_view TypeName() const override { return "*modload.ConstraintError"; }
  std::vector<Conflict> Conflicts;
};

// Edits the main module's requirements so that every module of mustSelect is selected at
// exactly its version ("none": not at all) and each module of add as close to its version as
// the others allow; the result becomes the process-wide requirements. Reports whether the
// selected versions changed.
Result<bool> EditBuildList(Context ctx, const std::vector<module::Version>& add,
                           const std::vector<module::Version>& mustSelect);

// ---- Main modules and workspace ----

void Init();
bool WillBeEnabled();
bool Enabled();
bool HasModRoot();
void MustHaveModRoot();
std::string ModFilePath();
std::shared_ptr<modfile::File> ModFile();
void InitWorkfile();
std::string WorkFilePath();
void AllowMissingModuleImports();
bool missingModuleImportsAllowed();
bool inWorkspaceMode();

std::shared_ptr<const Requirements> LoadModFile(Context ctx);

struct modFileData {
  std::string data;
  std::shared_ptr<modfile::File> file;
};
Result<modFileData> ReadModFile(const std::string& gomod, const modfile::VersionFixer& fix);
Result<std::shared_ptr<modfile::WorkFile>> ReadWorkFile(const std::string& path);
error WriteWorkFile(const std::string& path, modfile::WorkFile& wf);
void UpdateWorkFile(modfile::WorkFile& wf);
void CreateWorkFile(Context ctx, const std::string& workFile, const std::vector<std::string>& dirs);
void CreateModFile(Context ctx, std::string modPath);
// Set by go mod init: copies into a new go.mod the requirements of the legacy manifest found
// in the module root, and gives that manifest's name ("" when there is none) even when the
// copy failed.
extern std::function<Result<std::string>(Context, modfile::File&, const std::string& root)>
    ConvertLegacyConfig;
error WriteGoMod(Context ctx);
error commitRequirements(Context ctx);
void EnterModule(Context ctx, const std::string& dir);
std::string BinDir();
std::string VendorDir();
std::string ToDirectoryPath(std::string_view path);
module::Version Replacement(const module::Version& m);
std::string LatestGoVersion();
std::string goVersionOf(const modfile::File* f);
// The go version recorded for a module's go.mod ("" when that go.mod has no go directive).
std::pair<std::string, bool> goVersionByModule(const module::Version& m);
void recordGoVersionIfAbsent(const module::Version& m, const std::string& v);

// The fixer for main go.mod files: canonical versions are checked against the path's major
// version; other versions are resolved by queryVersion.
Result<std::string> versionFixer(const std::string& path, const std::string& vers, bool* changed);
// Resolves a non-canonical version of a main go.mod (a branch, a prefix) to a version.
extern std::function<Result<std::string>(std::string_view path, std::string_view vers)>
    queryVersion;

// The requirements of the main modules as loaded or last rebuilt; what commitRequirements
// writes.
extern std::shared_ptr<const Requirements> requirements;

// The nearest directory from dir upward that holds a go.mod file ("" when none does).
std::string findModuleRoot(std::string dir);
// The go.mod path of a main module root (the -modfile value when set).
std::string modFilePath(std::string_view modRoot);
// The directory relative replacements are resolved against.
std::string replaceRelativeTo();
// The module versions whose go.sum lines stay: keys ending in "/go.mod" stand for go.mod
// hashes. With wholeBuildList, the archives of the whole build list are kept too.
std::unordered_set<module::Version> sumsToKeep(const Requirements& rs, bool wholeBuildList);

[[noreturn]] void die();
// The reason go.mod needs an update but may not be written.
error goModNeedsUpdate();
bool requirementsMustBeComplete();
void chooseBuildMod();

// ---- Vendor mode ----

// What vendor/modules.txt says of one module.
struct vendorMetadata {
  bool Explicit = false;
  module::Version Replacement;
  std::string GoVersion;
};

// The tables of a vendor/modules.txt.
struct vendorManifest {
  // The modules that provide packages, in file order (a later higher version of a path too).
  std::vector<module::Version> list;
  std::unordered_map<std::string, module::Version> pkgModule; // package → module
  std::unordered_map<std::string, std::string> version;       // module path → version
  std::unordered_map<module::Version, vendorMetadata> meta;
  std::vector<module::Version> replaced; // modules whose "# " line names a replacement
};

vendorManifest parseVendorManifest(std::string_view data);
// The main module's vendor/modules.txt, read once (a missing file gives empty tables).
const vendorManifest& readVendorManifest();
// Stops with every disagreement between vendor/modules.txt and the main go.mod.
void checkVendorManifest();

// ---- Version queries ----

// Whether a module version may be chosen: nil allows it, an error that is ErrDisallowed
// removes it from consideration, any other error aborts the query. An empty function allows
// everything.
using AllowedFunc = std::function<error(Context, const module::Version&)>;

// "no matching versions for query %q", with " (current version is %s)" for upgrade and patch.
class NoMatchingVersionError final : public golib::ErrorValue {
public:
  NoMatchingVersionError(std::string query, std::string current)
      : query(std::move(query)), current(std::move(current)) {}
  std::string Error() const override;
  std::string_view TypeName() const override { return "*modload.NoMatchingVersionError"; }
  std::string query, current;
};

// A "patch" query for a module that no version of the build list requires.
class NoPatchBaseError final : public golib::ErrorValue {
public:
  explicit NoPatchBaseError(std::string path) : path(std::move(path)) {}
  std::string Error() const override;
  std::string_view TypeName() const override { return "*modload.NoPatchBaseError"; }
  std::string path;
};

// A version that a retract line of the module's latest go.mod covers; ErrDisallowed.
class ModuleRetractedError final : public golib::ErrorValue {
public:
  explicit ModuleRetractedError(std::vector<std::string> rationale)
      : Rationale(std::move(rationale)) {}
  std::string Error() const override;
  std::string_view TypeName() const override { return "*modload.ModuleRetractedError"; }
  bool Is(const error& target) const override;
  std::vector<std::string> Rationale;
};

// The revision a query chose: Version "" for a main module.
Result<std::shared_ptr<modfetch::RevInfo>> Query(Context ctx, std::string_view path,
                                                 std::string_view query, std::string_view current,
                                                 const AllowedFunc& allowed);
// Whether a query names a revision (a full version, a branch, a commit) rather than a rule.
bool IsRevisionQuery(std::string_view vers);
bool isSemverPrefix(std::string_view v);

// Exclusions of the main modules' go.mod files, then retractions.
error CheckAllowed(Context ctx, const module::Version& m);
error CheckExclusions(Context ctx, const module::Version& m);
error CheckRetractions(Context ctx, const module::Version& m);
// The versions of path the proxies list that allowed lets through, ascending.
Result<std::vector<std::string>> allowedVersions(Context ctx, const std::string& path,
                                                 const AllowedFunc& allowed);
// The deprecation text of the module's latest go.mod ("" for none).
Result<std::string> CheckDeprecation(Context ctx, const module::Version& m);
// The first line of a rationale or deprecation, trimmed, or emptyDefault; overlong or
// unprintable texts are replaced by a note.
std::string ShortMessage(std::string_view message, std::string_view emptyDefault);

// The go.mod bytes of a dependency as minimal version selection reads them (no replacement).
Result<std::string> readGoModData(const module::Version& m);
// Forgets the go.mod summaries read so far: after EnterModule, the go.mod files are read
// (and their hashes checked and recorded) again for the new main module's go.sum.
void clearRawSummaries();

// No version of any module the query tried provides packages matching a pattern (or the
// main modules do not).
class PackageNotInModuleError final : public golib::ErrorValue {
public:
  PackageNotInModuleError(std::vector<module::Version> mainModules, module::Version mod,
                          module::Version replacement, std::string query, std::string pattern)
      : MainModules(std::move(mainModules)), Mod(std::move(mod)),
        Replacement(std::move(replacement)), Query(std::move(query)), Pattern(std::move(pattern)) {}
  std::string Error() const override;
  std::string_view TypeName() const override { return "*modload.PackageNotInModuleError"; }
  std::vector<module::Version> MainModules;
  module::Version Mod, Replacement;
  std::string Query, Pattern;
};

// A pattern whose first path element holds "...": no module path to query.
class WildcardInFirstElementError final : public golib::ErrorValue {
public:
  WildcardInFirstElementError(std::string pattern, std::string query)
      : Pattern(std::move(pattern)), Query(std::move(query)) {}
  std::string Error() const override;
  std::string_view TypeName() const override { return "*modload.WildcardInFirstElementError"; }
  std::string Pattern, Query;
};

// "all" with a version: it includes the main modules, which have none.
class QueryUpgradesAllError final : public golib::ErrorValue {
public:
  QueryUpgradesAllError(std::vector<module::Version> mainModules, std::string query)
      : MainModules(std::move(mainModules)), Query(std::move(query)) {}
  std::string Error() const override;
  std::string_view TypeName() const override { return "*modload.QueryUpgradesAllError"; }
  std::vector<module::Version> MainModules;
  std::string Query;
};

// A pattern that names a main module (or includes one) with a version.
class QueryMatchesMainModulesError final : public golib::ErrorValue {
public:
  QueryMatchesMainModulesError(std::vector<module::Version> mainModules, std::string pattern,
                               std::string query)
      : MainModules(std::move(mainModules)), Pattern(std::move(pattern)), Query(std::move(query)) {}
  std::string Error() const override;
  std::string_view TypeName() const override { return "*modload.QueryMatchesMainModulesError"; }
  std::vector<module::Version> MainModules;
  std::string Pattern, Query;
};

// A pattern with a version that matches packages of the main module.
class QueryMatchesPackagesInMainModuleError final : public golib::ErrorValue {
public:
  QueryMatchesPackagesInMainModuleError(std::string pattern, std::string query,
                                        std::vector<std::string> packages)
      : Pattern(std::move(pattern)), Query(std::move(query)), Packages(std::move(packages)) {}
  std::string Error() const override;
  std::string_view TypeName() const override {
    return "*modload.QueryMatchesPackagesInMainModuleError";
  }
  std::string Pattern, Query;
  std::vector<std::string> Packages;
};

// A module version chosen by a pattern query, with the matching packages it holds.
struct QueryResult {
  module::Version Mod;
  std::shared_ptr<modfetch::RevInfo> Rev;
  std::vector<std::string> Packages;
};

// The current version of a module path ("" or "none" for none).
using CurrentFunc = std::function<std::string(const std::string& path)>;

struct QueryPatternResult {
  std::vector<QueryResult> pkgMods;   // modules holding matching packages
  std::optional<QueryResult> modOnly; // a module whose path matches, without packages
};
// Which modules, at which versions, provide packages matching pattern: the main modules
// first, then every module path the pattern's fixed prefix could be, queried concurrently.
Result<QueryPatternResult> QueryPattern(Context ctx, const std::string& pattern,
                                        const std::string& query, const CurrentFunc& current,
                                        const AllowedFunc& allowed);
// QueryPattern, failing when no module holds a matching package.
Result<std::vector<QueryResult>> QueryPackages(Context ctx, const std::string& pattern,
                                               const std::string& query, const CurrentFunc& current,
                                               const AllowedFunc& allowed);

// ---- Module import resolution ----

// go.sum has no line for a file the command needs, and may not be changed.
class sumMissingError final : public golib::ErrorValue {
public:
  explicit sumMissingError(std::string suggestion) : suggestion(std::move(suggestion)) {}
  std::string Error() const override { return "missing go.sum entry" + suggestion; }
  std::string_view TypeName() const override { return "*modload.sumMissingError"; }
  std::string suggestion;
};

// No module of the build list provides an import (or a newer version would).
class ImportMissingError final : public golib::ErrorValue {
public:
  std::string Error() const override;
  std::string_view TypeName() const override { return "*modload.ImportMissingError"; }
  std::vector<error> Unwraps() const override {
    return QueryErr ? std::vector<error>{QueryErr} : std::vector<error>{};
  }
  const std::string& ImportPath() const { return Path; }
  std::string Path;
  module::Version Module;
  error QueryErr;
  module::Version ImportingMainModule;
  bool isStd = false;
  module::Version replaced;      // a replaced module that holds the package but is not required
  std::string newMissingVersion; // the required version, newer than the one holding the package
};

class AmbiguousImportError final : public golib::ErrorValue {
public:
  AmbiguousImportError(std::string importPath, std::vector<std::string> dirs,
                       std::vector<module::Version> modules)
      : importPath(std::move(importPath)), Dirs(std::move(dirs)), Modules(std::move(modules)) {}
  std::string Error() const override;
  std::string_view TypeName() const override { return "*modload.AmbiguousImportError"; }
  const std::string& ImportPath() const { return importPath; }
  std::string importPath;
  std::vector<std::string> Dirs;
  std::vector<module::Version> Modules; // shortest path first
};

// go.sum lacks what is needed to tell which module provides an import.
class ImportMissingSumError final : public golib::ErrorValue {
public:
  std::string Error() const override;
  std::string_view TypeName() const override { return "*modload.ImportMissingSumError"; }
  const std::string& ImportPath() const { return importPath; }
  std::string importPath;
  bool found = false;
  std::vector<module::Version> mods;
  std::string importer, importerVersion;
  bool importerIsTest = false;
};

class DirectImportFromImplicitDependencyError final : public golib::ErrorValue {
public:
  DirectImportFromImplicitDependencyError(std::string importer, std::string imported,
                                          module::Version mod)
      : ImporterPath(std::move(importer)), ImportedPath(std::move(imported)),
        Module(std::move(mod)) {}
  std::string Error() const override;
  std::string_view TypeName() const override {
    return "*modload.DirectImportFromImplicitDependencyError";
  }
  std::string ImporterPath, ImportedPath;
  module::Version Module;
};

class invalidImportError final : public golib::ErrorValue {
public:
  invalidImportError(std::string importPath, error err)
      : importPath(std::move(importPath)), err(std::move(err)) {}
  std::string Error() const override { return err.Error(); }
  std::string_view TypeName() const override { return "*modload.invalidImportError"; }
  std::vector<error> Unwraps() const override { return {err}; }
  const std::string& ImportPath() const { return importPath; }
  std::string importPath;
  error err;
};

struct resolvedImport {
  module::Version mod; // zero for the standard library and for "C"
  std::string dir;
  std::vector<module::Version> altMods; // prefixes of the path that do not hold the package
};
// The module and directory that provide path; with mg null, the roots are tried first.
Result<resolvedImport> resolveImportInModules(Context ctx, const std::string& path,
                                              std::shared_ptr<const Requirements> rs,
                                              std::shared_ptr<ModuleGraph> mg);
// The module to add so that a missing import resolves.
Result<module::Version> findModuleForImport(Context ctx, const std::string& path,
                                            std::shared_ptr<const Requirements> rs);

struct fetchedModule {
  std::string dir;
  bool local = false; // a main module or a directory replacement
};
Result<fetchedModule> fetchModule(Context ctx, module::Version mod);

struct packageDir {
  std::string dir; // "" when the module cannot hold the package
  bool haveGoFiles = false;
};
Result<packageDir> packageDirInModule(std::string_view path, std::string_view mpath,
                                      const std::string& mdir, bool isLocal);

// The zero pseudo-version of the major version of a module path: what a replacement of
// every version stands for.
std::string zeroPseudoVersionOfPath(std::string_view path);

// ---- Module-mode package loading ----

// How LoadPackages loads: which go version's meaning of "all" applies, which build tags,
// whether missing imports are looked up, and which problems are reported.
struct PackageOpts {
  // The go version whose semantics apply ("" means that of the main modules).
  std::string GoVersion;
  // The build tags; null means the tool's default tags.
  const imports::TagSet* Tags = nullptr;
  // go mod tidy: the requirements become the minimal tidy roots, unused requirements are
  // reported with -v, go.sum is trimmed and the compatibility check runs.
  bool Tidy = false;
  // go mod tidy -compat: "" means the release before GoVersion.
  std::string TidyCompatibleVersion;
  bool VendorModulesInGOROOTSrc = false;
  // Query the proxies for modules providing missing imports (and write go.mod afterwards).
  bool ResolveMissingImports = false;
  // The modules of the roots' imports count as imported by the main module.
  bool AssumeRootsImported = false;
  // An error for a package that may not be loaded; it is recorded on the package.
  std::function<error(Context, const std::string& path, const module::Version& m)> AllowPackage;
  // Also load the tests of the root packages.
  bool LoadTests = false;
  // The meaning of "all" before go 1.16 (tests of dependencies included), as under vendor.
  bool UseVendorAll = false;
  // Report problems without stopping: the errors stay on the package records.
  bool AllowErrors = false;
  bool SilencePackageErrors = false;
  bool SilenceMissingStdImports = false;
  bool SilenceNoGoErrors = false;
  bool SilenceUnmatchedWarnings = false;
  // When set, "all" starts from the packages of this main module only.
  module::Version MainModule;
};

struct LoadPackagesResult {
  std::vector<std::shared_ptr<search::Match>> matches;
  std::vector<std::string> loadedPackages; // sorted paths of the loaded non-test packages
};
// Loads the import closure of the packages the patterns match, growing the requirements
// where an import needs another module (with ResolveMissingImports), and reports every
// problem once; with ResolveMissingImports go.mod and go.sum are written unless
// ExplicitWriteGoMod. The loader stays behind for Lookup, Why and the other questions.
LoadPackagesResult LoadPackages(Context ctx, PackageOpts opts,
                                const std::vector<std::string>& patterns);
// Loads the imports of Go files named on the command line as if the main module imported
// them; go.mod and go.sum are not written.
void ImportFromFiles(Context ctx, const std::vector<std::string>& gofiles);

struct LookupResult {
  std::string dir, realPath;
  error err;
};
// The directory and path of an import as the last loader resolved it; a standard-library
// path it did not load is looked up under GOROOT/src.
LookupResult Lookup(const std::string& parentPath, bool parentIsStd, const std::string& path);
// The resolved path, the directory and the module of a loaded package (empty when not loaded).
std::string ImportMap(const std::string& path);
std::string PackageDir(const std::string& path);
module::Version PackageModule(const std::string& path);
// The record of a loaded package's module; null for the standard library, outside module
// mode and for packages not loaded.
std::shared_ptr<modinfo::ModulePublic> PackageModuleInfo(Context ctx, const std::string& path);
// The import chain from a root to the package, one path a line ("p.test" for a test); empty
// when the package was not loaded.
std::string Why(const std::string& path);
// The number of packages in that chain (0 when not loaded).
int WhyDepth(const std::string& path);
// The import path of a directory inside a main module and that module; "." and the zero
// module outside every main module.
std::pair<std::string, module::Version> DirImportPath(Context ctx, std::string dir);
// The packages of one module version that a pattern matches (the zero module: of the
// standard library), for go get; problems are the match's errors.
std::shared_ptr<search::Match> MatchInModule(Context ctx, const std::string& pattern,
                                             const module::Version& m, const imports::TagSet& tags);
// The go version the last tidying load wrote into go.mod's go directive ("" when none).
std::string TidyGoVersion();
// The release before goVersion ("1.16" for "1.17") by the release tags of the build.
std::string priorGoVersion(const std::string& goVersion);

// ---- Module build information ----

// The two 16-byte markers around module build information in linked programs.
const std::string& infoStart();
const std::string& infoEnd();
// The start marker, the information text and the end marker.
std::string ModInfoData(std::string_view info);
// The Go source that sets the module information of a program at initialisation; empty
// unless the program is built with the kobgo toolchain.
std::string ModInfoProg(std::string_view info, bool kobgo);

// ---- Module records ----

// The records of go list -m's arguments (the main modules without any), with the additions
// mode asks for; an error of the module graph comes with the records.
Result<std::vector<std::shared_ptr<modinfo::ModulePublic>>>
ListModules(Context ctx, const std::vector<std::string>& args, modinfo::ListMode mode);
// The record of one module version as the requirements rs see it (rs null: no requirements).
std::shared_ptr<modinfo::ModulePublic> moduleInfoOf(Context ctx, const Requirements* rs,
                                                    const module::Version& m);
// The record of a module path (path@version: that version itself); null outside module mode.
std::shared_ptr<modinfo::ModulePublic> ModuleInfo(Context ctx, const std::string& path);

} // namespace modload
