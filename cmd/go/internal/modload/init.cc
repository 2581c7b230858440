// Module mode and the main modules: Init decides whether the go command works with
// modules and where the main module root is; LoadModFile reads the main go.mod files (or
// go.work and the go.mod files it uses) once; commitRequirements writes go.mod back when the
// requirements changed; go mod init and go work init create the files.
#include "cmd/go/internal/base/base.h"
#include "cmd/go/internal/cfg/cfg.h"
#include "cmd/go/internal/fsys/fsys.h"
#include "cmd/go/internal/lockedfile/lockedfile.h"
#include "cmd/go/internal/modfetch/cache.h"
#include "cmd/go/internal/modfetch/fetch.h"
#include "cmd/go/internal/modload/modload.h"
#include "cmd/go/internal/search/search.h"
#include "cmd/go/internal/str/str.h"
#include "golib/encoding/json/json.h"
#include "golib/fmt/fmt.h"
#include "golib/os/os.h"
#include "golib/path/filepath/filepath.h"
#include "golib/reflect/reflect.h"
#include "golib/runtime/panic.h"
#include "golib/strings/strings.h"
#include "x/mod/semver/semver.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace modload {

namespace os = golib::os;
namespace filepath = golib::filepath;
namespace strings = golib::strings;
namespace fmt = golib::fmt;
namespace errors = golib::errors;

// Keeps the state of module mode in globals and moves it through stages that depend on their
// order. InitWorkfile settles the go.work path, Init the mode and the module root, and LoadModFile
// turns the files it reads into MainModules and requirements, which later steps use. Edits go into
// the parsed modfile::File, while the modFileIndex beside it keeps the contents as read;
// commitRequirements compares the two to decide whether a write is needed. CreateModFile fills the
// same globals without reading a go.mod, and EnterModule empties them to start over in another
// directory.
bool ForceUseModules = false;
Root RootMode = AutoRoot;
bool ExplicitWriteGoMod = false;
const error ErrNoModRoot = errors::New(
    "go.mod file not found in current directory or any parent directory; see 'go help modules'");
const error ErrDisallowed = errors::New("disallowed module version");
// Null until LoadModFile or CreateModFile sets it. Code that can run earlier, such as
// chooseBuildMod and Replacement, has to test for that.
std::shared_ptr<MainModuleSet> MainModules;
// Non-null also means "already loaded": LoadModFile returns it at once. A change of requirements
// swaps the pointer, so a caller holding the previous one still has a valid object.
std::shared_ptr<const Requirements> requirements;

namespace {

// Set at the start of Init, not at its end, so that Init itself can call inWorkspaceMode.
bool initialized = false;
bool allowMissingModuleImports = false;
// The main module roots; unset outside a main module. go mod init sets them before Init.
std::vector<std::string> modRoots;
// In workspace mode this stays false until LoadModFile has read go.work and filled modRoots.
bool haveModRoots = false;
// Empty means that there is no workspace; inWorkspaceMode tests nothing else.
std::string workFilePath;
std::string gopath; // the module-mode GOPATH

// Guards goVersions. The lookup copies the string out under the lock, so no reference into the map
// escapes.
std::mutex goVersionMu;
std::unordered_map<module::Version, std::string> goVersions;

// The word that marks the old versions of the versioned-import host inside a version
// ("v0.0.0-gopkgin-v3.0.0" stands for v3.0.0).
constexpr std::string_view versionedImportOldMarker = "-gopkgin-";

// Overwrites an earlier entry, unlike recordGoVersionIfAbsent. That matters for a go.mod without a
// go line: newMainModuleSet first records 1.16 for it, and ensureGoStatement must then replace
// that value.
void setGoVersion(const module::Version& m, std::string v) {
  std::lock_guard lock(goVersionMu);
  goVersions[m] = std::move(v);
}

// Goes through fsys, so a file that exists only in the overlay counts. A directory that happens to
// be named go.mod or go.work does not.
bool isRegularOrOther(const std::string& path) {
  auto [fi, err] = fsys::Stat(path);
  return !err && !fi.IsDir();
}

} // namespace

// Walks upwards and returns the nearest directory with a go.mod, or "" if there is none. From
// /w/a/b it tries /w/a/b, /w/a, /w and then /.
std::string findModuleRoot(std::string dir) {
  if (dir.empty())
    golib::runtime::Panic("dir not set");
  dir = filepath::Clean(dir);
  for (;;) {
    if (isRegularOrOther(filepath::Join(dir, "go.mod")))
      return dir;
    // Dir of a filesystem root is the root itself, so an unchanged value ends the walk.
    std::string d = filepath::Dir(dir);
    if (d == dir)
      return "";
    dir = d;
  }
}

