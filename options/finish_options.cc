// reconcile_options and the checks it makes, in a fixed order: each step sees what the
// steps before it changed, and no report stops the later steps. Where a step both
// reports and changes a variable, the report comes first, so that it describes what the
// user asked for.
#include "options/finish_options.h"

#include <cstdlib>

#include "diagnostics/diagnostic.h"
#include "libutil/check.h"
#include "options/debug_sanitize.h"
#include "options/decode.h"
#include "options/diagnostic_output_options.h"
#include "options/target_rs6000.h"

// Shared by all calls of reconcile_options: the first call sets it whether or not it reported, so
// later calls skip the locality check.
bool locality_check_done = false;

namespace {

// Stores value unless the command line set the variable itself.
template <typename T> void set_if_unset(T& variable, const T& explicit_mark, T value) {
  // The mark is the same member in the record of explicit settings. A nonzero mark protects the
  // variable even if the user set it to 0. All three parameters deduce T, so their types must
  // agree exactly or the call does not compile.
  if (!explicit_mark)
    variable = value;
}

// Values of the enumerations used here.
constexpr int trivial_init_zero = 2;
constexpr int live_patching_inline_only_static = 1;
constexpr int live_patching_inline_clone = 2;
constexpr int stack_reuse_none = 0;
constexpr int vect_cost_model_cheap = -2;
constexpr int excess_precision_fast = 1;

// States of the variables that several options share.
constexpr int pic_large = 2;              // -fPIC, -fPIE
constexpr int stack_protector_strong = 3; // -fstack-protector-strong
constexpr int pubnames_olm = 2;           // -golm-pubnames

// Sanitizer bits as the sanitizer lists set them.
constexpr uint64_t san_address_common = 0x1;
constexpr uint64_t san_user_address = 0x2;
constexpr uint64_t san_kernel_address = 0x4;
constexpr uint64_t san_thread = 0x8;
constexpr uint64_t san_leak = 0x10;
constexpr uint64_t san_unreachable = 0x100;
constexpr uint64_t san_return = 0x800;
// The three bits are 0x400, 0x80000 and 0x100000; a test with & succeeds as soon as one of them is
// set.
constexpr uint64_t san_null_checks = 0x180400; // null, nonnull-attribute, returns-nonnull
constexpr uint64_t san_vptr = 0x400000;
constexpr uint64_t san_pointer_compare = 0x4000000;
constexpr uint64_t san_pointer_subtract = 0x8000000;
constexpr uint64_t san_hwaddress_common = 0x10000000;
constexpr uint64_t san_user_hwaddress = 0x20000000;
constexpr uint64_t san_kernel_hwaddress = 0x40000000;
constexpr uint64_t san_memtag_stack = 0x100000000;

// The first row whose bits all lie in set and include all of wanted; null when none does.
const char* sanitizer_name_in_set(uint64_t set, uint64_t wanted) {
  // With set 0x3 and wanted 0x1, a row with flag 0x3 fits, while one with flag 0x5 is passed over
  // because its bit 0x4 is not in the set. Where several rows fit, the order of sanitizer_opts
  // decides which name is reported.
  for (const sanitizer_option& row : sanitizer_opts)
    if ((row.flag & ~set) == 0 && (row.flag & wanted) == wanted)
      return row.name;
  return nullptr;
}

// LTO can be recorded in either of two members, so the steps that depend on it ask here instead of
// testing flag_lto alone.
bool lto_requested(const option_values* values) {
  return values->flag_lto || values->flag_lto_text;
}

// dump_base_prefixed keeps a second call from prefixing an already prefixed name. Without a dump
// base the mark stays clear, so a name that is set later can still be prefixed.
void finish_dump_base(option_values* values) {
  if (!values->opt_dumpbase || values->dump_base_prefixed)
    return;
  // The prefixed text lives in the option arena, as long as the record's other texts.
  if (char* prefixed = prefixed_dump_base_name(values)) {
    if (!option_obstack.chunk)
      option_obstack_init();
    values->opt_dumpbase = options_concat(prefixed, nullptr);
    std::free(prefixed);
  }
  // Set even when there was no prefix to add, so the question is settled for later calls.
  values->dump_base_prefixed = 1;
}

// Both variables end up 0 whether or not an error was given. An implicit setting is dropped
// silently: anchors are reported only if explicit, and reordering only in state 1, not in state 2.
// As the anchors are already 0 afterwards, finish_toplevel_reorder does not report them a second
// time.
void finish_unit_at_a_time(option_values* values, option_values* explicit_set,
                           location_t location) {
  if (values->flag_unit_at_a_time != 0)
    return;
  if (values->flag_section_anchors && explicit_set->flag_section_anchors)
    error_at(location, "section anchors must be disabled when unit-at-a-time is disabled");
  values->flag_section_anchors = 0;
  if (values->flag_toplevel_reorder == 1)
    error_at(location, "toplevel reorder must be disabled when unit-at-a-time is disabled");
  values->flag_toplevel_reorder = 0;
}

void finish_toplevel_reorder(option_values* values, option_values* explicit_set,
                             location_t location) {
  const bool explicit_anchors = values->flag_section_anchors && explicit_set->flag_section_anchors;
  // Without optimization, state 2 gives way to no reordering, and the anchors go with it.
  // Explicitly requested anchors prevent this: reordering then stays at 2, the next test fails and
  // the anchors are kept.
  if (values->optimize_level == 0 && values->flag_toplevel_reorder == 2 && !explicit_anchors) {
    values->flag_toplevel_reorder = 0;
    values->flag_section_anchors = 0;
  }
  if (values->flag_toplevel_reorder == 0) {
    if (values->flag_section_anchors && explicit_set->flag_section_anchors)
      error_at(location, "section anchors must be disabled when toplevel reorder is disabled");
    values->flag_section_anchors = 0;
  }
}

// In both variables -1 means undecided. With both at -1 the result is 2 and 2. With pie -1 and pic
// 1, pie becomes 0, pic stays 1 and the code counts as shared library code. With pie 1, pic
// becomes 1 too, but shared_library_code is not touched. With pie 0 and pic -1, pic becomes 0.
void finish_pic_pie(option_values* values) {
  if (values->options_finished)
    return;
  if (values->flag_pie == -1) {
    if (values->flag_pic == -1) {
      values->flag_pie = pic_large;
      values->flag_pic = pic_large;
    } else {
      values->flag_pie = 0;
    }
  }
  // A chosen pie overrides pic, even an explicit one, so after this step pic is nonzero whenever
  // pie is.
  if (values->flag_pie != 0) {
    values->flag_pic = values->flag_pie;
  } else if (values->flag_pic == -1) {
    values->flag_pic = 0;
  } else if (values->flag_pic != 0) {
    values->shared_library_code = 1;
  }
  // Marks the pair as decided; later calls return at the top and keep these values even if other
  // options have changed.
  values->options_finished = 1;
}

// Must run before the steps that read what it clears: debug_split_dwarf decides about the pubnames
// in reconcile_options, and flag_whole_program is in the live patching tables, where a value that
// is still on and explicit would be an error.
void finish_lto(option_values* values, option_values* explicit_set, location_t location) {
  if (!lto_requested(values))
    return;
  values->generate_lto = 1;
  values->flag_whole_program = 0;
  // The condition holds only when the user switched the linker plugin off; a plugin that is off by
  // default changes nothing here. Fat objects are then turned on, and the error appears only if
  // the user had also asked for slim ones.
  if (!values->flag_fat_lto_objects && explicit_set->flag_use_linker_plugin &&
      !values->flag_use_linker_plugin) {
    if (explicit_set->flag_fat_lto_objects)
      error_at(location, "%<-fno-fat-lto-objects%> are supported only with linker plugin");
    values->flag_fat_lto_objects = 1;
  }
  if (values->debug_split_dwarf) {
    inform(location, "%<-gsplit-dwarf%> is not supported with LTO, disabling");
    values->debug_split_dwarf = 0;
  }
}

// An undecided -1 becomes 0 without asking the target; only a real request can lead to the error.
// Split stacks also turn off block partitioning unless the user chose it, so this has to run
// before reconcile_options derives flag_reorder_functions from the partitioning flag.
void finish_split_stack(option_values* values, option_values* explicit_set, location_t location) {
  if (values->flag_split_stack == -1)
    values->flag_split_stack = 0;
  else if (values->flag_split_stack && !targetm_common.supports_split_stack(true, values)) {
    error_at(location, "%<-fsplit-stack%> is not supported by this compiler configuration");
    values->flag_split_stack = 0;
  }
  if (values->flag_split_stack && values->flag_reorder_blocks_and_partition &&
      !explicit_set->flag_reorder_blocks_and_partition)
    values->flag_reorder_blocks_and_partition = 0;
}

void finish_sanitizers(option_values* values, option_values* explicit_set, location_t location) {
  const uint64_t set = values->sanitize_set;
  // Pointer comparison and subtraction checks need the user or the kernel address sanitizer; the
  // hardware-assisted variants do not satisfy this test.
  if (!(set & (san_user_address | san_kernel_address))) {
    if (set & san_pointer_compare)
      error_at(location, "%<-fsanitize=pointer-compare%> must be combined with "
                         "%<-fsanitize=address%> or %<-fsanitize=kernel-address%>");
    if (set & san_pointer_subtract)
      error_at(location, "%<-fsanitize=pointer-subtract%> must be combined with "
                         "%<-fsanitize=address%> or %<-fsanitize=kernel-address%>");
  }

  // The common bits stand for the user and the kernel variant at once, so one row covers both.
  // User against kernel needs rows of its own, because the two variants share the common bit.
  static const struct {
    uint64_t first, second;
  } conflicts[] = {
      {san_thread, san_address_common},
      {san_thread, san_hwaddress_common},
      {san_leak, san_thread},
      {san_hwaddress_common, san_address_common},
      {san_user_hwaddress, san_kernel_hwaddress},
      {san_user_address, san_kernel_address},
      {san_memtag_stack, san_hwaddress_common},
      {san_memtag_stack, san_address_common},
  };
  // Each pair is tested separately, so one set can give several errors: 0x1b holds address, thread
  // and leak, and is reported for thread with address and again for leak with thread.
  for (const auto& c : conflicts)
    report_conflicting_sanitizer_options(set, location, c.first, c.second);

  if ((set & san_memtag_stack) && values->param_hwasan_random_frame_tag == 0) {
    warning_at(location, opt_fsanitize_eq_,
               "%<--param hwasan-random-frame-tag=0%> is ignored when "
               "%<-fsanitize=memtag-stack%> is present");
    values->param_hwasan_random_frame_tag = 1;
  }

  // These two loops only report; the recover and trap sets keep their bits. In the second loop the
  // vptr row is exempt and passes without an error even if it cannot trap.
  for (const sanitizer_option& row : sanitizer_opts)
    if ((row.flag & values->sanitize_recover_set) && !row.can_recover)
      error_at(location, "%<-fsanitize-recover=%s%> is not supported", row.name);
  for (const sanitizer_option& row : sanitizer_opts)
    if ((row.flag & values->sanitize_trap_set) && !row.can_trap && row.flag != san_vptr)
      error_at(location, "%<-fsanitize-trap=%s%> is not supported", row.name);

  // With this optimization on, the compiler may treat a pointer as non-null and delete the very
  // tests these sanitizers rely on, so it is turned off even if the user asked for it.
  if (set & san_null_checks)
    values->flag_delete_null_pointer_checks = 0;
  // A set made up only of unreachable and return leaves loop optimization alone: 0x900 gives 0
  // here, while 0x901 leaves 0x1 and enters the block.
  if (set & ~(san_unreachable | san_return)) {
    values->flag_aggressive_loop_optimizations = 0;
    // The use-after-scope check is on by default only for the user variants; with the kernel ones
    // it has to be requested.
    if (set & (san_user_address | san_user_hwaddress))
      set_if_unset(values->flag_sanitize_address_use_after_scope,
                   explicit_set->flag_sanitize_address_use_after_scope, 1);
  }
  // Follows the default above, so it also applies when the check was turned on there. If variables
  // with separate scopes shared a stack slot, a late use of the first could land in the second
  // unnoticed; reuse is therefore switched off in any case, with an error only if the user had
  // chosen it.
  if (values->flag_sanitize_address_use_after_scope) {
    if (values->flag_stack_reuse != stack_reuse_none && explicit_set->flag_stack_reuse)
      error_at(location,
               "%<-fsanitize-address-use-after-scope%> requires %<-fstack-reuse=none%> option");
    values->flag_stack_reuse = stack_reuse_none;
  }
  if ((set & san_user_address) && values->flag_olm_tm)
    sorry("transactional memory is not supported with %<-fsanitize=address%>");
  if ((set & san_kernel_address) && values->flag_olm_tm)
    sorry("transactional memory is not supported with %<-fsanitize=kernel-address%>");
}

// The pointer to member lets one table entry select the same variable in both the values and the
// explicit record.
struct live_patching_option {
  const char* spelling;
  int option_values::*variable;
};

// Level 1 goes through both tables, level 2 only through the second. Any other level fails the
// check, so the caller must filter out 0 first.
void control_options_for_live_patching(option_values* values, option_values* explicit_set,
                                       int level, location_t location) {
  KOB_CHECK(level >= live_patching_inline_only_static && level <= live_patching_inline_clone);
  static const live_patching_option level1_only[] = {
      {"-fipa-cp-clone", &option_values::flag_ipa_cp_clone},
      {"-fipa-sra", &option_values::flag_ipa_sra},
      {"-fpartial-inlining", &option_values::flag_partial_inlining},
      {"-fipa-cp", &option_values::flag_ipa_cp},
  };
  static const live_patching_option both_levels[] = {
      {"-fwhole-program", &option_values::flag_whole_program},
      {"-fipa-pta", &option_values::flag_ipa_pta},
      {"-fipa-reference", &option_values::flag_ipa_reference},
      {"-fipa-ra", &option_values::flag_ipa_ra},
      {"-fipa-icf", &option_values::flag_ipa_icf},
      {"-fipa-icf-functions", &option_values::flag_ipa_icf_functions},
      {"-fipa-icf-variables", &option_values::flag_ipa_icf_variables},
      {"-fipa-bit-cp", &option_values::flag_ipa_bit_cp},
      {"-fipa-vrp", &option_values::flag_ipa_vrp},
      {"-fipa-pure-const", &option_values::flag_ipa_pure_const},
      {"-fipa-modref", &option_values::flag_ipa_modref},
      {"-fipa-reference-addressable", &option_values::flag_ipa_reference_addressable},
      {"-fipa-stack-alignment", &option_values::flag_ipa_stack_alignment},
  };
  auto control = [&](const live_patching_option& o, const char* level_text) {
    // An option the user turned on is reported and stays on. An option that is on by default, or
    // that the user turned off, ends up 0 without a message.
    if (explicit_set->*o.variable && values->*o.variable) {
      if (o.variable == &option_values::flag_ipa_modref)
        error_at(location, "%<-fipa-modref%> is incompatible with %qs", level_text);
      else
        error_at(location, "%qs is incompatible with %qs", o.spelling, level_text);
    } else {
      values->*o.variable = 0;
    }
  };
  if (level == live_patching_inline_only_static)
    for (const live_patching_option& o : level1_only)
      control(o, "-flive-patching=inline-only-static");
  for (const live_patching_option& o : both_levels)
    control(o, "-flive-patching=inline-only-static|inline-clone");
}

void finish_debug_toggle(option_values* values) {
  if (!values->debug_toggle)
    return;
  // The request is used up here; otherwise a second call would switch the debug level back.
  values->debug_toggle = 0;
  // Level 0 becomes 2, and each other level becomes 0. A format the user has chosen is kept, and
  // DWARF is filled in only when there is none. Switching off leaves the format set as it was.
  if (values->debug_level == 0) {
    values->debug_level = 2;
    if (values->debug_format_set == 0)
      values->debug_format_set = debug_format_dwarf;
  } else {
    values->debug_level = 0;
  }
}

bool dwarf_like(const option_values* values) {
  return (values->debug_format_set & debug_format_dwarf) ||
         (global_values_record->debug_format_set & debug_format_codeview);
}

void finish_var_tracking(option_values* values, option_values* explicit_set, location_t location) {
  const bool selective = values->flag_selective_scheduling || values->flag_selective_scheduling2;
  const bool usable = values->debug_level >= 2 && dwarf_like(values);
  if (!usable) {
    // Warns only about tracking requested explicitly with the value 1; tracking that is on by
    // default is cleared silently.
    if ((explicit_set->flag_var_tracking && values->flag_var_tracking == 1) ||
        (explicit_set->flag_var_tracking_uninit && values->flag_var_tracking_uninit == 1)) {
      if (values->debug_level > 1)
        warning(0, "variable tracking requested, but not supported by this debug format");
      else
        warning(0, "variable tracking requested, but useless unless producing debug info");
    }
    values->flag_var_tracking = 0;
    values->flag_var_tracking_assignments = 0;
    values->flag_var_tracking_uninit = 0;
  }
  // Runs after the clearing above, so both defaults follow the final state of flag_var_tracking.
  // If tracking is usable and 1, both variables become 1, but with selective scheduling the
  // assignments become 0.
  set_if_unset(values->flag_var_tracking_uninit, explicit_set->flag_var_tracking_uninit,
               values->flag_var_tracking);
  set_if_unset(values->flag_var_tracking_assignments, explicit_set->flag_var_tracking_assignments,
               values->flag_var_tracking && !selective ? 1 : 0);
  if (values->flag_var_tracking_assignments_toggle)
    values->flag_var_tracking_assignments = !values->flag_var_tracking_assignments;
  // Assignments can still be on without tracking, for example when the toggle has just turned 0
  // into 1. Both then become -1, which is nonzero and so still counts as on in the next test.
  if (values->flag_var_tracking_assignments && !values->flag_var_tracking) {
    values->flag_var_tracking_assignments = -1;
    values->flag_var_tracking = -1;
  }
  // The default is 0 under selective scheduling, so this warning is reached only through an
  // explicit setting or the toggle.
  if (values->flag_var_tracking_assignments && selective)
    warning_at(location, 0, "var-tracking-assignments changes selective scheduling");
}

} // namespace

