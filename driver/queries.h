// The options that ask the driver something instead of compiling: where it looks, what it
// would run, which library variant it would use, its version, its specs and its usage. A
// few end the run as soon as they are handled; the rest are answered once the specs are set
// up, by the query step, which also decides whether the run goes on to compile.
#pragma once

#include <cstddef>
#include <cstdio>

#include "options/decode.h"

namespace driver {

// Build-time texts. The version string begins with the release number; the bug-report
// URL is written in angle brackets when printed.
extern const char* const version_string;
extern const char* const package_tag; // "(KOB) "
extern const char* const configuration_command_line;
extern const char* const thread_model; // "posix"
extern const char* const bug_report_url;
extern const char* const standard_exec_prefix; // "/usr/lib/kob/"

// The version string up to its first blank (set by command processing; null until then,
// which reads as the driver's own version).
extern const char* compiler_version_text;
// The -fuse-ld= suffix (".bfd", ".gold", ...), or null.
extern const char* linker_suffix;

// The query options, in the order the query step examines them (-print-multi-* live with
// the multilib selection, driver/multilib.h).
extern bool print_search_dirs_requested;
extern bool print_autofdo_version_requested;
extern const char* print_file_name;
extern const char* print_prog_name;
extern bool print_sysroot_requested;
extern bool print_sysroot_headers_suffix_requested;

// The immediate queries: each prints its answer on standard output and ends the process
// with status 0.
[[noreturn]] void dump_version_and_exit();      // -dumpversion
[[noreturn]] void dump_full_version_and_exit(); // -dumpfullversion
[[noreturn]] void dump_machine_and_exit();      // -dumpmachine
[[noreturn]] void dump_specs_and_exit();        // -dumpspecs

// Prints the spec list as "*name:\ntext\n\n" rows, then the link command.
void print_spec_list(FILE* stream);

// The query step: answers the first query asked. 0 when the run is complete, 1 when the
// driver goes on to compile.
int answer_queries();

// The -v block: target, configuration, thread model, compression algorithms, version.
void print_configuration(FILE* stream);
// The usage text of --help (the line recommending '-v --help' only without -v).
void print_usage(FILE* stream, bool verbose);
// The --version text.
void print_version(FILE* stream);

// A shell completing an empty word asks with "--completion=" alone: that is an empty
// prefix, not a missing argument. Clears the decoding error of such records.
void accept_empty_completion_prefix(decoded_option* decoded, size_t count);

// Back to the initial state, for tests that run the query step more than once.
void reset_query_state();

} // namespace driver