namespace {

// Same walk as findModuleRoot, but it returns the path of the file, not its directory.
std::string locateWorkFile(std::string dir) {
  if (dir.empty())
    golib::runtime::Panic("dir not set");
  dir = filepath::Clean(dir);
  for (;;) {
    std::string f = filepath::Join(dir, "go.work");
    if (isRegularOrOther(f))
      return f;
    std::string d = filepath::Dir(dir);
    // The walk also ends on reaching GOROOT from below, so a go.work in GOROOT or above it does
    // not apply to directories inside GOROOT. GOROOT itself is examined only when the walk starts
    // there.
    if (d == dir || d == cfg::GOROOT)
      return "";
    dir = d;
  }
}

// The legacy manifests go mod init and die look for, in this order.
const char* const altConfigs[] = {
    "Gopkg.lock",  "GLOCKFILE",  "Godeps/Godeps.json", "dependencies.tsv",   "glide.lock",
    "vendor.conf", "vendor.yml", "vendor/manifest",    "vendor/vendor.json", ".git/config",
};

// Returns the directory and the manifest name, or two empty strings. Nothing is reported inside
// GOROOT. The nearest directory wins; the order of altConfigs decides only between manifests in
// the same directory.
std::pair<std::string, std::string> findLegacyManifest(std::string dir) {
  dir = filepath::Clean(dir);
  if (!cfg::GOROOT.empty() && !search::InDir(dir, cfg::GOROOT).empty())
    return {};
  for (;;) {
    for (const char* name : altConfigs)
      if (isRegularOrOther(filepath::Join(dir, name)))
        return {dir, name};
    std::string d = filepath::Dir(dir);
    if (d == dir)
      return {};
    dir = d;
  }
}

// The go.work replacement of the main modules' go.mod files and of a dependency.
std::pair<module::Version, bool>
lookupReplacement(const std::unordered_map<module::Version, module::Version>& replace,
                  const module::Version& m) {
  // An entry for the exact version beats one without a version. With "p v1.2.0 => a" and "p => b",
  // p v1.2.0 gives a and p v1.3.0 gives b.
  if (auto it = replace.find(m); it != replace.end())
    return {it->second, true};
  if (auto it = replace.find(module::Version{m.Path, ""}); it != replace.end())
    return {it->second, true};
  return {{}, false};
}

// Turns a directory replacement written relative to one module into one relative to go.work, which
// is the base replaceRelativeTo reports in a workspace. With /w/go.work, root /w/a and "../lib",
// the absolute path is /w/lib and the result "./lib". If no relative path can be formed, the
// absolute one is returned.
std::string workspaceRelativeReplacement(const std::string& root, const std::string& dir) {
  std::string abs = filepath::IsAbs(dir) ? dir : filepath::Join(root, dir);
  auto [rel, err] = filepath::Rel(filepath::Dir(workFilePath), abs);
  if (err)
    return abs;
  return ToDirectoryPath(rel);
}

std::unordered_map<module::Version, module::Version> replaceMapOf(const modfile::File& f) {
  std::unordered_map<module::Version, module::Version> m;
  for (const modfile::Replace& r : f.Replace) {
    auto it = m.find(r.Old);
    // Repeating the same replacement is harmless; two different targets for one key are fatal,
    // because the map could keep just one of them.
    if (it != m.end() && it->second != r.New)
      base::Fatalf("go: conflicting replacements for %v:\n\t%v\n\t%v", r.Old, it->second, r.New);
    m[r.Old] = r.New;
  }
  return m;
}

// Leaves an existing go line alone. Otherwise it changes the parsed file in memory and the
// recorded go version together, so that the two agree; nothing reaches the disk here.
void ensureGoStatement(const module::Version& m, modfile::File& f, const std::string& version) {
  if (f.Go && !f.Go->Version.empty())
    return;
  if (error err = f.AddGoStmt(version))
    base::Fatalf("go: internal error: %v", err);
  setGoVersion(m, version);
}

std::shared_ptr<MainModuleSet>
newMainModuleSet(const std::vector<module::Version>& ms, const std::vector<std::string>& rootDirs,
                 const std::vector<std::shared_ptr<modfile::File>>& modFiles,
                 const std::vector<std::shared_ptr<const modFileIndex>>& indices,
                 const std::string& workGoVersion,
                 const std::vector<modfile::Replace>& workReplacements) {
  // Main modules are identified by path with an empty version. The maps below are keyed that way,
  // so a versioned entry would miss in later lookups.
  for (const module::Version& m : ms)
    if (!m.Version.empty())
      golib::runtime::Panic(fmt::Sprintf(
          "mainModulesCalled with module.Version with non empty Version field: %#v", m));
  auto set = std::make_shared<MainModuleSet>();
  set->versions = ms;
  set->versions.shrink_to_fit();
  set->workFileGoVersion = workGoVersion;
  std::string cwdRoot = findModuleRoot(base::Cwd());

  std::set<std::string> mainPaths;
  for (const module::Version& m : ms)
    mainPaths.insert(m.Path);
  std::set<std::string> replacedByWorkFile;
  // Keeps the highest replaced version for each path. An empty version sorts below a valid one:
  // after "" and v1.2.0 the entry is v1.2.0, and a later v1.1.0 leaves it unchanged.
  auto raiseHighest = [&](const module::Version& old) {
    auto it = set->highestReplaced.find(old.Path);
    if (it == set->highestReplaced.end())
      set->highestReplaced.emplace(old.Path, old.Version);
    else if (semver::Compare(old.Version, it->second) > 0)
      it->second = old.Version;
  };
  for (const modfile::Replace& r : workReplacements) {
    // Only reports the problem and sets the exit status; the loop goes on, so several such modules
    // are reported in one run.
    if (r.Old.Version.empty() && mainPaths.count(r.Old.Path)) {
      fmt::Fprintf(os::Stderr(),
                   "go: workspace module %v is replaced at all versions in the go.work file. To "
                   "fix, remove the replacement from the go.work file or specify the version at "
                   "which to replace the module.\n",
                   r.Old.Path);
      base::SetExitStatus(1);
    }
    // Keyed by path without the version: one go.work replacement of a module makes the conflict
    // check below skip the go.mod replacements of that module at other versions too.
    replacedByWorkFile.insert(r.Old.Path);
    raiseHighest(r.Old);
    set->workFileReplaceMap[r.Old] = r.New;
  }

  std::unordered_map<module::Version, module::Version> replacements;
  for (size_t i = 0; i < ms.size(); i++) {
    const module::Version& m = ms[i];
    set->pathPrefix[m] = m.Path;
    set->modRoot[m] = rootDirs[i];
    set->modFiles[m] = modFiles[i];
    // For a go.mod without a go line this records 1.16, and for a null file the latest version. An
    // entry made earlier stays.
    recordGoVersionIfAbsent(m, goVersionOf(modFiles[i].get()));
    set->SetIndex(m, indices[i]);
    if (!rootDirs[i].empty() && rootDirs[i] == cwdRoot)
      set->modContainingCWD = m;
    if (!rootDirs[i].empty() && !cfg::GOROOTsrc.empty() &&
        !search::InDir(rootDirs[i], cfg::GOROOTsrc).empty()) {
      // The import paths of the standard library carry no module prefix, so std gets an empty one
      // in place of "std".
      set->inGorootSrc[m] = true;
      if (m.Path == "std")
        set->pathPrefix[m] = "";
    }
    if (!modFiles[i])
      continue;
    for (const modfile::Replace& r : modFiles[i]->Replace) {
      if (replacedByWorkFile.count(r.Old.Path))
        continue;
      module::Version newV = r.New;
      // In a workspace, relative targets are joined to their own module root before they are
      // compared. "../lib" from /w/a and from /w/b are both /w/lib and agree, while "./lib" from
      // each would be two different directories.
      if (!workFilePath.empty() && newV.Version.empty() && !filepath::IsAbs(newV.Path))
        newV.Path = filepath::Join(rootDirs[i], newV.Path);
      auto it = replacements.find(r.Old);
      if (it != replacements.end() && it->second != newV)
        base::Fatalf("go: conflicting replacements for %v:\n\t%v\n\t%v\nuse \"go work edit "
                     "-replace %v=[override]\" to resolve",
                     r.Old, it->second, newV, r.Old);
      // This local map serves the conflict check alone. Replacement later reads the per-module
      // indices and the go.work map.
      replacements[r.Old] = newV;
      raiseHighest(r.Old);
    }
  }
  return set;
}

// A module path from a Go file's import comment ("package p // import "x.example/p"").
std::string findImportComment(const std::string& file) {
  // An unreadable file counts as one without an import comment, and so does a package line that
  // doesn't match the expected form.
  auto [data, err] = os::ReadFile(file);
  if (err)
    return "";
  for (std::string_view line : strings::Split(data, "\n")) {
    auto [after, ok] = strings::CutPrefix(line, "package");
    if (!ok)
      continue;
    // The unparsed remainder of the line. Each step below removes what it has matched, so the
    // order of the checks is the grammar of the line.
    std::string_view rest = after;
    // Drops leading spaces and tabs and tells whether there were any. Callers that require a
    // separator test the result; those that merely allow one ignore it.
    auto blanks = [&rest]() {
      size_t n = 0;
      while (n < rest.size() && (rest[n] == ' ' || rest[n] == '\t'))
        n++;
      rest.remove_prefix(n);
      return n > 0;
    };
    if (!blanks())
      return "";
    size_t n = 0;
    while (n < rest.size() && rest[n] != ' ' && rest[n] != '\t' && rest[n] != '/')
      n++;
    if (n == 0)
      return "";
    rest.remove_prefix(n);
    if (!blanks() || !strings::HasPrefix(rest, "//"))
      return "";
    rest.remove_prefix(2);
    blanks();
    if (!strings::HasPrefix(rest, "import"))
      return "";
    rest.remove_prefix(6);
    if (!blanks() || rest.empty() || rest[0] != '"')
      return "";
    // The search starts at 1 to pass the opening quote. For "x.example/p" in quotes, close is 12
    // and the 11 characters from index 1 are the path.
    size_t close = rest.find('"', 1);
    if (close == std::string_view::npos)
      return "";
    std::string path(rest.substr(1, close - 1));
    rest.remove_prefix(close + 1);
    blanks();
    // After Split on "\n", a file with Windows line endings still has "\r" at the end of the line;
    // other trailing text rejects the comment.
    if (!rest.empty() && rest != "\r")
      return "";
    return path;
  }
  return "";
}

// Returns the import path of the first .go file, in ReadDir order, that has an import comment.
// Later files are not checked for agreement.
std::string findModulePathInGoFiles(const std::string& dir) {
  auto [entries, err] = os::ReadDir(dir);
  if (err)
    return "";
  for (const auto& e : entries) {
    std::string name = e.Name();
    if (!strings::HasSuffix(name, ".go") || !e.Type().IsRegular())
      continue;
    std::string p = findImportComment(filepath::Join(dir, name));
    if (!p.empty())
      return p;
  }
  return "";
}

// Just the one field needed to infer the module path is described.
struct godepsJSON {
  static constexpr std::string_view GoType = "modload.godepsJSON";
  std::string ImportPath;
  static void Describe(golib::reflect::Record<godepsJSON>& r) {
    r.Field("ImportPath", &godepsJSON::ImportPath);
  }
};
struct vendorJSON {
  static constexpr std::string_view GoType = "modload.vendorJSON";
  std::string RootPath;
  static void Describe(golib::reflect::Record<vendorJSON>& r) {
    r.Field("RootPath", &vendorJSON::RootPath);
  }
};

// Tries sources in order of precedence: import comments in dir, import comments one level down,
// the two JSON manifests, then the position of dir under GOPATH. A source that is missing,
// unparsable or empty falls through to the next.
Result<std::string> inferModulePath(const std::string& dir) {
  std::string p = findModulePathInGoFiles(dir);
  if (!p.empty())
    return {p, nullptr};
  if (auto [entries, err] = os::ReadDir(dir); !err)
    for (const auto& e : entries)
      if (e.IsDir()) {
        // A comment found in a subdirectory names that package, so its last element is dropped:
        // x.example/m/sub gives x.example/m.
        std::string sub = findModulePathInGoFiles(filepath::Join(dir, e.Name()));
        if (!sub.empty())
          return {std::string(filepath::Dir(sub)), nullptr};
      }
  if (auto [data, err] = os::ReadFile(filepath::Join(dir, "Godeps/Godeps.json")); !err) {
    godepsJSON g;
    if (!golib::json::Unmarshal(data, &g) && !g.ImportPath.empty())
      return {g.ImportPath, nullptr};
  }
  if (auto [data, err] = os::ReadFile(filepath::Join(dir, "vendor/vendor.json")); !err) {
    vendorJSON v;
    if (!golib::json::Unmarshal(data, &v) && !v.RootPath.empty())
      return {v.RootPath, nullptr};
  }

  std::string reason = "outside GOPATH, module path must be specified";
  std::string bad;
  for (const std::string& gpdir : filepath::SplitList(cfg::BuildContext.GOPATH)) {
    if (gpdir.empty())
      continue;
    std::string src = filepath::Join(gpdir, "src");
    // The src directory itself has no import path. With GOPATH /g, the directory
    // /g/src/x.example/p gives the relative path x.example/p.
    if (dir == src || !str::HasFilePathPrefix(dir, src))
      continue;
    auto [rel, err] = filepath::Rel(src, dir);
    if (err)
      continue;
    std::string path = filepath::ToSlash(rel);
    if (error cerr = module::CheckImportPath(path)) {
      // Ends the search, so the error below explains the bad path instead of claiming that dir is
      // outside GOPATH.
      reason = fmt::Sprintf("bad module path inferred from directory in GOPATH: %v", cerr);
      break;
    }
    return {path, nullptr};
  }
  return {"", fmt::Errorf("cannot determine module path for source directory %s (%s)\n\n"
                          "Example usage:\n"
                          "\t'go mod init example.com/m' to initialize a v0 or v1 module\n"
                          "\t'go mod init example.com/m/v2' to initialize a v2 module\n\n"
                          "Run 'go help mod init' for more information.\n",
                          dir, reason)};
}

// The module path go mod init should have been given instead of one whose major version
// suffix is malformed.
std::string suggestModulePath(std::string_view path) {
  // Strips the trailing digits and dots, then the separator, and appends a well-formed suffix. For
  // "example.com/m/v03" the tail is "03", the rest becomes "example.com/m" and the result is
  // "example.com/m/v3".
  bool host = module::IsVersionedImportPath(path);
  size_t end = path.size();
  while (end > 0 &&
         (std::isdigit(static_cast<unsigned char>(path[end - 1])) || path[end - 1] == '.'))
    end--;
  std::string_view tail = path.substr(end);
  std::string_view rest = path.substr(0, end);
  if (host)
    rest = strings::TrimSuffix(rest, ".v");
  rest = strings::TrimSuffix(rest, "/v");
  rest = strings::TrimSuffix(rest, "/");
  std::string_view digitsIn = host ? path : tail;
  std::string major;
  size_t i = 0;
  while (i < digitsIn.size() && !std::isdigit(static_cast<unsigned char>(digitsIn[i])))
    i++;
  while (i < digitsIn.size() && std::isdigit(static_cast<unsigned char>(digitsIn[i])))
    major += digitsIn[i++];
  // Removes leading zeros. If the number is all zeros or empty, find_first_not_of gives npos, and
  // min turns that into the full length, so everything is erased.
  major.erase(0, std::min(major.find_first_not_of('0'), major.size()));
  if (host)
    return std::string(rest) + (major.empty() ? ".v1" : ".v" + major);
  // Versions 0 and 1 take no path suffix, so the lowest suffix that can be suggested is /v2:
  // "example.com/m/v1" gives "example.com/m/v2".
  if (major.empty() || major == "1")
    return std::string(rest) + "/v2";
  return std::string(rest) + "/v" + major;
}

class goModNeedsUpdateError final : public golib::ErrorValue {
public:
  // Built when the text is asked for, from the cfg values at that moment. An explicit -mod flag
  // takes precedence over a recorded reason.
  std::string Error() const override {
    if (cfg::BuildModExplicit)
      return fmt::Sprintf(
          "updates to go.mod needed, disabled by -mod=%v; to update it:\n\tgo mod tidy",
          cfg::BuildMod);
    if (!cfg::BuildModReason.empty())
      return fmt::Sprintf(
          "updates to go.mod needed, disabled by -mod=%s\n\t(%s)\n\tto update it:\n\tgo mod tidy",
          cfg::BuildMod, cfg::BuildModReason);
    return "updates to go.mod needed; to update it:\n\tgo mod tidy";
  }
  std::string_view TypeName() const override { return "*modload.goModDirtyError"; }
};

// Lets the Transform callback in commitRequirements stop without writing. The caller compares
// against this object and treats it as success.
const error errNoChange = errors::New("no update needed");

error writeSums() {
  // go mod init creates a go.mod without touching go.sum.
  if (cfg::CmdName == "mod init")
    return nullptr;
  // Unpruned requirements need every go.mod of the graph on the next read: keep their
  // hashes even when this command rebuilt the roots without loading the new graph (the
  // go.mod files are already in memory).
  if (requirements->pruning == pruningOff && !requirements->loadedGraph())
    (void)requirements->Graph(golib::context::Background());
  return modfetch::WriteGoSum(sumsToKeep(*requirements, true), requirementsMustBeComplete());
}

// Gives a file chosen with -modfile its own sums: /x/alt.mod pairs with /x/alt.sum.
std::string sumFileOf(const std::string& gomod) {
  return std::string(strings::TrimSuffix(gomod, ".mod")) + ".sum";
}

} // namespace

