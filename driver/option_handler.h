// The driver's own option handler and the callbacks of the driver's handler set, with the
// driver globals the handled options set.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "options/handle.h"

namespace driver {

// The values are final only after the whole command line has been handled, since a later option
// can replace or add to what an earlier one set.
extern int commands_only_count;
extern bool help_requested;
extern bool version_requested;
extern int subprocess_help_level;
extern bool preprocess_only_given;
extern bool output_given;
extern const char* output_name;
extern const char* current_language;
extern int language_mark;
// Cleared by reset_option_handler_globals with the other flags.
extern bool stop_before_link;
extern int save_temps_mode;
extern bool save_temps_overrides_dumpdir;
extern const char* truncate_file;
extern const char* completion_prefix;
extern bool link_hardening_blocked;
extern bool static_link_given;
extern bool pass_exit_codes;
extern std::vector<std::string> collected_assembler_options;
extern std::vector<std::string> collected_preprocessor_options;
extern std::vector<std::string> collected_linker_options;
extern std::vector<std::string> user_specs_list;

// The pointers are const too, so these texts cannot be redirected during a run.
extern const char* const major_version_text; // "16"
extern const char* const full_version_text;  // "16.2.0"
extern const char* const target_machine;

// Must be called with the global option set, kind 0, location 0 and the global diagnostic context;
// anything else is an internal error. Returns true.
bool driver_handle_option(option_values* values, option_values* explicit_set,
                          const decoded_option* decoded, unsigned language_mask, int kind,
                          location_t location, const option_handler_set* handlers,
                          diagnostics::context* context, void (*target_override_hook)());

// Records the switch and returns false in every case.
bool driver_unknown_option(const decoded_option* decoded);
void driver_wrong_language_option(const decoded_option* decoded, unsigned language_mask);

// Needed before the driver handles a second command line in one process.
void reset_option_handler_globals();

} // namespace driver
