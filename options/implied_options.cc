// The implied options of each language: when a trigger such as -Wall or -Wextra is handled,
// the options it implies are applied as generated options, each only while the explicit-set
// twin shows that the user did not give it. The rules are generated with the option table
// from the definitions (implied_options_table.h); nothing is built at run time.
#include "options/implied_options.h"

#include "libutil/check.h"
#include "options/implied_options_table.h"

namespace {

// Works out the value an implied option gets. The first four rules depend on the trigger's value
// alone: for a trigger value of 5, rule_same gives 5, rule_bool 1, rule_twice 2 and rule_thrice 3.
// The last three read values as they stand at the call, so their result depends on what was stored
// before.
int64_t implied_value(implied_value_rule rule, int64_t trigger_value, const option_values* values) {
  const int64_t as_bool = trigger_value != 0;
  switch (rule) {
  case rule_same:
    return trigger_value;
  case rule_bool:
    return as_bool;
  case rule_twice:
    return 2 * as_bool;
  case rule_thrice:
    return 3 * as_bool;
  // A trigger value of 0 gives 0 whatever warn_format holds. Otherwise warn_format must already be
  // up to date: at 1 this rule gives 1 and rule_format2 gives 0, at 2 both give 1.
  case rule_format1:
    return trigger_value ? values->warn_format >= 1 : 0;
  case rule_format2:
    return trigger_value ? values->warn_format >= 2 : 0;
  case rule_unused:
    // The trigger's value is not used. Whichever of the two options comes second finds both fields
    // set and turns the implied option on; while either is 0 the result is 0.
    return values->warn_unused && values->warn_extra;
  }
  KOB_UNREACHABLE();
}

// Scans the whole table instead of stopping at the first match, so several entries with the same
// trigger would all be applied, in table order.
bool apply_implications(const implication_table& table, option_values* values,
                        option_values* explicit_set, const decoded_option* decoded,
                        unsigned language_mask, int kind, location_t location,
                        const option_handler_set* handlers, diagnostics::context* context) {
  for (size_t t = 0; t < table.count; t++) {
    const implication& entry = table.entries[t];
    if (entry.trigger != decoded->option_index)
      continue;
    for (size_t i = 0; i < entry.count; i++) {
      const implied_option& implied = entry.implied[i];
      if (option_given_explicitly(implied.index, explicit_set))
        continue;
      // The option goes through the handlers, so it can be a trigger in turn: -Wall gives
      // -Wunused, which gives -Wunused-variable. The kind is handed on, which is how
      // -Werror=unused makes the implied warnings errors too. The value is worked out anew for
      // each row, after the earlier rows were applied, so row order matters to the rules that read
      // values.
      apply_generated_option(values, explicit_set, implied.index, nullptr,
                             implied_value(implied.rule, decoded->value, values), language_mask,
                             kind, location, handlers, true, context);
    }
  }
  return true;
}

} // namespace

// Binds one rule table to a function with the option-handler signature. The unnamed last
// parameter, the target override hook, is there for the signature and ignored.
#define KOB_IMPLIED_FUNCTION(name, table)                                                          \
  bool name(option_values* values, option_values* explicit_set, const decoded_option* decoded,     \
            unsigned language_mask, int kind, location_t location,                                 \
            const option_handler_set* handlers, diagnostics::context* context, void (*)()) {       \
    return apply_implications(table, values, explicit_set, decoded, language_mask, kind, location, \
                              handlers, context);                                                  \
  }

bool common_handle_option_auto(option_values* values, option_values* explicit_set,
                               const decoded_option* decoded, unsigned language_mask, int kind,
                               location_t location, const option_handler_set* handlers,
                               diagnostics::context* context, void (*)()) {
  KOB_CHECK(decoded->canonical_count <= 2);
  return apply_implications(common_implications, values, explicit_set, decoded, language_mask, kind,
                            location, handlers, context);
}

KOB_IMPLIED_FUNCTION(c_handle_option_auto, c_implications)
KOB_IMPLIED_FUNCTION(cxx_handle_option_auto, cxx_implications)
KOB_IMPLIED_FUNCTION(d_handle_option_auto, d_implications)
KOB_IMPLIED_FUNCTION(fortran_handle_option_auto, fortran_implications)
KOB_IMPLIED_FUNCTION(lto_handle_option_auto, lto_implications)
KOB_IMPLIED_FUNCTION(rust_handle_option_auto, rust_implications)
KOB_IMPLIED_FUNCTION(algol68_handle_option_auto, algol68_implications)

#define KOB_NO_IMPLIED_OPTIONS(name)                                                               \
  bool name(option_values*, option_values*, const decoded_option*, unsigned, int, location_t,      \
            const option_handler_set*, diagnostics::context*, void (*)()) {                        \
    return true;                                                                                   \
  }

KOB_NO_IMPLIED_OPTIONS(ada_handle_option_auto)
KOB_NO_IMPLIED_OPTIONS(adascil_handle_option_auto)
KOB_NO_IMPLIED_OPTIONS(adawhy_handle_option_auto)
KOB_NO_IMPLIED_OPTIONS(cobol_handle_option_auto)
KOB_NO_IMPLIED_OPTIONS(go_handle_option_auto)
KOB_NO_IMPLIED_OPTIONS(ltodump_handle_option_auto)
KOB_NO_IMPLIED_OPTIONS(m2_handle_option_auto)
