// The functions a spec can call with "%:name(arguments)". They answer questions plain spec
// text cannot (does a file exist, is an option's version high enough, which sanitizers are
// on), compute option texts (dump names, random seeds, linker plug-in options) or change
// driver state (read another specs file, replace an output file name).
//
// Calling convention: the interpreter expands the argument text into words and passes their
// count and vector. A function returns a spec text, which the interpreter reads back as
// spec text at the call, or null for nothing. The empty text is the customary "true" of the
// predicates. Results are the caller's own words, constants, or heap texts that live for the
// rest of the run; texts that may hold arbitrary names are quoted for the spec language.
#pragma once

#include <cstddef>

namespace driver {

struct spec_function {
  const char* name;
  const char* (*func)(int argc, const char** argv);
};

// The 22 callable functions, then a row whose name and function are null.
inline constexpr size_t spec_function_count = 22;
extern const spec_function spec_function_table[spec_function_count + 1];

// The random seed shared by the two compilations of -fcompare-debug ("%#lx" of 64 bits), or
// the empty text when none is pending.
inline constexpr size_t compare_random_seed_size = 19;
extern char compare_random_seed[compare_random_seed_size];

// Compares two version texts ("10.5.2": numbers without leading zeros separated by single
// full stops) the way strverscmp orders them; a text of another shape is a fatal error
// naming it (the first argument is checked first).
int compare_version_strings(const char* v1, const char* v2);

// The rows of the table, one function each.
const char* getenv_spec_function(int argc, const char** argv);
const char* if_exists_spec_function(int argc, const char** argv);
const char* if_exists_else_spec_function(int argc, const char** argv);
const char* if_exists_then_else_spec_function(int argc, const char** argv);
const char* sanitize_spec_function(int argc, const char** argv);
const char* replace_outfile_spec_function(int argc, const char** argv);
const char* remove_outfile_spec_function(int argc, const char** argv);
const char* version_compare_spec_function(int argc, const char** argv);
const char* include_spec_function(int argc, const char** argv);
const char* find_file_spec_function(int argc, const char** argv);
const char* find_plugindir_spec_function(int argc, const char** argv);
const char* print_asm_header_spec_function(int argc, const char** argv);
const char* compare_debug_dump_opt_spec_function(int argc, const char** argv);
const char* compare_debug_self_opt_spec_function(int argc, const char** argv);
const char* pass_through_libs_spec_func(int argc, const char** argv);
const char* dumps_spec_func(int argc, const char** argv);
const char* greater_than_spec_func(int argc, const char** argv);
const char* debug_level_greater_than_spec_func(int argc, const char** argv);
const char* dwarf_version_greater_than_spec_func(int argc, const char** argv);
const char* find_fortran_preinclude_file(int argc, const char** argv);
const char* join_spec_func(int argc, const char** argv);
// "local_cpu_detect": the host processor's options (see host_cpu.h).
const char* local_cpu_detect_spec_row(int argc, const char** argv);

} // namespace driver
