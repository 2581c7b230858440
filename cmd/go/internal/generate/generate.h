// go generate: runs the commands of the //go:generate directives in package sources.
#pragma once

#include "cmd/go/internal/base/base.h"

namespace generate {

extern base::Command CmdGenerate;

// Gives the node its flags and run function; called once by the command table.
void Setup();

} // namespace generate
