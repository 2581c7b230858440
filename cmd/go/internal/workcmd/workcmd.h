// go work: the parent command and its sub-commands edit, init, sync and use, which keep a
// workspace file (go.work) that lists module directories used together. Setup gives every
// node its run function and flags; main's command table calls it once.
#pragma once

#include "cmd/go/internal/base/base.h"

#include <string>

namespace workcmd {

extern base::Command CmdWork;
extern base::Command CmdEdit, CmdInit, CmdSync, CmdUse;

void Setup();

// The workspace file the module loader selected (GOWORK or the nearest go.work above the
// current directory); fatal "no go.work file found" when there is none.
std::string mustWorkFile();

// The run functions and the flags of each sub-command, defined in its own file.
void setupEdit();
void setupInit();
void setupUse();
void setupSync();

} // namespace workcmd
