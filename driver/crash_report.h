// Reproducing an internal compiler error for a bug report (-freport-bug): the failed compiler
// is rerun three times; when it fails the same way each time, its preprocessed source, the
// command and the error output are kept in one file for the user to attach.
#pragma once

#include <cstdio>

namespace driver {

// Writes the driver's configuration block (the lines -v prints) to a stream. The query step
// installs it; while it is null, reports go without that block.
extern void (*configuration_printer)(FILE* stream);

// The outcome of one rerun.
enum class attempt_result { success, internal_error, failed_to_run };

// Reruns the failed command argv (null-terminated, the found program path first) and keeps a
// report file when the failure recurs identically. Gives up silently when the command is not
// one that can be rerun safely.
void reproduce_crash(const char* const* argv);

// Runs argv once with standard output to out_name and standard error to err_name (appended
// to in append mode, else overwritten); with system_info, the driver's configuration block
// is written to err_name first.
attempt_result run_reproduction_attempt(const char* const* argv, const char* out_name,
                                        const char* err_name, bool system_info, bool append);

// True when the two files hold the same lines, where lines starting with "0x<hex digits> "
// are compared only after the address.
bool outputs_match(const char* first_name, const char* second_name);

} // namespace driver
