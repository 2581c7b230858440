// Warning option control. The reclassification is tied to a location so that a caller
// working from a source directive can use the same step as the command line.
#include "options/warning_control.h"

#include <cstdlib>
#include <string>

#include "diagnostics/context.h"
#include "libutil/check.h"
#include "libutil/memory.h"
#include "options/decode.h"
#include "options/doc_urls.h"

// Works in three steps: resolve an alias, reclassify the diagnostic, then, with `enable`, check
// the argument and apply the option. The classification is done before the argument is looked at,
// so it stays in force when a bad argument ends the call early.
void control_warning_option(size_t index, int kind, const char* argument, bool enable,
                            location_t location, unsigned language_mask,
                            const option_handler_set* handlers, option_values* values,
                            option_values* explicit_set, diagnostics::context* context) {
  KOB_CHECK(index < option_count);
  const option_descriptor* row = &option_table[index];
  // An alias_target equal to option_count means that the row is no alias.
  if (row->alias_target != option_count) {
    // Just plain aliases can be followed here: this function has no separate argument word and no
    // negated form to translate.
    KOB_CHECK(!(row->properties & (prop_separate_alias | prop_negative_alias)));
    // The argument fixed by the alias replaces the caller's. For example, -Wstrict-aliasing
    // becomes -Wstrict-aliasing= with its own level.
    if (row->alias_argument)
      argument = row->alias_argument;
    index = row->alias_target;
  }
  // These marks can come from the alias step and stand for options without effect, so neither the
  // classification nor a variable changes.
  if (index == option_ignored || index == option_removed)
    return;
  // The index may have changed above, so it is checked again and the row is read anew.
  KOB_CHECK(index < option_count);
  row = &option_table[index];

  if (context)
    reclassify_option(context, index, kind, location);

  if (!enable)
    return;
  // The other variable kinds have no plain value to switch on, so for them the reclassification is
  // all that happens.
  const uint32_t variable_kind = row->variable_kind;
  if (variable_kind != option_kind_integer && variable_kind != option_kind_size &&
      variable_kind != option_kind_enumeration)
    return;

  // The value of an option that takes no argument: on.
  int64_t value = 1;
  // An empty argument counts as missing unless the row allows it; an allowed one on a numeric
  // option gives 0 below.
  if (argument && !*argument && !(row->properties & prop_missing_argument_ok))
    argument = nullptr;
  if (!argument && (row->class_flags & class_joined)) {
    report_decode_errors(location, index, row->option_text, nullptr, error_missing_argument,
                         language_mask);
    return;
  }
  // Declared at this level because `argument` may point into it until the final call.
  std::string canonical_argument;
  if (argument) {
    if (row->properties & (prop_unsigned_integer | prop_wide_integer)) {
      int err = 0;
      // With prop_byte_size a unit may follow the number, so "2KiB" gives 2048.
      value = *argument ? integral_argument(argument, &err, (row->properties & prop_byte_size) != 0)
                        : 0;
      if (err) {
        report_decode_errors(location, index, row->option_text, argument, error_unsigned_argument,
                             language_mask);
        return;
      }
    } else if (variable_kind == option_kind_enumeration) {
      const option_enum& e = option_enum_table[row->enum_index];
      int enum_value = 0;
      // A negative result means that the list has no such text for these languages.
      if (enum_arg_to_value(e.values, argument, &enum_value, language_mask) < 0) {
        // The enumeration error is given the option as it would be typed, for example
        // -Waligned-new=most.
        std::string text = std::string(row->option_text) + argument;
        report_decode_errors(location, index, text.c_str(), argument, error_enum_argument,
                             language_mask);
        return;
      }
      value = enum_value;
      // The argument is replaced by the list's own spelling of its value, so two spellings of one
      // value are recorded alike.
      const char* canonical = nullptr;
      // Lists without a marked canonical spelling give the first text of the value.
      enum_value_to_arg(e.values, &canonical, enum_value, language_mask);
      KOB_CHECK(canonical);
      canonical_argument = canonical;
      argument = canonical_argument.c_str();
    }
  }
  // Recorded like a command-line option: the explicit-set twin marks it.
  apply_generated_option(values, explicit_set, index, argument, value, language_mask, kind,
                         location, handlers, false, context);
}

char* warning_option_name(size_t index, int issued_kind, int final_kind,
                          const diagnostics::context* context) {
  // A pedwarn counts as a warning here, so one reported as an error also gets the -Werror= form.
  const bool issued_as_warning =
      issued_kind == diagnostics::kind_warning || issued_kind == diagnostics::kind_pedwarn;
  // Index 0 stands for a diagnostic that no option controls.
  if (index != 0) {
    KOB_CHECK(index < option_count);
    const char* text = option_table[index].option_text;
    // Skips the "-W" of the option's text: "-Wunused" gives "-Werror=unused".
    if (issued_as_warning && final_kind == diagnostics::kind_error)
      return asprintf_or_exit("-Werror=%s", text + 2);
    return strdup_or_exit(text);
  }
  // Something issued as an error and reported as one gets no name, since -Werror did not cause it;
  // a note raised to a warning does get it.
  if ((issued_as_warning || final_kind == diagnostics::kind_warning) && context &&
      context->m_warning_as_error_requested)
    return strdup_or_exit("-Werror");
  return nullptr;
}

namespace options {

int32_t warning_state_provider::option_enabled_state(int32_t option_id) const {
  // -1 answers for an id outside the table; the sign is tested before the cast to an unsigned
  // type.
  if (option_id < 0 || static_cast<size_t>(option_id) >= option_count)
    return -1;
  // The record is read at the time of the question, so later changes of the options are seen.
  return option_enabled(static_cast<size_t>(option_id), language_mask_, values_);
}

char* warning_state_provider::warning_option_name(int32_t option_id,
                                                  diagnostics::diagnostic_kind requested_kind,
                                                  diagnostics::diagnostic_kind kind) const {
  // Id 0 is let through, because the function below can still answer "-Werror" for it.
  if (option_id < 0 || static_cast<size_t>(option_id) >= option_count)
    return nullptr;
  // The leading :: is needed: the member of the same name hides the free function.
  return ::warning_option_name(static_cast<size_t>(option_id), requested_kind, kind, context_);
}

char* warning_state_provider::option_documentation_url(int32_t option_id) const {
  // Unlike the name, the page needs a real option, so id 0 is refused as well.
  if (option_id <= 0 || static_cast<size_t>(option_id) >= option_count)
    return nullptr;
  return ::option_documentation_url(static_cast<size_t>(option_id), language_mask_);
}

} // namespace options
