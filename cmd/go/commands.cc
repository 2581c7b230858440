// The nodes of commands and topics whose implementations come later: each has its usage
// line, short text, help and flags already, so that go help and GOFLAGS know them, and
// running one fails with a clear message (never a false success). Each node moves into
// the package of its command when that is built.
#include "cmd/go/commands.h"

#include "cmd/go/internal/cfg/cfg.h"
#include "cmd/go/internal/envcmd/envcmd.h"
#include "cmd/go/internal/help/help.h"
#include "cmd/go/internal/modcmd/modcmd.h"
#include "cmd/go/internal/modfetch/help.h"
#include "cmd/go/internal/work/compile.h"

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
Command CmdGopathGet("go get [-d] [-f] [-t] [-u] [-v] [-fix] [build flags] [packages]",
                     "download and install packages and dependencies", R"(
In GOPATH mode, get downloads the named packages and their dependencies into the first
GOPATH entry and then installs them like go install. See 'go help gopath-get'.
)");
Command CmdList("go list [-f format] [-json] [-m] [list flags] [build flags] [packages]",
                "list packages or modules", R"(
List prints the named packages, one per line, or with -f and -json their details; with
-m it lists modules instead.
)");
Command CmdWork("go work", "workspace maintenance", R"(
Go work provides access to operations on workspaces (go.work files), which use several
modules together. See 'go help modules'.
)");
Command CmdWorkEdit("go work edit [editing flags] [go.work]", "edit go.work from tools or scripts",
                    R"(
Edit changes go.work from the command line, for tools and scripts.
)");
Command CmdWorkInit("go work init [moddirs]", "initialize workspace file", R"(
Init writes a new go.work in the current directory that uses the named module directories.
)");
Command CmdWorkSync("go work sync", "sync workspace build list to modules", R"(
Sync copies the workspace's build list back into the go.mod files of its modules.
)");
Command CmdWorkUse("go work use [-r] moddirs", "add modules to workspace file", R"(
Use adds the named module directories to go.work; -r adds the modules below them too.
)");
Command CmdRun("go run [build flags] [-exec xprog] package [arguments...]",
               "compile and run Go program", R"(
Run compiles the named main package and runs it with the arguments.
)");
Command CmdTest("go test [build/test flags] [packages] [build/test flags & test binary flags]",
                "test packages", R"(
Test compiles the tests of the named packages, runs them and reports the results. See
'go help testflag' and 'go help testfunc'.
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
A module is defined by a go.mod file in its root directory: the module path, the Go
version, and the requirements, replacements, exclusions and retractions. The go command
keeps it up to date; 'go mod edit' changes it from scripts.
)");
Command HelpGopathGet("gopath-get", "legacy GOPATH go get", R"(
In GOPATH mode, go get downloads packages into the first GOPATH entry with the version
control tool the import path calls for, and then installs them.
)");
Command HelpModules("modules", "modules, module versions, and more", R"(
Modules are how Go manages dependencies. A module is a collection of packages that are
released, versioned and distributed together, fetched from version control or a module
proxy. By default modules come from the proxy GOPROXY names and are checked against the
checksum database GOSUMDB names. See 'go help go.mod' and 'go help goproxy'.
)");
Command HelpModuleGet("module-get", "module-aware go get", R"(
In module-aware mode, go get resolves each argument to a module version (path@version,
path@latest, path@upgrade, path@patch, path@none), updates the requirements of go.mod
and downloads the modules.
)");
Command HelpTestflag("testflag", "testing flags", R"(
go test takes its own flags and flags for the test binary, such as -run, -bench, -count,
-cover, -short, -timeout and -v; unknown flags go to the test binary.
)");
Command HelpTestfunc("testfunc", "testing functions", R"(
Test files (*_test.go) hold functions TestXxx(t *testing.T), BenchmarkXxx(b *testing.B),
FuzzXxx(f *testing.F) and ExampleXxx with an "Output:" comment, which go test runs.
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
  for (Command* c : {&CmdClean, &CmdGenerate, &CmdGet, &CmdGopathGet, &CmdList, &CmdRun})
    buildLike(*c);
  for (const char* name : {"i", "r", "cache", "testcache", "modcache", "fuzzcache"})
    CmdClean.Flag.Bool(name, false, "");
  CmdGenerate.Flag.String("run", "", "");
  CmdGet.Flag.Bool("t", false, "");
  CmdGet.Flag.Bool("d", false, "");
  for (const char* name : {"d", "f", "t", "u", "fix", "insecure"})
    CmdGopathGet.Flag.Bool(name, false, "");
  CmdList.Flag.String("f", "", "");
  for (const char* name : {"json", "m", "e"})
    CmdList.Flag.Bool(name, false, "");
  CmdRun.Flag.String("exec", "", "");
  CmdFix.Flag.String("fix", "", "");
  base::AddBuildFlagsNX(CmdFmt.Flag);
  base::AddModFlag(CmdFmt.Flag);
  base::AddModCommonFlags(CmdFmt.Flag);
  for (const char* name : {"json", "u", "w"})
    envcmd::CmdEnv.Flag.Bool(name, false, "");
  CmdTool.Flag.BoolVar(&cfg::BuildN, "n", false, "");
  CmdVersion.Flag.Bool("m", false, "");
  CmdVersion.Flag.Bool("v", false, "");
  CmdDoc.CustomFlags = CmdTest.CustomFlags = CmdVet.CustomFlags = true;

  for (Command* c : {&CmdWorkInit, &CmdWorkSync, &CmdWorkUse})
    base::AddModCommonFlags(c->Flag);
  for (const char* name : {"fmt", "json", "print"})
    CmdWorkEdit.Flag.Bool(name, false, "");
  CmdWorkEdit.Flag.String("go", "", "");
  CmdWorkUse.Flag.Bool("r", false, "");
}

} // namespace

base::Command& GopathGet() {
  return CmdGopathGet;
}

std::vector<base::Command*> CommandTable() {
  defineFlags();
  modcmd::Setup();
  CmdWork.Commands = {&CmdWorkEdit, &CmdWorkInit, &CmdWorkSync, &CmdWorkUse};
  work::registerBuildCommands();
  for (Command* c :
       {&CmdBug, &CmdClean, &CmdDoc, &envcmd::CmdEnv, &CmdFix, &CmdFmt, &CmdGenerate, &CmdGet,
        &CmdGopathGet, &CmdList, &CmdRun, &CmdTest, &CmdTool, &CmdVersion, &CmdVet})
    c->Run = notBuilt;
  for (Command* c : CmdWork.Commands)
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
          &CmdWork,
          &CmdRun,
          &CmdTest,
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
          &HelpGopathGet,
          &modfetch::HelpGoproxy,
          &help::HelpImportPath,
          &HelpModules,
          &HelpModuleGet,
          &modfetch::HelpModuleAuth,
          &help::HelpPackages,
          &modfetch::HelpPrivate,
          &HelpTestflag,
          &HelpTestfunc,
          &HelpVcs};
}

} // namespace gocmd
