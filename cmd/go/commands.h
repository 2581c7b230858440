// The table of the go command tree.
#pragma once

#include "cmd/go/internal/base/base.h"

#include <vector>

namespace gocmd {

// The 37 nodes of the root, in the order of go help.
std::vector<base::Command*> CommandTable();
// The GOPATH-mode get, which stands in for the module-aware one when modules are off.
base::Command& GopathGet();

} // namespace gocmd
