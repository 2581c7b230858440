// go mod init: a new go.mod in the current directory for the named (or inferred) module.
#include "cmd/go/internal/modcmd/modcmd.h"

#include "cmd/go/internal/modload/modload.h"

namespace modcmd {

base::Command CmdInit("go mod init [module-path]", "initialize new module in current directory",
                      R"(
Init initializes and writes a new go.mod file in the current directory, in effect
creating a new module rooted at the current directory. The go.mod file must not already
exist.

Init accepts one optional argument, the module path for the new module. If the module
path argument is omitted, init will attempt to infer the module path using import
comments in .go files, vendoring tool configuration files (like Gopkg.lock), and the
current directory (if in GOPATH).

If a configuration file for a vendoring tool is present, init will attempt to import
module requirements from it.
)");

namespace {

void runInit(golib::context::Context ctx, base::Command&, std::vector<std::string> args) {
  if (args.size() > 1)
    base::Fatalf("go: 'go mod init' accepts at most one argument");
  std::string modPath = args.empty() ? "" : args[0];
  modload::ForceUseModules = true;
  modload::CreateModFile(ctx, modPath);
}

} // namespace

void setupInit() {
  CmdInit.Run = runInit;
  base::AddModCommonFlags(CmdInit.Flag);
}

} // namespace modcmd
