// Failed consistency checks and internal errors: the pieces of the internal-error report
// that other units and the tests reach directly.
#pragma once

#include <cstdint>

namespace diagnostics {

// The part of a source path that names the file below the source tree.
const char* trimmed_source_path(const char* path);

// Whether a demangled frame name is one of the outermost functions of a run ("main",
// "toplevel::main", "run_one_pass", "compile_unit", alone or before "("), where a reported
// backtrace ends.
bool is_backtrace_stop_name(const char* name);
// Whether a frame's source file is one of the units of the reporting machinery (the context,
// reporting, the entry points, the internal-error handler and the check entry point); a
// reported backtrace skips such frames until its first frame.
bool in_diagnostics_machinery(const char* filename);

// Frame callback for the backtrace library; data points at the int frame counter. 0 to
// continue, 1 to stop (20 frames printed, or a frame in one of the top-level functions).
int print_backtrace_frame(void* data, uintptr_t pc, const char* filename, int lineno,
                          const char* function);
// Error callback for the backtrace library; silent without debugging information.
void print_backtrace_error(void* data, const char* message, int error_number);

} // namespace diagnostics
