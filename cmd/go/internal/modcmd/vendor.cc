// go mod vendor: copies the packages of "all" that come from other modules into the vendor
// directory (anew each time) and describes them in vendor/modules.txt: "# path version"
// per module, its "##" annotation (explicit requirement, go version) and its packages.
#include "cmd/go/internal/modcmd/modcmd.h"

#include "cmd/go/internal/cfg/cfg.h"
#include "cmd/go/internal/imports/imports.h"
#include "cmd/go/internal/load/load.h"
#include "cmd/go/internal/modload/modload.h"
#include "golib/fmt/fmt.h"
#include "golib/go/build/build.h"
#include "golib/io/io.h"
#include "golib/os/os.h"
#include "golib/path/filepath/filepath.h"
#include "golib/path/path.h"
#include "golib/strings/strings.h"
#include "x/mod/semver/semver.h"

#include <algorithm>
#include <set>
#include <unordered_map>
#include <unordered_set>

namespace modcmd {

namespace {

namespace os = golib::os;
namespace filepath = golib::filepath;
using golib::error;

bool vendorE;
// Empty selects modload::VendorDir(), an absolute path is used as given, and a relative one is
// joined to the working directory.
std::string vendorO;

// The metadata files copied from the parent directories of a package.
constexpr std::string_view metaPrefixes[] = {"AUTHORS", "CONTRIBUTORS", "COPYLEFT",
                                             "COPYING", "COPYRIGHT",    "LEGAL",
                                             "LICENSE", "NOTICE",       "PATENTS"};

// Matches by prefix and case: "LICENSE.txt" and "LICENSE-MIT" qualify, "license" does not.
bool matchMetadata(std::string_view name) {
  for (std::string_view p : metaPrefixes)
    if (golib::strings::HasPrefix(name, p))
      return true;
  return false;
}

// The state of one vendor run. vdir and goModFilesLeftOut must be set before the first vendorPkg
// call; the two sets then grow across all packages, so that work shared between packages is done
// once.
struct vendorer {
  std::string vdir;
  bool goModFilesLeftOut = false;                     // go 1.17: go.mod and go.sum stay behind
  // The module path is part of the key because modules with nested paths can pass through the same
  // destination directory, each with its own source.
  std::set<std::pair<std::string, std::string>> meta; // (module path, destination) done
  std::set<std::string> copied;                       // destination files written

  // The directory of dst must exist already. Any error ends the command, including one from Close,
  // since a failed write may show up only there. dst is recorded only once it is complete.
  void copyFile(const std::string& dst, const std::string& src) {
    auto [in, err] = os::Open(src);
    if (err)
      base::Fatalf("go: %v", err);
    auto [out, cerr] = os::Create(dst);
    if (cerr)
      base::Fatalf("go: %v", cerr);
    if (error e = golib::io::Copy(*out, *in).err)
      base::Fatalf("go: %v", e);
    if (error e = out->Close())
      base::Fatalf("go: %v", e);
    copied.insert(dst);
  }

  // Whether a file of a package directory belongs in the copy.
  bool sourceFile(const std::string& dir, const std::string& name) {
    if (golib::strings::HasSuffix(name, "_test.go"))
      return false;
    if (goModFilesLeftOut && (name == "go.mod" || name == "go.sum"))
      return false;
    // A Go file is dropped only when its head was read and its build constraints fail even under
    // AnyTags. One whose head can't be read is kept.
    if (golib::strings::HasSuffix(name, ".go")) {
      auto [f, err] = os::Open(filepath::Join(dir, name));
      if (err)
        base::Fatalf("go: %v", err);
      auto [head, rerr] = imports::ReadImports(*f, false, nullptr);
      if (!rerr && !imports::ShouldBuild(head, imports::AnyTags()))
        return false;
    }
    // Everything else is kept, such as assembly, C sources and licence files lying beside the
    // package.
    return true;
  }

  // Copies the regular files of src that match into dst.
  template <typename Match>
  void copyDir(const std::string& dst, const std::string& src, Match match) {
    auto [entries, err] = os::ReadDir(src);
    if (err)
      base::Fatalf("go: %v", err);
    // dst is created even when no file matches, and an existing directory is no error.
    if (error e = os::MkdirAll(dst, 0777))
      base::Fatalf("go: %v", e);
    for (const os::DirEntry& e : entries) {
      // Subdirectories are not entered: those that are needed packages get their own vendorPkg
      // call. Symbolic links are skipped too, not being regular files.
      if (e.IsDir() || !e.Type().IsRegular() || !match(e.Name()))
        continue;
      copyFile(filepath::Join(dst, e.Name()), filepath::Join(src, e.Name()));
    }
  }

