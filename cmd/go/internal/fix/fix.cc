// go fix [-fix list] [packages].
#include "cmd/go/internal/fix/fix.h"

#include "cmd/go/internal/cfg/cfg.h"
#include "cmd/go/internal/load/load.h"
#include "cmd/go/internal/modload/modload.h"
#include "cmd/go/internal/str/str.h"
#include "cmd/go/internal/work/init.h"
#include "golib/os/os.h"

namespace fix {

namespace {

namespace os = golib::os;

// Filled by the flag parser through the pointer Setup registers; empty means no -r is passed and
// the tool applies every fix.
std::string fixes;

// Works in two passes: load errors are reported for all packages first, then the tool runs on
// those that loaded, so one broken package does not stop the others.
void runFix(golib::context::Context ctx, base::Command&, std::vector<std::string> args) {
  modload::InitWorkfile();
  work::BuildInit();
  std::vector<load::Package*> pkgs;
  for (load::Package* p : load::PackagesAndErrors(ctx, load::PackageOpts{}, args)) {
    if (p->Error) {
      base::Errorf("%v", golib::error(p->Error));
      continue;
    }
    pkgs.push_back(p);
  }
  bool printed = false;
  for (load::Package* p : pkgs) {
    // Outside module mode this test is skipped, so nothing is left out as a dependency.
    if (modload::Enabled() && p->Module && !p->Module->Main) {
      if (!printed) {
        golib::fmt::Fprintf(os::Stderr(), "go: not fixing packages in dependency modules\n");
        printed = true;
      }
      continue;
    }
    // The package's own files, not those of packages in its subdirectories.
    std::vector<std::string> files = base::RelPaths(p->InternalAllGoFiles());
    // A module at 1.20 gives "go1.20"; a standard package without a module takes the last release
    // tag; any other package leaves this empty and the tool gets a bare "-go=".
    std::string goVersion;
    if (p->Module)
      goVersion = "go" + p->Module->GoVersion;
    else if (p->Standard && !cfg::BuildContext.ReleaseTags.empty())
      goVersion = cfg::BuildContext.ReleaseTags.back();
    // A list rather than a string, so that without -fix no empty argument reaches the tool.
    std::vector<std::string> fixArg;
    if (!fixes.empty())
      fixArg.push_back("-r=" + fixes);
    // One run per package, because -go can differ between packages.
    base::Run(
        str::StringList(cfg::BuildToolexec, base::Tool("fix"), "-go=" + goVersion, fixArg, files));
  }
}

} // namespace

base::Command CmdFix("go fix [-fix list] [packages]", "update packages to use new APIs", R"(
Fix runs 'go tool fix' over the Go files of the packages named by the import paths,
rewriting code that uses old APIs. Each package is fixed at the Go version of its module.

-fix takes a comma-separated list of the fixes to apply (passed on as -r); without it
every known fix is applied. Packages of dependency modules are left alone.

For more about specifying packages, see 'go help packages'. To give the fix tool other
options, run 'go tool fix' directly.

See also: go fmt, go vet.
)");

void Setup() {
  // A repeated call returns early instead of registering the same flags twice.
  static bool done = false;
  if (done)
    return;
  done = true;
  CmdFix.Run = runFix;
  CmdFix.Flag.StringVar(&fixes, "fix", "", "comma-separated list of fixes to apply");
  work::AddBuildFlags(CmdFix, work::DefaultBuildFlags);
}

} // namespace fix
