// Failed consistency checks and internal errors: the pieces of the internal-error report
// that other units and the tests reach directly.
#pragma once

#include <cstdint>

namespace diagnostics {

// The part of a source path that names the file below the source tree.
const char* trimmed_source_path(const char* path);

// Frame callback for the backtrace library; data points at the int frame counter. 0 to
// continue, 1 to stop (20 frames printed, or a frame in one of the top-level functions).
int print_backtrace_frame(void* data, uintptr_t pc, const char* filename, int lineno,
                          const char* function);
// Error callback for the backtrace library; silent without debugging information.
void print_backtrace_error(void* data, const char* message, int error_number);

} // namespace diagnostics
