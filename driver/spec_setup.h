// Getting the specs ready for a run: command processing, the working compiler table, the
// specs file or the built-in specs, the options that specs add on their own, the system-root
// suffixes, the start-file directories, user specs files, the two switch tables of
// -fcompare-debug, and the marking of every switch that some spec names.
#pragma once

#include <cstddef>
#include <vector>

#include "driver/command.h"
#include "options/decode.h"

namespace driver {

// The switch tables of the two compilations of -fcompare-debug: [0] the normal one, [1] the
// second one.
extern std::vector<switch_entry> compare_debug_switch_tables[2];

// The driver's own self specs, run in this order after the option default specs.
constexpr size_t driver_self_spec_count = 9;
extern const char* const driver_self_specs[driver_self_spec_count];

// Runs process_command on the decoded options (which the language hook may replace) and
// then every set-up step.
void prepare_specs(decoded_option** decoded, size_t* count);

// Builds the spec list from the built-in tables once; later calls do nothing.
void init_builtin_specs();

// Inserts DIRECTORY (absolute, else a fatal error) into the start-file list, under the
// system root when one is set.
void add_sysroot_prefix(const char* directory, const char* key, int priority,
                        int require_machine_suffix, int os_multilib);

// Marks validated every switch that a spec of the compiler table, the spec list or the link
// command spec tests; unknown switches only when a user spec names them.
void mark_spec_named_switches();
void scan_spec_for_switches(const char* spec, bool user);
const char* mark_switch_test(const char* position, bool user, bool braced);

// Reports each switch text that the configured option defaults add to an empty command line.
void driver_get_configure_time_options(void (*callback)(const char* text, void* data), void* data);

} // namespace driver
