// The go environment: the list of resolved go variables that main exports to every child
// process and that go env and go bug print, and the go env command, which prints them and
// edits the go environment file with -w and -u.
#pragma once

#include "cmd/go/internal/base/base.h"
#include "cmd/go/internal/cfg/cfg.h"
#include "golib/io/io.h"

#include <vector>

namespace envcmd {

extern base::Command CmdEnv;

// Gives CmdEnv its run function and its flags -json, -u and -w; main's command table calls
// it once.
void Setup();

// The go environment list, in its fixed order.
std::vector<cfg::EnvVar> MkEnv();

// Variables only go env prints (never exported to children): GOMOD and GOWORK, which ask
// the module loader, and the costly ones, which set up a builder and may run the C
// compiler: the CGO_* flag families, PKG_CONFIG and GOKOBFLAGS.
std::vector<cfg::EnvVar> ExtraEnvVars();
std::vector<cfg::EnvVar> ExtraEnvVarsCostly();

// NAME="value" lines, TERM left out. Inside the quotes a backslash, dollar sign, backquote
// or double quote gets a backslash before it, so that eval $(go env) in a shell gives every
// value back as it is, whatever a directory name holds.
void PrintEnv(golib::io::Writer& w, const std::vector<cfg::EnvVar>& env);

} // namespace envcmd