// The flag separates a module whose version was not recorded from one recorded as empty.
std::pair<std::string, bool> goVersionByModule(const module::Version& m) {
  std::lock_guard lock(goVersionMu);
  auto it = goVersions.find(m);
  if (it == goVersions.end())
    return {"", false};
  return {it->second, true};
}

// The first value recorded stays; setGoVersion is the way to change it.
void recordGoVersionIfAbsent(const module::Version& m, const std::string& v) {
  std::lock_guard lock(goVersionMu);
  goVersions.try_emplace(m, v);
}

// ---- MainModuleSet ----

bool MainModuleSet::Contains(std::string_view path) const {
  for (const module::Version& m : versions)
    if (m.Path == path)
      return true;
  return false;
}

// A missing key gives a default value: an empty string, false or a null pointer. Callers therefore
// can't tell an unknown module from one stored with such a value.
template <typename M>
static auto lookup(const M& map, const module::Version& m) -> typename M::mapped_type {
  auto it = map.find(m);
  return it == map.end() ? typename M::mapped_type{} : it->second;
}

std::string MainModuleSet::ModRoot(const module::Version& m) const {
  return lookup(modRoot, m);
}
std::string MainModuleSet::PathPrefix(const module::Version& m) const {
  return lookup(pathPrefix, m);
}
bool MainModuleSet::InGorootSrc(const module::Version& m) const {
  return lookup(inGorootSrc, m);
}
std::shared_ptr<modfile::File> MainModuleSet::ModFile(const module::Version& m) const {
  return lookup(modFiles, m);
}
// The index is replaced after go.mod is written, so access is locked. The returned shared_ptr
// keeps the old index alive for a reader that fetched it before the swap.
std::shared_ptr<const modFileIndex> MainModuleSet::Index(const module::Version& m) const {
  std::lock_guard lock(indexMu);
  return lookup(indices, m);
}
void MainModuleSet::SetIndex(const module::Version& m, std::shared_ptr<const modFileIndex> index) {
  std::lock_guard lock(indexMu);
  indices[m] = std::move(index);
}
// Null either because there isn't exactly one main module or because that module has no index, as
// after CreateModFile has set up a new one.
std::shared_ptr<const modFileIndex> MainModuleSet::GetSingleIndexOrNil() const {
  if (versions.size() != 1)
    return nullptr;
  return Index(versions[0]);
}

