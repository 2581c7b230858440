// go-build-tool [build flags] [-o FILE] [-vet] [-compiled] [-cover MODE] [-summary] PATTERN...
// go-build-tool -readid FILE...
// Loads the patterns in GOPATH mode, makes the action graph the go command would (a link for
// each main package, a compile for each other one; with -vet the vet actions instead) and
// runs it with the builder: -n prints the commands, -x prints and runs them. The compile and
// link steps here are small ones that call the selected toolchain the way the real steps do:
// the action ID and the cache first (a current target or a cache entry skips the step), an
// import configuration of the dependencies' archives, SWIG and cgo for a package that uses
// them, gc, the assembler (with the build-ID file under the compiler driver) and pack for a
// package; ld with a link configuration for a command, whose result -o copies to FILE; then
// the build ID stamped into the result.
// -vet, -compiled and -cover compile with the go command's own compile step instead:
// -compiled asks it for the compiled files, printed afterwards one package a line
// ("PATH: FILE..."), and -cover MODE compiles the command-line packages with coverage
// counters in MODE (a variable GoCover_N per Go and cgo file).
// -summary prints each action of the graph afterwards with its target and its package's
// install target and stale reason (what go list would show). -readid prints the build ID
// each FILE records. The exit status is the builder's.
#include "cmd/go/internal/base/base.h"
#include "cmd/go/internal/cfg/cfg.h"
#include "cmd/go/internal/load/load.h"
#include "cmd/go/internal/work/action.h"
#include "cmd/go/internal/work/cgo.h"
#include "cmd/go/internal/work/compile.h"
#include "cmd/go/internal/work/init.h"
#include "cmd/go/internal/work/toolchain.h"
#include "cmd/internal/buildid/buildid.h"
#include "golib/fmt/fmt.h"
#include "golib/os/os.h"
#include "golib/path/filepath/filepath.h"

#include <set>
#include <string>
#include <vector>

