// The go environment: the list of resolved go variables that main exports to every child
// process and that go env and go bug print, and the go env command node.
#pragma once

#include "cmd/go/internal/base/base.h"
#include "cmd/go/internal/cfg/cfg.h"

#include <vector>

namespace envcmd {

extern base::Command CmdEnv;

// The go environment list, in its fixed order.
std::vector<cfg::EnvVar> MkEnv();

} // namespace envcmd
