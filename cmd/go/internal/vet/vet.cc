// go vet [-n] [-x] [-vettool prog] [build flags] [vet flags] [packages]: one vet action per
// package and per test variant (the package with its in-package tests, the external test
// package), run by the builder, which compiles what vet needs and passes it on in vet.cfg.
#include "cmd/go/internal/vet/vet.h"

#include "cmd/go/internal/cfg/cfg.h"
#include "cmd/go/internal/load/load.h"
#include "cmd/go/internal/load/test.h"
#include "cmd/go/internal/modload/modload.h"
#include "cmd/go/internal/trace/trace.h"
#include "cmd/go/internal/work/action.h"
#include "cmd/go/internal/work/init.h"
#include "cmd/go/internal/work/vet.h"

namespace vet {

namespace {

std::string vetToolFlag; // parsed only so that the command line accepts it

bool hasGoFiles(const load::Package* p) {
  return !p->GoFiles.empty() || !p->CgoFiles.empty();
}

void runVet(golib::context::Context ctx, base::Command& cmd, std::vector<std::string> args) {
  VetArgs va = vetFlags(std::move(args));

  modload::InitWorkfile();
  ctx = base::MaybeStartTrace(ctx); // vet parses its own flags: -debug-trace is known now
  trace::SpanResult span = trace::StartSpan(ctx, "Running " + cmd.Name() + " command");
  ctx = span.ctx;

  work::BuildInit();
  work::VetFlags = va.passToVet;
  work::VetExplicit = !va.passToVet.empty();
  work::VetTool = va.vetTool;
  work::Builder b;
  b.Init();

  load::PackageOpts pkgOpts;
  pkgOpts.ModResolveTests = true;
  std::vector<load::Package*> pkgs = load::PackagesAndErrors(ctx, pkgOpts, va.packageNames);
  load::CheckPackageErrors(pkgs);
  if (pkgs.empty())
    base::Fatalf("no packages to vet");

  work::Action root;
  root.Mode = "go vet";
  for (load::Package* p : pkgs) {
    load::TestPackagesResult tp = load::TestPackagesFor(ctx, pkgOpts, p, nullptr);
    if (tp.err) {
      base::Errorf("%v", tp.err);
      continue;
    }
    if (!hasGoFiles(tp.ptest) && !tp.pxtest) {
      base::Errorf("go: can't vet %s: no Go files in %s", p->ImportPath, p->Dir);
      continue;
    }
    if (hasGoFiles(tp.ptest))
      root.Deps.push_back(b.VetAction(work::ModeBuild, work::ModeBuild, tp.ptest));
    if (tp.pxtest)
      root.Deps.push_back(b.VetAction(work::ModeBuild, work::ModeBuild, tp.pxtest));
  }
  b.Do(ctx, &root);

  if (span.span)
    span.span->Done();
}

} // namespace

base::Command CmdVet("go vet [-n] [-x] [-vettool prog] [build flags] [vet flags] [packages]",
                     "report likely mistakes in packages", R"(
Vet runs the vet tool on the packages named by the import paths, together with their
test files, and reports likely mistakes such as suspicious constructs and printf calls
whose arguments do not match the format.

For more about specifying packages, see 'go help packages'.
For a list of checkers and their flags, see 'go tool vet help'.
For details of a specific checker such as 'printf', see 'go tool vet help printf'.

The -n flag prints commands that would be executed.
The -x flag prints commands as they are executed.

The -vettool=prog flag selects a different analysis tool with alternative
or additional checks. The tool is asked for its flags with -flags, and those
flags may then be given to go vet, or in GOFLAGS, and are passed on to the tool.

The build flags supported by go vet are those that control package resolution
and execution, such as -n, -x, -v, -tags, and -toolexec.
For more about these flags, see 'go help build'.

See also: go fmt, go fix.
)");

void Setup() {
  static bool done = false;
  if (done)
    return;
  done = true;
  CmdVet.Run = runVet;
  CmdVet.CustomFlags = true;
  work::AddBuildFlags(CmdVet, work::DefaultBuildFlags);
  CmdVet.Flag.StringVar(&vetToolFlag, "vettool", "", "");
}

} // namespace vet