// Either argument may be a mask of several bits; only those present in the set are used to find
// the names. For each side the set must hold all the bits of some row in sanitizer_opts that
// includes them, otherwise no name is found and the check fails.
void report_conflicting_sanitizer_options(uint64_t set, location_t location, uint64_t first,
                                          uint64_t second) {
  if (!(set & first) || !(set & second))
    return;
  const char* first_name = sanitizer_name_in_set(set, set & first);
  const char* second_name = sanitizer_name_in_set(set, set & second);
  KOB_CHECK(first_name && second_name);
  error_at(location, "%<-fsanitize=%s%> is incompatible with %<-fsanitize=%s%>", first_name,
           second_name);
}

// At most one of the three messages is given, since drop clears the flag that each later condition
// tests. Plain block reordering takes the place of partitioning, and the user is told only if
// partitioning was explicit.
void limit_block_partitioning(option_values* values, option_values* explicit_set,
                              location_t location) {
  const int kind = targetm_common.except_unwind_info(values);
  const bool unsuitable = kind == 1 || kind > 3;
  auto drop = [&](const char* message) {
    if (explicit_set->flag_reorder_blocks_and_partition)
      inform(location, message);
    values->flag_reorder_blocks_and_partition = 0;
    values->flag_reorder_blocks = 1;
  };
  if (values->flag_exceptions && values->flag_reorder_blocks_and_partition && unsuitable)
    drop("%<-freorder-blocks-and-partition%> does not work with exceptions on this "
         "architecture");
  if (values->flag_unwind_tables && !targetm_common.unwind_tables_default &&
      values->flag_reorder_blocks_and_partition && unsuitable)
    drop("%<-freorder-blocks-and-partition%> does not support unwind info on this "
         "architecture");
  // Catches what the two cases above leave over: a target without named sections, or one that has
  // unwind tables by default, for which the second condition does not hold.
  if (values->flag_reorder_blocks_and_partition &&
      (!targetm_common.have_named_sections ||
       (values->flag_unwind_tables && targetm_common.unwind_tables_default && unsuitable)))
    drop("%<-freorder-blocks-and-partition%> does not work on this architecture");
}

