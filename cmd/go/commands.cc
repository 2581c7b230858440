// The go command's table of commands and help topics, in the order go help lists them, and
// the two module topics that belong to no single command's package.
#include "cmd/go/commands.h"

#include "cmd/go/internal/bug/bug.h"
#include "cmd/go/internal/cfg/cfg.h"
#include "cmd/go/internal/cfg/settings.h"
#include "cmd/go/internal/clean/clean.h"
#include "cmd/go/internal/doc/doc.h"
#include "cmd/go/internal/envcmd/envcmd.h"
#include "cmd/go/internal/fix/fix.h"
#include "cmd/go/internal/fmtcmd/fmt.h"
#include "cmd/go/internal/generate/generate.h"
#include "cmd/go/internal/get/get.h"
#include "cmd/go/internal/help/help.h"
#include "cmd/go/internal/list/list.h"
#include "cmd/go/internal/modcmd/modcmd.h"
#include "cmd/go/internal/modfetch/help.h"
#include "cmd/go/internal/modget/modget.h"
#include "cmd/go/internal/run/run.h"
#include "cmd/go/internal/test/test.h"
#include "cmd/go/internal/tool/tool.h"
#include "cmd/go/internal/version/version.h"
#include "cmd/go/internal/vet/vet.h"
#include "cmd/go/internal/work/compile.h"
#include "cmd/go/internal/workcmd/workcmd.h"

namespace gocmd {

namespace {

using base::Command;

// Builds the list of nodes under the root command: commands first, then help topics. CommandTable
// runs the setup of the command packages and then returns pointers to their global nodes, mixed
// with topics from the help and modfetch packages and the two defined here. These two are given no
// run function, which is what makes a node a topic. The KOB_ macros must expand to string
// literals, because the compiler joins them with the raw text around them.
Command HelpGoMod("go.mod", "the go.mod file", R"(
A module version is defined by a tree of source files, with a go.mod file in its root.
When the go command is run, it looks in the current directory and then successive
parent directories to find the go.mod marking the root of the main (current) module.

The go.mod file format is described in detail at )" KOB_GO_DOC_URL R"(/ref/mod#go-mod-file.
It names the module path, the Go version, and the requirements, replacements,
exclusions and retractions.

To create a new go.mod file, use 'go mod init'. For details see 'go help mod init' or
)" KOB_GO_DOC_URL R"(/ref/mod#go-mod-init.

To add missing module requirements or remove unneeded requirements, use 'go mod tidy'.
For details, see 'go help mod tidy' or )" KOB_GO_DOC_URL R"(/ref/mod#go-mod-tidy.

To add, upgrade, downgrade, or remove a specific module requirement, use 'go get'. For
details, see 'go help module-get' or )" KOB_GO_DOC_URL R"(/ref/mod#go-get.

To make other changes or to parse go.mod as JSON for use by other tools, use
'go mod edit'. See 'go help mod edit' or )" KOB_GO_DOC_URL R"(/ref/mod#go-mod-edit.
)");
// The proxy and checksum database names are spliced in from macros, so the text follows the
// build's settings. Inside a raw literal, a closing parenthesis directly followed by a double
// quote ends the text.
Command HelpModules("modules", "modules, module versions, and more", R"(
Modules are how Go manages dependencies.

A module is a collection of packages that are released, versioned, and distributed
together. Modules may be downloaded directly from version control repositories or from
module proxy servers.

For a series of tutorials on modules, see )" KOB_GO_DOC_URL R"(/doc/tutorial/create-module.

For a detailed reference on modules, see )" KOB_GO_DOC_URL R"(/ref/mod.

By default, the go command may download modules from )" KOB_GO_PROXY_URL R"(. It may
authenticate modules using the checksum database )" KOB_GO_SUMDB_NAME R"(.

The GOPROXY, GOSUMDB, GOPRIVATE, GONOPROXY, GONOSUMDB and GOINSECURE environment
variables configure module downloading; see 'go help module-auth', 'go help goproxy' and
'go help private', or )" KOB_GO_DOC_URL R"(/ref/mod#private-module-privacy.
)");

} // namespace

// Runs get::Setup itself, so the node is set up even if CommandTable has not been called.
base::Command& GopathGet() {
  get::Setup();
  return get::CmdGet;
}

std::vector<base::Command*> CommandTable() {
  modcmd::Setup();
  workcmd::Setup();
  // Needed although the table's get command is modget::CmdGet: the GOPATH topic,
  // get::HelpGopathGet, comes from this package.
  get::Setup();
  modget::Setup();
  run::Setup();
  clean::Setup();
  generate::Setup();
  tool::Setup();
  version::Setup();
  fix::Setup();
  fmtcmd::Setup();
  doc::Setup();
  bug::Setup();
  // The one call for the work package, which supplies two entries of the table, CmdBuild and
  // CmdInstall.
  work::registerBuildCommands();
  envcmd::Setup();
  list::Setup();
  test::Setup();
  vet::Setup();
  // This order is what the user sees, and it is independent of the order of the setup calls above.
  // It is not strictly alphabetical: CmdWork follows CmdMod, so do not sort it. The pointers refer
  // to objects that live as long as the process, and the caller must not delete them. A new
  // command needs both an entry here and its setup call above.
  return {&bug::CmdBug,
          &work::CmdBuild,
          &clean::CmdClean,
          &doc::CmdDoc,
          &envcmd::CmdEnv,
          &fix::CmdFix,
          &fmtcmd::CmdFmt,
          &generate::CmdGenerate,
          &modget::CmdGet,
          &work::CmdInstall,
          &list::CmdList,
          &modcmd::CmdMod,
          &workcmd::CmdWork,
          &run::CmdRun,
          &test::CmdTest,
          &tool::CmdTool,
          &version::CmdVersion,
          &vet::CmdVet,
          &help::HelpBuildConstraint,
          &help::HelpBuildmode,
          &help::HelpC,
          &help::HelpCache,
          &help::HelpEnvironment,
          &help::HelpFileType,
          &HelpGoMod,
          &help::HelpGopath,
          &get::HelpGopathGet,
          &modfetch::HelpGoproxy,
          &help::HelpImportPath,
          &HelpModules,
          &modget::HelpModuleGet,
          &modfetch::HelpModuleAuth,
          &help::HelpPackages,
          &modfetch::HelpPrivate,
          &test::HelpTestflag,
          &test::HelpTestfunc,
          &modget::HelpVCS};
}

} // namespace gocmd
