// go tool: runs one program of the Go tool directory with the go command's standard streams,
// passing on every signal the go command receives, or lists the tools.
#pragma once

#include "cmd/go/internal/base/base.h"

namespace tool {

extern base::Command CmdTool;

// Gives the node its run function and its -n flag; called once by the command table.
void Setup();

} // namespace tool
