// Host processor detection for -mcpu=native and -mtune=native. The driver's self specs
// replace those options by the spec function "local_cpu_detect", which asks the kernel for
// the platform name of the processor it runs on (through the auxiliary vector), checks it
// against the processor names the PowerPC target accepts, and gives the option text for
// the compiler proper or the assembler.
#pragma once

#include <cstddef>

namespace driver {

// The processor names -mcpu= accepts, in the order the error message lists them.
inline constexpr size_t accepted_cpu_name_count = 59;
extern const char* const accepted_cpu_names[accepted_cpu_name_count];

// The accepted processor name of the host, or null when the kernel's information cannot be
// read (tried again at the next call). A platform name that is neither accepted nor a
// known kernel name for one is an error followed by a fatal error listing the accepted
// names. Cached once found.
const char* host_platform_name();

// The spec function "local_cpu_detect": with "cpu" or "tune", "-mARG=NAME " for the host's
// processor name ("powerpc" when unknown); with "asm", the assembler option spec of that
// processor. Null without an argument or for any other argument. The result is a new heap
// text.
char* local_cpu_detect_spec_function(int argc, const char* const* argv);

// Where the auxiliary vector is read from: "/proc/self/auxv" unless a test points it at an
// image file of its own (null restores the default). The image's platform entry holds the
// address of a text in this process, as the kernel's does. Also forgets the cached name.
void set_auxv_path_for_testing(const char* path);

} // namespace driver
