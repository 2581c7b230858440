// Optimization levels and the options they imply. The -O options of a decoded command line
// give an optimization level; each level then switches a group of options on or off as
// generated (implied) options, so that what the command line set explicitly wins. The
// driver itself never runs this step (it passes -O on to the programs it starts); it
// belongs to the option layer those programs share.
#pragma once

#include <cstddef>
#include <cstdint>

#include "options/decode.h"
#include "options/decode_errors.h"
#include "options/option_table.h"

// The level fields. No option row addresses them (only the prescan of -O options sets
// them), so they live beside option_values rather than in the generated record.
struct optimization_levels {
  int optimize_level = 0; // 0 to 255
  int optimize_debug = 0; // -Og
  int optimize_fast = 0;  // -Ofast
  int optimize_size = 0;  // 0 none, 1 -Os, 2 -Oz
};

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

// Applies one implied option: the option-handling layer implements it with its
// generated-option entry (kind unspecified, marked as generated) and its handler set and
// diagnostics context; option_variable_applier below is the plain variable store.
class generated_option_applier {
public:
  virtual ~generated_option_applier() = default;
  virtual void apply(size_t option_index, const char* argument, int64_t value,
                     unsigned language_mask, location_t location) = 0;
};

// Stores the option's variable by its kind, unless the explicit-set twin shows that the
// command line set it (the command line wins whatever the order of the options).
class option_variable_applier final : public generated_option_applier {
public:
  option_variable_applier(option_values* values, const option_values* explicit_set)
      : values_(values), explicit_set_(explicit_set) {}
  void apply(size_t option_index, const char* argument, int64_t value, unsigned language_mask,
             location_t location) override;

private:
  option_values* values_;
  const option_values* explicit_set_;
};

// Applies one row for the current level: the row's value when its condition holds, else
// the negated value for an argument-less option that accepts a negative form and is not a
// parameter. Condition 0 or above 11 is a failed consistency check.
void maybe_default_option(const optimization_levels& levels, const default_option_row& row,
                          unsigned language_mask, location_t location,
                          generated_option_applier& applier);

// Sets *levels from the -O options of decoded[1..count) (the last one wins; a bad -O
// argument is reported through the decode-error reporter and ignored), then applies the
// common table, the level-dependent parameters that explicit_set shows unset, and the
// target's table. explicit_set is the record of what the command line set (never null).
void apply_optimization_defaults(option_values* values, const option_values* explicit_set,
                                 optimization_levels* levels, const decoded_option* decoded,
                                 size_t count, location_t location, unsigned language_mask,
                                 generated_option_applier& applier);
