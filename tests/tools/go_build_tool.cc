// go-build-tool [build flags] [-o FILE] [-vet] PATTERN...
// Loads the patterns in GOPATH mode, makes the action graph the go command would (a link for
// each main package, a compile for each other one; with -vet the vet actions instead) and
// runs it with the builder: -n prints the commands, -x prints and runs them. The compile and
// link steps here are small ones that call the selected toolchain the way the real steps do:
// an import configuration of the dependencies' archives, gc, the assembler and pack for a
// package; ld with a link configuration for a command, whose result -o copies to FILE.
// The exit status is the builder's.
#include "cmd/go/internal/base/base.h"
#include "cmd/go/internal/cfg/cfg.h"
#include "cmd/go/internal/load/load.h"
#include "cmd/go/internal/work/action.h"
#include "cmd/go/internal/work/init.h"
#include "cmd/go/internal/work/toolchain.h"
#include "golib/fmt/fmt.h"
#include "golib/os/os.h"
#include "golib/path/filepath/filepath.h"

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

error compileStep(work::Builder& b, golib::context::Context, work::Action& a) {
  load::Package* p = a.Package;
  if (error err = b.Mkdir(a.Objdir))
    return err;
  work::toolchain& tc = *work::BuildToolchain;
  std::string archive = a.Objdir + "_pkg_.a";
  auto [symabis, serr] = tc.symabis(b, &a, p->SFiles);
  if (serr)
    return serr;
  work::gcResult r =
      tc.gc(b, &a, archive, importConfig(a.Deps), "", symabis, !p->SFiles.empty(), p->GoFiles);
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
  auto [ofiles, aerr] = tc.asm_(b, &a, p->SFiles);
  if (aerr)
    return aerr;
  objects.insert(objects.end(), ofiles.begin(), ofiles.end());
  if (!objects.empty())
    if (error err = tc.pack(b, &a, archive, objects))
      return err;
  a.built = archive;
  return nullptr;
}

error linkStep(work::Builder& b, golib::context::Context, work::Action& a) {
  if (error err = b.Mkdir(filepath::Dir(a.Target)))
    return err;
  std::string importcfg = a.Objdir + "importcfg.link";
  if (error err = b.writeFile(importcfg, importConfig(a.Deps)))
    return err;
  if (error err = work::BuildToolchain->ld(b, &a, a.Target, importcfg, a.Deps.at(0)->BuiltTarget()))
    return err;
  if (!cfg::BuildO.empty() && !cfg::BuildN) {
    auto [data, err] = os::ReadFile(a.Target);
    if (err)
      return err;
    if (error werr = os::WriteFile(cfg::BuildO, data, 0777))
      return werr;
  }
  return nullptr;
}

} // namespace

int main(int argc, char** argv) {
  cfg::Init();
  cfg::ModulesEnabled = false;
  base::ToolDir =
      filepath::Join({cfg::GOROOT, "pkg/tool", base::ToolGOOS + "_" + base::ToolGOARCH});
  base::Command cmd;
  cmd.UsageLine = "go-build-tool [build flags] [-o file] [-vet] packages";
  work::AddBuildFlags(cmd, work::DefaultBuildFlags);
  cmd.Flag.StringVar(&cfg::BuildO, "o", "", "");
  bool vet = false;
  cmd.Flag.BoolVar(&vet, "vet", false, "");
  if (error err = cmd.Flag.Parse(std::vector<std::string>(argv + 1, argv + argc))) {
    golib::fmt::Fprintf(os::Stderr(), "go-build-tool: %v\n", err);
    return 2;
  }
  work::BuildInit();
  work::compileFunc = compileStep;
  work::linkFunc = linkStep;

  auto ctx = golib::context::Background();
  std::vector<load::Package*> pkgs =
      load::PackagesAndErrors(ctx, load::PackageOpts{}, cmd.Flag.Args());
  for (const load::Package* p : pkgs)
    if (p->Error)
      base::Errorf("%s", p->Error->Error());
  base::ExitIfErrors();

  work::Builder b;
  b.Init();
  work::Action root;
  root.Mode = "go build";
  for (load::Package* p : pkgs)
    root.Deps.push_back(vet ? b.VetAction(work::ModeBuild, work::ModeBuild, p)
                            : b.AutoAction(work::ModeBuild, work::ModeBuild, p));
  b.Do(ctx, &root);
  base::Exit();
}
