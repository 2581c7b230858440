// The go mod parent node, the help of tidy, vendor and why, and goVersionFlag.
#include "cmd/go/internal/modcmd/modcmd.h"

#include "cmd/go/internal/cfg/cfg.h"
#include "cmd/go/internal/modload/modload.h"
#include "x/mod/modfile/modfile.h"
#include "x/mod/semver/semver.h"

namespace modcmd {

base::Command CmdMod("go mod", "module maintenance", R"(
Go mod provides access to operations on modules. Module support is built into all the
go commands; these subcommands edit and inspect module files and the module cache. See
'go help modules'.
)");

// Only the usage and help text are set here; setupTidy adds Run and the flags. Static objects in
// different source files have no fixed order of initialisation, so that wiring waits for Setup.
base::Command CmdTidy("go mod tidy [-e] [-v] [-go=version] [-compat=version]",
                      "add missing and remove unused modules", R"(
Tidy makes go.mod match the source code of the module: it adds the requirements the
packages and tests need and removes those nothing uses, and updates go.sum.

-v reports the removed modules on standard error. -e carries on after errors in loading
packages. -go=version sets the go directive first, which decides what go.mod lists;
-compat=version keeps the checksums that the named older go version needs.
)");

base::Command CmdVendor("go mod vendor [-e] [-v] [-o outdir]", "make vendored copy of dependencies",
                        R"(
Vendor copies the packages the main module needs into its vendor directory, which it
creates anew, and lists them in vendor/modules.txt.

-v reports each copied module and package on standard error. -e carries on after errors
in loading packages. -o dir writes the copy to dir instead of "vendor".
)");

base::Command CmdWhy("go mod why [-m] [-vendor] packages...",
                     "explain why packages or modules are needed", R"(
Why shows the shortest chain of imports from the main module to each named package, one
stanza per argument headed "# path"; -m takes the arguments as modules and explains a
package of each. A target nothing needs gets a note in parentheses instead. -vendor
leaves out the tests of dependencies.
)");

// Stores the flag's value only after both checks pass, so a refused value leaves the earlier one
// in place. An empty string skips the checks and clears the value.
golib::error goVersionFlag::Set(std::string_view s) {
  if (!s.empty()) {
    std::string latest = modload::LatestGoVersion();
    // The form is checked first because semver ranks an invalid version below every valid one, so
    // a malformed value would pass the comparison below.
    if (!modfile::IsGoVersion(s))
      return golib::fmt::Errorf("expecting a Go version like %q", latest);
    // Go versions carry no "v" but semver needs one. With a latest version of 1.16, "1.17"
    // compares as v1.17 > v1.16 and is refused, while 1.16 itself gives 0 and is accepted.
    if (semver::Compare("v" + std::string(s), "v" + latest) > 0)
      return golib::fmt::Errorf("maximum supported Go version is %s", latest);
  }
  v = s;
  return nullptr;
}

// Calls after the first do nothing, which keeps the flags from being registered twice. The guard
// is a plain bool, so calls must not overlap.
void Setup() {
  static bool done = false;
  if (done)
    return;
  done = true;
  // The list holds pointers, so the Run functions and flags set below show through it. A new
  // sub-command needs both an entry here and its setup call.
  CmdMod.Commands = {&CmdDownload, &CmdEdit,   &CmdGraph,  &CmdInit,
                     &CmdTidy,     &CmdVendor, &CmdVerify, &CmdWhy};
  setupDownload();
  setupEdit();
  setupGraph();
  setupInit();
  setupVerify();
  setupTidy();
  setupVendor();
  setupWhy();
}

} // namespace modcmd
