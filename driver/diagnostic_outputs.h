// The driver's own diagnostic outputs: -fdiagnostics-add-output=, -fdiagnostics-set-output=
// and -fdiagnostics-format= apply to the messages the driver prints itself as well as to the
// compilers proper that it passes them on to. The driver makes its sinks only when it has
// something to report, writes its files under names of its own (so that it never replaces
// what a compiler proper of the same run writes), and puts no second SARIF log on standard
// error where a compiler proper has written one.
#pragma once

#include <cstddef>
#include <string>

#include "options/decode.h"

namespace driver {

// Reads the output options and the names the driver's files are made from (-o, -dumpbase,
// -dumpdir, the inputs) from the whole command line, so that messages about options before
// them reach the outputs too; the sinks are made before the first message is reported.
void arm_diagnostic_outputs(const decoded_option* decoded, size_t count);

// The end of the run: the diagnostics context finishes (the SARIF and HTML files are
// written) and a SARIF log meant for standard error goes there, or, when children were
// started (a compiler proper writes its own log there), to the driver's SARIF file. Also run
// at exit; repeating it does nothing.
void finish_diagnostic_outputs();

// Back to the state before arm_diagnostic_outputs (tests; the programs run once).
void reset_diagnostic_outputs();

// The driver's name for a file that a spec names: ".driver" before the extension of the
// last path component ("out/d.sarif" gives "out/d.driver.sarif"), or appended when it has
// none.
std::string own_output_file_name(const std::string& requested);

// The base of the driver's file names when a spec names no file: the -dumpbase name (after
// the -dumpdir directory when it holds no "/"), else the -o name without its last suffix,
// else the only input's base name without its suffix, else "a"; then ".driver".
std::string own_output_base_name(const decoded_option* decoded, size_t count);

} // namespace driver
