// The action graph beyond single compiles: links with everything below the main package,
// vet, the installed cgo headers, and shared libraries (-buildmode=shared, -linkshared).
#include "cmd/go/internal/work/action.h"

#include "cmd/go/internal/base/base.h"
#include "cmd/go/internal/cfg/cfg.h"
#include "cmd/go/internal/fsys/fsys.h"
#include "cmd/go/internal/load/flag.h"
#include "cmd/go/internal/load/load.h"
#include "cmd/go/internal/search/search.h"
#include "golib/debug/elf/elf.h"
#include "golib/debug/xcoff/xcoff.h"
#include "golib/fmt/fmt.h"
#include "golib/os/os.h"
#include "golib/path/filepath/filepath.h"
#include "golib/strings/strings.h"

#include <set>

namespace work {

using golib::error;
namespace filepath = golib::filepath;
namespace strings = golib::strings;

// The part before the first slash: "a/b/c/d" gives "a". With no slash, find returns npos and
// substr keeps the whole ID.
std::string Action::BuildActionID() const {
  return buildID.substr(0, buildID.find('/'));
}

// The part after the last slash, so "a/b/c/d" gives "d"; an ID without a slash comes back whole.
std::string Action::BuildContentID() const {
  size_t i = buildID.rfind('/');
  return i == std::string::npos ? buildID : buildID.substr(i + 1);
}

// Builds a list of "from=>to" entries separated by semicolons, ending with one that maps the
// object directory to nothing. Package must be set. For a package in /src/p with import path m/p,
// -trimpath, no module version and no overlay, the result is "/src/p=>m/p;/work/b001=>".
std::string Action::trimpath() const {
  std::string objdir = Objdir;
  // Objdir ends in a separator, which is dropped here; the size test keeps a bare "/" from
  // becoming an empty prefix.
  if (objdir.size() > 1 && objdir.back() == '/')
    objdir.pop_back();
  std::string rewrite;
  std::string rewriteDir = Package->Dir;
  if (cfg::BuildTrimpath) {
    std::string importPath = Package->Internal.OrigImportPath.empty()
                                 ? Package->ImportPath
                                 : Package->Internal.OrigImportPath;
    if (const auto& m = Package->Module; m && !m->Version.empty())
      rewriteDir =
          m->Path + "@" + m->Version + std::string(strings::TrimPrefix(importPath, m->Path));
    else
      rewriteDir = importPath;
    rewrite += Package->Dir + "=>" + rewriteDir + ";";
  }
  // Overlaid files must still be reported under their original names. Without -trimpath,
  // rewriteDir is still the package directory, so these entries lead back to the real source path.
  if (!fsys::OverlayFile.empty()) {
    std::set<std::string> cgoFiles(Package->CgoFiles.begin(), Package->CgoFiles.end());
    std::string cgoRewrites;
    bool hasCgoOverlay = false;
    for (const std::string& filename : Package->AllFiles()) {
      std::string path =
          filepath::IsAbs(filename) ? filename : filepath::Join(Package->Dir, filename);
      std::string base = filepath::Base(path);
      bool isGo = strings::HasSuffix(filename, ".go") || strings::HasSuffix(filename, ".s");
      // Plain .go and .s files are mapped from their overlay path. Cgo files and other sources are
      // mapped from the object directory, where their copies are.
      bool isCgo = cgoFiles.count(filename) > 0 || !isGo;
      auto [overlayPath, isOverlay] = fsys::OverlayPath(path);
      if (isCgo && isOverlay)
        hasCgoOverlay = true;
      if (!isCgo && isOverlay)
        rewrite += overlayPath + "=>" + filepath::Join(rewriteDir, base) + ";";
      else if (isCgo && filepath::Dir(path) == Package->Dir)
        cgoRewrites += filepath::Join(objdir, base) + "=>" + filepath::Join(rewriteDir, base) + ";";
    }
    // One overlaid cgo or non-Go file brings in the entries of every such file lying directly in
    // the package directory; with none overlaid, the collected entries are dropped.
    if (hasCgoOverlay)
      rewrite += cgoRewrites;
  }
  // The bare object directory goes last, after the longer entries for single files inside it.
  return rewrite + objdir + "=>";
}

Action* Builder::AutoAction(BuildMode mode, BuildMode depMode, load::Package* p) {
  if (p->Name == "main")
    return LinkAction(mode, depMode, p);
  return CompileAction(mode, depMode, p);
}

// The link node is memoised by package alone, so depMode matters only on the first call for p.
// Installing wraps that shared node outside the memo, which lets a build and an install request
// use the same link.
Action* Builder::LinkAction(BuildMode mode, BuildMode depMode, load::Package* p) {
  Action* a = cacheAction("link", p, [&] {
    Action* a1 = CompileAction(ModeBuild, depMode, p);
    Action* n = newAction();
    n->Mode = "link";
    n->Package = p;
    n->Func = linkFunc;
    n->Deps = {a1};
    n->Objdir = a1->Objdir;
    // An explicit executable name wins, then the target's file name for a C shared library on
    // darwin or windows, then a.out, as in b001/exe/a.out below the work directory.
    std::string name = "a.out";
    if (!p->Internal.ExeName.empty())
      name = p->Internal.ExeName;
    else if ((cfg::Goos == "darwin" || cfg::Goos == "windows") &&
             cfg::BuildBuildmode == "c-shared" && !p->Target.empty())
      name = filepath::Base(p->Target);
    n->Target = n->Objdir + filepath::Join("exe", name) + cfg::ExeSuffix;
    n->built = n->Target;
    addTransitiveLinkDeps(n, a1, "");
    // The main package compiles only after everything else that goes into the link.
    Action* nop = newAction();
    // The copy starts after Deps[0], which is a1 itself: including it would make a cycle from a1
    // to the nop and back. It also has to follow addTransitiveLinkDeps, which fills the rest of
    // the list.
    nop->Mode = "nop";
    nop->Deps.assign(n->Deps.begin() + 1, n->Deps.end());
    a1->Deps.push_back(nop);
    return n;
  });
  if (mode == ModeInstall || mode == ModeBuggyInstall)
    a = installAction(a, mode);
  return a;
}

// Walks the graph breadth-first from a1, adding each import path once. The action a1 is not added
// here; the caller has already put it in a->Deps.
void Builder::addTransitiveLinkDeps(Action* a, Action* a1, std::string_view shlib) {
  std::vector<Action*> workq{a1};
  std::set<std::string, std::less<>> haveDep;
  // Keeps a1's own package from being added a second time. A group action has no package, so
  // everything directly below it is added.
  if (a1->Package)
    haveDep.insert(a1->Package->ImportPath);
  for (size_t i = 0; i < workq.size(); i++) {
    for (Action* a2 : workq[i]->Deps) {
      // The insert comes last in the condition, so an action of another mode does not use up the
      // import path of a real build.
      if (!a2->Package || (a2->Mode != "build-install" && a2->Mode != "build") ||
          !haveDep.insert(a2->Package->ImportPath).second)
        continue;
      a->Deps.push_back(a2);
      // The link depends on the install action, but the walk continues from the build beneath it,
      // its first dependency, to reach the imports.
      workq.push_back(a2->Mode == "build-install" ? a2->Deps.at(0) : a2);
    }
  }
  if (!cfg::BuildLinkshared)
    return;
  // Seeding with shlib stops a library under construction from depending on itself. Libraries are
  // compared by file name, without their directory.
  std::set<std::string, std::less<>> haveShlib{std::string(shlib)};
  // Index loop: the libraries join the list being walked.
  for (size_t i = 0; i < a->Deps.size(); i++) {
    load::Package* p = a->Deps[i]->Package;
    if (!p || p->Shlib.empty() || !haveShlib.insert(filepath::Base(p->Shlib)).second)
      continue;
    a->Deps.push_back(linkSharedAction(ModeInstall, ModeInstall, p->Shlib, nullptr));
  }
}

// The node is shared with packages that import p and starts as facts-only. Clearing the flag here
// turns it into a full vet, and later calls to vetAction leave it that way, so the order of
// requests does not matter.
Action* Builder::VetAction(BuildMode mode, BuildMode depMode, load::Package* p) {
  Action* a = vetAction(mode, depMode, p);
  a->VetxOnly = false;
  return a;
}

Action* Builder::vetAction(BuildMode mode, BuildMode depMode, load::Package* p) {
  return cacheAction("vet", p, [&] {
    Action* a1 = CompileAction(BuildMode(mode | ModeVetOnly), depMode, p);
    // The vet tool prints through fmt, so it is built for every vetted package.
    load::ImportStack stk;
    stk.Push("vet");
    load::Package* pfmt = load::LoadImportWithFlags("fmt", p->Dir, p, &stk, {}, 0);
    stk.Pop();
    Action* aFmt = CompileAction(ModeBuild, depMode, pfmt);
    std::vector<Action*> deps;
    // Deps[0] has to be the compile itself, because needVet is set on it below. For a buggy
    // install, a1 is the installing action and the compile is its first dependency.
    if (a1->buggyInstall)
      deps = {a1->Deps.at(0), aFmt, a1};
    else
      deps = {a1, aFmt};
    for (load::Package* p1 : p->Internal.Imports)
      deps.push_back(vetAction(mode, depMode, p1));
    Action* n = newAction();
    n->Mode = "vet";
    n->Package = p;
    n->Deps = std::move(deps);
    n->Objdir = a1->Objdir;
    n->VetxOnly = true;
    n->IgnoreFail = true;
    // When a1 has nothing to run, the vet node gets no function either and only ties its
    // dependencies together.
    if (a1->Func) {
      n->Deps[0]->needVet = true;
      n->Func = vetFunc;
    }
    return n;
  });
}

// Does nothing unless the package uses cgo and a C archive or C shared library is being built. The
// header becomes a dependency of a, which therefore waits for it; a must already have its build as
// Deps[0].
void Builder::addInstallHeaderAction(Action* a) {
  load::Package* p = a->Package;
  if (!p || !p->UsesCgo() ||
      (cfg::BuildBuildmode != "c-archive" && cfg::BuildBuildmode != "c-shared"))
    return;
  // The extension is replaced, so /out/libx.so gives /out/libx.h; under kobgo without -o the name
  // becomes /out/x.h.
  std::string hdrTarget =
      a->Target.substr(0, a->Target.size() - filepath::Ext(a->Target).size()) + ".h";
  if (cfg::BuildToolchainName == "kobgo" && cfg::BuildO.empty()) {
    // The driver's archives are named lib*.a; the header is not.
    auto [dir, file] = filepath::Split(hdrTarget);
    hdrTarget = filepath::Join(dir, strings::TrimPrefix(file, "lib"));
  }
  Action* ah = newAction();
  ah->Mode = "install header";
  ah->Package = p;
  ah->Deps = {a->Deps.at(0)};
  ah->Func = installHeaderFunc;
  ah->Objdir = a->Deps[0]->Objdir;
  ah->Target = hdrTarget;
  a->Deps.push_back(ah);
}

namespace {

// Meta packages name the library by themselves: std gives libstd.so, and std with cmd gives
// libstd,cmd.so. Otherwise a lone "a/b/..." gives liba-b.so, and other arguments give the
// packages' import paths joined by commas, slashes turned into dashes.
golib::Result<std::string> libname(const std::vector<std::string>& args,
                                   const std::vector<load::Package*>& pkgs) {
  std::string name;
  auto appendName = [&name](std::string_view arg) {
    name = name.empty() ? std::string(arg) : name + "," + std::string(arg);
  };
  bool haveNonMeta = false;
  for (const std::string& arg : args) {
    if (search::IsMetaPackage(arg))
      appendName(arg);
    else
      haveNonMeta = true;
  }
  if (name.empty()) {
    if (args.size() == 1 && strings::HasSuffix(args[0], "/...")) {
      std::string arg(strings::TrimSuffix(args[0], "/..."));
      if (golib::build::IsLocalImport(arg)) {
        // A relative pattern is replaced by the directory's import path when one is found, so
        // "./foo/..." in module m gives libm-foo.so.
        auto [bp, err] =
            cfg::BuildContext.ImportDir(filepath::Join(base::Cwd(), arg), golib::build::FindOnly);
        if (!bp.ImportPath.empty() && bp.ImportPath != ".")
          arg = bp.ImportPath;
      }
      appendName(strings::ReplaceAll(arg, "/", "-"));
    } else {
      for (const load::Package* p : pkgs)
        appendName(strings::ReplaceAll(p->ImportPath, "/", "-"));
    }
  } else if (haveNonMeta) {
    return {"", golib::errors::New("mixing of meta and non-meta packages is not allowed")};
  }
  return {"lib" + name + ".so", nullptr};
}

// The packages the compiler driver recorded in a library's ".go_export" section, one
// "pkgpath PATH;" line each; the library is ELF or, on aix, XCOFF.
std::vector<std::string> kobgoExportedPackages(const std::string& shlibpath) {
  // The section data is only a view, so the opened file is held at function scope until the paths
  // have been copied out.
  std::unique_ptr<golib::elf::File> ef;
  std::unique_ptr<golib::xcoff::File> xf;
  golib::Result<std::string_view> data{{}, nullptr};
  if (auto [f, err] = golib::elf::Open(shlibpath); !err) {
    ef = std::move(f);
    data = ef->SectionData(".go_export");
  } else if (auto [x, xerr] = golib::xcoff::Open(shlibpath); !xerr) {
    xf = std::move(x);
    const golib::xcoff::Section* sec = xf->SectionByName(".go_export");
    data = sec ? xf->SectionData(*sec)
               : golib::Result<std::string_view>{{}, golib::errors::New("no .go_export section")};
  } else {
    base::Fatalf("go: reading shared library %s: %v", shlibpath, err);
  }
  if (data.err)
    base::Fatalf("go: reading shared library %s: %v", shlibpath, data.err);
  std::vector<std::string> paths;
  for (std::string_view line : strings::Split(data.value, "\n")) {
    line = strings::TrimSpace(line);
    // Nine characters go: the eight of "pkgpath " and the semicolon. "pkgpath a/b;" is 12 long, so
    // 3 remain: "a/b".
    if (strings::HasPrefix(line, "pkgpath ") && strings::HasSuffix(line, ";"))
      paths.emplace_back(line.substr(8, line.size() - 9));
  }
  return paths;
}

// The import paths of the packages an existing shared library holds.
std::vector<std::string> readpkglist(const std::string& shlibpath) {
  if (cfg::BuildToolchainName == "kobgo")
    return kobgoExportedPackages(shlibpath);
  auto [f, err] = golib::elf::Open(shlibpath);
  if (err)
    base::Fatalf("readELFNote failed: %v", err);
  auto [notes, nerr] = f->SectionNotes();
  if (nerr)
    base::Fatalf("readELFNote failed: %v", nerr);
  std::vector<std::string> paths;
  for (const golib::elf::Note& n : notes) {
    // The note name may carry a trailing NUL. The explicit length of 1 is needed because a view
    // made from the bare literal "\0" would be empty and trim nothing.
    if (strings::TrimSuffix(n.Name, std::string_view("\0", 1)) != "Go" || n.Type != 1)
      continue;
    for (std::string_view line : strings::Split(n.Desc, "\n"))
      if (!line.empty())
        paths.emplace_back(line);
  }
  return paths;
}

} // namespace

Action* Builder::buildmodeShared(BuildMode mode, BuildMode depMode,
                                 const std::vector<std::string>& args,
                                 const std::vector<load::Package*>& pkgs, Action* a1) {
  auto [name, err] = libname(args, pkgs);
  if (err)
    base::Fatalf("%v", err);
  return linkSharedAction(mode, depMode, name, a1);
}

// Both the build and the install node are memoised by the library's file name, so paths that
// differ only in directory share them. On a hit, a1 is ignored.
Action* Builder::linkSharedAction(BuildMode mode, BuildMode depMode, std::string_view shlibPath,
                                  Action* a1) {
  std::string fullShlib(shlibPath);
  std::string shlib = filepath::Base(fullShlib);
  Action* a = cacheAction("build-shlib " + shlib, nullptr, [&] {
    if (!a1) {
      a1 = newAction();
      a1->Mode = "shlib packages";
      for (const std::string& path : readpkglist(fullShlib)) {
        load::ImportStack stk;
        load::Package* p = load::LoadImportWithFlags(path, base::Cwd(), nullptr, &stk, {}, 0);
        a1->Deps.push_back(CompileAction(mode, depMode, p));
      }
    }
    // A record that only carries the command line's linker flags.
    packages_.push_back(std::make_unique<load::Package>());
    // Actions hold plain pointers, so the builder owns this record; the pointer stays valid when
    // packages_ grows.
    load::Package* p = packages_.back().get();
    p->Internal.CmdlinePkg = true;
    p->Internal.Ldflags = load::BuildLdflags.For(p);
    p->Internal.Kobgoflags = load::BuildKobgoflags.For(p);
    Action* n = newAction();
    n->Mode = "go build -buildmode=shared";
    n->Package = p;
    n->Objdir = NewObjdir();
    n->Func = linkSharedFunc;
    n->Deps = {a1};
    n->Target = filepath::Join(n->Objdir, shlib);
    if (cfg::BuildToolchainName != "kobgo") {
      // Adds pkg to the direct dependencies of an action unless it is already there; a package
      // that fails to load ends the command.
      auto add = [&](Action* into, const std::string& pkg, bool force) {
        for (Action* a2 : into->Deps)
          if (a2->Package && a2->Package->ImportPath == pkg)
            return;
        load::ImportStack stk;
        load::Package* p1 = load::LoadImportWithFlags(pkg, base::Cwd(), nullptr, &stk, {}, 0);
        if (p1->Error)
          base::Fatalf("load %s: %v", pkg, p1->Error->Error());
        if (force || p1->Shlib.empty() || filepath::Base(p1->Shlib) == pkg)
          into->Deps.push_back(CompileAction(depMode, depMode, p1));
      };
      add(a1, "runtime/cgo", false);
      if (cfg::Goarch == "arm")
        add(a1, "math", false);
      // The linker's own needs hang on the link, not on a1, whose list is taken below as the
      // packages to install.
      for (const std::string& dep : load::LinkerDeps(nullptr))
        add(n, dep, true);
    }
    // Runs after the additions to a1, so that their imports are followed too.
    addTransitiveLinkDeps(n, a1, shlib);
    return n;
  });

  if ((mode != ModeInstall && mode != ModeBuggyInstall) || !a->Func)
    return a;
  Action* buildAction = a;
  return cacheAction("install-shlib " + shlib, nullptr, [&] {
    const std::vector<Action*>& pkgs = buildAction->Deps.at(0)->Deps;
    std::string pkgDir;
    const load::Package* first = nullptr;
    // The library is installed in one place, so its packages must agree on one target root. A
    // package without build information counts as having an empty root.
    for (Action* a2 : pkgs) {
      if (!a2->Package)
        continue;
      const std::string& dir =
          a2->Package->Internal.Build ? a2->Package->Internal.Build->PkgTargetRoot : "";
      if (!first) {
        first = a2->Package;
        pkgDir = dir;
      } else if (dir != pkgDir) {
        base::Fatalf("installing shared library: cannot use packages %s and %s from different "
                     "roots %s and %s",
                     first->ImportPath, a2->Package->ImportPath, pkgDir, dir);
      }
    }
    if (cfg::BuildToolchainName == "kobgo")
      pkgDir = filepath::Join(pkgDir, "shlibs");
    Action* n = newAction();
    n->Mode = "go install -buildmode=shared";
    n->Objdir = buildAction->Objdir;
    n->Func = installFunc;
    n->Deps = {buildAction};
    n->Target = filepath::Join(pkgDir, shlib);
    // Each package with an install target also gets a name file beside it: /pkg/fmt.a leads to
    // /pkg/fmt.shlibname. These wait for the library build, and the install waits for them.
    for (Action* a2 : pkgs) {
      load::Package* p = a2->Package;
      if (!p || p->Target.empty())
        continue;
      Action* name = newAction();
      name->Mode = "shlibname";
      name->Package = p;
      name->Func = shlibnameFunc;
      name->Target = std::string(strings::TrimSuffix(p->Target, ".a")) + ".shlibname";
      name->Deps = {buildAction};
      n->Deps.push_back(name);
    }
    return n;
  });
}

} // namespace work
