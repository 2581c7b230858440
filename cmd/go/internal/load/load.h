// The package loader: expands command-line patterns, resolves each import path as its
// importer sees it (vendor directories, the major-version rewrite of paths written for
// modules, directories outside every workspace), reads package directories through the
// package scanner, loads imports depth first with an import stack, and records every
// problem on the package it concerns (import cycles, internal and vendor visibility, bad
// paths and file names) instead of stopping. Embedded files and build information are
// resolved at the end of loading a package.
#pragma once

#include "cmd/go/internal/load/pkg.h"
#include "golib/context/context.h"
#include "golib/time/time.h"

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace load {

// The packages of command-line patterns, each once, in first-seen order; never fails:
// errors hang on the packages.
std::vector<Package*> PackagesAndErrors(const golib::context::Context& ctx, const PackageOpts& opts,
                                        const std::vector<std::string>& patterns);
// The packages of path@version arguments (all at one version, all in one module) outside
// any module, for go install and go run; module use must be forced without a main module.
golib::Result<std::vector<Package*>>
PackagesAndErrorsOutsideModule(const golib::context::Context& ctx, const PackageOpts& opts,
                               const std::vector<std::string>& args);
// One package "command-line-arguments" from .go files named on the command line.
Package* GoFilesPackage(const golib::context::Context& ctx, const PackageOpts& opts,
                        const std::vector<std::string>& gofiles);
// One import as the parent (null for a command-line package) in srcDir sees it.
Package* LoadImport(const golib::context::Context& ctx, const PackageOpts& opts,
                    const std::string& path, const std::string& srcDir, Package* parent,
                    ImportStack* stk, const std::vector<golib::token::Position>& importPos,
                    int mode);
// LoadImport with no options, then the per-package tool flags of the result.
Package* LoadImportWithFlags(const std::string& path, const std::string& srcDir, Package* parent,
                             ImportStack* stk, const std::vector<golib::token::Position>& importPos,
                             int mode);
// Forgets the package of arg and loads it again from the current directory.
Package* ReloadPackageNoFlags(const std::string& arg, ImportStack* stk);
// Empties the package cache and the resolution and package-data memos.
void ClearPackageCache();
// Forgets the named import paths only.
void ClearPackageCachePartial(const std::vector<std::string>& args);

// The import path that parent would use for path.
std::string ResolveImportPath(const Package* parent, const std::string& path);
// The pseudo import path of a directory outside every workspace: "_" and the slash form of
// the directory with characters unsafe in import paths replaced by "_".
std::string DirToImportPath(std::string_view dir);

// The files of //go:embed patterns relative to dir.
golib::Result<std::vector<std::string>> ResolveEmbed(const std::string& dir,
                                                     const std::vector<std::string>& patterns);

// What build information needs of version control: the repository holding a directory
// and its status. Left unset, no version-control status is stamped.
struct VCSStatus {
  std::string Revision;         // empty when unknown
  golib::time::Time CommitTime; // zero when unknown
  bool Uncommitted = false;
};
struct VCSRepo {
  std::string Root; // the repository's root directory
  std::string Cmd;  // the tool's command name ("git")
  // Null when the tool reports no status.
  std::function<golib::Result<VCSStatus>(const std::string& root)> Status;
};
// The repository containing dir below srcRoot (nested repositories allowed); a
// does-not-exist error when there is none.
extern std::function<golib::Result<VCSRepo>(const std::string& dir, const std::string& srcRoot)>
    VCSFromDir;

} // namespace load
