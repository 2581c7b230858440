// The link step: after every input is compiled, decide whether to link, prepare what the
// link command spec and the linker wrapper rely on, run it, or else warn about inputs that
// were meant for the linker but were not linked.
#pragma once

#include <vector>

namespace driver {

// ARGV0 is the driver's argv[0] after response-file expansion (the lto_kob spec);
// EXPLICIT_LINK_INPUTS marks the inputs that go to the linker unchanged.
void maybe_run_linker(const char* argv0, const std::vector<unsigned char>& explicit_link_inputs);

// Removes an unusable jobserver word from MAKEFLAGS for the children.
void drop_inactive_jobserver();

} // namespace driver
