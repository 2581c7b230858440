// go get in GOPATH mode (GO111MODULE=off), which stands in for the module-aware go get when
// modules are off, and the help topic gopath-get.
#pragma once

#include "cmd/go/internal/base/base.h"

namespace get {

extern base::Command CmdGet;
extern base::Command HelpGopathGet;

// Gives the nodes their run function, flags and the topic's text; called once by the
// command table.
void Setup();

} // namespace get
