// The spec interpreter: turns a text in the driver's spec language into command lines.
// Ordinary characters become argument text, blanks separate arguments, newlines end command
// lines, and %-escapes insert file names, temporary names, search directories, other specs,
// switches from the command line and the results of spec functions. Each finished command
// line (possibly a pipeline joined by "|") is handed to execute().
//
// All state is process-wide: one interpretation runs at a time, and spec-function calls save
// and restore the part of it that nesting would clobber. The functions returning int give 0
// for success and -1 when the spec failed; callers pass a non-zero result upward unchanged.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "libutil/obstack.h"

namespace driver {

struct path_prefix_list;

// Interprets SPEC. With LITERAL every character is plain argument text, and an empty SPEC
// still opens an argument. SOFT_MATCH is the text a trailing "*" of the enclosing switch test
// matched (what %* inserts), or null.
int do_spec_1(const char* spec, int literal, const char* soft_match);
// Starts from an empty argument_buffer and cleared marks, interprets SPEC, then finishes a
// still-open argument.
int expand_spec(const char* spec, const char* soft_match);
// expand_spec, then runs the last command line when it did not end in a newline.
int run_spec(const char* spec);

// Closes the argument under construction; call only while one is open.
void finish_arg();
// Appends TEXT to the response file being collected, else to argument_buffer.
void push_arg(const char* text);
// Each entry of LIST becomes exactly one argument.
void expand_option_list(const std::vector<std::string>& list);

// TEXT points just after "%:". Calls the spec function and interprets its result in the
// caller's context. Returns the position after the ")" or null when the result failed;
// OUT_NONNULL, when given, receives whether the function returned a text.
const char* call_spec_function(const char* text, bool* out_nonnull, const char* soft_match);

// How a search directory is written as an option.
struct search_dir_option {
  const char* option;       // "-L", "-isystem", "-rpath"
  const char* subdirectory; // appended to each directory, or null
  size_t subdirectory_length;
  bool omit_relative;
  bool separate_argument;
  bool resolve_real_path;
};
// One option per existing candidate directory of PREFIX_LIST.
void emit_search_dir_options(path_prefix_list* prefix_list, bool with_multilib, size_t extra_room,
                             const search_dir_option& option);
// "NAME=dir1:dir2:..." for the environment (EXISTING_ONLY: the directories that exist, each
// once) or -print-search-dirs (every candidate); the text lives in collect_arena.
char* build_search_dir_list(path_prefix_list* prefix_list, const char* name, bool existing_only,
                            bool with_multilib);

// Writes the collected response-file arguments to a file and pushes "@file".
void close_response_file();

// A NUL-terminated copy of LENGTH characters of TEXT.
char* copy_span(const char* text, size_t length);
// Appends a copy of the LENGTH characters of TEXT to collected_linker_options.
void record_linker_option(const char* text, size_t length);

// One remembered temporary name: every %g.s of a run names the same file.
struct temp_name_entry {
  char* suffix;
  int suffix_length;
  int unique; // 1 for names made by %u, %U or %j
  char* filename;
  int filename_length;
  temp_name_entry* next;
};
// Newest first; kept for the whole run.
extern temp_name_entry* temp_name_memory;

// Set by %.SUFFIX; switch substitution replaces argument extensions with it.
extern const char* suffix_substitute;
// Set at start-up when the command line held @file arguments: then %@{...}, %o and merged
// %i write response files for the children.
extern bool response_files_enabled;
// The arena of the environment texts (COLLECT_KOB_OPTIONS, the search-directory lists).
extern obstack collect_arena;

// Replaces execute() for tests, which capture argument_buffer per command line; null puts
// execute() back.
void set_command_runner_for_testing(int (*runner)());
// Forgets the temporary names, the response-file count and the interpreter's marks (tests
// that interpret specs of several runs in one process).
void reset_spec_interp_state();

} // namespace driver
