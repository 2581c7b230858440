// The nodes of commands and topics whose implementations come later: each has its usage
// line, short text, help and flags already, so that go help and GOFLAGS know them, and
// running one fails with a clear message (never a false success). Each node moves into
// the package of its command when that is built.
#include "cmd/go/commands.h"

#include "cmd/go/internal/cfg/cfg.h"
#include "cmd/go/internal/cfg/settings.h"
#include "cmd/go/internal/envcmd/envcmd.h"
#include "cmd/go/internal/get/get.h"
#include "cmd/go/internal/help/help.h"
#include "cmd/go/internal/modcmd/modcmd.h"
#include "cmd/go/internal/modfetch/help.h"
#include "cmd/go/internal/test/test.h"
#include "cmd/go/internal/work/compile.h"
#include "cmd/go/internal/workcmd/workcmd.h"

namespace gocmd {

namespace {

using base::Command;

void notBuilt(golib::context::Context, Command& cmd, std::vector<std::string>) {
  base::Fatalf("go %s: this command is not available in this build", cmd.LongName());
}

Command CmdBug("go bug", "start a bug report", R"(
Bug opens the default browser on a new report for the issue tracker, with information
about this system filled in.
)");
Command CmdClean("go clean [clean flags] [build flags] [packages]",
                 "remove object files and cached files", R"(
Clean removes object files left in package source directories by other tools, and with
-cache, -testcache, -modcache and -fuzzcache the build cache, the cached test results,
the module cache and the fuzzing cache.
)");
Command CmdDoc("go doc [doc flags] [package|[package.]symbol[.methodOrField]]",
               "show documentation for package or symbol", R"(
Doc prints the documentation of a package, or of a symbol, method or field in it.
)");
Command CmdFix("go fix [-fix list] [packages]", "update packages to use new APIs", R"(
Fix runs the fix tool on the named packages, rewriting code that uses old APIs.
)");
Command CmdFmt("go fmt [-n] [-x] [packages]", "gotidy (reformat) package sources", R"(
Fmt runs 'gotidy -l -w' on the source files of the named packages and prints the names of
the files it changed. -n prints the commands that would run, -x prints them as they run.
)");
Command
    CmdGenerate("go generate [-run regexp] [-n] [-v] [-x] [build flags] [file.go... | packages]",
                "generate Go files by processing source", R"(
Generate runs the commands named by //go:generate directives in the source files of the
named packages, in file order. It never runs by itself during a build.
)");
Command CmdGet("go get [-t] [-u] [-v] [build flags] [packages]",
               "add dependencies to current module and install them", R"(
Get resolves its arguments to modules at given versions, updates go.mod to require them,
and downloads their source into the module cache. See 'go help module-get'.
)");
Command CmdList("go list [-f format] [-json] [-m] [list flags] [build flags] [packages]",
                "list packages or modules", R"(
List prints the named packages, one per line, or with -f and -json their details; with
-m it lists modules instead.
)");
Command CmdRun("go run [build flags] [-exec xprog] package [arguments...]",
               "compile and run Go program", R"(
Run compiles the named main package and runs it with the arguments.
)");
Command CmdTool("go tool [-n] command [args...]", "run specified go tool", R"(
Tool runs the named tool of the Go tool directory; with no argument it lists the tools.
)");
Command CmdVersion("go version [-m] [-v] [file ...]", "print Go version", R"(
Version prints the version of this Go toolchain, or of the Go executables named.
)");
Command CmdVet("go vet [-n] [-x] [-vettool prog] [build flags] [vet flags] [packages]",
               "report likely mistakes in packages", R"(
Vet runs the vet tool on the named packages and reports likely mistakes.
)");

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
Command HelpModuleGet("module-get", "module-aware go get", R"(
In module-aware mode, go get resolves each argument to a module version (path@version,
path@latest, path@upgrade, path@patch, path@none), updates the requirements of go.mod
and downloads the modules.
)");
Command HelpVcs("vcs", "controlling version control with GOVCS", R"(
GOVCS says which version control tools go get may use for which modules, as a list of
pattern:tools entries such as "public:git|hg,private:all".
)");

void defineFlags() {
  auto buildLike = [](Command& c) {
    base::AddBuildFlagsNX(c.Flag);
    base::AddModFlag(c.Flag);
    base::AddModCommonFlags(c.Flag);
    c.Flag.BoolVar(&cfg::BuildV, "v", false, "");
  };
  for (Command* c : {&CmdClean, &CmdGenerate, &CmdGet, &CmdList, &CmdRun})
    buildLike(*c);
  for (const char* name : {"i", "r", "cache", "testcache", "modcache", "fuzzcache"})
    CmdClean.Flag.Bool(name, false, "");
  CmdGenerate.Flag.String("run", "", "");
  CmdGet.Flag.Bool("t", false, "");
  CmdGet.Flag.Bool("d", false, "");
  CmdList.Flag.String("f", "", "");
  for (const char* name : {"json", "m", "e"})
    CmdList.Flag.Bool(name, false, "");
  CmdRun.Flag.String("exec", "", "");
  CmdFix.Flag.String("fix", "", "");
  base::AddBuildFlagsNX(CmdFmt.Flag);
  base::AddModFlag(CmdFmt.Flag);
  base::AddModCommonFlags(CmdFmt.Flag);
  CmdTool.Flag.BoolVar(&cfg::BuildN, "n", false, "");
  CmdVersion.Flag.Bool("m", false, "");
  CmdVersion.Flag.Bool("v", false, "");
  CmdDoc.CustomFlags = CmdVet.CustomFlags = true;
}

} // namespace

base::Command& GopathGet() {
  get::Setup();
  return get::CmdGet;
}

std::vector<base::Command*> CommandTable() {
  defineFlags();
  modcmd::Setup();
  workcmd::Setup();
  get::Setup();
  work::registerBuildCommands();
  envcmd::Setup();
  test::Setup();
  for (Command* c : {&CmdBug, &CmdClean, &CmdDoc, &CmdFix, &CmdFmt, &CmdGenerate, &CmdGet, &CmdList,
                     &CmdRun, &CmdTool, &CmdVersion, &CmdVet})
    c->Run = notBuilt;
  return {&CmdBug,
          &work::CmdBuild,
          &CmdClean,
          &CmdDoc,
          &envcmd::CmdEnv,
          &CmdFix,
          &CmdFmt,
          &CmdGenerate,
          &CmdGet,
          &work::CmdInstall,
          &CmdList,
          &modcmd::CmdMod,
          &workcmd::CmdWork,
          &CmdRun,
          &test::CmdTest,
          &CmdTool,
          &CmdVersion,
          &CmdVet,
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
          &HelpModuleGet,
          &modfetch::HelpModuleAuth,
          &help::HelpPackages,
          &modfetch::HelpPrivate,
          &test::HelpTestflag,
          &test::HelpTestfunc,
          &HelpVcs};
}

} // namespace gocmd