// For callers that make sense with exactly one main module; other counts are programming errors
// and panic. The reference points into versions, so it is valid no longer than this set.
const module::Version& MainModuleSet::mustGetSingleMainModule() const {
  if (versions.empty())
    golib::runtime::Panic("internal error: mustGetSingleMainModule called in context with no main "
                          "modules");
  if (versions.size() != 1) {
    if (inWorkspaceMode())
      golib::runtime::Panic("internal error: mustGetSingleMainModule called in workspace mode");
    golib::runtime::Panic(
        "internal error: multiple main modules present outside of workspace mode");
  }
  return versions[0];
}

std::string MainModuleSet::GoVersion() const {
  // A workspace goes by go.work, not by the go.mod files it uses. Without a go line there, 1.18 is
  // assumed, the release that introduced workspaces.
  if (inWorkspaceMode())
    return workFileGoVersion.empty() ? "1.18" : workFileGoVersion;
  if (versions.size() != 1)
    return LatestGoVersion();
  return goVersionOf(ModFile(versions[0]).get());
}

// ---- Init and module mode ----

bool inWorkspaceMode() {
  if (!initialized)
    golib::runtime::Panic("inWorkspaceMode called before modload.Init called");
  return !workFilePath.empty();
}

// Settles the mode and the root but reads no go.mod contents; that is left to LoadModFile. The
// early returns leave cfg::ModulesEnabled untouched, which means GOPATH mode unless something else
// has set it.
void Init() {
  if (initialized)
    return;
  initialized = true;

  bool mustUseModules = false;
  std::string env = cfg::Getenv("GO111MODULE");
  if (env == "on" || env.empty()) {
    // An unset variable counts as "on": modules are used even when no go.mod is found.
    mustUseModules = true;
  } else if (env == "auto") {
    // With "auto", a go.mod found below also turns module mode on; this flag matters when there is
    // none.
    mustUseModules = ForceUseModules;
  } else if (env == "off") {
    if (ForceUseModules)
      base::Fatalf("go: modules disabled by GO111MODULE=off; see 'go help modules'");
    return;
  } else {
    base::Fatalf("go: unknown environment setting GO111MODULE=%s", env);
  }

  // Has to come before the search for a root, because that search looks through the overlay.
  if (error err = fsys::Init(base::Cwd()))
    base::Fatalf("go: %v", err);

  // Module fetching must never wait for a password prompt or an interactive helper.
  if (os::Getenv("GIT_TERMINAL_PROMPT").empty())
    (void)os::Setenv("GIT_TERMINAL_PROMPT", "0");
  // Either SSH variable means that the user has configured SSH, so neither is overridden.
  if (os::Getenv("GIT_SSH").empty() && os::Getenv("GIT_SSH_COMMAND").empty())
    (void)os::Setenv("GIT_SSH_COMMAND", "ssh -o ControlMaster=no -o BatchMode=yes");
  if (os::Getenv("GCM_INTERACTIVE").empty())
    (void)os::Setenv("GCM_INTERACTIVE", "never");

  if (haveModRoots) {
    // go mod init chose the root.
  } else if (RootMode == NoRoot) {
    // A -modfile that comes from GOFLAGS is tolerated here, since it applies to every command and
    // not specifically to this one.
    if (!cfg::ModFile.empty() && !base::InGOFLAGS("-modfile"))
      base::Fatalf("go: -modfile cannot be used with commands that ignore the current module");
    modRoots.clear();
  } else if (inWorkspaceMode()) {
    // The roots are the directories go.work uses.
  } else {
    std::string root = findModuleRoot(base::Cwd());
    if (root.empty()) {
      if (!cfg::ModFile.empty())
        base::Fatalf("go: cannot find main module, but -modfile was set.\n\t-modfile cannot be "
                     "used to set the module root directory.");
      // Commands that don't insist on a root go on without one if modules are forced, and
      // LoadModFile then supplies a placeholder main module.
      if (RootMode == NeedRoot)
        base::Fatalf("go: %v", ErrNoModRoot);
      if (!mustUseModules)
        return;
    } else if (search::InDir(root, os::TempDir()) == ".") {
      // A go.mod in the temporary directory itself is left over from something else.
      fmt::Fprintf(os::Stderr(), "go: warning: ignoring go.mod in system temp root %v\n",
                   os::TempDir());
      if (!mustUseModules)
        return;
    } else {
      modRoots = {root};
      haveModRoots = true;
    }
  }
  if (!cfg::ModFile.empty() && !strings::HasSuffix(cfg::ModFile, ".mod"))
    base::Fatalf("go: -modfile=%s: file does not have .mod extension",
                 str::Printable(cfg::ModFile));

  cfg::ModulesEnabled = true;
  // A first choice, made before a go.mod is parsed and so without knowing its go version.
  // LoadModFile repeats it once MainModules is set.
  chooseBuildMod();
  std::vector<std::string> list = filepath::SplitList(cfg::BuildContext.GOPATH);
  if (!list.empty() && !list[0].empty()) {
    gopath = list[0];
    // Looks at the first GOPATH entry alone, the one that gopath takes and BinDir uses.
    if (!fsys::Stat(filepath::Join(gopath, "go.mod")).err)
      base::Fatalf("$GOPATH/go.mod exists but should not");
  }
}

// Predicts the outcome without running Init, so it changes no state and can't end the process over
// a bad setting. After Init it reports the real result.
bool WillBeEnabled() {
  if (haveModRoots || cfg::ModulesEnabled)
    return true;
  if (initialized)
    return false;
  std::string env = cfg::Getenv("GO111MODULE");
  if (env == "on" || env.empty())
    return true;
  if (env == "auto") {
    std::string root = findModuleRoot(base::Cwd());
    return !root.empty() && search::InDir(root, os::TempDir()) != ".";
  }
  return false;
}

bool Enabled() {
  Init();
  return haveModRoots || cfg::ModulesEnabled;
}

bool HasModRoot() {
  Init();
  return haveModRoots;
}

void MustHaveModRoot() {
  Init();
  if (!HasModRoot())
    die();
}

std::string ModFilePath() {
  MustHaveModRoot();
  return modFilePath(findModuleRoot(base::Cwd()));
}

// Null until LoadModFile or CreateModFile has set MainModules. With more than one main module it
// panics.
std::shared_ptr<modfile::File> ModFile() {
  Init();
  if (!haveModRoots)
    die();
  return MainModules ? MainModules->ModFile(MainModules->mustGetSingleMainModule()) : nullptr;
}

// Must run before Init, which consults workFilePath to decide between workspace mode and the
// search for a single root.
void InitWorkfile() {
  if (RootMode == NoRoot) {
    workFilePath.clear();
    return;
  }
  std::string gowork = cfg::Getenv("GOWORK");
  if (gowork == "off") {
    workFilePath.clear();
  } else if (gowork.empty() || gowork == "auto") {
    workFilePath = locateWorkFile(base::Cwd());
  } else {
    // A relative GOWORK would name a different file in each directory the command runs from.
    if (!filepath::IsAbs(gowork))
      base::Fatalf("the path provided to GOWORK must be an absolute path");
    workFilePath = gowork;
  }
}

std::string WorkFilePath() {
  return workFilePath;
}

// Must precede Init, because chooseBuildMod reads the flag there: without a module root it decides
// between -mod=mod and -mod=readonly.
void AllowMissingModuleImports() {
  if (initialized)
    golib::runtime::Panic("AllowMissingModuleImports after Init");
  allowMissingModuleImports = true;
}

bool missingModuleImportsAllowed() {
  return allowMissingModuleImports;
}

