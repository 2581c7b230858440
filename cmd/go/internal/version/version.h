// go version: the go command's own version, or the Go version and module information that
// executables carry, for files and the trees of directories.
#pragma once

#include "cmd/go/internal/base/base.h"

namespace version {

extern base::Command CmdVersion;

// Gives the node its run function and its -m and -v flags; called once by the command table.
void Setup();

} // namespace version
