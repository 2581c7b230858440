// The handler of the common option class: what a plain store into the option's variable
// cannot express — options that set several variables, options that configure the global
// diagnostics context, options with structured arguments, and checks with their messages.
// Also the starting state of an option_values pair.
#pragma once

#include "libutil/containers/vec.h"
#include "options/handle.h"

// Fills values from the built-in defaults (with this target's adjustments) and zeroes the
// explicit-set record when given. The option obstack must be set up first.
void init_options_struct(option_values* values, option_values* explicit_set);

// The option handler for class_common (see option_handler_fn).
bool common_handle_option(option_values* values, option_values* explicit_set,
                          const decoded_option* decoded, unsigned language_mask, int kind,
                          location_t location, const option_handler_set* handlers,
                          diagnostics::context* context, void (*target_override_hook)());

// The arguments of every --help= in command-line order (null until the first), for the
// help printers.
extern vec<const char*>* help_option_arguments;
// Set by -fcanon-prefix-map.
extern unsigned char flag_canon_prefix_map_requested;

// Adds the comma list `arg` to *list (created on first use). A backslash before a comma
// keeps the comma in the element; empty elements are dropped. The elements point into one
// copy of arg that lives until the process ends.
void add_comma_separated_to_vector(vec<const char*>** list, const char* arg);
