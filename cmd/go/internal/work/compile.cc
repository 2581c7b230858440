// The compile action: one package into OBJDIR/_pkg_.a through the selected toolchain.
#include "cmd/go/internal/work/compile.h"
#include "cmd/go/internal/work/cgo.h"

#include "cmd/go/internal/cfg/cfg.h"
#include "cmd/go/internal/fsys/fsys.h"
#include "cmd/go/internal/modload/modload.h"
#include "cmd/go/internal/work/buildid.h"
#include "cmd/go/internal/work/toolchain.h"
#include "cmd/go/internal/work/vet.h"
#include "golib/encoding/json/json.h"
#include "golib/fmt/fmt.h"
#include "golib/os/os.h"
#include "golib/path/filepath/filepath.h"
#include "golib/strings/strings.h"

#include <map>

namespace work {

using golib::error;
namespace filepath = golib::filepath;
namespace os = golib::os;
namespace strings = golib::strings;

namespace {

// What a compile still has to produce.
enum : int { needBuild = 1, needCgoHdr = 2, needVet = 4, needCompiledGoFiles = 8 };

// The compiler's embed configuration: Patterns maps an embed pattern to the files it matched,
// Files maps a file to its path on disk. Describe registers both fields under the key names that
// appear in the JSON embedConfig produces.
struct embedCfg {
  std::map<std::string, std::vector<std::string>> Patterns;
  std::map<std::string, std::string> Files;

