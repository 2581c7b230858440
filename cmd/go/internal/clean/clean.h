// go clean: removes what builds and tools leave in package directories, installed targets,
// and on request the build cache, the fuzzing cache, the module cache or the validity of
// cached test results.
#pragma once

#include "cmd/go/internal/base/base.h"

namespace clean {

extern base::Command CmdClean;

// Gives the node its flags and run function; called once by the command table.
void Setup();

} // namespace clean
