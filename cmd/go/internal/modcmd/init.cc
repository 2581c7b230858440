// go mod init: a new go.mod in the current directory for the named (or inferred) module.
#include "cmd/go/internal/modcmd/modcmd.h"

#include "cmd/go/internal/modload/modload.h"

namespace modcmd {

base::Command CmdInit("go mod init [module-path]", "initialize new module in current directory",
                      R"(
Init writes a new go.mod for the named module in the current directory, with the go
version of this toolchain; the file must not exist yet. Without an argument the module
path is inferred from the import comments of the directory's Go files or from its place
in GOPATH.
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