// With -modfile set, modRoot is ignored. The root directory stays the same; just the file that is
// read and written differs.
std::string modFilePath(std::string_view modRoot) {
  if (!cfg::ModFile.empty())
    return cfg::ModFile;
  return filepath::Join(modRoot, "go.mod");
}

// The base for relative replacement directories. It has to match what Replacement returns: paths
// relative to go.work in a workspace, otherwise relative to the single module root.
std::string replaceRelativeTo() {
  if (!workFilePath.empty())
    return filepath::Dir(workFilePath);
  if (MainModules && MainModules->Len() == 1)
    return MainModules->ModRoot(MainModules->versions[0]);
  return "";
}

// Takes the last release tag, so "go1.18" gives "1.18". Missing or malformed tags are fatal, since
// the result is written into new go.mod files.
std::string LatestGoVersion() {
  const auto& tags = cfg::BuildContext.ReleaseTags;
  std::string tag = tags.empty() ? "" : tags.back();
  if (!strings::HasPrefix(tag, "go") || !modfile::IsGoVersion(tag.substr(2)))
    base::Fatalf("go: internal error: unrecognized default version %q", tag);
  return tag.substr(2);
}

std::string goVersionOf(const modfile::File* f) {
  if (!f)
    return LatestGoVersion();
  if (f->Go && !f->Go->Version.empty())
    return f->Go->Version;
  return "1.16";
}

// An explicit -mod flag is checked but not changed. Otherwise the command name decides first, then
// the lack of a root, then the vendor directory, and readonly is what remains.
void chooseBuildMod() {
  if (cfg::BuildModExplicit) {
    if (inWorkspaceMode() && cfg::BuildMod != "readonly")
      base::Fatalf("go: -mod may only be set to readonly when in workspace mode, but it is set to "
                   "%q\n\tRemove the -mod flag to use the default readonly value,\n\tor set "
                   "GOWORK=off to disable workspace mode.",
                   cfg::BuildMod);
    return;
  }
  const std::string& cmd = cfg::CmdName;
  if (cmd == "get" || cmd == "mod download" || cmd == "mod init" || cmd == "mod tidy" ||
      cmd == "work sync" || cmd == "mod graph" || cmd == "mod verify" || cmd == "mod why") {
    cfg::BuildMod = "mod";
    return;
  }
  // Readonly rather than vendor: this command generates the vendor directory and so can't take its
  // input from there.
  if (cmd == "mod vendor") {
    cfg::BuildMod = "readonly";
    return;
  }
  if (!haveModRoots) {
    cfg::BuildMod = allowMissingModuleImports ? "mod" : "readonly";
    return;
  }
  if (modRoots.size() == 1) {
    auto [fi, err] = fsys::Stat(filepath::Join(modRoots[0], "vendor"));
    if (!err && fi.IsDir()) {
      std::string goVersion;
      // MainModules is null on the call from Init, so the version is empty then and vendor is not
      // chosen until the second call.
      if (MainModules && MainModules->Len() == 1)
        if (auto f = MainModules->ModFile(MainModules->versions[0]); f && f->Go)
          goVersion = f->Go->Version;
      // The comparison is numeric by component, so 1.9 is below 1.14.
      if (!goVersion.empty() && semver::Compare("v" + goVersion, "v1.14") >= 0) {
        cfg::BuildMod = "vendor";
        cfg::BuildModReason = "Go version in go.mod is at least 1.14 and vendor directory exists.";
        return;
      }
      cfg::BuildModReason =
          fmt::Sprintf("Go version in go.mod is %s, so vendor directory was not used.",
                       goVersion.empty() ? std::string("unspecified") : goVersion);
    }
  }
  cfg::BuildMod = "readonly";
}

// True for readonly and vendor outside a workspace, where the command may not add what is missing.
bool requirementsMustBeComplete() {
  return cfg::BuildMod != "mod" && !inWorkspaceMode();
}

error goModNeedsUpdate() {
  return golib::MakeError<goModNeedsUpdateError>();
}

// Picks the most specific explanation for a missing main module: modules turned off, an empty
// workspace, a legacy manifest to convert, and last the general message.
void die() {
  if (cfg::Getenv("GO111MODULE") == "off")
    base::Fatalf("go: modules disabled by GO111MODULE=off; see 'go help modules'");
  if (inWorkspaceMode())
    base::Fatalf("go: no modules were found in the current workspace; see 'go help work'");
  std::string cwd = base::Cwd();
  auto [dir, name] = findLegacyManifest(cwd);
  if (!dir.empty()) {
    std::string cdCmd;
    if (dir != cwd) {
      // The suggested command must work from the current directory, so a manifest in a parent puts
      // "cd .. && " before it. If no relative path exists, the absolute one is used.
      auto [rel, err] = filepath::Rel(cwd, dir);
      cdCmd = fmt::Sprintf("cd %s && ", err ? dir : rel);
    }
    base::Fatalf("go: cannot find main module, but found %s in %s\n\tto create a module there, "
                 "run:\n\t%sgo mod init",
                 name, dir, cdCmd);
  }
  base::Fatalf("go: %v", ErrNoModRoot);
}

// GOBIN wins over GOPATH/bin. An empty result means that neither is known.
std::string BinDir() {
  Init();
  if (!cfg::GOBIN.empty())
    return cfg::GOBIN;
  if (gopath.empty())
    return "";
  return filepath::Join(gopath, "bin");
}

std::string VendorDir() {
  return filepath::Join(MainModules->ModRoot(MainModules->mustGetSingleMainModule()), "vendor");
}

// A bare "app" would read as a module path in go.mod or go.work, so it becomes "./app". Paths
// already in directory form are returned as they are.
std::string ToDirectoryPath(std::string_view path) {
  if (path == "." || modfile::IsDirectoryPath(path))
    return std::string(path);
  return "./" + filepath::ToSlash(filepath::Clean(path));
}

// ---- Reading the main modules ----