  static constexpr std::string_view GoType = "work.embedCfg";
  static void Describe(golib::reflect::Record<embedCfg>& r) {
    r.Field("Patterns", &embedCfg::Patterns).Field("Files", &embedCfg::Files);
  }
};

// Adds "_gomod_.go" to a main package's Go files: the source that sets the module build
// information at start-up, which only the compiler-driver toolchain needs.
error addModInfoSource(Builder& b, const load::Package* p, const std::string& objdir,
                       std::vector<std::string>& gofiles) {
  if (!cfg::ModulesEnabled || p->Internal.BuildInfo.empty())
    return nullptr;
  std::string prog =
      modload::ModInfoProg(p->Internal.BuildInfo, cfg::BuildToolchainName == "kobgo");
  if (prog.empty())
    return nullptr;
  if (error err = b.writeFile(objdir + "_gomod_.go", prog))
    return err;
  gofiles.push_back(objdir + "_gomod_.go");
  return nullptr;
}

// Whether an assembly file's text holds a Go assembler directive at a line start.
bool hasGoAsmDirective(std::string_view text) {
  // The prefix test covers a directive at the very start of the text, where no newline precedes
  // it; the search covers later lines. An indented directive does not match.
  for (std::string_view directive : {"TEXT", "DATA", "GLOBL"})
    if (strings::HasPrefix(text, directive) ||
        text.find("\n" + std::string(directive)) != std::string_view::npos)
      return true;
  return false;
}

// An empty version or "1.0" passes; any other must appear among the release tags with "go" in
// front. The answer merely decides whether compile adds its note to the tool output.
bool releaseTagAllows(std::string_view version) {
  if (version.empty() || version == "1.0")
    return true;
  for (const std::string& tag : cfg::BuildContext.ReleaseTags)
    if (tag == "go" + std::string(version))
      return true;
  return false;
}

// Whether the cgo export header of a is wanted: an "install header" action triggers it or a
// trigger of it, for a cgo package in a c-archive or c-shared build.
bool needsCgoHdr(const Builder& b, const Action* a) {
  const load::Package* p = a->Package;
  if (b.IsCmdList || !(p->UsesCgo() || p->UsesSwig()) ||
      (cfg::BuildBuildmode != "c-archive" && cfg::BuildBuildmode != "c-shared"))
    return false;
  // The search goes two levels up: the direct triggers of a, then the triggers of those. A header
  // install further away is not seen.
  for (const Action* t1 : a->triggers) {
    if (t1->Mode == "install header")
      return true;
    for (const Action* t2 : t1->triggers)
      if (t2->Mode == "install header")
        return true;
  }
  return false;
}

// Prints the tool output an action saved when the step returns.
struct flushAtReturn {
  Builder& b;
  Action* a;
  // Stays false until buildStep knows that work remains, so its return with nothing left to do
  // skips the flush.
  bool armed = false;
  ~flushAtReturn() {
    if (armed)
      b.flushOutput(a);
  }
};

// When one of the C-family sources or headers has an overlay, copies all of them into the
// object directory, so that the C compiler finds each file and the headers it includes
// side by side; a->nonGoOverlay maps each source to its copy.
error copyNonGoOverlays(Builder& b, Action* a,
                        const std::vector<const std::vector<std::string>*>& lists) {
  const load::Package* p = a->Package;
  bool overlaid = false;
  // One overlaid file in any list is enough to have every list copied; with none, the sources are
  // used where they are.
  for (const auto* list : lists)
    for (const std::string& f : *list)
      overlaid = overlaid || fsys::OverlayPath(absUnlessWork(p->Dir, f)).second;
  if (!overlaid)
    return nullptr;
  for (const auto* list : lists)
    for (const std::string& f : *list) {
      std::string src = absUnlessWork(p->Dir, f);
      // Base drops any directory part, which is what puts the copies side by side. The map key is
      // the path absUnlessWork gives, so a lookup must use that same form.
      std::string dst = a->Objdir + filepath::Base(f);
      if (error err = b.copyFile(dst, fsys::OverlayPath(src).first, 0666, false))
        return err;
      a->nonGoOverlay[src] = dst;
    }
  return nullptr;
}

// Replaces each Go file that has a cover variable by its rewrite in the object directory.
error coverFiles(Builder& b, Action* a, std::vector<std::string>& files) {
  const load::Package* p = a->Package;
  // The loop edits the list in place through f, so later steps pick up the rewritten path without
  // knowing about coverage.
  for (std::string& f : files) {
    std::string sourceFile = f, coverFile, key = f;
    if (strings::HasSuffix(f, ".cgo1.go")) {
      // A file cgo generated keeps its name; its variable is the one of the cgo source.
      std::string base = filepath::Base(f);
      coverFile = a->Objdir + base;
      key = std::string(strings::TrimSuffix(base, ".cgo1.go")) + ".go";
    } else {
      sourceFile = fsys::OverlayPath(absUnlessWork(p->Dir, f)).first;
      // "a.go" becomes "a.cover.go" in the object directory, a name that processOutput recognises
      // when it strips bracketed positions from messages.
      coverFile =
          a->Objdir + std::string(strings::TrimSuffix(filepath::Base(f), ".go")) + ".cover.go";
    }
    // A file without a cover variable, and any test file, keeps its path and is compiled as
    // written.
    auto it = p->Internal.CoverVars.find(key);
    if (it == p->Internal.CoverVars.end() || !it->second || strings::HasSuffix(f, "_test.go"))
      continue;
    if (error err = b.cover(a, coverFile, sourceFile, it->second->Var))
      return err;
    f = coverFile;
  }
  return nullptr;
}

// Works through the bits of need, clearing them as they are met: cached results first, then the
// generated sources (swig, cover, cgo), then the source list and vet configuration, and last the
// archive. A failing step returns its error at once, and a->built is set after everything else has
// succeeded.
error compile(Builder& b, Action* a, int need, bool cached) {
  load::Package* p = a->Package;
  if (cfg::BuildN)
    b.Print("\n#\n# " + p->ImportPath + "\n#\n\n");
  if (cfg::BuildV)
    b.Print(p->ImportPath + "\n");
  // Listing packages must not fail on a binary-only package, so there it is just marked stale; a
  // real build gets the same reason as an error.
  if (p->BinaryOnly) {
    p->Stale = true;
    p->StaleReason = "binary-only packages are no longer supported";
    if (b.IsCmdList)
      return nullptr;
    return golib::errors::New(p->StaleReason);
  }
  std::string objdir = a->Objdir;
  if (error err = b.Mkdir(objdir))
    return err;
  // The load functions return an error, so a null result means the cached copy was found and the
  // bit can go. A miss leaves the bit set and the header is produced below.
  if (cached && (need & needCgoHdr) && !b.loadCachedCgoHdr(a))
    need &= ~needCgoHdr;
  // The cached vet configuration is tried when vet is the sole remaining need. With any other bit
  // set the sources are prepared anyway, and the configuration is built from them further down.
  if (need == needVet && !b.loadCachedVet(a))
    need &= ~needVet;
  if (need == 0)
    return nullptr;
  if (!a->Target.empty())
    if (error err = b.Mkdir(filepath::Dir(a->Target)))
      return err;

  // Copies, because swig, cover and cgo add, replace and remove entries; the package's own lists
  // must stay as loaded.
  std::vector<std::string> gofiles = p->GoFiles, cgofiles = p->CgoFiles, cfiles = p->CFiles,
                           sfiles = p->SFiles, cxxfiles = p->CXXFiles;
  pkgConfigFlags pc;
  if (p->UsesCgo() || p->UsesSwig()) {
    pc = b.getPkgConfigFlags(p);
    if (pc.err)
      return pc.err;
  }
  // Runs before swig appends its outputs, so just the package's own files are checked for
  // overlays.
  if (error err = copyNonGoOverlays(b, a, {&cfiles, &sfiles, &cxxfiles, &p->HFiles, &p->FFiles}))
    return err;
  if (p->UsesSwig()) {
    swigOutputs sw = b.swig(a, p, objdir, pc.cflags);
    if (sw.err)
      return sw.err;
    // The Go files swig writes are cgo sources themselves, so they join cgofiles and have to be
    // there before cgo runs.
    append(cgofiles, sw.outGo);
    append(cfiles, sw.outC);
    append(cxxfiles, sw.outCXX);
  }
  // Coverage comes before cgo, so that cgo translates the instrumented sources.
  if (!p->Internal.CoverMode.empty()) {
    if (error err = coverFiles(b, a, gofiles))
      return err;
    if (error err = coverFiles(b, a, cgofiles))
      return err;
  }

  std::vector<std::string> cgoObjects;
  if (p->UsesCgo() || p->UsesSwig()) {
    // With cgo the C compiler builds the package's C and assembly files; Go assembly
    // cannot be mixed in.
    std::vector<std::string> gccfiles = cfiles, keptS;
    // The C files now belong to cgo, which returns their objects in outObj. Left in the list, they
    // would be compiled a second time by the tc.cc loop.
    cfiles.clear();
    for (const std::string& s : sfiles) {
      // In the standard runtime/cgo package, assembly files without the "kob_" prefix stay with
      // the toolchain's assembler, and the prefixed ones go to the C compiler.
      if (p->Standard && p->ImportPath == "runtime/cgo" && !strings::HasPrefix(s, "kob_")) {
        keptS.push_back(s);
        continue;
      }
      if (!(p->Standard && p->ImportPath == "runtime/cgo")) {
        // Read through the overlay, so the check sees the text that will really be built.
        auto [text, err] = os::ReadFile(fsys::OverlayPath(absUnlessWork(p->Dir, s)).first);
        if (err)
          return err;
        if (hasGoAsmDirective(text))
          return golib::fmt::Errorf("package using cgo has Go assembly file %s", s);
      }
      gccfiles.push_back(s);
    }
    // Empty for every package but runtime/cgo, which also turns off the symabis and assembler
    // steps below.
    sfiles = keptS;
    cgoOutputs out =
        b.cgo(a, base::Tool("cgo"), objdir, pc.cflags, pc.ldflags, absUnlessWork(p->Dir, cgofiles),
              gccfiles, cxxfiles, p->MFiles, p->FFiles);
    if (out.err)
      return out.err;
    cxxfiles.clear();
    append(gofiles, out.outGo);
    cgoObjects = out.outObj;
    if (cfg::BuildToolchainName == "kobgo")
      cgoObjects.push_back(objdir + "_cgo_flags");
  }

  // What the compile hands on, for go list -compiled and for vet, also from the cache.
  if (need & needCgoHdr)
    b.cacheCgoHdr(a);
  // Taken after cgo and before addModInfoSource: vet and go list see the generated cgo sources but
  // not "_gomod_.go".
  std::vector<std::string> srcfiles = gofiles;
  append(srcfiles, sfiles);
  append(srcfiles, cfiles);
  append(srcfiles, cxxfiles);
  b.cacheSrcFiles(a, srcfiles);
  if (need & needVet) {
    a->vetCfg = buildVetConfig(a, srcfiles);
    need &= ~needVet;
  }
  if (need & needCompiledGoFiles) {
    // With -n no tool has run, so the list is used directly rather than read back from the cache.
    if (cfg::BuildN)
      p->CompiledGoFiles = srcfiles;
    else if (error err = b.loadCachedSrcFiles(a))
      return golib::fmt::Errorf("loading compiled Go files from cache: %w", err);
    need &= ~needCompiledGoFiles;
  }
  // Requests for just a header, vet or the file list end here, without running the compiler.
  if (!(need & needBuild))
    return nullptr;

  if (error err = addModInfoSource(b, p, objdir, gofiles))
    return err;
  auto [embedcfg, eerr] = embedConfig(p);
  if (eerr)
    return eerr;

  toolchain& tc = *BuildToolchain;
  std::string archive = objdir + "_pkg_.a";
  std::string symabis;
  // The compiler has to know the ABIs of functions defined in assembly, so this pass over the
  // assembly files precedes tc.gc, while the assembling itself comes later.
  if (!sfiles.empty()) {
    auto [s, err] = tc.symabis(b, a, sfiles);
    if (err)
      return err;
    symabis = s;
  }
  gcResult r =
      tc.gc(b, a, archive, compileImportcfg(a), embedcfg, symabis, !sfiles.empty(), gofiles);
  // Output can accompany a successful compile too, and is shown either way. On failure
  // errPrintedOutput takes the place of r.err, so the same message is not reported twice.
  if (!r.output.empty()) {
    std::string out = b.processOutput(r.output);
    if (p->Module && !releaseTagAllows(p->Module->GoVersion))
      out += "note: module requires Go " + p->Module->GoVersion + "\n";
    b.showOutput(a, p->Dir, p->Desc(), out);
    if (r.err)
      return errPrintedOutput;
  }
  if (r.err)
    return r.err;
  std::vector<std::string> objects;
  // A toolchain that wrote a separate object has it packed first; one that wrote the archive
  // directly adds nothing here.
  if (r.ofile != archive)
    objects.push_back(r.ofile);

  // The aliases must exist before the C and assembly steps, whose sources may include
  // "defs_GOOS_GOARCH.h" on any target. The copy is forced, so an existing file of that name is
  // replaced.
  for (const std::string& h : p->HFiles) {
    std::string alias = headerAlias(h, cfg::Goos, cfg::Goarch);
    if (!alias.empty())
      if (error err = b.copyFile(objdir + alias, filepath::Join({p->Dir, h}), 0666, true))
        return err;
  }
  // Reached with entries just for packages without cgo; "x.c" gives "x.o" in the object directory.
  for (const std::string& c : cfiles) {
    std::string ofile = objdir + std::string(strings::TrimSuffix(c, ".c")) + ".o";
    if (error err = tc.cc(b, a, ofile, c))
      return err;
    objects.push_back(ofile);
  }
  if (!sfiles.empty()) {
    auto [ofiles, err] = tc.asm_(b, a, sfiles);
    if (err)
      return err;
    append(objects, ofiles);
  }
  // The build ID goes into a small generated assembly file whose object is packed with the others.
  if (!a->BuildID().empty() && cfg::BuildToolchainName == "kobgo" && buildIDSectionSystem()) {
    auto [sfile, err] = b.kobgoBuildIDFile(a);
    if (err)
      return err;
    auto [idfiles, ierr] = tc.asm_(b, a, {sfile});
    if (ierr)
      return ierr;
    append(objects, idfiles);
  }
  append(objects, cgoObjects);
  for (const std::string& syso : p->SysoFiles)
    objects.push_back(filepath::Join({p->Dir, syso}));
  // With no extra objects the archive is already complete. A separate compiler object makes the
  // list non-empty, so in that case pack does run.
  if (!objects.empty())
    if (error err = tc.pack(b, a, archive, objects))
      return err;
  // Comes after pack, since it has to work on the archive with its final members; packing
  // afterwards would change the file again.
  if (error err = b.updateBuildID(a, archive, true))
    return err;
  a->built = archive;
  return nullptr;
}

} // namespace

bool buildIDSectionSystem() {
  for (const char* goos : {"aix", "android", "dragonfly", "freebsd", "illumos", "linux", "netbsd",
                           "openbsd", "solaris"})
    if (cfg::Goos == goos)
      return true;
  return false;
}

std::string compileImportcfg(const Action* a) {
  const load::Package* p = a->Package;
  std::string cfg = "# import config\n";
  // An import "x/y" resolved to "vendor/x/y" gives "importmap x/y=vendor/x/y"; an import that maps
  // to itself needs no line.
  for (const auto& [written, resolved] : p->ImportMap)
    if (written != resolved)
      cfg += golib::fmt::Sprintf("importmap %s=%s\n", written, resolved);
  // Dependencies without a package, an import path or a built file have nothing to point the
  // compiler at, and "kobgo stdlib" actions are left out as well.
  for (const Action* d : a->Deps)
    if (d->Package && !d->Package->ImportPath.empty() && !d->BuiltTarget().empty() &&
        d->Mode != "kobgo stdlib")
      cfg += golib::fmt::Sprintf("packagefile %s=%s\n", d->Package->ImportPath, d->BuiltTarget());
  return cfg;
}

golib::Result<std::string> embedConfig(const load::Package* p) {
  if (p->Internal.Embed.empty())
    return {std::string(), nullptr};
  embedCfg ec;
  ec.Patterns = p->Internal.Embed;
  // Patterns name files relative to the package, so Files supplies the joined path under which
  // each one can be opened.
  for (const std::string& file : p->EmbedFiles)
    ec.Files[file] = filepath::Join({p->Dir, file});
  auto [js, err] = golib::json::MarshalIndent(ec, "", "\t");
  if (err)
    return {std::string(), golib::fmt::Errorf("marshal embedcfg: %v", err)};
  return {js, nullptr};
}

std::string headerAlias(std::string_view name, std::string_view goos, std::string_view goarch) {
  std::string ext(filepath::Ext(name));
  std::string_view stem = name.substr(0, name.size() - ext.size());
  std::string osArch = "_" + std::string(goos) + "_" + std::string(goarch);
  std::string arch = "_" + std::string(goarch), sys = "_" + std::string(goos);
  // The longest suffix is tried first: were the architecture tested before the pair,
  // "defs_linux_ppc64le.h" would give "defs_linux_GOARCH.h". The leading underscore is part of the
  // match, so "linux.h" has no alias.
  for (const auto& [suffix, repl] : {std::pair<std::string, std::string>{osArch, "_GOOS_GOARCH"},
                                     {arch, "_GOARCH"},
                                     {sys, "_GOOS"}})
    if (strings::HasSuffix(stem, suffix))
      return std::string(stem.substr(0, stem.size() - suffix.size())) + repl + std::string(ext);
  return "";
}

error Builder::cover(Action* a, std::string_view dst, std::string_view src,
                     std::string_view varName) {
  // Starts from a copy of the -toolexec words, so that the cover tool runs under that wrapper and
  // the global setting is not extended.
  std::vector<std::string> cmd = cfg::BuildToolexec;
  append(cmd, {base::Tool("cover"), "-mode", a->Package->Internal.CoverMode, "-var",
               std::string(varName), "-o", std::string(dst), std::string(src)});
  return run(a, a->Package->Dir, "cover " + a->Package->ImportPath, {}, cmd);
}

// Collects what is wanted in need, strikes out what the cache can supply, and calls compile for
// the rest. Binary-only packages skip the cache and go straight to compile, which reports them.
error buildStep(Builder& b, golib::context::Context, Action& a) {
  load::Package* p = a.Package;
  int need = 0;
  if ((!b.IsCmdList && a.needBuild) || b.NeedExport)
    need |= needBuild;
  if (needsCgoHdr(b, &a))
    need |= needCgoHdr;
  if (a.needVet)
    need |= needVet;
  if (b.NeedCompiledGoFiles)
    need |= needCompiledGoFiles;

  flushAtReturn flush{b, &a};
  bool cached = false;
  if (!p->BinaryOnly) {
    if (b.useCache(&a, b.buildActionID(&a), p->Target)) {
      cached = true;
      // Gives the action an empty output buffer in place of none, so showOutput saves later
      // messages there instead of printing them; flush prints them on return.
      a.output = std::string();
      need &= ~needBuild;
      if (b.NeedExport) {
        p->Export = a.built;
        p->BuildID = a.buildID;
      }
    }
    // Needs no compile when the cached list loads, so a go list request can often end at the next
    // test.
    if ((need & needCompiledGoFiles) && !b.loadCachedSrcFiles(&a))
      need &= ~needCompiledGoFiles;
    if (need == 0)
      return nullptr;
    flush.armed = true;
  }
  error err = compile(b, &a, need, cached);
  // errPrintedOutput is recognised by comparison, so it is passed on unwrapped; adding the import
  // path would make it look like a new error to print.
  if (!err || err == errPrintedOutput)
    return err;
  err = golib::fmt::Errorf("go build %s: %v", p->ImportPath, err);
  // For go list the failure is also stored on the package, unless an earlier error is already
  // there.
  if (b.IsCmdList && b.NeedError && !p->Error) {
    auto pe = std::make_shared<load::PackageError>();
    pe->Err = err;
    p->Error = pe;
  }
  return err;
}

} // namespace work