namespace {

using golib::error;
namespace os = golib::os;
namespace filepath = golib::filepath;

// The packages a compile or link reads, as "packagefile path=archive" lines.
std::string importConfig(const std::vector<work::Action*>& deps) {
  std::string cfg = "# import config\n";
  for (const work::Action* d : deps)
    if (d->Package && !d->BuiltTarget().empty() && d->Mode != "kobgo stdlib")
      cfg += golib::fmt::Sprintf("packagefile %s=%s\n", d->Package->ImportPath, d->BuiltTarget());
  return cfg;
}

// Prints the tool output an action saved when the step returns.
struct flushAtReturn {
  work::Builder& b;
  work::Action& a;
  ~flushAtReturn() { b.flushOutput(&a); }
};

// The sources of a package using cgo or SWIG as the compile step hands them on: SWIG first,
// then cgo over the cgo files (absolute) with every C-family source, the assembly included.
// Adds the generated Go files and gives the objects that end the archive.
golib::Result<std::vector<std::string>> cgoStep(work::Builder& b, work::Action& a,
                                                std::vector<std::string>& gofiles) {
  load::Package* p = a.Package;
  work::pkgConfigFlags pc = b.getPkgConfigFlags(p);
  if (pc.err)
    return {{}, pc.err};
  std::vector<std::string> cgofiles, cfiles = p->CFiles, cxxfiles = p->CXXFiles;
  for (const std::string& f : p->CgoFiles)
    cgofiles.push_back(filepath::Join(p->Dir, f));
  if (p->UsesSwig()) {
    work::swigOutputs s = b.swig(&a, p, a.Objdir, pc.cflags);
    if (s.err)
      return {{}, s.err};
    work::append(cgofiles, s.outGo);
    work::append(cfiles, s.outC);
    work::append(cxxfiles, s.outCXX);
  }
  work::append(cfiles, p->SFiles);
  work::cgoOutputs r = b.cgo(&a, base::Tool("cgo"), a.Objdir, pc.cflags, pc.ldflags, cgofiles,
                             cfiles, cxxfiles, p->MFiles, p->FFiles);
  if (r.err)
    return {{}, r.err};
  work::append(gofiles, r.outGo);
  if (cfg::BuildToolchainName == "kobgo")
    r.outObj.push_back(a.Objdir + "_cgo_flags");
  return {r.outObj, nullptr};
}

error compileStep(work::Builder& b, golib::context::Context, work::Action& a) {
  load::Package* p = a.Package;
  if (b.useCache(&a, b.buildActionID(&a), p->Target)) {
    a.output = std::string();
    return nullptr;
  }
  // Wanted for its vet configuration only, which is not made here.
  if (!a.needBuild)
    return nullptr;
  flushAtReturn flush{b, a};
  if (error err = b.Mkdir(a.Objdir))
    return err;
  work::toolchain& tc = *work::BuildToolchain;
  std::string archive = a.Objdir + "_pkg_.a";
  std::vector<std::string> gofiles = p->GoFiles, sfiles = p->SFiles, cgoObjects;
  if (p->UsesCgo() || p->UsesSwig()) {
    auto [objs, err] = cgoStep(b, a, gofiles);
    if (err)
      return err;
    cgoObjects = objs;
    sfiles.clear();
  }
  auto [symabis, serr] = tc.symabis(b, &a, sfiles);
  if (serr)
    return serr;
  work::gcResult r =
      tc.gc(b, &a, archive, importConfig(a.Deps), "", symabis, !sfiles.empty(), gofiles);
  if (!r.output.empty()) {
    b.showOutput(&a, p->Dir, p->Desc(), b.processOutput(r.output));
    if (r.err)
      return work::errPrintedOutput;
  }
  if (r.err)
    return r.err;
  std::vector<std::string> objects;
  if (r.ofile != archive)
    objects.push_back(r.ofile);
  auto [ofiles, aerr] = tc.asm_(b, &a, sfiles);
  if (aerr)
    return aerr;
  work::append(objects, ofiles);
  if (!a.BuildID().empty() && cfg::BuildToolchainName == "kobgo" && work::buildIDSectionSystem()) {
    auto [sfile, berr] = b.kobgoBuildIDFile(&a);
    if (berr)
      return berr;
    auto [idfiles, ierr] = tc.asm_(b, &a, {sfile});
    if (ierr)
      return ierr;
    objects.insert(objects.end(), idfiles.begin(), idfiles.end());
  }
  // The C-family objects come after the Go ones.
  work::append(objects, cgoObjects);
  if (!objects.empty())
    if (error err = tc.pack(b, &a, archive, objects))
      return err;
  if (error err = b.updateBuildID(&a, archive, true))
    return err;
  a.built = archive;
  return nullptr;
}

// Copies the linked or reused executable to -o.
error copyOut(const work::Action& a) {
  if (cfg::BuildO.empty() || cfg::BuildN)
    return nullptr;
  auto [data, err] = os::ReadFile(a.BuiltTarget());
  if (err)
    return err;
  return os::WriteFile(cfg::BuildO, data, 0777);
}

error linkStep(work::Builder& b, golib::context::Context, work::Action& a) {
  if (b.useCache(&a, b.linkActionID(&a), a.Package->Target))
    return copyOut(a);
  flushAtReturn flush{b, a};
  if (error err = b.Mkdir(filepath::Dir(a.Target)))
    return err;
  std::string importcfg = a.Objdir + "importcfg.link";
  if (error err = b.writeFile(importcfg, importConfig(a.Deps)))
    return err;
  if (error err = work::BuildToolchain->ld(b, &a, a.Target, importcfg, a.Deps.at(0)->BuiltTarget()))
    return err;
  if (error err = b.updateBuildID(&a, a.Target, !a.Package->Internal.OmitDebug))
    return err;
  a.built = a.Target;
  return copyOut(a);
}

// Every action below root that has a package, as the run left it: its mode, import path,
// target, the package's install target and stale reason, one a line in that order.
void printSummary(const work::Action* root) {
  std::set<std::string> lines;
  std::set<const work::Action*> seen;
  std::vector<const work::Action*> todo{root};
  while (!todo.empty()) {
    const work::Action* a = todo.back();
    todo.pop_back();
    if (!seen.insert(a).second)
      continue;
    if (a->Package)
      lines.insert(golib::fmt::Sprintf("%s %s: target=%s install=%s stale=%s\n", a->Mode,
                                       a->Package->ImportPath, a->Target, a->Package->Target,
                                       a->Package->StaleReason));
    todo.insert(todo.end(), a->Deps.begin(), a->Deps.end());
  }
  for (const std::string& line : lines)
    (void)golib::fmt::Printf("%s", line);
}

int readIDs(int argc, char** argv) {
  int status = 0;
  for (int i = 2; i < argc; i++) {
    auto [id, err] = buildid::ReadFile(argv[i]);
    if (err) {
      (void)golib::fmt::Fprintf(os::Stderr(), "go-build-tool: %v\n", err);
      status = 1;
      continue;
    }
    (void)golib::fmt::Printf("%s: %s\n", argv[i], id);
  }
  return status;
}

} // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string_view(argv[1]) == "-readid")
    return readIDs(argc, argv);
  cfg::Init();
  cfg::ModulesEnabled = false;
  base::ToolDir =
      filepath::Join({cfg::GOROOT, "pkg/tool", base::ToolGOOS + "_" + base::ToolGOARCH});
  base::Command cmd;
  cmd.UsageLine = "go-build-tool [build flags] [-o file] [-vet] packages";
  work::AddBuildFlags(cmd, work::DefaultBuildFlags);
  cmd.Flag.StringVar(&cfg::BuildO, "o", "", "");
  bool vet = false, summary = false, compiled = false;
  std::string coverMode;
  cmd.Flag.BoolVar(&vet, "vet", false, "");
  cmd.Flag.BoolVar(&summary, "summary", false, "");
  cmd.Flag.BoolVar(&compiled, "compiled", false, "");
  cmd.Flag.StringVar(&coverMode, "cover", "", "");
  if (error err = cmd.Flag.Parse(std::vector<std::string>(argv + 1, argv + argc))) {
    golib::fmt::Fprintf(os::Stderr(), "go-build-tool: %v\n", err);
    return 2;
  }
  work::BuildInit();
  if (!vet && !compiled && coverMode.empty())
    work::compileFunc = compileStep;
  work::linkFunc = linkStep;

  auto ctx = golib::context::Background();
  std::vector<load::Package*> pkgs =
      load::PackagesAndErrors(ctx, load::PackageOpts{}, cmd.Flag.Args());
  for (const load::Package* p : pkgs)
    if (p->Error)
      base::Errorf("%s", p->Error->Error());
  base::ExitIfErrors();

  if (!coverMode.empty())
    for (load::Package* p : pkgs) {
      p->Internal.CoverMode = coverMode;
      std::vector<std::string> files = p->GoFiles;
      files.insert(files.end(), p->CgoFiles.begin(), p->CgoFiles.end());
      for (size_t i = 0; i < files.size(); i++)
        p->Internal.CoverVars[files[i]] = std::make_shared<load::CoverVar>(
            load::CoverVar{files[i], golib::fmt::Sprintf("GoCover_%d", int(i))});
    }

  work::Builder b;
  b.Init();
  b.NeedCompiledGoFiles = compiled;
  work::Action root;
  root.Mode = "go build";
  for (load::Package* p : pkgs)
    root.Deps.push_back(vet ? b.VetAction(work::ModeBuild, work::ModeBuild, p)
                            : b.AutoAction(work::ModeBuild, work::ModeBuild, p));
  b.Do(ctx, &root);
  if (compiled)
    for (const load::Package* p : pkgs) {
      (void)golib::fmt::Printf("%s:", p->ImportPath);
      for (const std::string& f : p->CompiledGoFiles)
        (void)golib::fmt::Printf(" %s", f);
      (void)golib::fmt::Printf("\n");
    }
  if (summary)
    printSummary(&root);
  base::Exit();
}
