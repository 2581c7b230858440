// The PowerPC target's option handler and hooks. The generated table already stores each
// option's own variable; this handler adds the side effects that tie several of them
// together (the TOC options, relocatable code, the long double checks, -mdebug=).
#include "options/target_rs6000.h"

#include <cstring>
#include <string>

#include "diagnostics/context.h"
#include "diagnostics/diagnostic.h"
#include "libutil/check.h"

// The record that powerpc_supports_split_stack reads. It points at the defaults until another
// record is installed.
const option_values* global_values_record = &option_values_defaults;

// Keeps the pointer and makes no copy, so the record must outlive its use here. Passing null goes
// back to the defaults, which lets readers follow the pointer without a test.
void set_global_values_record(const option_values* values) {
  global_values_record = values ? values : &option_values_defaults;
}

namespace {

struct debug_name {
  const char* name;
  int bits;
};

constexpr debug_name debug_names[] = {
    {"all", target_debug_all},       {"stack", target_debug_stack},     {"arg", target_debug_arg},
    {"reg", target_debug_reg},       {"addr", target_debug_addr},       {"cost", target_debug_cost},
    {"target", target_debug_target}, {"builtin", target_debug_builtin},
};

// The bits of one -mdebug= item (without its "!"); an unknown name is reported and adds
// nothing.
int debug_item_bits(const std::string& item, location_t location) {
  // Names must match in full; an empty item matches none of them and is reported like any other
  // unknown name.
  for (const debug_name& d : debug_names)
    if (item == d.name)
      return d.bits;
  error_at(location, "unknown %<-mdebug-%s%> switch", item.c_str());
  // Zero leaves the mask alone in both directions, since neither adding no bits nor clearing no
  // bits changes it. The caller can thus go on with the next item after an error.
  return 0;
}

// Works through a comma-separated list from left to right, where "!" clears bits instead of
// setting them. Order matters: "reg,!reg" ends with the bits of reg clear, "!reg,reg" with them
// set.
void parse_debug_mask(option_values* values, const char* argument, location_t location) {
  // Starting from zero makes each -mdebug= replace the mask of an earlier one; without an argument
  // the mask stays zero.
  values->target_debug_mask = 0;
  if (!argument)
    return;
  std::string text(argument);
  size_t start = 0;
  for (;;) {
    // For "stack,arg" the comma is at 5, so the first item is "stack" and the next search starts
    // at 6. A trailing comma leaves one last empty item, which is reported.
    const size_t comma = text.find(',', start);
    std::string item =
        text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    bool invert = false;
    if (!item.empty() && item[0] == '!') {
      invert = true;
      item.erase(0, 1);
    }
    const int bits = debug_item_bits(item, location);
    if (invert)
      values->target_debug_mask &= ~bits;
    else
      values->target_debug_mask |= bits;
    if (comma == std::string::npos)
      break;
    start = comma + 1;
  }
}

// Sets the flag and also marks it as explicitly chosen. The two records have to change together,
// because explicit_set is what tells a user's choice from an implied one.
void use_toc(option_values* values, option_values* explicit_set) {
  values->target_flags |= isa_flag_minimal_toc;
  explicit_set->target_flags |= isa_flag_minimal_toc;
}

} // namespace

