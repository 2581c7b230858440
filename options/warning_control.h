// Warning option control: changes the diagnostic kind of one warning option (-Werror=NAME,
// -Wno-error=NAME, -pedantic-errors) and, when asked, turns the option itself on; and the
// name shown beside a diagnostic for the option that controls it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "diagnostics/client_hooks.h"
#include "options/handle.h"

// Gives option `index` the diagnostic kind `kind` from `location` on (when a context is
// given) and, with `enable`, applies the option with `argument` as a command-line option.
void control_warning_option(size_t index, int kind, const char* argument, bool enable,
                            location_t location, unsigned language_mask,
                            const option_handler_set* handlers, option_values* values,
                            option_values* explicit_set, diagnostics::context* context);

// The option to name beside a diagnostic issued with `issued_kind` and reported with
// `final_kind`: "-Werror=NAME" for a warning turned into an error, the option's text, or
// "-Werror" for an option-less warning under -Werror. A new heap text, or null.
char* warning_option_name(size_t index, int issued_kind, int final_kind,
                          const diagnostics::context* context);

namespace options {

// What the diagnostics core asks the option layer about warning options: whether an option
// is on (by the values record), its name as above, and its documentation URL.
class warning_state_provider : public diagnostics::option_state_provider {
public:
  warning_state_provider(unsigned language_mask, const option_values* values,
                         const diagnostics::context* context)
      : language_mask_(language_mask), values_(values), context_(context) {}
  int32_t option_enabled_state(int32_t option_id) const override;
  char* warning_option_name(int32_t option_id, diagnostics::diagnostic_kind requested_kind,
                            diagnostics::diagnostic_kind kind) const override;
  char* option_documentation_url(int32_t option_id) const override;

private:
  unsigned language_mask_;
  const option_values* values_;
  const diagnostics::context* context_;
};

} // namespace options
