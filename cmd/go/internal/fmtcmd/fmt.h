// go fmt: runs the formatter gotidy with -l -w over the Go files of each package of the main
// modules (of GOPATH outside module mode), several files per command line.
#pragma once

#include "cmd/go/internal/base/base.h"

#include <cstddef>

namespace fmtcmd {

extern base::Command CmdFmt;

// The longest command line a formatter run is given (unless one file name alone is longer).
inline constexpr size_t cmdLineLimit = 30720;

// Gives the node its run function and flags; called once by the command table.
void Setup();

} // namespace fmtcmd