std::shared_ptr<const Requirements> LoadModFile(Context ctx) {
  // The first successful call does the work; later calls return whatever the global holds by then,
  // including requirements changed since.
  if (requirements)
    return requirements;
  Init();

  std::string workGoVersion;
  std::vector<modfile::Replace> workReplacements;
  if (inWorkspaceMode()) {
    auto [wf, err] = ReadWorkFile(workFilePath);
    if (err)
      base::Fatalf("reading go.work: %v", err);
    if (wf->Go)
      workGoVersion = wf->Go->Version;
    workReplacements = wf->Replace;
    std::set<std::string> seen;
    modRoots.clear();
    for (const modfile::Use& u : wf->Use) {
      std::string dir =
          filepath::IsAbs(u.Path) ? u.Path : filepath::Join(filepath::Dir(workFilePath), u.Path);
      // dir is the resolved path, so "./a" and "/w/a" in /w/go.work are recognised as the same
      // directory.
      if (!seen.insert(dir).second)
        base::Fatalf("reading go.work: %v",
                     fmt::Errorf("path %s appears multiple times in workspace", dir));
      modRoots.push_back(dir);
      modfetch::WorkspaceGoSumFiles.push_back(sumFileOf(modFilePath(dir)));
    }
    // The workspace has a sum file of its own, go.work.sum beside go.work; the sum files of the
    // used modules are listed separately above.
    modfetch::GoSumFile = workFilePath + ".sum";
    haveModRoots = true;
  } else if (haveModRoots) {
    modfetch::GoSumFile = sumFileOf(modFilePath(modRoots[0]));
  }

  if (!haveModRoots) {
    // A placeholder main module with no root, file or index. commitRequirements sees the empty
    // root and writes nothing for it.
    module::Version m{"command-line-arguments", ""};
    MainModules =
        newMainModuleSet({m}, {""}, {nullptr}, {nullptr}, workGoVersion, workReplacements);
    std::string goVersion = LatestGoVersion();
    setGoVersion(m, goVersion);
    requirements =
        newRequirements(inWorkspaceMode() ? pruningWorkspace : pruningFor(goVersion), {}, {});
    return requirements;
  }

  std::vector<module::Version> mainModules;
  std::vector<std::shared_ptr<modfile::File>> modFiles;
  std::vector<std::shared_ptr<const modFileIndex>> indices;
  for (const std::string& root : modRoots) {
    std::string gomod = modFilePath(root);
    // Set by versionFixer when it rewrites a version. The index remembers it as dataNeedsFix,
    // since the text on disk still has the old form although the parsed file doesn't.
    bool fixed = false;
    auto [r, err] = ReadModFile(gomod, [&fixed](const std::string& path, const std::string& vers) {
      return versionFixer(path, vers, &fixed);
    });
    if (err)
      base::Fatalf("go: %v", err);
    module::Version mainModule = r.file->Module->Mod;
    if (error perr = module::CheckImportPath(mainModule.Path)) {
      // Rebuilds the error with the kind "module", so the message speaks of a module path instead
      // of an import path.
      std::shared_ptr<const module::InvalidPathError> pe;
      if (errors::As(perr, &pe))
        perr = golib::MakeError<module::InvalidPathError>("module", pe->Path, pe->Err);
      base::Fatalf("go: %v", perr);
    }
    mainModules.push_back(mainModule);
    // The index must be taken before the file is edited. ensureGoStatement and commitRequirements
    // change the same File object, and the index is what shows the difference later.
    indices.push_back(newModFileIndex(r.data, *r.file, fixed));
    modFiles.push_back(r.file);
  }

  MainModules =
      newMainModuleSet(mainModules, modRoots, modFiles, indices, workGoVersion, workReplacements);
  // Needs MainModules for the go version, which can now select vendor mode. It comes before the
  // requirements are built and before cfg::BuildMod is tested below.
  chooseBuildMod();
  std::shared_ptr<const Requirements> rs = requirementsFromModFiles(ctx, modFiles);
  if (inWorkspaceMode()) {
    requirements = rs;
    return rs;
  }

  const module::Version& mainModule = MainModules->mustGetSingleMainModule();
  if (cfg::BuildMod == "vendor") {
    // In vendor mode the build list is taken from the vendor manifest.
    checkVendorManifest();
    rs->initVendor(readVendorManifest().list);
  }
  if (rs->hasRedundantRoot()) {
    auto [rebuilt, err] = rebuildRoots(ctx, rs->direct, rs, {}, {}, false);
    if (err)
      base::Fatalf("go: %v", err);
    rs = rebuilt;
  }
  modfile::File& mf = *modFiles[0];
  // Without a go line the roots were read under the 1.16 default. If go.mod may be updated, the
  // latest version is added and the requirements are converted to the pruned form to match.
  // Otherwise, and for the two commands that merely report, just the assumed version is recorded.
  if (!mf.Go && rs->pruning != pruningWorkspace) {
    if (cfg::BuildMod == "mod" && cfg::CmdName != "mod graph" && cfg::CmdName != "mod why") {
      ensureGoStatement(mainModule, mf, LatestGoVersion());
      auto [converted, err] = changePruning(ctx, rs, pruningOn);
      if (err)
        base::Fatalf("go: %v", err);
      rs = converted;
    } else {
      setGoVersion(mainModule, goVersionOf(&mf));
    }
  }
  requirements = rs;
  return rs;
}

// Returns the raw text with the parsed file, because the index needs the text to detect a change
// on disk later. A go.mod without a module line is an error, so callers may use file->Module
// unchecked.
Result<modFileData> ReadModFile(const std::string& gomod, const modfile::VersionFixer& fix) {
  std::string data;
  auto [overlay, overlaid] = fsys::OverlayPath(gomod);
  // An overlay file is read directly from its replacement path; a real go.mod is read under the
  // file lock so that a concurrent writer isn't seen halfway.
  if (overlaid) {
    auto [d, err] = os::ReadFile(overlay);
    if (err)
      return {{}, err};
    data = std::move(d);
  } else {
    auto [d, err] = lockedfile::Read(gomod);
    if (err)
      return {{}, err};
    data = std::move(d);
  }
  auto [f, err] = modfile::Parse(gomod, data, fix);
  if (err)
    return {{}, fmt::Errorf("errors parsing go.mod:\n%s\n", err)};
  if (!f->Module)
    return {{},
            errors::New("no module declaration in go.mod. To specify the module path:\n"
                        "\tgo mod edit -module=example.com/mod")};
  return {{std::move(data), f}, nullptr};
}

// A replaceable function, so that versionFixer does not depend on Query directly.
std::function<Result<std::string>(std::string_view path, std::string_view vers)> queryVersion =
    [](std::string_view path, std::string_view vers) -> Result<std::string> {
  auto [rev, err] = Query(golib::context::Background(), path, vers, "", nullptr);
  if (err)
    return {"", err};
  return {rev->Version, nullptr};
};

// Brings a version from go.mod into canonical form and checks it against the major suffix of the
// path. Canonical versions are settled locally; others, such as a branch name or "v1.2", are
// resolved through queryVersion.
Result<std::string> versionFixer(const std::string& path, const std::string& vers, bool* changed) {
  std::string v = vers;
  if (module::IsVersionedImportPath(path)) {
    size_t i = v.find(versionedImportOldMarker);
    // Keeps what follows the marker: in "v0.0.0-gopkgin-v3.0.0" it starts at 6 and is 9 long, so
    // the result starts at 15 and is "v3.0.0".
    if (i != std::string::npos)
      v = v.substr(i + versionedImportOldMarker.size());
  }
  auto split = module::SplitPathVersion(path);
  if (!split.ok)
    return {"", golib::MakeError<module::ModuleError>(
                    path, "",
                    golib::MakeError<module::InvalidVersionError>(
                        v, false, fmt::Errorf("malformed module path %q", path)))};
  if (!v.empty() && v == module::CanonicalVersion(v)) {
    if (error err = module::CheckPathMajor(v, split.pathMajor))
      return {"", module::VersionError({path, v}, err)};
  } else {
    auto [resolved, err] = queryVersion(path, v);
    if (err)
      return {"", err};
    v = resolved;
  }
  // Set but never cleared, so one flag can collect the result over all versions of a file.
  if (v != vers && changed)
    *changed = true;
  return {v, nullptr};
}

// ---- go.work ----

Result<std::shared_ptr<modfile::WorkFile>> ReadWorkFile(const std::string& path) {
  auto [data, err] = lockedfile::Read(path);
  if (err)
    return {nullptr, err};
  return modfile::ParseWork(path, data, nullptr);
}

error WriteWorkFile(const std::string& path, modfile::WorkFile& wf) {
  wf.SortBlocks();
  wf.Cleanup();
  std::string out = modfile::Format(*wf.Syntax);
  // A new file beside the old one, renamed over it: a failed write leaves the old go.work.
  std::string tmp;
  std::unique_ptr<os::File> f;
  // O_EXCL makes sure that the temporary file is new. A name already taken moves on to the next
  // number, up to 100; other errors are returned at once.
  for (int i = 0;; i++) {
    tmp = fmt::Sprintf("%s.tmp%d-%d", path, os::Getpid(), i);
    auto [file, err] = os::OpenFile(tmp, os::O_WRONLY | os::O_CREATE | os::O_EXCL, 0666);
    if (!err) {
      f = std::move(file);
      break;
    }
    if (!os::IsExist(err) || i >= 100)
      return err;
  }
  error werr = f->Write(out).err;
  // Synced before the rename, so the new name does not come to stand for data that was not yet
  // stored. Close runs even after a failure, and the first error is the one returned.
  error serr = werr ? nullptr : f->Sync();
  error cerr = f->Close();
  error err = werr ? werr : serr ? serr : cerr;
  if (!err)
    err = os::Rename(tmp, path);
  if (err)
    (void)os::Remove(tmp);
  return err;
}

void UpdateWorkFile(modfile::WorkFile& wf) {
  // A copy, because AddUse below changes wf.Use while the loop is running.
  std::vector<modfile::Use> uses = wf.Use;
  for (const modfile::Use& u : uses) {
    if (!u.ModulePath.empty())
      continue;
    std::string dir = u.Path;
    if (!filepath::IsAbs(dir) && !workFilePath.empty())
      dir = filepath::Join(filepath::Dir(workFilePath), dir);
    auto [r, err] = ReadModFile(filepath::Join(dir, "go.mod"), nullptr);
    // An unreadable go.mod just leaves the module path of that entry empty; it doesn't stop the
    // update.
    if (err)
      continue;
    (void)wf.AddUse(u.Path, r.file->Module->Mod.Path);
  }
}

