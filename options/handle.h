// Option handling: applies decoded options to an option_values record and its explicit-set
// twin, reports what decoding found wrong, and runs the option handlers whose class masks
// meet the option's classes. Handlers add implied options through apply_generated_option,
// which does not mark them as given on the command line.
#pragma once

#include <cstddef>
#include <cstdint>

#include "options/decode.h"
#include "options/decode_errors.h"
#include "options/option_table.h"

namespace diagnostics {
class context;
}

struct option_handler_set;

// A handler returns true when it handled the option, false when it does not know it.
using option_handler_fn = bool (*)(option_values* values, option_values* explicit_set,
                                   const decoded_option* decoded, unsigned language_mask, int kind,
                                   location_t location, const option_handler_set* handlers,
                                   diagnostics::context* context, void (*target_override_hook)());

struct option_handler {
  option_handler_fn handler;
  uint32_t mask;
};

struct option_handler_set {
  bool (*unknown_option_callback)(const decoded_option* decoded);
  void (*wrong_language_callback)(const decoded_option* decoded, unsigned language_mask);
  void (*target_override_hook)();
  size_t handler_count;
  option_handler handlers[3];
};

void read_cmdline_option(option_values* values, option_values* explicit_set,
                         const decoded_option* decoded, location_t location, unsigned language_mask,
                         const option_handler_set* handlers, diagnostics::context* context);

bool handle_decoded_option(option_values* values, option_values* explicit_set,
                           const decoded_option* decoded, unsigned language_mask, int kind,
                           location_t location, const option_handler_set* handlers, bool generated,
                           diagnostics::context* context);

// Gives the option's diagnostics the kind (an error, a warning, ...) from the location on,
// through the context's option classifier; logged when the context logs.
void reclassify_option(diagnostics::context* context, size_t index, int kind, location_t location);

// Whether the explicit-set twin shows that the option's variable was set from the command
// line; false for an option without a variable.
bool option_given_explicitly(size_t index, const option_values* explicit_set);

// explicit_set may be null (generated options leave the twin alone).
void set_option_variable(option_values* values, option_values* explicit_set, size_t index,
                         int64_t value, const char* argument, int kind, location_t location,
                         diagnostics::context* context, int64_t mask = 0);

bool apply_generated_option(option_values* values, option_values* explicit_set, size_t index,
                            const char* argument, int64_t value, unsigned language_mask, int kind,
                            location_t location, const option_handler_set* handlers, bool generated,
                            diagnostics::context* context);
