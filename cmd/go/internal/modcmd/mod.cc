// The go mod parent node, the nodes of tidy, vendor and why (which need module-mode package
// loading, not in this build yet: they fail with a clear message), and goVersionFlag.
#include "cmd/go/internal/modcmd/modcmd.h"

#include "cmd/go/internal/cfg/cfg.h"
#include "cmd/go/internal/modload/modload.h"
#include "x/mod/modfile/modfile.h"
#include "x/mod/semver/semver.h"

namespace modcmd {

base::Command CmdMod("go mod", "module maintenance", R"(
Go mod provides access to operations on modules.

Note that support for modules is built into all the go commands, not just 'go mod'. For
example, day-to-day adding, removing, upgrading, and downgrading of dependencies should be
done using 'go get'. See 'go help modules' for an overview of module functionality.
)");

base::Command CmdTidy("go mod tidy [-e] [-v] [-go=version] [-compat=version]",
                      "add missing and remove unused modules", R"(
Tidy makes sure go.mod matches the source code in the module. It adds any missing modules
necessary to build the current module's packages and dependencies, and it removes unused
modules that don't provide any relevant packages. It also adds any missing entries to go.sum
and removes any unnecessary ones.

The -v flag causes tidy to print information about removed modules to standard error.

The -e flag causes tidy to attempt to proceed despite errors encountered while loading
packages.

The -go flag causes tidy to update the 'go' directive in the go.mod file to the given
version, which may change which module dependencies are retained as explicit requirements
in the go.mod file.

The -compat flag causes tidy to keep any additional checksums needed for the Go version
named, and to check that the selected versions would not differ for it.
)");

base::Command CmdVendor("go mod vendor [-e] [-v] [-o outdir]", "make vendored copy of dependencies",
                        R"(
Vendor resets the main module's vendor directory to include all packages needed to build
and test all the main module's packages. It does not include test code for vendored
packages.

The -v flag causes vendor to print the names of vendored modules and packages to standard
error.

The -e flag causes vendor to attempt to proceed despite errors encountered while loading
packages.

The -o flag causes vendor to create the vendor directory at the given path instead of
"vendor".
)");

base::Command CmdWhy("go mod why [-m] [-vendor] packages...",
                     "explain why packages or modules are needed", R"(
Why shows a shortest path in the import graph from the main module to each of the listed
packages. If the -m flag is given, why treats the arguments as a list of modules and finds
a path to any package in each of the modules.

By default, why queries the graph of packages matched by "go list all", which includes
tests for reachable packages. The -vendor flag causes why to exclude tests of dependencies.

The output is a sequence of stanzas, one for each package or module name on the command
line, separated by blank lines. Each stanza begins with a comment line "# package" or
"# module" giving the target package or module. Subsequent lines give a path through the
import graph, one package per line. If the package or module is not referenced from the
main module, the stanza displays a single parenthesized note indicating that fact.
)");

namespace {

void notBuilt(golib::context::Context, base::Command& cmd, std::vector<std::string>) {
  base::Fatalf("go %s: this command is not available in this build", cmd.LongName());
}

goVersionFlag tidyGo, tidyCompat;

} // namespace

golib::error goVersionFlag::Set(std::string_view s) {
  if (!s.empty()) {
    std::string latest = modload::LatestGoVersion();
    if (!modfile::IsGoVersion(s))
      return golib::fmt::Errorf("expecting a Go version like %q", latest);
    if (semver::Compare("v" + std::string(s), "v" + latest) > 0)
      return golib::fmt::Errorf("maximum supported Go version is %s", latest);
  }
  v = s;
  return nullptr;
}

void Setup() {
  static bool done = false;
  if (done)
    return;
  done = true;
  CmdMod.Commands = {&CmdDownload, &CmdEdit,   &CmdGraph,  &CmdInit,
                     &CmdTidy,     &CmdVendor, &CmdVerify, &CmdWhy};
  setupDownload();
  setupEdit();
  setupGraph();
  setupInit();
  setupVerify();

  for (base::Command* c : {&CmdTidy, &CmdVendor, &CmdWhy}) {
    base::AddModCommonFlags(c->Flag);
    c->Run = notBuilt;
  }
  CmdTidy.Flag.BoolVar(&cfg::BuildV, "v", false, "");
  CmdTidy.Flag.Bool("e", false, "");
  CmdTidy.Flag.Var(&tidyGo, "go", "");
  CmdTidy.Flag.Var(&tidyCompat, "compat", "");
  CmdVendor.Flag.BoolVar(&cfg::BuildV, "v", false, "");
  CmdVendor.Flag.Bool("e", false, "");
  CmdVendor.Flag.String("o", "", "");
  CmdWhy.Flag.Bool("m", false, "");
  CmdWhy.Flag.Bool("vendor", false, "");
}

} // namespace modcmd
