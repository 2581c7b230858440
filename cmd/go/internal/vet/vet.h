// go vet: runs the vet tool over packages and their tests through the build graph. The
// flags of go vet are its own and the build flags, plus the flags the vet tool describes
// when asked "-flags", which are passed on to the tool as they were written.
#pragma once

#include "cmd/go/internal/base/base.h"

#include <string>
#include <vector>

namespace vet {

extern base::Command CmdVet;

// Gives the node its run function and flags; called once by the command table.
void Setup();

// What vetFlags leaves for the run.
struct VetArgs {
  std::vector<std::string> passToVet; // flags for the tool: GOFLAGS ones first, as -name=value
  std::vector<std::string> packageNames;
  std::string vetTool; // absolute path of -vettool; empty: the tool directory's vet
};

// Learns the vet tool's flags, applies GOFLAGS and splits args; a usage error or a tool that
// cannot describe its flags ends the process with status 2.
VetArgs vetFlags(std::vector<std::string> args);

} // namespace vet
