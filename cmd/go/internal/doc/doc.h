// go doc: runs the doc tool of the tool directory with the arguments as they stand.
#pragma once

#include "cmd/go/internal/base/base.h"

namespace doc {

extern base::Command CmdDoc;

// Gives the node its run function; called once by the command table.
void Setup();

} // namespace doc
