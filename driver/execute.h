// Running the programs of one command line: the words the spec interpreter collected in
// argument_buffer, split at "|" into a pipeline, found in the exec prefixes, listed under -v
// and -###, started, waited for and judged.
#pragma once

namespace driver {

// Runs the command line in argument_buffer. Returns 0 when every child exited with status 0
// (and after a -### listing), -1 when a child exited non-zero or died of a broken pipe. Does
// not return when a program cannot be started or a child died of a fatal signal. Must not be
// called while a spec function is being evaluated.
int execute();

} // namespace driver
