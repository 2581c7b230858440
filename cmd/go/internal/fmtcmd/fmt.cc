// go fmt [-n] [-x] [packages].
#include "cmd/go/internal/fmtcmd/fmt.h"

#include "cmd/go/internal/cfg/cfg.h"
#include "cmd/go/internal/fsys/fsys.h"
#include "cmd/go/internal/load/load.h"
#include "cmd/go/internal/modload/modload.h"
#include "golib/os/os.h"
#include "golib/path/filepath/filepath.h"

namespace fmtcmd {

namespace {

namespace os = golib::os;
namespace filepath = golib::filepath;
using golib::error;

// The formatter beside the installed go commands, else in the Go root, else on PATH.
std::string gotidyPath() {
  std::string gotidy = "gotidy";
  if (base::ToolIsWindows)
    gotidy += base::ToolWindowsExtension;
  // An empty GOBIN names no directory (the current one is never searched).
  if (!cfg::GOBIN.empty()) {
    std::string p = filepath::Join({cfg::GOBIN, gotidy});
    if (auto [fi, err] = os::Stat(p); !err)
      return p;
  }
  std::string p = filepath::Join({cfg::GOROOT, "bin", gotidy});
  if (auto [fi, err] = os::Stat(p); !err)
    return p;
  return gotidy;
}

// A package whose only problem is that nothing in it builds (or an embed pattern) still has
// files to format.
bool formatAnyway(const load::Package* p) {
  std::shared_ptr<const load::NoGoError> nogo;
  std::shared_ptr<const load::EmbedError> embed;
  golib::error err = p->Error->Err;
  return (golib::errors::As(err, &nogo) || golib::errors::As(err, &embed)) &&
         !p->InternalAllGoFiles().empty();
}

void runFmt(golib::context::Context ctx, base::Command&, std::vector<std::string> args) {
  modload::InitWorkfile();
  if (error err = fsys::Init(base::Cwd()))
    base::Fatalf("go: %v", err);
  bool printed = false;
  const std::string gotidy = gotidyPath();
  const std::vector<std::string> baseArgs{gotidy, "-l", "-w"};
  const size_t baseLen = gotidy.size() + std::string_view(" -l -w").size();
  std::vector<std::string> cmdline = baseArgs;
  size_t cmdlineLen = baseLen;
  for (load::Package* p : load::PackagesAndErrors(ctx, load::PackageOpts{}, args)) {
    if (modload::Enabled() && p->Module && !p->Module->Main) {
      if (!printed) {
        golib::fmt::Fprintf(os::Stderr(), "go: not formatting packages in dependency modules\n");
        printed = true;
      }
      continue;
    }
    if (p->Error && !formatAnyway(p)) {
      base::Errorf("%v", error(p->Error));
      continue;
    }
    // The package's own files, not those of packages in its subdirectories.
    for (std::string& file : base::RelPaths(p->InternalAllGoFiles())) {
      // Run what there is before a file would take the line to the limit.
      if (cmdlineLen + 1 + file.size() >= cmdLineLimit && cmdline.size() > baseArgs.size()) {
        base::Run(cmdline);
        cmdline = baseArgs;
        cmdlineLen = baseLen;
      }
      cmdlineLen += 1 + file.size();
      cmdline.push_back(std::move(file));
    }
  }
  if (cmdline.size() > baseArgs.size())
    base::Run(cmdline);
}

} // namespace

base::Command CmdFmt("go fmt [-n] [-x] [packages]", "gotidy (reformat) package sources",
                     "\nFmt runs the command 'gotidy -l -w' on the packages named\n"
                     "by the import paths. It prints the names of the files that are modified.\n"
                     R"(
The files are given to gotidy in batches, each command line kept under 30720 bytes.
Packages of dependency modules are left alone.

-n prints the commands that would run; -x prints them as they run. -mod, -modcacherw,
-modfile and -overlay are those of the build commands ('go help build').

For more about specifying packages, see 'go help packages'. To give gotidy other
options, run it directly.

See also: go fix, go vet.
)");

void Setup() {
  static bool done = false;
  if (done)
    return;
  done = true;
  CmdFmt.Run = runFmt;
  base::AddBuildFlagsNX(CmdFmt.Flag);
  base::AddModFlag(CmdFmt.Flag);
  base::AddModCommonFlags(CmdFmt.Flag);
}

} // namespace fmtcmd
