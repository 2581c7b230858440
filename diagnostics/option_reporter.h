// Routes the option decoder's messages through the diagnostics context. Lives in its own
// small target above both the diagnostics core and the option machinery, so neither has to
// depend on the other.
#pragma once

namespace diagnostics {

// Makes the option layer report through the global context from now on.
void install_decode_error_reporter();

} // namespace diagnostics
