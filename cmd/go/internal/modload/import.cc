// Module import resolution: which module of the build list provides an import path and in
// which directory, or why none does; and which module to add so that a missing import
// resolves.
#include "cmd/go/internal/base/base.h"
#include "cmd/go/internal/cfg/cfg.h"
#include "cmd/go/internal/fsys/fsys.h"
#include "cmd/go/internal/modfetch/fetch.h"
#include "cmd/go/internal/modload/modload.h"
#include "cmd/go/internal/search/search.h"
#include "golib/fmt/fmt.h"
#include "golib/os/os.h"
#include "golib/path/filepath/filepath.h"
#include "golib/path/path.h"
#include "golib/strings/strings.h"
#include "x/mod/semver/semver.h"

#include <algorithm>

namespace modload {

namespace fmt = golib::fmt;
namespace errors = golib::errors;
namespace filepath = golib::filepath;
namespace strings = golib::strings;
using module::Version;

// The major version comes from the path's suffix without its first character: "example.com/m/v2"
// splits off "/v2" and gives "v2", and a gopkg.in path ending in ".v3" gives "v3". A path with no
// suffix gets "v0".
std::string zeroPseudoVersionOfPath(std::string_view path) {
  auto split = module::SplitPathVersion(path);
  std::string major =
      split.pathMajor.empty() ? std::string("v0") : std::string(split.pathMajor.substr(1));
  return module::ZeroPseudoVersion(major);
}

namespace {

// Rebuilds the zero pseudo-version from v's own major and compares, so it recognises what
// zeroPseudoVersionOfPath produces for any major version.
bool isZeroPseudoOfMajor(const std::string& v) {
  return !v.empty() && v == module::ZeroPseudoVersion(semver::Major(v));
}

// errors::As searches the whole chain of wrapped errors, so this also matches the sumMissingError
// that fetchModule wraps in a VersionError.
bool isSumMissing(const error& err) {
  std::shared_ptr<const sumMissingError> se;
  return errors::As(err, &se);
}

} // namespace

// ---- Errors ----

std::string ImportMissingError::Error() const {
  // An empty Module path means no candidate module is known. The cases below run from specific to
  // general and the first match wins, so their order decides which message the user sees.
  if (Module.Path.empty()) {
    if (isStd)
      return fmt::Sprintf("package %s is not in GOROOT (%s)", Path,
                          filepath::Join(cfg::GOROOTsrc, Path));
    if (QueryErr && QueryErr != ErrNoModRoot)
      return fmt::Sprintf("cannot find module providing package %s: %v", Path, QueryErr);
    if (cfg::BuildMod == "mod" || (cfg::BuildMod == "readonly" && missingModuleImportsAllowed()))
      return "cannot find module providing package " + Path;
    if (!replaced.Path.empty()) {
      // A zero pseudo-version is only a placeholder, so the suggested command then names the path
      // alone; a real replaced version is printed as path and version.
      std::string arg = isZeroPseudoOfMajor(replaced.Version) ? replaced.Path : replaced.String();
      return fmt::Sprintf(
          "module %s provides package %s and is replaced but not required; to add it:\n\tgo get %s",
          replaced.Path, Path, arg);
    }
    std::string message = fmt::Sprintf("no required module provides package %s", Path);
    if (QueryErr)
      return message + fmt::Sprintf(": %v", QueryErr);
    // The suggested go get has to run inside the main module that contains the import, so a cd is
    // added when the current directory belongs to a different one.
    if (!ImportingMainModule.Path.empty() && MainModules &&
        ImportingMainModule != MainModules->ModContainingCWD())
      return message + fmt::Sprintf("; to add it:\n\tcd %s\n\tgo get %s",
                                    MainModules->ModRoot(ImportingMainModule), Path);
    return message + fmt::Sprintf("; to add it:\n\tgo get %s", Path);
  }
  // Here a module provides the package, but only at a version older than the one already required:
  // for example its latest version v1.4.0 has the package while the build needs v1.5.0.
  if (!newMissingVersion.empty())
    return fmt::Sprintf("package %s provided by %s at latest version %s but not at required "
                        "version %s",
                        Path, Module.Path, Module.Version, newMissingVersion);
  return fmt::Sprintf("missing module for import: %s@%s provides %s", Module.Path, Module.Version,
                      Path);
}

std::string AmbiguousImportError::Error() const {
  std::string s = fmt::Sprintf("ambiguous import: found package %s in multiple %s:", importPath,
                               Modules.empty() ? "directories" : "modules");
  // Dirs and Modules run in parallel by index. Modules is empty for a clash between the main
  // module and the vendor directory, and the directories are then listed alone.
  for (size_t i = 0; i < Dirs.size(); i++) {
    s += "\n\t";
    if (i < Modules.size()) {
      const Version& m = Modules[i];
      s += m.Path;
      if (!m.Version.empty())
        s += " " + m.Version;
      s += fmt::Sprintf(" (%s)", Dirs[i]);
    } else {
      s += Dirs[i];
    }
  }
  return s;
}

std::string ImportMissingSumError::Error() const {
  std::string importParen;
  if (!importer.empty())
    importParen = fmt::Sprintf(" (imported by %s)", importer);
  // With found set, one module is known to hold the package, but another candidate could not be
  // checked for want of its sum, so uniqueness is unproven. Otherwise no provider was found among
  // the modules that could be read.
  std::string message =
      found ? fmt::Sprintf("missing go.sum entry needed to verify package %s%s is provided by "
                           "exactly one module",
                           importPath, importParen)
            : fmt::Sprintf("missing go.sum entry for module providing package %s%s", importPath,
                           importParen);
  // A known importer gives the better hint, since go get on it covers what its imports need.
  // Failing that, the modules lacking sums are named, and with neither the message carries no
  // hint, as for the error built in findModuleForImport.
  if (!importer.empty()) {
    std::string version = importerVersion.empty() ? "" : "@" + importerVersion;
    return message + fmt::Sprintf("; to add:\n\tgo get%s %s%s", importerIsTest ? " -t" : "",
                                  importer, version);
  }
  if (!mods.empty()) {
    std::vector<std::string> paths;
    for (const Version& m : mods)
      paths.push_back(m.Path);
    return message + "; to add:\n\tgo mod download " + strings::Join(paths, " ");
  }
  return message;
}

std::string DirectImportFromImplicitDependencyError::Error() const {
  return fmt::Sprintf("package %s imports %s from implicitly required module; to add missing "
                      "requirements, run:\n\tgo get %s@%s",
                      ImporterPath, ImportedPath, Module.Path, Module.Version);
}

// ---- Modules' directories ----

Result<fetchedModule> fetchModule(Context ctx, Version mod) {
  // The second member of the result, local, is true for main modules and replacement directories.
  // It makes packageDirInModule look for nested go.mod files.
  if (MainModules->Contains(mod.Path) && mod.Version.empty())
    return {{MainModules->ModRoot(mod), true}, nullptr};
  if (Version r = Replacement(mod); !r.Path.empty()) {
    // A replacement without a version is a directory on disk. It is returned without a go.sum
    // check or a download, and its errors name the replaced module, which is what the user's
    // requirements mention.
    if (r.Version.empty()) {
      std::string dir = r.Path;
      if (!filepath::IsAbs(dir))
        dir = filepath::Join(replaceRelativeTo(), dir);
      if (auto [fi, err] = fsys::Stat(dir); err) {
        if (golib::os::IsNotExist(err))
          return {{dir, true},
                  module::VersionError(
                      mod, fmt::Errorf("replacement directory %s does not exist", r.Path))};
        return {
            {dir, true},
            module::VersionError(mod, fmt::Errorf("replacement directory %s: %w", r.Path, err))};
      }
      return {{dir, true}, nullptr};
    }
    // From here on mod is the replacement, so the sum check, its error and the download all use
    // the replacement's path and version.
    mod = r;
  }
  // Testing for the sum before downloading lets callers tell a missing go.sum entry, through
  // isSumMissing, from a failed fetch. Workspace mode skips this test.
  if (HasModRoot() && cfg::BuildMod == "readonly" && !inWorkspaceMode() && !modfetch::HaveSum(mod))
    return {{"", false}, module::VersionError(mod, golib::MakeError<sumMissingError>(""))};
  auto [dir, err] = modfetch::Download(ctx, mod);
  return {{dir, false}, err};
}

// Maps an import path to a directory in the module. With mpath "example.com/m" and mdir "/src/m",
// "example.com/m/sub/p" gives "/src/m/sub/p", while "example.com/mod" fails the slash test. An
// empty dir means the path cannot belong to the module; a non-empty dir with haveGoFiles false
// means it could, but no package is there. An empty mpath appends the whole import path.
Result<packageDir> packageDirInModule(std::string_view path, std::string_view mpath,
                                      const std::string& mdir, bool isLocal) {
  std::string dir;
  if (path == mpath)
    dir = mdir;
  else if (mpath.empty())
    dir = filepath::Join(mdir, path);
  else if (strings::HasPrefix(path, mpath) && path.size() > mpath.size() &&
           path[mpath.size()] == '/')
    dir = filepath::Join(mdir, path.substr(mpath.size() + 1));
  else
    return {{"", false}, nullptr};

  if (isLocal) {
    // A go.mod between the module root and the package makes it a package of another module.
    static par::Cache<std::string, bool> haveGoModCache;
    // Climbs from the package directory towards mdir and stops before it, because the module's own
    // go.mod must not count. The length test also ends the climb if mdir is never met exactly.
    for (std::string d = dir; d != mdir && d.size() > mdir.size();) {
      bool haveGoMod = haveGoModCache.Do(d, [&d] {
        auto [fi, err] = fsys::Stat(filepath::Join(d, "go.mod"));
        return !err && !fi.IsDir();
      });
      if (haveGoMod)
        return {{"", false}, nullptr};
      std::string parent = filepath::Dir(d);
      if (parent == d)
        break;
      d = parent;
    }
  }

  struct goFiles {
    bool have;
    error err;
  };
  static par::Cache<std::string, goFiles> haveGoFilesCache;
  // The cache is static and keyed by directory alone, so lookups through different module paths
  // share one answer, including a cached error.
  goFiles r = haveGoFilesCache.Do(dir, [&dir] {
    auto [ok, err] = fsys::IsDirWithGoFiles(dir);
    return goFiles{ok, err};
  });
  return {{dir, r.have}, r.err};
}

// ---- Resolving an import ----

Result<resolvedImport> resolveImportInModules(Context ctx, const std::string& path,
                                              std::shared_ptr<const Requirements> rs,
                                              std::shared_ptr<ModuleGraph> mg) {
  // These checks look only at the spelling of the path and come before any file access. The
  // specific ones precede CheckImportPath so that the user gets the more helpful message.
  if (strings::Contains(path, "@"))
    return {{}, fmt::Errorf("import path %q should not have @version", path)};
  if (search::IsRelativePath(path))
    return {{},
            fmt::Errorf("%q is relative, but relative import paths are not supported in "
                        "module mode",
                        path)};
  if (strings::HasPrefix(path, "/"))
    return {{}, fmt::Errorf("%q is not a package path; see 'go help packages'", path)};
  if (search::IsMetaPackage(path))
    return {{}, fmt::Errorf("%q is not an importable package; see 'go help packages'", path)};
  // "C" is cgo's pseudo-package and has no directory. The result has an empty module and directory
  // with no error, so callers must accept that combination.
  if (path == "C")
    return {{}, nullptr};
  if (error err = module::CheckImportPath(path))
    return {{}, golib::MakeError<invalidImportError>(path, err)};

  // The standard library is tried before any module, so a package found in GOROOT wins. If the
  // directory has no Go files or cannot be read, the search goes on to the modules.
  if (search::IsStandardImportPath(path) && !cfg::GOROOTsrc.empty()) {
    std::string dir = filepath::Join(cfg::GOROOTsrc, path);
    if (auto [ok, err] = fsys::IsDirWithGoFiles(dir); !err && ok) {
      // When a main module itself lies in GOROOT/src, its packages are credited to it; otherwise a
      // standard package is returned with an empty Version.
      for (const Version& m : MainModules->Versions()) {
        if (!MainModules->InGorootSrc(m))
          continue;
        auto [pd, perr] =
            packageDirInModule(path, MainModules->PathPrefix(m), MainModules->ModRoot(m), true);
        if (perr)
          return {{}, perr};
        if (pd.haveGoFiles)
          return {{m, pd.dir, {}}, nullptr};
      }
      return {{{}, dir, {}}, nullptr};
    }
  }

  if (cfg::BuildMod == "vendor") {
    const Version& mainModule = MainModules->mustGetSingleMainModule();
    auto [inMain, mainErr] = packageDirInModule(path, MainModules->PathPrefix(mainModule),
                                                MainModules->ModRoot(mainModule), true);
    // The vendor directory is laid out by full import path, so it is treated as a module with an
    // empty path.
    auto [vend, vendErr] = packageDirInModule(path, "", VendorDir(), false);
    if (inMain.haveGoFiles && vend.haveGoFiles)
      return {{},
              golib::MakeError<AmbiguousImportError>(path, std::vector{inMain.dir, vend.dir},
                                                     std::vector<Version>{})};
    // Without a vendored copy, a path under the main module's prefix resolves to its directory
    // there even if that holds no Go files; any error from reading it is passed along.
    if (!vend.haveGoFiles && !inMain.dir.empty())
      return {{mainModule, inMain.dir, {}}, mainErr};
    if (mainErr)
      return {{}, mainErr};
    const vendorManifest& vm = readVendorManifest();
    auto it = vm.pkgModule.find(path);
    return {{it == vm.pkgModule.end() ? Version{} : it->second, vend.dir, {}}, nullptr};
  }

  // Runs at most twice. Without a graph, the first pass looks only at root modules, which may
  // spare loading the full graph; if that finds nothing, the graph is loaded and the search
  // repeated. A pass that has mg always returns.
  for (;;) {
    std::vector<Version> mods, altMods, sumErrMods;
    std::vector<std::string> dirs;
    // Tries each prefix of the path as a module path, longest first: "example.com/x/p",
    // "example.com/x", "example.com", stopping at ".". The walk continues after a match because a
    // second provider makes the import ambiguous.
    for (std::string prefix = path; prefix != "."; prefix = std::string(golib::path::Dir(prefix))) {
      std::string v;
      if (mg) {
        v = mg->Selected(prefix);
      } else {
        auto [rv, ok] = rs->rootSelected(prefix);
        if (!ok)
          continue;
        v = rv;
      }
      if (v == "none")
        continue;
      Version m{prefix, v};
      auto [fetched, err] = fetchModule(ctx, m);
      if (err) {
        if (isSumMissing(err)) {
          // Go on: a module with that sum may still show the import to be ambiguous.
          sumErrMods.push_back(m);
          continue;
        }
        return {{}, err};
      }
      auto [pd, perr] = packageDirInModule(path, m.Path, fetched.dir, fetched.local);
      if (perr)
        return {{}, perr};
      if (pd.haveGoFiles) {
        mods.push_back(m);
        dirs.push_back(pd.dir);
      } else {
        // The module's path is a prefix of the import, but it has no such package; these modules
        // are returned beside the provider when exactly one is found.
        altMods.push_back(m);
      }
    }

    // Two providers settle the matter whatever the modules with missing sums contain, so this is
    // tested first. Reversing lists the shortest module path first and keeps mods and dirs
    // aligned.
    if (mods.size() > 1) {
      std::reverse(mods.begin(), mods.end());
      std::reverse(dirs.begin(), dirs.end());
      return {{}, golib::MakeError<AmbiguousImportError>(path, dirs, mods)};
    }
    // This must precede the single-match return: a module that could not be read might also
    // provide the package.
    if (!sumErrMods.empty()) {
      std::reverse(sumErrMods.begin(), sumErrMods.end());
      auto e = std::make_shared<ImportMissingSumError>();
      e->importPath = path;
      e->mods = sumErrMods;
      e->found = !mods.empty();
      return {{}, error(e)};
    }
    if (mods.size() == 1)
      return {{mods[0], dirs[0], altMods}, nullptr};
    // The whole graph has now been searched, so the import is missing from the build list.
    if (mg) {
      auto e = std::make_shared<ImportMissingError>();
      e->Path = path;
      if (!HasModRoot())
        e->QueryErr = ErrNoModRoot;
      e->isStd = search::IsStandardImportPath(path);
      return {{}, error(e)};
    }
    auto [full, gerr] = rs->Graph(ctx);
    if (gerr)
      return {{}, gerr};
    mg = full;
  }
}

// Picks a module that would supply a missing import, without changing the requirements itself.
// Replaced modules are tried first, since they can be resolved from the main modules' own
// settings; only then are module versions queried.
Result<Version> findModuleForImport(Context ctx, const std::string& path,
                                    std::shared_ptr<const Requirements> rs) {
  std::shared_ptr<ModuleGraph> mg;
  std::vector<Version> mods;
  for (const auto& [mp, highest] : MainModules->HighestReplaced()) {
    if (path != mp && !strings::HasPrefix(path, mp + "/"))
      continue;
    // A replacement with no highest version still needs some version to be required at, so it gets
    // the zero pseudo-version for its path's major.
    std::string mv = highest.empty() ? zeroPseudoVersionOfPath(mp) : highest;
    // The graph is loaded only once a replaced path matches, and is kept for the query step below.
    if (!mg) {
      auto [g, err] = rs->Graph(ctx);
      if (err)
        return {{}, err};
      mg = g;
    }
    if (cmpVersion(mg->Selected(mp), mv) >= 0)
      continue; // the graph already selects this version or a later one
    mods.push_back({mp, mv});
  }
  // The longest path goes first, so a nested module such as "example.com/x/y" is preferred to
  // "example.com/x".
  std::stable_sort(mods.begin(), mods.end(), [](const Version& a, const Version& b) {
    return a.Path.size() > b.Path.size();
  });
  for (const Version& m : mods) {
    auto [fetched, err] = fetchModule(ctx, m);
    if (err) {
      if (isSumMissing(err)) {
        auto e = std::make_shared<ImportMissingSumError>();
        e->importPath = path;
        return {{}, error(e)};
      }
      return {{}, err};
    }
    auto [pd, perr] = packageDirInModule(path, m.Path, fetched.dir, fetched.local);
    if (perr)
      return {{}, perr};
    if (pd.haveGoFiles) {
      // In readonly mode the requirement cannot be added, so the module is reported through
      // replaced, from which the error can suggest a go get command.
      if (cfg::BuildMod == "readonly") {
        auto e = std::make_shared<ImportMissingError>();
        e->Path = path;
        e->replaced = m;
        return {{}, error(e)};
      }
      return {m, nullptr};
    }
  }
  // CheckPath returns an error for a path that cannot be fetched, for example "mylib/p", whose
  // first element has no dot. The error names mods[0], the longest matching module path.
  if (!mods.empty() && module::CheckPath(path)) {
    // Only a replaced module could have held a path that cannot be fetched.
    return {{},
            golib::MakeError<PackageNotInModuleError>(std::vector<Version>{}, mods[0],
                                                      Replacement(mods[0]), "latest", path)};
  }
  // A path that looks like a standard package is reported as missing from GOROOT rather than
  // queried as a module.
  if (search::IsStandardImportPath(path)) {
    auto e = std::make_shared<ImportMissingError>();
    e->Path = path;
    e->isStd = true;
    return {{}, error(e)};
  }
  if (cfg::BuildMod == "readonly" && !missingModuleImportsAllowed()) {
    auto e = std::make_shared<ImportMissingError>();
    e->Path = path;
    // QueryErr says why lookup is off: the explicit flag, or else the recorded reason. With
    // neither it stays unset, and the message has no cause.
    if (cfg::BuildModExplicit)
      e->QueryErr = fmt::Errorf("import lookup disabled by -mod=%s", cfg::BuildMod);
    else if (!cfg::BuildModReason.empty())
      e->QueryErr = fmt::Errorf("import lookup disabled by -mod=%s\n\t(%s)", cfg::BuildMod,
                                cfg::BuildModReason);
    return {{}, error(e)};
  }

  fmt::Fprintf(golib::os::Stderr(), "go: finding module for package %s\n", path);
  if (!mg) {
    auto [g, err] = rs->Graph(ctx);
    if (err)
      return {{}, err};
    mg = g;
  }
  auto current = [&mg](const std::string& p) { return mg->Selected(p); };
  auto [candidates, qerr] = QueryPackages(ctx, path, "latest", current, CheckAllowed);
  if (qerr) {
    // Only a not-found result becomes a missing import; other query failures are returned
    // unchanged so that their cause is not hidden.
    if (errors::Is(qerr, golib::os::ErrNotExist)) {
      auto e = std::make_shared<ImportMissingError>();
      e->Path = path;
      e->QueryErr = qerr;
      return {{}, error(e)};
    }
    return {{}, qerr};
  }
  if (candidates.empty()) {
    auto e = std::make_shared<ImportMissingError>();
    e->Path = path;
    return {{}, error(e)};
  }
  // Takes the first candidate that is not older than the version already selected. If the build
  // selects v1.5.0 and the candidate is v1.4.0, requiring it would change nothing, because the
  // higher version stays selected. Only the first candidate's selected version is kept, to match
  // the module named in the final error.
  std::string candidate0MissingVersion;
  for (size_t i = 0; i < candidates.size(); i++) {
    const Version& c = candidates[i].Mod;
    std::string v = mg->Selected(c.Path);
    if (v != "none" && cmpVersion(v, c.Version) > 0) {
      // The required version is newer than the latest one that provides the package.
      if (i == 0)
        candidate0MissingVersion = v;
      continue;
    }
    return {c, nullptr};
  }
  // Reached only when every candidate was skipped as too old, so candidate0MissingVersion is set
  // and the error takes its "latest version" form.
  auto e = std::make_shared<ImportMissingError>();
  e->Path = path;
  e->Module = candidates[0].Mod;
  e->newMissingVersion = candidate0MissingVersion;
  return {{}, error(e)};
}

} // namespace modload
