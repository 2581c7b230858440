// go fix: runs the fix tool of the tool directory over the Go files of each package of the
// main modules (of GOPATH outside module mode), at the package's language version.
#pragma once

#include "cmd/go/internal/base/base.h"

namespace fix {

extern base::Command CmdFix;

// Gives the node its run function and flags; called once by the command table.
void Setup();

} // namespace fix
