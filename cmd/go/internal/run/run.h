// go run: builds a main package into the work directory and runs it with the remaining
// arguments.
#pragma once

#include "cmd/go/internal/base/base.h"

namespace run {

extern base::Command CmdRun;

// Gives the node its flags and run function; called once by the command table.
void Setup();

} // namespace run
