// Finishing a values record after all of its options were handled: the values that stand
// for "not given" become what they mean on this target, options that the chosen
// combination excludes are switched off, and combinations that cannot work are reported.
// An explicit command-line choice (the explicit-set twin) wins over a derived default; an
// explicit choice that cannot be kept is reported, a derived one dropped silently.
#pragma once

#include <cstdint>

#include "libpp/line-map/line_map.h"
#include "options/option_table.h"

struct option_handler_set;

// True after the first run of reconcile_options in the process: the locality conflict of
// -fipa-reorder-for-locality is reported once per process.
extern bool locality_check_done;

void reconcile_options(option_values* values, option_values* explicit_set, location_t location);

// Reports "-fsanitize=A is incompatible with -fsanitize=B" when set meets both masks.
void report_conflicting_sanitizer_options(uint64_t set, location_t location, uint64_t first,
                                          uint64_t second);

// Restricts -freorder-blocks-and-partition by the target's exception-unwinding properties.
void limit_block_partitioning(option_values* values, option_values* explicit_set,
                              location_t location);

// Every fast-math setting in force.
bool fast_math_flags_all_set(const option_values* values);

// The per-function optimization settings that a function may carry of its own; only the
// fast-math flags are kept here.
struct saved_optimization_options {
  unsigned char flag_trapping_math;
  unsigned char flag_unsafe_math_optimizations;
  unsigned char flag_finite_math_only;
  unsigned char flag_signed_zeros;
  unsigned char flag_math_errno;
};

// The first five tests of fast_math_flags_all_set (a saved record has no excess precision).
bool saved_fast_math_flags_all_set(const saved_optimization_options* saved);
