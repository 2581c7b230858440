// State that the parts of a driver run share while specs are interpreted: the command line
// under construction, the input being compiled, the dump and auxiliary names, the
// compare-debug state and the settings that steer the running of children. One
// interpretation runs at a time, so all of it is process-wide.
#pragma once

#include <cstddef>
#include <cstdio>
#include <vector>

namespace driver {

// One row of the compiler table: a suffix (".cc"), "-" for standard input, or "@" and a
// language name, mapped to a spec, to "@language" (an alias) or to "#Name" (a compiler that
// is not installed).
struct compiler_entry {
  const char* key;
  const char* spec;
  const char* preprocessor_spec; // replaces the cpp spec for %C, or null
  int combinable;                // inputs may be compiled together in one run
  int needs_preprocessing;
};

// The words of the command line being built. A "|" word separates the commands of a
// pipeline; execute() consumes the buffer.
extern std::vector<const char*> argument_buffer;
// Spec-function calls in progress; execute() must not run while one is.
extern int spec_function_depth;

// The input being compiled, set by set_input_file.
struct current_input_state {
  const char* name = nullptr;
  size_t name_length = 0;
  const char* base_name = nullptr;       // after the last '/'
  size_t base_length_without_suffix = 0; // up to the suffix's '.'
  size_t base_length_with_suffix = 0;
  const char* suffix = ""; // after the last '.', or empty
  int index = 0;           // into input_table and output_names
  const compiler_entry* compiler = nullptr;
  int file_status = 0; // 0 not examined yet, 1 examined, -1 failed
};
extern current_input_state current_input;

// Per input, then the language hook's extra outputs: the file to give the linker, or null.
extern std::vector<const char*> output_names;

// Dump and auxiliary output names, settled by command processing.
extern const char* dump_dir;
extern size_t dump_dir_length;
extern bool dump_dir_dash_added;
extern const char* dump_base;
extern const char* dump_base_ext;
extern const char* aux_base;
extern size_t aux_base_length;

// -fcompare-debug: 0 off, positive during the first compilation, negated during the second.
extern int compare_debug_mode;
extern const char* compare_debug_options; // options of the second compilation
extern char* compare_dump_names[2];       // final-insns dumps of the two runs

// Where the target's headers and libraries live.
extern const char* sysroot;
extern const char* sysroot_suffix;
extern const char* sysroot_headers_suffix;
extern bool sysroot_changed;
// The installation prefix the driver found itself under (KOB_EXEC_PREFIX or argv[0]).
extern const char* relocated_prefix;

extern bool combine_all_inputs;
// The command line asks only for --help/--version or is -v alone: a spec may name an
// unset environment variable without a fatal error.
extern bool undefined_spec_variables_allowed;

// Settings for running children.
extern bool verbose_requested;      // -v (also set by -###)
extern bool use_pipes;              // -pipe
extern const char* wrapper_program; // -wrapper, or null
extern bool time_requested;         // -time
extern FILE* time_report_file;      // -time=FILE, opened for appending, or null
extern bool report_bug_requested;   // -freport-bug
extern int commands_run_count;      // calls of execute() that ran or listed commands
// Children started that were given a diagnostics format (-fdiagnostics-format=): the
// compilers proper, which then write their own diagnostics in it. The assembler, the
// linker and the collect step never are.
extern int diagnostics_format_children_count;
// The base name the process library gives temporary files of a pipeline.
extern const char* temp_file_base_name;
// -foffload= targets joined by ":" (malloc); the empty text when offloading is disabled.
extern char* offload_target_list;

} // namespace driver