// Can be called more than once: dump_base_prefixed, options_finished, locality_check_done and the
// cleared debug_toggle keep those steps from being repeated. A new step has to stand after the
// ones that settle its inputs and before the ones that read its results.
void reconcile_options(option_values* values, option_values* explicit_set, location_t location) {
  finish_dump_base(values);
  finish_unit_at_a_time(values, explicit_set, location);
  // Must come before the syntax-only step near the end, which then also turns off debug output and
  // profiling for a self test.
  if (values->flag_self_test)
    values->flag_syntax_only = 1;
  if (values->flag_olm_tm && values->flag_non_call_exceptions)
    sorry("transactional memory is not supported with non-call exceptions");
  finish_toplevel_reorder(values, explicit_set, location);

  if (values->flag_hardened) {
    if (!explicit_set->flag_trivial_auto_var_init)
      values->flag_trivial_auto_var_init = trivial_init_zero;
    else if (values->flag_trivial_auto_var_init != trivial_init_zero)
      warning_at(location, opt_Whardened,
                 "%<-ftrivial-auto-var-init=zero%> is not enabled by %<-fhardened%> because it "
                 "was specified on the command line");
  }

  finish_pic_pie(values);

  // An undecided -1 becomes strong with or without -fhardened; the warning is only for a different
  // level that was already decided.
  if (values->flag_stack_protector == -1)
    values->flag_stack_protector = stack_protector_strong;
  else if (values->flag_hardened && values->flag_stack_protector != stack_protector_strong)
    warning(opt_Whardened, "%<-fstack-protector-strong%> is not enabled by %<-fhardened%> "
                           "because it was specified on the command line");

  if (values->optimize_level == 0) {
    values->warn_inline = 0;
    // The state of -fno-inline.
    values->flag_inline = 0;
  }
  if (values->optimize_level == 0 || values->optimize_debug)
    set_if_unset(values->flag_unreachable_traps, explicit_set->flag_unreachable_traps, 1);

  if (!values->flag_sel_sched_pipelining)
    values->flag_sel_sched_pipelining_outer_loops = 0;

  if (values->flag_conserve_stack) {
    set_if_unset(values->param_large_stack_frame, explicit_set->param_large_stack_frame, 100);
    set_if_unset(values->param_large_stack_frame_growth,
                 explicit_set->param_large_stack_frame_growth, 40);
  }

  finish_lto(values, explicit_set, location);
  finish_split_stack(values, explicit_set, location);

  // Placed after finish_split_stack, which may have just turned partitioning off.
  if (values->flag_reorder_blocks_and_partition)
    set_if_unset(values->flag_reorder_functions, explicit_set->flag_reorder_functions, 1);

  if (explicit_set->flag_lto_partition && values->flag_ipa_reorder_for_locality &&
      !locality_check_done)
    error("%<-fipa-reorder-for-locality%> is incompatible with an explicit %qs option",
          "-flto-partition");
  locality_check_done = true;

  // finish_lto has already cleared the flag under LTO, so pubnames are then not forced. Otherwise
  // this overrides an explicit choice.
  if (values->debug_split_dwarf)
    values->debug_pubnames = pubnames_olm;

  finish_sanitizers(values, explicit_set, location);

  if (values->flag_live_patching_value == live_patching_inline_only_static && lto_requested(values))
    sorry("live patching (with %qs) is not supported with LTO", "inline-only-static");
  if (values->flag_vtable_verify != 0 && lto_requested(values))
    sorry("vtable verification is not supported with LTO");
  if (values->flag_live_patching_value != 0)
    control_options_for_live_patching(values, explicit_set, values->flag_live_patching_value,
                                      location);

  // The conditional operator binds more loosely than ||, so the whole condition selects 1 or 0:
  // level 3 gives 1, and level 2 gives 0 unless unrolling or peeling is on.
  set_if_unset(
      values->flag_unroll_completely_grow_size, explicit_set->flag_unroll_completely_grow_size,
      values->flag_unroll_loops || values->flag_peel_loops || values->optimize_level >= 3 ? 1 : 0);

  // Applies to level 2 exactly. The marks only say that a vectorizer option was given, so its
  // negative form counts as well.
  if (values->optimize_level == 2 &&
      (explicit_set->flag_tree_loop_vectorize || explicit_set->flag_tree_vectorize))
    set_if_unset(values->flag_vect_cost_model, explicit_set->flag_vect_cost_model,
                 vect_cost_model_cheap);

  // Must precede the two steps below, which read the debug level. With level 0 and the toggle set,
  // they see level 2 and can turn on statement frontiers and variable tracking.
  finish_debug_toggle(values);

  if (!explicit_set->debug_statement_frontiers) {
    const bool debug_wanted = (values->debug_level >= 2 && dwarf_like(values)) ||
                              values->flag_auto_profile || values->flag_auto_profile_text;
    const bool selective = values->flag_selective_scheduling || values->flag_selective_scheduling2;
    values->debug_statement_frontiers =
        values->optimize_level != 0 && debug_wanted && !selective ? 1 : 0;
  }

  finish_var_tracking(values, explicit_set, location);

  // Comes after finish_var_tracking, which would otherwise find no debug format and could warn
  // that tracking is not supported, although only the syntax check makes it pointless.
  if (values->flag_syntax_only) {
    values->debug_format_set = 0;
    values->opt_p = 0;
    values->flag_profile = 0;
  }

  if (values->warn_strict_flex_arrays && values->flag_strict_flex_arrays == 0) {
    warning(0, "%<-Wstrict-flex-arrays%> is ignored when %<-fstrict-flex-arrays%> is not "
               "present");
    values->warn_strict_flex_arrays = 0;
  }

  limit_block_partitioning(values, explicit_set, location);
}

// True only for the complete combination; a single differing flag, such as signed zeros left on,
// gives false.
bool fast_math_flags_all_set(const option_values* values) {
  return !values->flag_trapping_math && values->flag_unsafe_math_optimizations &&
         values->flag_finite_math_only && !values->flag_signed_zeros && !values->flag_math_errno &&
         values->flag_excess_precision == excess_precision_fast;
}

// Makes the same test on a saved record, except that excess precision is not consulted, so the two
// functions can differ for options that deviate only there.
bool saved_fast_math_flags_all_set(const saved_optimization_options* saved) {
  return !saved->flag_trapping_math && saved->flag_unsafe_math_optimizations &&
         saved->flag_finite_math_only && !saved->flag_signed_zeros && !saved->flag_math_errno;
}
