// The -O prescan, the default-option tables and their application.
#include "options/opt_levels.h"

#include "diagnostics/diagnostic.h"
#include "libutil/check.h"

// Rows of one condition stand together; the tables end with a condition-0 row. The value
// of an enumeration row is the enumerated value itself: -3 "very-cheap" and -1 "dynamic"
// for the vectorizer cost model, 1 "stc" for block reordering, 2 "nohost" for SIMD clones.
const default_option_row common_default_options[] = {
    // Level 1 and above.
    {opt_levels_1_plus, opt_fbit_tests, nullptr, 1},
    {opt_levels_1_plus, opt_fcombine_stack_adjustments, nullptr, 1},
    {opt_levels_1_plus, opt_fcompare_elim, nullptr, 1},
    {opt_levels_1_plus, opt_fcprop_registers, nullptr, 1},
    {opt_levels_1_plus, opt_fdefer_pop, nullptr, 1},
    {opt_levels_1_plus, opt_fforward_propagate, nullptr, 1},
    {opt_levels_1_plus, opt_fguess_branch_probability, nullptr, 1},
    {opt_levels_1_plus, opt_fipa_profile, nullptr, 1},
    {opt_levels_1_plus, opt_fipa_pure_const, nullptr, 1},
    {opt_levels_1_plus, opt_fipa_reference, nullptr, 1},
    {opt_levels_1_plus, opt_fipa_reference_addressable, nullptr, 1},
    {opt_levels_1_plus, opt_fjump_tables, nullptr, 1},
    {opt_levels_1_plus, opt_fmerge_constants, nullptr, 1},
    {opt_levels_1_plus, opt_fomit_frame_pointer, nullptr, 1},
    {opt_levels_1_plus, opt_freorder_blocks, nullptr, 1},
    {opt_levels_1_plus, opt_fshrink_wrap, nullptr, 1},
    {opt_levels_1_plus, opt_fsplit_wide_types, nullptr, 1},
    {opt_levels_1_plus, opt_fthread_jumps, nullptr, 1},
    {opt_levels_1_plus, opt_ftree_builtin_call_dce, nullptr, 1},
    {opt_levels_1_plus, opt_ftree_ccp, nullptr, 1},
    {opt_levels_1_plus, opt_ftree_ch, nullptr, 1},
    {opt_levels_1_plus, opt_ftree_coalesce_vars, nullptr, 1},
    {opt_levels_1_plus, opt_ftree_copy_prop, nullptr, 1},
    {opt_levels_1_plus, opt_ftree_dce, nullptr, 1},
    {opt_levels_1_plus, opt_ftree_dominator_opts, nullptr, 1},
    {opt_levels_1_plus, opt_ftree_fre, nullptr, 1},
    {opt_levels_1_plus, opt_ftree_sink, nullptr, 1},
    {opt_levels_1_plus, opt_ftree_slsr, nullptr, 1},
    {opt_levels_1_plus, opt_ftree_ter, nullptr, 1},
    {opt_levels_1_plus, opt_fvar_tracking, nullptr, 1},
    // Level 1 and above, not when optimizing for debugging.
    {opt_levels_1_plus_not_debug, opt_fbranch_count_reg, nullptr, 1},
    {opt_levels_1_plus_not_debug, opt_fdse, nullptr, 1},
    {opt_levels_1_plus_not_debug, opt_fif_conversion, nullptr, 1},
    {opt_levels_1_plus_not_debug, opt_fif_conversion2, nullptr, 1},
    {opt_levels_1_plus_not_debug, opt_finline_functions_called_once, nullptr, 1},
    {opt_levels_1_plus_not_debug, opt_fmove_loop_invariants, nullptr, 1},
    {opt_levels_1_plus_not_debug, opt_fmove_loop_stores, nullptr, 1},
    {opt_levels_1_plus_not_debug, opt_fssa_phiopt, nullptr, 1},
    {opt_levels_1_plus_not_debug, opt_fipa_modref, nullptr, 1},
    {opt_levels_1_plus_not_debug, opt_ftree_bit_ccp, nullptr, 1},
    {opt_levels_1_plus_not_debug, opt_ftree_dse, nullptr, 1},
    {opt_levels_1_plus_not_debug, opt_ftree_pta, nullptr, 1},
    {opt_levels_1_plus_not_debug, opt_ftree_sra, nullptr, 1},
    // Level 2 and above.
    {opt_levels_2_plus, opt_fcaller_saves, nullptr, 1},
    {opt_levels_2_plus, opt_fcode_hoisting, nullptr, 1},
    {opt_levels_2_plus, opt_fcrossjumping, nullptr, 1},
    {opt_levels_2_plus, opt_fcse_follow_jumps, nullptr, 1},
    {opt_levels_2_plus, opt_fdep_fusion, nullptr, 1},
    {opt_levels_2_plus, opt_fdevirtualize, nullptr, 1},
    {opt_levels_2_plus, opt_fdevirtualize_speculatively, nullptr, 1},
    {opt_levels_2_plus, opt_fexpensive_optimizations, nullptr, 1},
    {opt_levels_2_plus, opt_fext_dce, nullptr, 1},
    {opt_levels_2_plus, opt_fgcse, nullptr, 1},
    {opt_levels_2_plus, opt_fhoist_adjacent_loads, nullptr, 1},
    {opt_levels_2_plus, opt_findirect_inlining, nullptr, 1},
    {opt_levels_2_plus, opt_finline_small_functions, nullptr, 1},
    {opt_levels_2_plus, opt_fipa_bit_cp, nullptr, 1},
    {opt_levels_2_plus, opt_fipa_cp, nullptr, 1},
    {opt_levels_2_plus, opt_fipa_icf, nullptr, 1},
    {opt_levels_2_plus, opt_fipa_ra, nullptr, 1},
    {opt_levels_2_plus, opt_fipa_sra, nullptr, 1},
    {opt_levels_2_plus, opt_fipa_vrp, nullptr, 1},
    {opt_levels_2_plus, opt_fisolate_erroneous_paths_dereference, nullptr, 1},
    {opt_levels_2_plus, opt_flra_remat, nullptr, 1},
    {opt_levels_2_plus, opt_foptimize_sibling_calls, nullptr, 1},
    {opt_levels_2_plus, opt_fpartial_inlining, nullptr, 1},
    {opt_levels_2_plus, opt_fpeephole2, nullptr, 1},
    {opt_levels_2_plus, opt_freorder_functions, nullptr, 1},
    {opt_levels_2_plus, opt_frerun_cse_after_loop, nullptr, 1},
    {opt_levels_2_plus, opt_fspeculatively_call_stored_functions, nullptr, 1},
    {opt_levels_2_plus, opt_fschedule_insns2, nullptr, 1},
    {opt_levels_2_plus, opt_fstrict_aliasing, nullptr, 1},
    {opt_levels_2_plus, opt_fstore_merging, nullptr, 1},
    {opt_levels_2_plus, opt_ftree_pre, nullptr, 1},
    {opt_levels_2_plus, opt_ftree_switch_conversion, nullptr, 1},
    {opt_levels_2_plus, opt_ftree_tail_merge, nullptr, 1},
    {opt_levels_2_plus, opt_ftree_vrp, nullptr, 1},
    {opt_levels_2_plus, opt_fvect_cost_model_eq_, nullptr, -3},
    {opt_levels_2_plus, opt_finline_functions, nullptr, 1},
    {opt_levels_2_plus, opt_ftree_loop_distribute_patterns, nullptr, 1},
    {opt_levels_2_plus, opt_foptimize_crc, nullptr, 1},
    {opt_levels_2_plus, opt_flate_combine_instructions, nullptr, 1},
    // Level 2 and above, optimizing for speed.
    {opt_levels_2_plus_speed_only, opt_falign_functions, nullptr, 1},
    {opt_levels_2_plus_speed_only, opt_falign_jumps, nullptr, 1},
    {opt_levels_2_plus_speed_only, opt_falign_labels, nullptr, 1},
    {opt_levels_2_plus_speed_only, opt_falign_loops, nullptr, 1},
    {opt_levels_2_plus_speed_only, opt_foptimize_strlen, nullptr, 1},
    {opt_levels_2_plus_speed_only, opt_freorder_blocks_algorithm_eq_, nullptr, 1},
    {opt_levels_2_plus_speed_only, opt_ftree_loop_vectorize, nullptr, 1},
    {opt_levels_2_plus_speed_only, opt_ftree_slp_vectorize, nullptr, 1},
    {opt_levels_2_plus_speed_only, opt_fopenmp_target_simd_clone_eq_, nullptr, 2},
    {opt_levels_2_plus_speed_only, opt_fschedule_insns, nullptr, 1},
    // Level 3 and above.
    {opt_levels_3_plus, opt_fgcse_after_reload, nullptr, 1},
    {opt_levels_3_plus, opt_fipa_cp_clone, nullptr, 1},
    {opt_levels_3_plus, opt_floop_interchange, nullptr, 1},
    {opt_levels_3_plus, opt_floop_unroll_and_jam, nullptr, 1},
    {opt_levels_3_plus, opt_fpeel_loops, nullptr, 1},
    {opt_levels_3_plus, opt_fpredictive_commoning, nullptr, 1},
    {opt_levels_3_plus, opt_fsplit_loops, nullptr, 1},
    {opt_levels_3_plus, opt_fsplit_paths, nullptr, 1},
    {opt_levels_3_plus, opt_ftree_loop_distribution, nullptr, 1},
    {opt_levels_3_plus, opt_ftree_partial_pre, nullptr, 1},
    {opt_levels_3_plus, opt_funswitch_loops, nullptr, 1},
    {opt_levels_3_plus, opt_fvect_cost_model_eq_, nullptr, -1},
    {opt_levels_3_plus, opt_fversion_loops_for_strides, nullptr, 1},
    {opt_levels_3_plus, opt__param_eq_max_inline_insns_auto_eq_, nullptr, 30},
    {opt_levels_3_plus, opt__param_eq_early_inlining_insns_eq_, nullptr, 14},
    {opt_levels_3_plus, opt__param_eq_inline_heuristics_hint_percent_eq_, nullptr, 600},
    {opt_levels_3_plus, opt__param_eq_inline_min_speedup_eq_, nullptr, 15},
    {opt_levels_3_plus, opt__param_eq_max_inline_insns_single_eq_, nullptr, 200},
    // -Ofast.
    {opt_levels_fast, opt_ffast_math, nullptr, 1},
    {opt_levels_fast, opt_fallow_store_data_races, nullptr, 1},
    {opt_levels_fast, opt_fsemantic_interposition, nullptr, 0},
    {opt_levels_none, 0, nullptr, 0},
};

