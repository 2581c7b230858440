// Usage and help texts rendered from the command tree: the overview of commands and
// topics, the usage of a parent command, the help of one command or topic, and the
// documentation of everything as one Go file. Also the general help topics.
#pragma once

#include "cmd/go/internal/base/base.h"
#include "golib/io/io.h"

#include <functional>
#include <string>
#include <vector>

namespace help {

// The usage of a command with sub-commands (the root or a parent).
void PrintUsage(golib::io::Writer& w, base::Command& cmd);
// The go help command.
void Help(golib::io::Writer& w, const std::vector<std::string>& args);

// Whether modules will be on; the documentation shows the module or the GOPATH form of
// go get by it. Set by the module loader; until then module mode counts as on unless
// GO111MODULE=off.
extern std::function<bool()> ModulesEnabled;

// The general help topics.
extern base::Command HelpC, HelpPackages, HelpImportPath, HelpGopath, HelpEnvironment, HelpFileType,
    HelpBuildmode, HelpCache, HelpBuildConstraint;

} // namespace help
