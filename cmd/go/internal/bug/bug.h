// go bug: a bug-report template filled in with the go version, the go environment and
// details of the system (kernel, distribution, C library, debuggers), opened in a web
// browser at the issue tracker, or printed when no browser starts.
#pragma once

#include "cmd/go/internal/base/base.h"

#include <string>
#include <string_view>

namespace bug {

extern base::Command CmdBug;

// The path of the C library in the output of ldd, empty when it names none.
std::string libcPath(std::string_view lddOutput);

// Gives the node its run function and its -v flag; called once by the command table.
void Setup();

} // namespace bug