// The target's own rows, in the same format as the common ones and applied after them, so a row
// here would override a common row for the same option. A row under opt_levels_all holds at every
// level and therefore sets its value each time, as the 0 for -frename-registers does. The closing
// opt_levels_none row is required, since the walk over the table has no other end.
const default_option_row target_default_options[] = {
    {opt_levels_all, opt_fsplit_wide_types_early, nullptr, 1},
    {opt_levels_1_plus, opt_fsched_pressure, nullptr, 1},
    {opt_levels_2_plus, opt_free, nullptr, 1},
    {opt_levels_2_plus_speed_only, opt_funroll_loops, nullptr, 1},
    {opt_levels_2_plus_speed_only, opt_munroll_only_small_loops, nullptr, 1},
    {opt_levels_all, opt_frename_registers, nullptr, 0},
    {opt_levels_all, opt__param_eq_max_grow_copy_bb_insns_eq_, nullptr, 16},
    {opt_levels_none, 0, nullptr, 0},
};

namespace {

// The level fields one -O option gives.
struct levels {
  // 0 to 255; larger numbers are cut down to 255.
  int level = 0;
  // 1 for -Og, which goes with level 1.
  int debug = 0;
  // 1 for -Ofast, which goes with level 3.
  int fast = 0;
  // 1 for -Os and 2 for -Oz, both with level 2. The conditions only ask whether it is nonzero.
  int size = 0;
};

// Tests a row's condition against the level fields already stored in values, so the prescan must
// be finished before the first row is looked at. The "plus" conditions are cumulative: at level 3
// the rows for levels 1 and 2 hold as well.
bool condition_holds(const option_values& levels, int condition) {
  int level = levels.optimize_level;
  bool size = levels.optimize_size != 0;
  bool debug = levels.optimize_debug != 0;
  switch (condition) {
  case opt_levels_all:
    return true;
  case opt_levels_0_only:
    return level == 0;
  case opt_levels_1_plus:
    return level >= 1;
  case opt_levels_1_plus_speed_only:
    return level >= 1 && !size && !debug;
  case opt_levels_1_plus_not_debug:
    return level >= 1 && !debug;
  case opt_levels_2_plus:
    return level >= 2;
  // For -Os the level is 2 and size is 1, so the opt_levels_2_plus rows hold and these do not.
  // Plain -O2 satisfies both.
  case opt_levels_2_plus_speed_only:
    return level >= 2 && !size && !debug;
  case opt_levels_3_plus:
    return level >= 3;
  // Despite the "and" in its name, either part is enough: -O3 satisfies it, and so does -Os at
  // level 2.
  case opt_levels_3_plus_and_size:
    return level >= 3 || size;
  case opt_levels_size:
    return size;
  // Tests the flag and not the level, because -O3 and -Ofast both have level 3.
  case opt_levels_fast:
    return levels.optimize_fast != 0;
  default:
    return false;
  }
}

// Rows are applied in table order and a later one overwrites an earlier one for the same option.
// At -O3 the vectorizer cost model is first set to -3 by its level 2 row and then to -1 by its
// level 3 row, so the higher level has to stand further down.
void apply_table(const default_option_row* table, option_values* values,
                 option_values* explicit_set, unsigned language_mask, location_t location,
                 const option_handler_set* handlers, diagnostics::context* context) {
  for (const default_option_row* row = table; row->condition != opt_levels_none; row++)
    maybe_default_option(values, explicit_set, *row, language_mask, location, handlers, context);
}

// An option the level implies, unless the command line set it.
void apply_default(option_values* values, option_values* explicit_set, size_t index,
                   const char* argument, int64_t value, unsigned language_mask, location_t location,
                   const option_handler_set* handlers, diagnostics::context* context) {
  // The check comes first because applying the default would overwrite the user's value, whether
  // that turned the option on or off.
  if (option_given_explicitly(index, explicit_set))
    return;
  apply_generated_option(values, explicit_set, index, argument, value, language_mask, 0, location,
                         handlers, true, context);
}

} // namespace