  // The metadata of the directories from the package's up to the module root, once per
  // module and destination.
  void copyMetadata(const std::string& modPath, std::string pkg, std::string dst, std::string src) {
    // pkg, dst and src climb one level per round. For module example.com/m and package
    // example.com/m/a/b, round 0 copies nothing, because copyDir has already taken the package's
    // own files; round 1 copies from a, round 2 from the module root, and the walk ends.
    for (int parent = 0;; parent++) {
      // A destination already seen for this module had its parents handled by that earlier walk,
      // so the whole climb can stop here.
      if (!meta.insert({modPath, dst}).second)
        break;
      if (parent > 0)
        copyDir(dst, src, [](const std::string& name) { return matchMetadata(name); });
      // The length test also ends the climb when pkg does not lie under modPath and the two would
      // never be equal.
      if (pkg == modPath || pkg.size() <= modPath.size())
        break;
      pkg = golib::path::Dir(pkg);
      dst = filepath::Dir(dst);
      src = filepath::Dir(src);
    }
  }

  void copyEmbedded(const std::string& pkg, const std::string& dst, const std::string& src) {
    golib::build::Context ctxt = cfg::BuildContext;
    // Build constraints are ignored so that embed patterns in files for other platforms are found
    // as well.
    ctxt.UseAllFiles = true;
    auto [bp, err] = ctxt.ImportDir(src, golib::build::IgnoreVendor);
    if (err) {
      std::shared_ptr<const golib::build::NoGoError> noGo;
      std::shared_ptr<const golib::build::MultiplePackageError> multiple;
      if (golib::errors::As(err, &noGo))
        return;
      // Taking all files together can mix package names, so that error is tolerated and the
      // patterns gathered in bp are still used.
      if (!golib::errors::As(err, &multiple))
        base::Fatalf("internal error: failed to find embedded files of %s: %v\n", pkg, err);
    }
    if (bp.GoFiles.empty() && bp.CgoFiles.empty() && bp.TestGoFiles.empty() &&
        bp.XTestGoFiles.empty() && bp.IgnoredGoFiles.empty())
      return;
    // Patterns from test files count too, although sourceFile leaves the _test.go files themselves
    // out.
    std::vector<std::string> patterns = bp.EmbedPatterns;
    patterns.insert(patterns.end(), bp.TestEmbedPatterns.begin(), bp.TestEmbedPatterns.end());
    patterns.insert(patterns.end(), bp.XTestEmbedPatterns.begin(), bp.XTestEmbedPatterns.end());
    if (patterns.empty())
      return;
    auto [files, eerr] = load::ResolveEmbed(src, patterns);
    if (eerr)
      base::Fatalf("internal error: failed to find embedded files of %s: %v\n", pkg, eerr);
    for (const std::string& f : files) {
      std::string to = filepath::Join(dst, f);
      // An embedded file in the package directory itself was normally copied by copyDir already.
      // One such as static/app.js was not, and needs its subdirectory made first.
      if (copied.count(to))
        continue;
      if (error e = os::MkdirAll(filepath::Dir(to), 0777))
        base::Fatalf("go: %v", e);
      copyFile(to, filepath::Join(src, f));
    }
  }