// Runs for one decoded option at a time and may change both records. It returns false only for a
// bad long double size; the other errors reported here still return true.
bool powerpc_handle_option(option_values* values, option_values* explicit_set,
                           const decoded_option* decoded, location_t location) {
  const int64_t value = decoded->value;
  switch (decoded->option_index) {
  case opt_m64:
    // An explicit -mno-powerpc-gfxopt wins over what -m64 implies.
    if (!(explicit_set->target_flags & isa_flag_powerpc_gfxopt))
      values->target_flags |= isa_flag_powerpc_gfxopt;
    break;
  case opt_mfull_toc:
    values->target_flags &= ~isa_flag_minimal_toc;
    values->target_no_fp_in_toc = 0;
    values->target_no_sum_in_toc = 0;
    explicit_set->target_flags |= isa_flag_minimal_toc;
    use_toc(values, explicit_set);
    break;
  case opt_mtoc:
    use_toc(values, explicit_set);
    break;
  case opt_mminimal_toc:
    // Only the positive form resets the two TOC fields; the negative form leaves them as they are.
    if (value == 1) {
      values->target_no_fp_in_toc = 0;
      values->target_no_sum_in_toc = 0;
    }
    break;
  case opt_mrelocatable:
    if (value == 1) {
      use_toc(values, explicit_set);
      values->target_no_fp_in_toc = 1;
    }
    break;
  // The positive form turns on both flags and marks both as explicit. The negative form clears
  // only the relocatable flag and marks it, so an explicit "off" is also on record, while the
  // minimal TOC flag keeps its state.
  case opt_mrelocatable_lib:
    if (value == 1) {
      values->target_flags |= isa_flag_relocatable | isa_flag_minimal_toc;
      explicit_set->target_flags |= isa_flag_relocatable | isa_flag_minimal_toc;
      values->target_no_fp_in_toc = 1;
    } else if (value == 0) {
      values->target_flags &= ~isa_flag_relocatable;
      explicit_set->target_flags |= isa_flag_relocatable;
    }
    break;
  case opt_mdebug_eq_:
    parse_debug_mask(values, decoded->argument, location);
    break;
  case opt_mlong_double_:
    // Sizes other than 64 and 128 are reported, and 128 is stored so that later code finds a
    // supported size. An argument of 80, for example, gives the error, a stored 128 and a false
    // result.
    if (value != 64 && value != 128) {
      error_at(location, "unknown switch %<-mlong-double-%s%>", decoded->argument);
      values->target_long_double = 128;
      return false;
    }
    break;
  case opt_mrecip:
    // The option becomes a text value: the positive form stores "default" and the negative form
    // "none".
    values->target_recip_text = value ? "default" : "none";
    break;
  case opt_mabi_eq_ibmlongdouble:
  case opt_mabi_eq_ieeelongdouble:
    // The test uses the size stored at this moment, as left by the options handled so far.
    if (values->target_long_double == 64)
      error_at(location, "option %qs requires %<-mlong-double-128%>", decoded->original_text);
    break;
  default:
    break;
  }
  return true;
}

// Forwards to the handler in the hook table at the end of this file. The context must be the
// global one and kind must be zero; the remaining extra parameters are not used on this target.
bool target_handle_option(option_values* values, option_values* explicit_set,
                          const decoded_option* decoded, unsigned language_mask, int kind,
                          location_t location, const option_handler_set* handlers,
                          diagnostics::context* context, void (*target_override_hook)()) {
  (void)language_mask;
  (void)handlers;
  (void)target_override_hook;
  KOB_CHECK(context == diagnostics::global_context);
  KOB_CHECK(kind == 0);
  return targetm_common.option_handler(values, explicit_set, decoded, location);
}

void powerpc_option_init_struct(option_values* values) {
  values->flag_section_anchors = 1;
  values->flag_asynchronous_unwind_tables = 1;
}

// The answer comes from global_values_record and not from the values argument, so the record to
// ask about must be installed first. With report false this is a silent query; with true a refusal
// also gives an error.
bool powerpc_supports_split_stack(bool report, option_values* values) {
  (void)values;
  if (global_values_record->target_flags & isa_flag_64bit)
    return true;
  if (report)
    error("%<-fsplit-stack%> currently only supported on PowerPC64 Olm/Linux with "
          "olmlibc-2.18 or later");
  return false;
}

int powerpc_except_unwind_info(option_values* values) {
  (void)values;
  return 2;
}

std::vector<std::string> valid_option_values_default(int option_index, const char* prefix) {
  (void)option_index;
  (void)prefix;
  return {};
}

// Hands back the caller's own multilib_dir pointer, not a new text, so the result lives only as
// long as that argument.
const char* multilib_hook_default(const driver::switch_entry* switches, int switch_count,
                                  const char* multilib_dir, const char* multilib_defaults,
                                  const char* multilib_select, const char* multilib_matches,
                                  const char* multilib_exclusions, const char* multilib_reuse) {
  (void)switches;
  (void)switch_count;
  (void)multilib_defaults;
  (void)multilib_select;
  (void)multilib_matches;
  (void)multilib_exclusions;
  (void)multilib_reuse;
  return multilib_dir;
}

// The entries are matched to the members by position, so their order must follow the declaration
// of target_common_hooks. target_handle_option reaches powerpc_handle_option through this table.
const target_common_hooks targetm_common = {
    powerpc_handle_option,
    powerpc_option_init_struct,
    target_default_options,
    0,
    powerpc_except_unwind_info,
    powerpc_supports_split_stack,
    valid_option_values_default,
    multilib_hook_default,
    false,
    true,
    false,
};
