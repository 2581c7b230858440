// Multilib selection: which library variant (here 64-bit or 32-bit) the options of the
// command line ask for. The answer is three directories: the multilib directory under the
// compiler's library directories, the OS multilib directory under the system's ("../lib64")
// and the multiarch name; the search lists look there first (driver/prefixes.h holds the
// three globals). The texts that drive the choice are built-in specs a specs file may
// replace, so every parser here reports a malformed text instead of trusting it.
#ifndef KOB_DRIVER_MULTILIB_H
#define KOB_DRIVER_MULTILIB_H

#include <cstddef>

namespace driver {

// Joins the build-time pieces into the multilib, matches, exclusions, reuse and defaults
// specs. Called at start-up, before the specs are set up.
void assemble_multilib_strings();

// 1 when WORD (an option word without its "-", LENGTH characters) counts as given: named
// by a live switch through the matches text, or a default that no other alternative of its
// group overrides. The first call builds the cache that later calls read.
int multilib_switch_given(const char* word, size_t length);

// 1 when WORD is one of the defaults collected by select_multilib.
int is_multilib_default(const char* word, size_t length);

// Sets multilib_dir, multilib_os_dir and multiarch_dir from the switches; run once, at the
// end of the set-up of specs.
void select_multilib();

// The -print-multi-lib table on standard output.
void print_multilib_table();

// Forgets the switches seen, for a driver that runs again in the same process.
void reset_multilib_match_cache();

// Set by the option handler for the four multilib queries.
extern bool print_multi_lib_requested;
extern bool print_multi_directory_requested;
extern bool print_multiarch_requested;
extern bool print_multi_os_directory_requested;

// Answers -print-multi-lib, -print-multi-directory, -print-multiarch and
// -print-multi-os-directory (the first one given, in that order) on standard output; true
// when one was answered and the run is complete.
bool answer_multilib_queries();

} // namespace driver

#endif
