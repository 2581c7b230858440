// The help topics of module fetching: the proxy protocol, go.sum authentication and the
// settings for private modules. Nodes of the go command's tree.
#pragma once

#include "cmd/go/internal/base/base.h"

namespace modfetch {

extern base::Command HelpGoproxy, HelpModuleAuth, HelpPrivate;

} // namespace modfetch