// Refuses to replace an existing file, and reads each go.mod before writing, so a bad directory
// leaves no go.work behind.
void CreateWorkFile(Context, const std::string& workFile, const std::vector<std::string>& dirs) {
  if (!fsys::Stat(workFile).err)
    base::Fatalf("go: %s already exists", workFile);
  auto wf = std::make_shared<modfile::WorkFile>();
  if (error err = wf->AddGoStmt(LatestGoVersion()))
    base::Fatalf("go: %v", err);
  for (const std::string& dir : dirs) {
    auto [r, err] = ReadModFile(filepath::Join(dir, "go.mod"), nullptr);
    if (err) {
      if (os::IsNotExist(err))
        base::Fatalf("go: creating workspace file: no go.mod file exists in directory %v", dir);
      base::Fatalf("go: error parsing go.mod in directory %s: %v", dir, err);
    }
    if (error aerr = wf->AddUse(ToDirectoryPath(dir), r.file->Module->Mod.Path))
      base::Fatalf("go: %v", aerr);
  }
  UpdateWorkFile(*wf);
  if (error err = WriteWorkFile(workFile, *wf))
    base::Fatalf("go: %v", err);
}

// ---- go mod init ----

std::function<Result<std::string>(Context, modfile::File&, const std::string&)> ConvertLegacyConfig;

void CreateModFile(Context ctx, std::string modPath) {
  // The current directory becomes the root even if a parent has a go.mod. This is set before Init,
  // which then skips its search.
  std::string root = base::Cwd();
  modRoots = {root};
  haveModRoots = true;
  Init();
  std::string gomod = modFilePath(root);
  if (!fsys::Stat(gomod).err)
    base::Fatalf("go: %s already exists", gomod);

  if (modPath.empty()) {
    auto [p, err] = inferModulePath(root);
    if (err)
      base::Fatalf("go: %v", err);
    modPath = p;
  } else if (error err = module::CheckImportPath(modPath)) {
    std::shared_ptr<const module::InvalidPathError> pe;
    if (errors::As(err, &pe)) {
      // Gives local paths such as "./m" a clearer cause than the general check does.
      error cause = pe->Err;
      if (modPath == "." || modPath == ".." || strings::HasPrefix(modPath, "./") ||
          strings::HasPrefix(modPath, "../"))
        cause = errors::New("is a local import path");
      err = golib::MakeError<module::InvalidPathError>("module", pe->Path, cause);
    }
    base::Fatalf("go: %v", err);
  } else if (!module::SplitPathVersion(modPath).ok) {
    std::string reason;
    if (module::IsVersionedImportPath(modPath))
      reason = fmt::Sprintf("module paths beginning with %s/ must always have a major version "
                            "suffix in the form of .vN:\n\tgo mod init %s",
                            module::VersionedImportHost, suggestModulePath(modPath));
    else
      reason = fmt::Sprintf("major version suffixes must be in the form of /vN and are only "
                            "allowed for v2 or later:\n\tgo mod init %s",
                            suggestModulePath(modPath));
    base::Fatalf("go: invalid module path %q: %s", modPath, reason);
  }

  fmt::Fprintf(os::Stderr(), "go: creating new go.mod: module %s\n", modPath);
  auto mf = std::make_shared<modfile::File>();
  if (error err = mf->AddModuleStmt(modPath))
    base::Fatalf("go: %v", err);
  module::Version mainModule{modPath, ""};
  // The null index makes commitRequirements treat the file as changed and expect empty contents on
  // disk.
  MainModules = newMainModuleSet({mainModule}, {root}, {mf}, {nullptr}, "", {});
  ensureGoStatement(mainModule, *mf, LatestGoVersion());

  if (ConvertLegacyConfig) {
    auto [from, err] = ConvertLegacyConfig(ctx, *mf, root);
    if (!from.empty())
      fmt::Fprintf(os::Stderr(), "go: copying requirements from %s\n",
                   base::ShortPath(filepath::Join(root, from)));
    if (err)
      base::Fatalf("go: %v", err);
  }

  std::shared_ptr<const Requirements> rs = requirementsFromModFiles(ctx, {mf});
  // Normalises whatever the converted legacy configuration added; without one the requirements are
  // simply empty.
  auto [rebuilt, err] = rebuildRoots(ctx, rs->direct, rs, {}, {}, false);
  if (err)
    base::Fatalf("go: %v", err);
  requirements = rebuilt;
  if (error cerr = commitRequirements(ctx))
    base::Fatalf("go: %v", cerr);

  if (auto [entries, rerr] = os::ReadDir(root); !rerr)
    for (const auto& e : entries) {
      std::string name = e.Name();
      if (strings::HasPrefix(name, ".") || strings::HasPrefix(name, "_"))
        continue;
      // One directory or Go file is enough to show that there may be code with imports, so the
      // hint is printed once.
      if (e.IsDir() || strings::HasSuffix(name, ".go")) {
        fmt::Fprintf(os::Stderr(), "go: to add module requirements and sums:\n\tgo mod tidy\n");
        break;
      }
    }
}

// Starts over with dir as the single main module and without a workspace. Each global that
// LoadModFile would reuse or append to has to be cleared first; a leftover requirements pointer
// would make it return the old module.
void EnterModule(Context ctx, const std::string& dir) {
  modfetch::Reset();
  // Summaries read under the last go.sum would hide their go.mod hashes from the next one.
  clearRawSummaries();
  modfetch::GoSumFile.clear();
  modfetch::WorkspaceGoSumFiles.clear();
  MainModules = nullptr;
  requirements = nullptr;
  workFilePath.clear();
  modRoots = {dir};
  haveModRoots = true;
  LoadModFile(ctx);
}

std::shared_ptr<ModuleGraph> LoadModGraph(Context ctx, std::string_view goVersion) {
  std::shared_ptr<const Requirements> rs = LoadModFile(ctx);
  // The graph for another go version is returned without storing anything, so the global
  // requirements, and with them go.mod, stay unaffected.
  if (!goVersion.empty()) {
    // Reading the graph as an older go version would: the same roots, followed further.
    if (pruningFor(goVersion) == pruningOff && rs->pruning != pruningOff)
      rs = newRequirements(pruningOff, rs->rootModules, rs->direct);
    auto [mg, err] = rs->Graph(ctx);
    if (err)
      base::Fatalf("go: %v", err);
    return mg;
  }
  auto [lifted, err] = liftRootsToGraph(ctx, rs);
  if (err)
    base::Fatalf("go: %v", err);
  // Lifting may have changed the roots, so they are stored to keep the global in step with the
  // returned graph.
  requirements = lifted.rs;
  return lifted.mg;
}

// ---- Writing go.mod ----

error WriteGoMod(Context ctx) {
  requirements = LoadModFile(ctx);
  return commitRequirements(ctx);
}

// Collects the go.sum entries in use. Each key is a version for the module archive, or a version
// with "/go.mod" appended for its go.mod alone. Replacements are applied first, because the hash
// belongs to the module actually fetched.
std::unordered_set<module::Version> sumsToKeep(const Requirements& rs, bool wholeBuildList) {
  std::unordered_set<module::Version> keep;
  auto add = [&keep](module::Version m, bool archive) {
    if (module::Version r = Replacement(m); !r.Path.empty())
      m = r;
    if (m.Version.empty() || m.Version == "none")
      return; // a directory has no hash
    if (archive)
      keep.insert(m);
    keep.insert({m.Path, m.Version + "/go.mod"});
  };
  std::shared_ptr<ModuleGraph> mg = rs.loadedGraph();
  // Without a loaded graph just the roots are known, and this does not load one.
  if (!mg) {
    for (const module::Version& m : rs.rootModules)
      add(m, wholeBuildList);
    return keep;
  }
  mg->WalkBreadthFirst([&](const module::Version& m) {
    // A false flag means that the graph has no requirements recorded for m, so the hash of its
    // go.mod isn't kept on this account.
    if (!m.Version.empty() && mg->RequiredBy(m).second)
      add(m, false);
  });
  if (wholeBuildList)
    for (const module::Version& m : mg->BuildList())
      if (!m.Version.empty()) {
        module::Version r = Replacement(m);
        module::Version a = r.Path.empty() ? m : r;
        if (!a.Version.empty())
          keep.insert(a);
      }
  return keep;
}

