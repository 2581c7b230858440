// The go work parent node, go work init, and the help of go work sync.
#include "cmd/go/internal/workcmd/workcmd.h"

#include "cmd/go/internal/modload/modload.h"
#include "golib/path/filepath/filepath.h"

namespace workcmd {

// Defines the parent node and connects the sub-commands to it. The parent gets no run function of
// its own: main sees that its Commands list is not empty and looks up the next argument there.
// Setup therefore has to run before the command line is searched. Finding the workspace file
// follows one order throughout, InitWorkfile and then WorkFilePath, and callers differ only in
// what an empty path means.
base::Command CmdWork("go work", "workspace maintenance", R"(
Work provides access to operations on workspaces.

Workspace support is built into many other commands, not just 'go work': with a go.work
file in the current directory or above it (or named by GOWORK), the modules it uses are
all main modules, and their packages build together. See 'go help modules' for the module
system, of which workspaces are a part.

A go.work file holds a go directive, use directives naming module directories and replace
directives, in the syntax of go.mod:

	go 1.18

	use ./my/first/thing
	use ./my/second/thing

	replace example.com/bad/thing v1.4.5 => example.com/good/thing v1.4.5
)");

base::Command CmdInit("go work init [moddirs]", "initialize workspace file", R"(
Init initializes and writes a new go.work file in the current directory, in effect
creating a new workspace at the current directory.

go work init optionally accepts paths to the workspace modules as arguments. Each one is
added to go.work as a use directive. The go directive is the version of this toolchain.
The file must not exist yet; GOWORK names another file to create.
)");

base::Command CmdSync("go work sync", "sync workspace build list to modules", R"(
Sync syncs the workspace's build list back to the workspace's modules.

The workspace's build list is the set of versions of all the (transitive) dependency
modules used to do builds in the workspace, chosen by minimal version selection over the
requirements of every module of the workspace. Sync then upgrades each workspace module's
requirements to the versions the workspace selects, and writes its go.mod.
)");

namespace {

// Unlike mustWorkFile, accepts that no workspace file was selected: run in /tmp/ws with none
// found, it creates /tmp/ws/go.work.
void runInit(golib::context::Context ctx, base::Command&, std::vector<std::string> args) {
  modload::InitWorkfile();
  modload::ForceUseModules = true;
  std::string gowork = modload::WorkFilePath();
  if (gowork.empty())
    gowork = golib::filepath::Join(base::Cwd(), "go.work");
  modload::CreateWorkFile(ctx, gowork, args);
}

} // namespace

// The result is never empty, so callers use it without a check.
std::string mustWorkFile() {
  modload::InitWorkfile();
  std::string gowork = modload::WorkFilePath();
  if (gowork.empty())
    base::Fatalf("go: no go.work file found\n\t(run 'go work init' first or specify path using "
                 "GOWORK environment variable)");
  return gowork;
}

// The common module flags are registered for init, sync and use, but not for edit.
void setupInit() {
  CmdInit.Run = runInit;
  base::AddModCommonFlags(CmdInit.Flag);
}

void Setup() {
  static bool done = false;
  // A repeated call must do nothing, since the setup functions would define their flags a second
  // time.
  if (done)
    return;
  done = true;
  // These are pointers to namespace-level objects, which the list does not own.
  CmdWork.Commands = {&CmdEdit, &CmdInit, &CmdSync, &CmdUse};
  setupEdit();
  setupInit();
  setupUse();
  setupSync();
}

} // namespace workcmd
