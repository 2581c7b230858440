// Optimization levels and the options they imply. The -O options of a decoded command line
// give an optimization level (fields of option_values); each level then switches a group of
// options on or off as generated options, through the option handlers like any other
// option (so -Ofast's -ffast-math turns on the whole fast-math family), while what the
// command line set explicitly wins. The
// driver itself never runs this step (it passes -O on to the programs it starts); it
// belongs to the option layer those programs share.
#pragma once

#include <cstddef>
#include <cstdint>

#include "options/decode.h"
#include "options/handle.h"
#include "options/option_table.h"

// When a default-option row applies.
enum default_option_condition : int {
  opt_levels_none = 0, // ends a table
  opt_levels_all = 1,
  opt_levels_0_only = 2,
  opt_levels_1_plus = 3,
  opt_levels_1_plus_speed_only = 4, // neither for size nor for debugging
  opt_levels_1_plus_not_debug = 5,
  opt_levels_2_plus = 6,
  opt_levels_2_plus_speed_only = 7,
  opt_levels_3_plus = 8,
  opt_levels_3_plus_and_size = 9, // level 3 and above, or optimizing for size
  opt_levels_size = 10,
  opt_levels_fast = 11,
};

struct default_option_row {
  int condition; // a default_option_condition
  uint64_t option_index;
  const char* argument; // may be null
  int value;
};

// The shared table and the target's, each ended by a row with condition 0.
extern const default_option_row common_default_options[];
extern const default_option_row target_default_options[];

// Applies one row for the level fields of values (optimize_level, optimize_debug,
// optimize_fast, optimize_size): the row's value when its condition holds, else the negated
// value for an argument-less option that accepts a negative form and is not a parameter.
// The option goes through apply_generated_option (kind unspecified, generated), and not at
// all when explicit_set shows the command line set it. Condition 0 or above 11 is a failed
// consistency check.
void maybe_default_option(option_values* values, option_values* explicit_set,
                          const default_option_row& row, unsigned language_mask,
                          location_t location, const option_handler_set* handlers,
                          diagnostics::context* context);

// Sets the level fields of values from the -O options of decoded[1..count) (the last one
// wins; a bad -O argument is reported and ignored), then applies the common table, the
// level-dependent parameters that explicit_set shows unset, and the target's table, each
// option with the handlers of the set.
void apply_optimization_defaults(option_values* values, option_values* explicit_set,
                                 const decoded_option* decoded, size_t count, location_t location,
                                 unsigned language_mask, const option_handler_set* handlers,
                                 diagnostics::context* context);
