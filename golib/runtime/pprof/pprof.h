// CPU profiles (Go's runtime/pprof): while profiling runs, a profiling timer samples the
// stack of whichever thread is using the processor 100 times per second of CPU time; on
// Stop the samples are symbolised and written to the writer given at Start, as folded
// stacks (the format is described in golib/README.md).
#pragma once

#include "golib/errors/errors.h"
#include "golib/io/io.h"

namespace golib::pprof {

// Starts profiling into w, which must stay alive until StopCPUProfile. Fails with
// "cpu profiling already in use" while a profile runs.
error StartCPUProfile(io::Writer& w);

// Stops profiling and writes the profile; gives the writer's error, if any. Does nothing
// when no profile runs.
error StopCPUProfile();

} // namespace golib::pprof