// Applies one row in one of three ways. If the condition holds, the option gets the row's value.
// If it fails and the option is a plain on/off switch, it gets the opposite value, so a row also
// decides what happens at the levels it does not name. Otherwise the option is left alone.
void maybe_default_option(option_values* values, option_values* explicit_set,
                          const default_option_row& row, unsigned language_mask,
                          location_t location, const option_handler_set* handlers,
                          diagnostics::context* context) {
  // These three checks state which level each flag goes with, as the prescan sets them: size with
  // 2, fast with 3, debug with 1. Code that fills the level fields some other way must keep to the
  // same pairs.
  KOB_CHECK(!values->optimize_size || values->optimize_level == 2);
  KOB_CHECK(!values->optimize_fast || values->optimize_level == 3);
  KOB_CHECK(!values->optimize_debug || values->optimize_level == 1);
  // The terminator is not a row to apply, so opt_levels_none is refused here. The upper bound
  // relies on opt_levels_fast being the highest condition; one numbered above it would fail this
  // check.
  KOB_CHECK(row.condition > opt_levels_none && row.condition <= opt_levels_fast);
  // Must come before the option's descriptor is looked up, as the index is used on option_table
  // directly.
  KOB_CHECK(row.option_index < option_count);
  const option_descriptor& d = option_table[row.option_index];
  // At -O1 the -fgcse row fails its level 2 condition and sets !1, which is 0. The
  // -fsemantic-interposition row has the value 0, so below -Ofast it sets !0, which is 1. Negating
  // makes no sense for a parameter: the max-inline-insns-auto row with 30 would store 0 at -O2.
  // That is why parameters, rows with an argument and options without a negative form are
  // excluded.
  if (condition_holds(*values, row.condition))
    apply_default(values, explicit_set, row.option_index, row.argument, row.value, language_mask,
                  location, handlers, context);
  else if (!row.argument && !(d.properties & prop_reject_negative) &&
           !(d.class_flags & class_params))
    apply_default(values, explicit_set, row.option_index, nullptr, !row.value, language_mask,
                  location, handlers, context);
}