  void vendorPkg(const module::Version& m, const std::string& pkg,
                 const std::set<std::string>& loaded) {
    // The source is found through the mapped path, but the copy goes under the path as imported.
    // If the mapped path was loaded in its own right, both directories are written, hence the
    // warning.
    std::string realPath = modload::ImportMap(pkg);
    if (!realPath.empty() && realPath != pkg && loaded.count(realPath))
      golib::fmt::Fprintf(os::Stderr(),
                          "warning: %s imported as both %s and %s; making two copies.\n", realPath,
                          realPath, pkg);
    std::string src = modload::PackageDir(realPath.empty() ? pkg : realPath);
    if (src.empty()) {
      golib::fmt::Fprintf(os::Stderr(), "internal error: no pkg for %s -> %s\n", pkg, realPath);
      return;
    }
    std::string dst = filepath::Join(vdir, pkg);
    // copyDir has to come first: it creates dst and fills the copied set that copyEmbedded
    // consults.
    copyDir(dst, src, [&](const std::string& name) { return sourceFile(src, name); });
    copyMetadata(m.Path, pkg, dst, src);
    copyEmbedded(pkg, dst, src);
  }
};

// Builds the heading of a module, for example "# example.com/a v1.2.0 => ../a". An empty r means
// no replacement, and a replacement without a version gets its path alone.
std::string moduleLine(const module::Version& m, const module::Version& r) {
  std::string line = "# " + m.Path;
  if (!m.Version.empty())
    line += " " + m.Version;
  if (!r.Path.empty()) {
    line += " => " + r.Path;
    if (!r.Version.empty())
      line += " " + r.Version;
  }
  return line + "\n";
}

void runVendor(golib::context::Context ctx, base::Command&, std::vector<std::string> args) {
  if (!args.empty())
    base::Fatalf("go: 'go mod vendor' accepts no arguments");
  modload::ForceUseModules = true;
  modload::RootMode = modload::NeedRoot;

  modload::PackageOpts opts;
  opts.Tags = &imports::AnyTags();
  opts.VendorModulesInGOROOTSrc = true;
  opts.ResolveMissingImports = true;
  opts.UseVendorAll = true;
  opts.AllowErrors = vendorE;
  opts.SilenceMissingStdImports = true;
  // Loading comes before the old directory is removed, so a run that ends while loading leaves the
  // previous copy intact.
  modload::LoadPackagesResult res = modload::LoadPackages(ctx, opts, {"all"});

  vendorer v;
  if (vendorO.empty())
    v.vdir = modload::VendorDir();
  else if (filepath::IsAbs(vendorO))
    v.vdir = vendorO;
  else {
    auto [wd, err] = os::Getwd();
    if (err)
      base::Fatalf("go: %v", err);
    v.vdir = filepath::Join(wd, vendorO);
  }
  // Removes the whole target, a directory named by -o included, so that no files of dropped
  // packages survive. A missing directory is no error.
  if (error err = os::RemoveAll(v.vdir))
    base::Fatalf("go: %v", err);

  std::unordered_map<module::Version, std::vector<std::string>> modPkgs;
  std::set<std::string> loaded(res.loadedPackages.begin(), res.loadedPackages.end());
  for (const std::string& p : res.loadedPackages) {
    module::Version m = modload::PackageModule(p);
    // Skips packages that belong to no module and those of the main module, which are not
    // vendored.
    if (m.Path.empty() || (m.Version.empty() && modload::MainModules->Contains(m.Path)))
      continue;
    modPkgs[m].push_back(p);
  }

  // The main module's go version decides the format: 1.13 gets neither extra, 1.14 to 1.16 mark
  // explicit requirements, and from 1.17 the go versions are listed as well.
  std::string goVersion = "v" + modload::MainModules->GoVersion();
  bool includeAllReplacements = false, includeGoVersions = false;
  std::unordered_set<module::Version> isExplicit;
  if (semver::Compare(goVersion, "v1.14") >= 0) {
    includeAllReplacements = true;
    if (auto f = modload::ModFile())
      for (const modfile::Require& r : f->Require) {
        isExplicit.insert(r.Mod);
        // Gives a required module a heading even if it supplies no package; a package list that is
        // already there stays untouched.
        modPkgs.try_emplace(r.Mod);
      }
  }
  if (semver::Compare(goVersion, "v1.17") >= 0) {
    includeGoVersions = true;
    v.goModFilesLeftOut = true;
  }

  std::vector<module::Version> mods;
  for (const auto& [m, _] : modPkgs)
    mods.push_back(m);
  // The map has no fixed order, so sorting here, and the packages below, keeps modules.txt the
  // same from run to run.
  module::Sort(mods);

  std::string buf;
  // Gathers the text of modules.txt and echoes it under -v; the "##" annotations pass false and
  // are never echoed.
  auto emit = [&](const std::string& text, bool verbose) {
    buf += text;
    if (verbose && cfg::BuildV)
      golib::fmt::Fprintf(os::Stderr(), "%s", text);
  };
  std::unordered_set<module::Version> replacedUsed;
  for (const module::Version& m : mods) {
    module::Version r = modload::Replacement(m);
    emit(moduleLine(m, r), true);
    std::string goVer;
    if (includeGoVersions) {
      auto [gv, ok] = modload::goVersionByModule(m);
      // The replacement is asked only when the module itself yields no go version.
      if (!ok && !r.Path.empty())
        std::tie(gv, ok) = modload::goVersionByModule(r);
      if (ok)
        goVer = gv;
    }
    bool explicitReq = isExplicit.count(m) > 0;
    if (explicitReq && !goVer.empty())
      emit("## explicit; go " + goVer + "\n", false);
    else if (explicitReq)
      emit("## explicit\n", false);
    else if (!goVer.empty())
      emit("## go " + goVer + "\n", false);

    std::vector<std::string>& pkgs = modPkgs[m];
    std::sort(pkgs.begin(), pkgs.end());
    if (!pkgs.empty()) {
      replacedUsed.insert(m);
      replacedUsed.insert({m.Path, ""});
    }
    for (const std::string& p : pkgs) {
      emit(p + "\n", true);
      v.vendorPkg(m, p, loaded);
    }
  }

  if (includeAllReplacements)
    if (auto f = modload::ModFile())
      for (const modfile::Replace& r : f->Replace)
        if (!replacedUsed.count(r.Old))
          emit(moduleLine(r.Old, r.New), true);

  // With nothing to list, no directory is created, though the old one is already gone.
  if (buf.empty()) {
    golib::fmt::Fprintf(os::Stderr(), "go: no dependencies to vendor\n");
    return;
  }
  // Needed when modules are listed but no package was copied, since nothing has then recreated the
  // directory.
  if (error err = os::MkdirAll(v.vdir, 0777))
    base::Fatalf("go: %v", err);
  // Written last, so a run that ends during copying leaves no modules.txt behind.
  if (error err = os::WriteFile(filepath::Join(v.vdir, "modules.txt"), buf, 0666))
    base::Fatalf("go: %v", err);
}

} // namespace

void setupVendor() {
  CmdVendor.Run = runVendor;
  base::AddModCommonFlags(CmdVendor.Flag);
  // The -v variable is shared with go mod tidy; runVendor reads it in emit.
  CmdVendor.Flag.BoolVar(&cfg::BuildV, "v", false, "");
  CmdVendor.Flag.BoolVar(&vendorE, "e", false, "");
  CmdVendor.Flag.StringVar(&vendorO, "o", "", "");
}

} // namespace modcmd