// Brings the parsed go.mod in line with the global requirements, then writes it if it differs from
// the indexed one. The in-memory file is updated even when the write is refused.
error commitRequirements(Context) {
  // In a workspace the go.mod files of the used modules are left alone; only sums are written.
  if (inWorkspaceMode())
    return writeSums();
  if (!MainModules || MainModules->Len() != 1)
    return nullptr;
  const module::Version& mainModule = MainModules->versions[0];
  if (MainModules->ModRoot(mainModule).empty())
    return nullptr;
  std::shared_ptr<modfile::File> mf = MainModules->ModFile(mainModule);
  if (!mf)
    return nullptr;

  std::vector<modfile::Require> list;
  // The second value marks a root as indirect when its path isn't in the direct set.
  for (const module::Version& m : requirements->rootModules)
    list.push_back({m, !requirements->direct.count(m.Path), nullptr});
  if (!mf->Go || mf->Go->Version.empty())
    ensureGoStatement(mainModule, *mf, goVersionOf(mf.get()));
  // From this version on, indirect requirements are listed as well, and they go into a block of
  // their own.
  if (semver::Compare("v" + goVersionOf(mf.get()), ExplicitIndirectVersionV) < 0)
    mf->SetRequire(list);
  else
    mf->SetRequireSeparateIndirect(list);
  // The layout go mod edit -fmt gives: requirements added above come out sorted.
  mf->SortBlocks();
  mf->Cleanup();

  std::shared_ptr<const modFileIndex> index = MainModules->GetSingleIndexOrNil();
  bool dirty = !index ? true : index->modFileIsDirty(mf.get());
  if (dirty && cfg::BuildMod != "mod")
    return goModNeedsUpdate();
  // go mod tidy continues with an unchanged file, because its formatting may still need rewriting.
  if (!dirty && cfg::CmdName != "mod tidy")
    return writeSums();
  std::string gomod = modFilePath(MainModules->ModRoot(mainModule));
  // An overlay stands in for the real file and is not written. Without a real change there is
  // nothing to report, so go mod tidy succeeds.
  if (fsys::OverlayPath(gomod).second) {
    if (dirty)
      return errors::New("updates to go.mod needed, but go.mod is part of the overlay specified "
                         "with -overlay");
    return nullptr;
  }

  auto [newBytes, ferr] = mf->Format();
  if (ferr)
    return ferr;
  std::string updated(newBytes.begin(), newBytes.end());
  // Best effort: another go process writing the module cache and this go.mod together.
  auto [unlock, lerr] = modfetch::SideLock();
  if (lerr)
    unlock = nullptr;
  const std::string indexed = index ? index->data : std::string();
  // go.sum first: a go.mod naming a requirement whose sums are missing fails the next
  // command, while sums without their requirement harm nothing. When go.mod then cannot be
  // written, go.sum is put back, so a failed update leaves both files as they were (each
  // write restores its own file when it fails).
  error err = writeSums();
  if (!err) {
    err = lockedfile::Transform(gomod, [&](std::string_view old) -> Result<std::string> {
      if (old == updated)
        return {"", errNoChange};
      // The text must still be what was read; otherwise the write would discard an edit made
      // meanwhile. Without an index the expected text is empty, which fits a go.mod that is being
      // created.
      if (old != indexed)
        return {"", errors::New("existing contents have changed since last read")};
      return {updated, nullptr};
    });
    if (err && err != errNoChange) {
      err = fmt::Errorf("updating go.mod: %w", err);
      if (error rerr = modfetch::RestoreGoSum())
        err = fmt::Errorf("%w; %v", err, rerr);
    } else {
      err = nullptr;
      // Makes the written text the new baseline, so a second commit without changes is not seen as
      // dirty.
      MainModules->SetIndex(mainModule, newModFileIndex(updated, *mf, false));
    }
  }
  if (unlock)
    unlock();
  return err;
}

// ---- The index of a main go.mod ----

std::shared_ptr<const modFileIndex> newModFileIndex(std::string data, const modfile::File& file,
                                                    bool needsFix) {
  auto i = std::make_shared<modFileIndex>();
  i->data = std::move(data);
  i->dataNeedsFix = needsFix;
  if (file.Module)
    i->module = file.Module->Mod;
  if (file.Go && !file.Go->Version.empty())
    i->goVersionV = "v" + file.Go->Version;
  // Maps each required version to its indirect mark; modFileIsDirty compares the two separately.
  for (const modfile::Require& r : file.Require)
    i->require[r.Mod] = r.Indirect;
  i->replace = replaceMapOf(file);
  for (const modfile::Exclude& x : file.Exclude)
    i->exclude.insert({x.Mod.Path, x.Mod.Version});
  return i;
}

// Compares meaning, not text, so comments and layout don't count as a change.
bool modFileIndex::modFileIsDirty(const modfile::File* file) const {
  if (!file)
    return false;
  if (dataNeedsFix)
    return true;
  module::Version mod = file->Module ? file->Module->Mod : module::Version{};
  if (mod != module)
    return true;
  if (!file->Go || file->Go->Version.empty()) {
    if (!goVersionV.empty())
      return true;
  } else if ("v" + file->Go->Version != goVersionV) {
    // A go line the file lacked is added on every write; only -mod=mod makes that a change.
    if (!goVersionV.empty() || cfg::BuildMod == "mod")
      return true;
  }
  // Equal sizes let the loops below check one direction only: with the same number of distinct
  // entries, each one found in the index means that none was removed.
  if (file->Require.size() != require.size() || file->Replace.size() != replace.size() ||
      file->Exclude.size() != exclude.size())
    return true;
  for (const modfile::Require& r : file->Require) {
    auto it = require.find(r.Mod);
    if (it == require.end())
      return true;
    // Under readonly a wrong indirect mark alone is tolerated, as it doesn't alter which versions
    // are selected.
    if (it->second != r.Indirect && cfg::BuildMod != "readonly")
      return true;
  }
  for (const modfile::Replace& r : file->Replace) {
    auto it = replace.find(r.Old);
    if (it == replace.end() || it->second != r.New)
      return true;
  }
  for (const modfile::Exclude& x : file->Exclude)
    if (!exclude.count({x.Mod.Path, x.Mod.Version}))
      return true;
  return false;
}

// ---- Replacements ----

module::Version Replacement(const module::Version& m) {
  // Returns an empty module when nothing replaces m, so callers test the path of the result.
  // go.work is consulted first and ends the search; otherwise the main modules are compared with
  // each other.
  if (!MainModules)
    return {};
  // A main module is used from its own directory and can't be replaced.
  if (m.Version.empty() && MainModules->Contains(m.Path))
    return {};
  if (auto [r, ok] = lookupReplacement(MainModules->workFileReplaceMap, m); ok)
    return r;
  module::Version found;
  std::string foundModFile;
  bool have = false;
  for (const module::Version& mm : MainModules->versions) {
    auto index = MainModules->Index(mm);
    if (!index)
      continue;
    auto [r, ok] = lookupReplacement(index->replace, m);
    if (!ok)
      continue;
    std::string modRoot = MainModules->ModRoot(mm);
    // Made relative to go.work before the comparison, so two modules that name the same directory
    // differently do not conflict.
    if (!workFilePath.empty() && r.Version.empty() && !filepath::IsAbs(r.Path))
      r.Path = workspaceRelativeReplacement(modRoot, r.Path);
    if (have && r != found) {
      base::Errorf(
          "go: conflicting replacements found for %v in workspace modules defined by %v and %v", m,
          foundModFile, modFilePath(modRoot));
      // The first replacement stays in effect, and the loop goes on so that further conflicts are
      // reported too.
      continue;
    }
    if (!have) {
      found = r;
      foundModFile = modFilePath(modRoot);
      have = true;
    }
  }
  return found;
}

} // namespace modload