// Works in two passes: the loop finds the level that finally counts, then the defaults are applied
// for that level alone. Applying them while scanning would leave traces of levels that a later -O
// replaces. Without any -O option the level fields keep what the caller put in values.
void apply_optimization_defaults(option_values* values, option_values* explicit_set,
                                 const decoded_option* decoded, size_t count, location_t location,
                                 unsigned language_mask, const option_handler_set* handlers,
                                 diagnostics::context* context) {
  bool openacc = false;
  // Entry 0 stands for the program name, so the options start at 1.
  for (size_t i = 1; i < count; i++) {
    const decoded_option& option = decoded[i];
    // Made anew for each option, so nothing of an earlier -O carries over.
    levels next;
    switch (option.option_index) {
    case opt_O:
      // Covers -O with a number. A missing or empty argument means plain -O, which is level 1.
      if (option.argument && *option.argument) {
        int error = 0;
        int64_t number = integral_argument(option.argument, &error, false);
        if (error) {
          error_at(location, "argument to %<-O%> should be a non-negative integer, %<g%>, "
                             "%<s%>, %<z%> or %<fast%>");
          // Goes on with the next option without touching the level fields, so after -O2 a
          // malformed -O argument is reported and level 2 stays in force.
          continue;
        }
        // A number too large for the conversion comes back negative; it is still a level
        // above the highest one.
        next.level = number < 0 || number > 255 ? 255 : static_cast<int>(number);
      } else {
        next.level = 1;
      }
      break;
    case opt_Os:
      next.level = 2;
      next.size = 1;
      break;
    case opt_Oz:
      next.level = 2;
      next.size = 2;
      break;
    // Level 3 makes every opt_levels_3_plus row hold too; the fast flag adds the -Ofast rows on
    // top.
    case opt_Ofast:
      next.level = 3;
      next.fast = 1;
      break;
    // Level 1 with the debug flag keeps the opt_levels_1_plus rows but fails the
    // opt_levels_1_plus_not_debug ones, which are then switched off where they can be negated.
    case opt_Og:
      next.level = 1;
      next.debug = 1;
      break;
    case opt_fopenacc:
      if (option.value)
        openacc = true;
      // Not a level option, so the assignments after the switch must be skipped; they would reset
      // the level to 0.
      continue;
    default:
      continue;
    }
    // Reached only for a valid -O option. All four fields are replaced together, so the last one
    // wins as a whole: -Ofast followed by -O2 gives level 2 with fast back at 0. Leaving fast at 1
    // there would break the check that ties it to level 3.
    values->optimize_level = next.level;
    values->optimize_debug = next.debug;
    values->optimize_fast = next.fast;
    values->optimize_size = next.size;
  }

  apply_table(common_default_options, values, explicit_set, language_mask, location, handlers,
              context);

  // This default and the three after it work in one direction only: when the condition is false
  // the option is not touched, unlike a table row, which may set the opposite.
  if (openacc)
    apply_default(values, explicit_set, opt_fipa_pta, nullptr, 1, language_mask, location, handlers,
                  context);
  // Looks at the level alone, so -Os and -Oz, which have level 2, get the 100 as well.
  if (values->optimize_level >= 2)
    apply_default(values, explicit_set, opt__param_eq_max_fields_for_field_sensitive_eq_, nullptr,
                  100, language_mask, location, handlers, context);
  // True for both -Os (1) and -Oz (2).
  if (values->optimize_size)
    apply_default(values, explicit_set, opt__param_eq_min_crossjump_insns_eq_, nullptr, 1,
                  language_mask, location, handlers, context);
  if (values->optimize_debug)
    apply_default(values, explicit_set, opt__param_eq_max_combine_insns_eq_, nullptr, 2,
                  language_mask, location, handlers, context);

  // Comes last so that the target has the final say over the common defaults; an option given
  // explicitly still keeps its value.
  apply_table(target_default_options, values, explicit_set, language_mask, location, handlers,
              context);
}
