// go get in GOPATH mode: the checks that come before any network access (flags, arguments,
// the first GOPATH entry a new package would go into). Checking packages out and installing
// them needs the GOPATH-mode download and go install, which this build lacks: after the
// checks the command fails saying so.
#include "cmd/go/internal/get/get.h"

#include "cmd/go/internal/cfg/cfg.h"
#include "cmd/go/internal/fsys/fsys.h"
#include "cmd/go/internal/modload/modload.h"
#include "cmd/go/internal/work/init.h"
#include "golib/fmt/fmt.h"
#include "golib/os/os.h"
#include "golib/path/filepath/filepath.h"
#include "golib/strings/strings.h"

namespace get {

base::Command CmdGet("go get [-d] [-f] [-t] [-u] [-v] [-fix] [build flags] [packages]",
                     "download and install packages and dependencies", R"(
Get downloads the packages named by the import paths, along with their
dependencies. It then installs the named packages, like 'go install'.

The -d flag instructs get to stop after downloading the packages; that is,
it instructs get not to install the packages.

The -f flag, valid only when -u is set, forces get -u not to verify that
each package has been checked out from the source control repository
implied by its import path. This can be useful if the source is a local fork
of the original.

The -fix flag instructs get to run the fix tool on the downloaded packages
before resolving dependencies or building the code.

The -t flag instructs get to also download the packages required to build
the tests for the specified packages.

The -u flag instructs get to use the network to update the named packages
and their dependencies. By default, get uses the network to check out
missing packages but does not use it to look for updates to existing packages.

The -v flag enables verbose progress and debug output.

Get also accepts build flags to control the installation. See 'go help build'.

When checking out a new package, get creates the target directory
GOPATH/src/<import-path>. If the GOPATH contains multiple entries,
get uses the first one. For more details see: 'go help gopath'.

When checking out or updating a package, get looks for a branch or tag
that matches the locally installed version of Go. The most important
rule is that if the local installation is running version "go1", get
searches for a branch or tag named "go1". If no such version exists
it retrieves the default branch of the package.

When go get checks out or updates a Git repository,
it also updates any git submodules referenced by the repository.

Get never checks out or updates code stored in vendor directories.

For more about build flags, see 'go help build'.

For more about specifying packages, see 'go help packages'.

For more about how 'go get' finds source code to
download, see 'go help importpath'.

This text describes the behavior of get when using GOPATH
to manage source code and dependencies.
If the go command is running in module-aware mode,
the details of get's flags and effects change, as does 'go help get'.
See 'go help modules' and 'go help module-get'.

See also: go build, go install, go clean.
)");

base::Command HelpGopathGet("gopath-get", "legacy GOPATH go get", "");

namespace {

namespace filepath = golib::filepath;
namespace strings = golib::strings;
namespace os = golib::os;

bool getD = false, getF = false, getT = false, getU = false, getFix = false, getInsecure = false;

// Each only when the environment leaves it empty: no prompt or interactive helper may wait
// for a password.
void quietVCSPrompts() {
  auto unset = [](const char* key) { return os::Getenv(key).empty(); };
  if (unset("GIT_TERMINAL_PROMPT"))
    (void)os::Setenv("GIT_TERMINAL_PROMPT", "0");
  if (unset("GIT_SSH") && unset("GIT_SSH_COMMAND"))
    (void)os::Setenv("GIT_SSH_COMMAND", "ssh -o ControlMaster=no -o BatchMode=yes");
  if (unset("GCM_INTERACTIVE"))
    (void)os::Setenv("GCM_INTERACTIVE", "never");
}

// Why a new package cannot go into the first GOPATH entry; "" when it can.
std::string gopathProblem() {
  std::vector<std::string> list = filepath::SplitList(cfg::BuildContext.GOPATH);
  if (list.empty() || list[0].empty())
    return "cannot download, $GOPATH not set. For more details see: 'go help gopath'";
  if (filepath::Clean(list[0]) == filepath::Clean(cfg::GOROOT))
    return "cannot download, $GOPATH must not be set to $GOROOT. For more details see: 'go help "
           "gopath'";
  if (!fsys::Stat(filepath::Join(list[0], "src/cmd/go/alldocs.go")).err)
    return golib::fmt::Sprintf(
        "cannot download, %s is a GOROOT, not a GOPATH. For more details see: 'go help gopath'",
        list[0]);
  return "";
}

// Whether the import path already has a directory under a source root.
bool inSourceRoot(const std::string& path) {
  std::vector<std::string> roots = filepath::SplitList(cfg::BuildContext.GOPATH);
  roots.push_back(cfg::GOROOT);
  for (const std::string& root : roots) {
    if (root.empty())
      continue;
    auto [isDir, err] = fsys::IsDir(filepath::Join(root, "src", path));
    if (!err && isDir)
      return true;
  }
  return false;
}

void runGet(golib::context::Context, base::Command&, std::vector<std::string> args) {
  if (modload::Enabled())
    base::Fatalf("go: modules not implemented");
  work::BuildInit();
  if (getF && !getU)
    base::Fatalf("go: cannot use -f flag without -u");
  if (getInsecure)
    base::Fatalf("go: -insecure flag is no longer supported; use GOINSECURE instead");
  quietVCSPrompts();

  for (const std::string& arg : args) {
    if (strings::Contains(arg, "@"))
      base::Fatalf("go: can only use path@version syntax with 'go get' and 'go install' in "
                   "module-aware mode");
    if (strings::HasSuffix(arg, ".go")) {
      if (!strings::Contains(arg, "/")) {
        base::Errorf("go: %s: arguments must be package or module paths", arg);
        continue;
      }
      if (auto [fi, err] = os::Stat(arg); !err && !fi.IsDir())
        base::Errorf("go: %s exists as a file, but 'go get' requires package arguments", arg);
    }
  }
  base::ExitIfErrors();
  if (args.empty())
    args = {"."};

  std::string problem = gopathProblem();
  for (const std::string& arg : args)
    if (!problem.empty() && !strings::HasPrefix(arg, ".") && !filepath::IsAbs(arg) &&
        !inSourceRoot(arg))
      base::Errorf("package %s: %s", arg, problem);
  base::ExitIfErrors();
  base::Fatalf("go: downloading and installing packages in GOPATH mode is not available in this "
               "build");
}

} // namespace

void Setup() {
  static bool done = false;
  if (done)
    return;
  done = true;
  CmdGet.Run = runGet;
  work::AddBuildFlags(CmdGet, work::OmitModFlag | work::OmitModCommonFlags);
  golib::flag::FlagSet& fs = CmdGet.Flag;
  fs.BoolVar(&getD, "d", false, "");
  fs.BoolVar(&getF, "f", false, "");
  fs.BoolVar(&getT, "t", false, "");
  fs.BoolVar(&getU, "u", false, "");
  fs.BoolVar(&getFix, "fix", false, "");
  fs.BoolVar(&getInsecure, "insecure", false, "");
  HelpGopathGet.Long = "\nThe 'go get' command changes behavior depending on whether the\n"
                       "go command is running in module-aware mode or legacy GOPATH mode.\n"
                       "This help text, accessible as 'go help gopath-get' even in module-aware "
                       "mode,\ndescribes 'go get' as it operates in legacy GOPATH mode.\n\n"
                       "Usage: " +
                       CmdGet.UsageLine + "\n" + CmdGet.Long;
}

} // namespace get
