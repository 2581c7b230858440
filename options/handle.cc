// Applying decoded options: variable stores by kind and the handler chain. Messages go
// through the global diagnostics entry points, formatted by the pretty-printer (%qs quotes).
#include "options/handle.h"

#include <cstdint>
#include <cstring>

#include "diagnostics/context.h"
#include "diagnostics/diagnostic.h"
#include "diagnostics/logging.h"
#include "libutil/check.h"
#include "libutil/containers/vec.h"

namespace {

// Width of an integer-like variable follows prop_wide_integer.
int64_t read_integer(const void* address, bool wide) {
  // The flag must match the declared type of the variable: an 8-byte read of an int would take in
  // bytes of whatever follows it.
  if (wide)
    return *static_cast<const int64_t*>(address);
  // Widening keeps the sign, so a stored -1 is read as -1.
  return *static_cast<const int*>(address);
}

// A narrow store drops the upper half of the value. Range checks belong to the caller, as in the
// integer case of set_option_variable.
void write_integer(void* address, bool wide, int64_t value) {
  if (wide)
    *static_cast<int64_t*>(address) = value;
  else
    *static_cast<int*>(address) = static_cast<int>(value);
}

} // namespace

void reclassify_option(diagnostics::context* context, size_t index, int kind, location_t location) {
  diagnostics::diagnostics_logger* logger = context->m_logger;
  diagnostics::call_scope call;
  call.begin_call_log(logger, "diagnostics::context::classify_diagnostics");
  call.log_int_param("option_id", static_cast<int>(index));
  call.log_option_kind_param("new_kind", static_cast<diagnostics::diagnostic_kind>(kind));
  call.log_location_param("where", location);
  call.end_call_log();
  // Stays in scope until the function returns, so it covers the classifier call below and starts
  // only after the call itself has been logged.
  diagnostics::auto_inc_depth depth(logger);
  context->m_option_classifier.set_option_kind(
      *context, static_cast<int>(index), static_cast<diagnostics::diagnostic_kind>(kind), location);
}

bool option_given_explicitly(size_t index, const option_values* explicit_set) {
  // The twin has the same layout as the values, so the address lookup works on either record.
  const void* twin = option_variable_address(index, explicit_set);
  if (!twin)
    return false;
  const option_descriptor& row = option_table[index];
  switch (row.variable_kind) {
  // Enumeration variables are read through their own getter, which knows how they are stored.
  case option_kind_enumeration:
    return option_enum_table[row.enum_index].getter(twin) != 0;
  // Only the pointer counts: set_option_variable marks a given string by storing "" here, so
  // testing the text would miss it.
  case option_kind_string:
    return *static_cast<const char* const*>(twin) != nullptr;
  case option_kind_deferred:
    return *static_cast<vec<deferred_option>* const*>(twin) != nullptr;
  case option_kind_bit_set:
  case option_kind_bit_clear:
    // Options share a mask word; only this option's bits say whether it was given.
    return (read_integer(twin, (row.properties & prop_wide_integer) != 0) & row.variable_value) !=
           0;
  default:
    return read_integer(twin, (row.properties & prop_wide_integer) != 0) != 0;
  }
}

void set_option_variable(option_values* values, option_values* explicit_set, size_t index,
                         int64_t value, const char* argument, int kind, location_t location,
                         diagnostics::context* context, int64_t mask) {
  // An option without a variable ends here, before any reclassification.
  void* address = option_variable_address(index, values);
  if (!address)
    return;
  // The command line passes kind 0; warning control (-Werror=NAME and its kin) passes the
  // kind that the option and everything it implies take from here on.
  if (kind != 0 && context)
    reclassify_option(context, index, kind, location);
  // A null twin means the value is stored but not recorded as given.
  void* twin = explicit_set ? option_variable_address(index, explicit_set) : nullptr;
  const option_descriptor& row = option_table[index];
  const bool wide = (row.properties & prop_wide_integer) != 0;
  switch (row.variable_kind) {
  case option_kind_integer:
    // Cast to int, 3000000000 would become -1294967296. The early return leaves both the variable
    // and the twin as they were.
    if (!wide && value > INT32_MAX) {
      error_at(location, "argument to %qs is bigger than %d", row.option_text, INT32_MAX);
      return;
    }
    write_integer(address, wide, value);
    if (twin)
      write_integer(twin, wide, 1);
    break;
  case option_kind_equal:
    // The off value is the logical negation, not a bit operation: for a row value of 2, on stores
    // 2 and off stores 0; for a row value of 0, on stores 0 and off stores 1.
    write_integer(address, wide, value ? row.variable_value : !row.variable_value);
    if (twin)
      write_integer(twin, wide, 1);
    break;
  case option_kind_bit_set:
  case option_kind_bit_clear: {
    // The bits go up when kind and value agree: a set option turned on, or a clear option turned
    // off. With a current word of 0x5 and a row value of 0x4, a clear option turned on leaves 0x1.
    const bool set = (row.variable_kind == option_kind_bit_set) == (value != 0);
    int64_t current = read_integer(address, wide);
    current = set ? (current | row.variable_value) : (current & ~row.variable_value);
    write_integer(address, wide, current);
    // The twin gathers bits with OR whether the option set or cleared them. A plain store would
    // forget earlier options that share the word.
    if (twin)
      write_integer(twin, wide, read_integer(twin, wide) | row.variable_value);
    break;
  }
  case option_kind_size:
    write_integer(address, wide, value);
    if (twin)
      write_integer(twin, wide, value);
    break;
  // The pointer is stored, not a copy of the text, so the argument must live as long as the
  // record.
  case option_kind_string:
    *static_cast<const char**>(address) = argument;
    if (twin)
      *static_cast<const char**>(twin) = "";
    break;
  case option_kind_enumeration: {
    const option_enum& e = option_enum_table[row.enum_index];
    int stored = static_cast<int>(value);
    // A non-zero mask replaces only part of the variable: value 2 with mask 3 over a current 5
    // gives 2 | 4 = 6. A zero mask replaces the whole.
    if (mask)
      stored = static_cast<int>((value & mask) | (e.getter(address) & ~mask));
    e.setter(address, stored);
    if (twin)
      e.setter(twin, 1);
    break;
  }
  // Each occurrence is appended, so repeated options keep their order. The push can change the
  // list pointer, so the twin is assigned after it.
  case option_kind_deferred: {
    auto** list = static_cast<vec<deferred_option>**>(address);
    deferred_option entry = {index, argument, static_cast<int>(value)};
    vec_safe_push(*list, entry);
    if (twin)
      *static_cast<vec<deferred_option>**>(twin) = *list;
    break;
  }
  default:
    KOB_UNREACHABLE();
  }
}

bool handle_decoded_option(option_values* values, option_values* explicit_set,
                           const decoded_option* decoded, unsigned language_mask, int kind,
                           location_t location, const option_handler_set* handlers, bool generated,
                           diagnostics::context* context) {
  const size_t index = decoded->option_index;
  KOB_CHECK(index < option_count);
  const option_descriptor& row = option_table[index];
  // The store comes before the handlers, so a handler already sees the new value.
  if (row.variable_offset != option_no_variable)
    set_option_variable(values, generated ? nullptr : explicit_set, index, decoded->value,
                        decoded->argument, kind, location, context, decoded->mask);
  // Handlers run in order, and those whose mask misses the option's classes are skipped. The first
  // refusal ends the chain, and what was done before it stays done. If no handler matches, the
  // option counts as handled.
  for (size_t i = 0; i < handlers->handler_count; i++) {
    const option_handler& h = handlers->handlers[i];
    if (!(h.mask & row.class_flags))
      continue;
    if (!h.handler(values, explicit_set, decoded, language_mask, kind, location, handlers, context,
                   handlers->target_override_hook))
      return false;
  }
  return true;
}

// Builds a decoded option from its parts and sends it along the same path as a command-line one,
// so implied options also reach the handlers.
bool apply_generated_option(option_values* values, option_values* explicit_set, size_t index,
                            const char* argument, int64_t value, unsigned language_mask, int kind,
                            location_t location, const option_handler_set* handlers, bool generated,
                            diagnostics::context* context) {
  decoded_option decoded;
  make_decoded_option(index, argument, value, language_mask, &decoded);
  return handle_decoded_option(values, explicit_set, &decoded, language_mask, kind, location,
                               handlers, generated, context);
}

void read_cmdline_option(option_values* values, option_values* explicit_set,
                         const decoded_option* decoded, location_t location, unsigned language_mask,
                         const option_handler_set* handlers, diagnostics::context* context) {
  // A decoding warning does not stop the option; it is still processed below.
  if (decoded->warning_message)
    warning_at(location, 0, decoded->warning_message, decoded->original_text);

  // This and the next two indexes are settled before the store, which needs a real table row. The
  // callback decides whether an unknown option is an error: true reports it, false passes over it.
  if (decoded->option_index == option_unknown) {
    if (handlers->unknown_option_callback(decoded))
      error_at(location, "unrecognized command-line option %qs", decoded->argument);
    return;
  }
  if (decoded->option_index == option_ignored)
    return;
  if (decoded->option_index == option_removed) {
    // Only the positive form is worth a warning; turning off a removed switch is accepted quietly.
    if (decoded->value)
      warning_at(location, 0, "switch %qs is no longer supported", decoded->original_text);
    return;
  }
  if (decoded->error_bits) {
    // Once an error has been reported the option is dropped. If nothing was reported, the
    // remaining cause must be an option of another language, which the callback deals with.
    if (report_decode_errors(location, decoded->option_index, decoded->original_text,
                             decoded->argument, decoded->error_bits, language_mask))
      return;
    KOB_CHECK(decoded->error_bits & error_wrong_language);
    handlers->wrong_language_callback(decoded, language_mask);
    return;
  }
  // Reached only without decode errors. A false result means some handler refused the option,
  // although its variable may already have been stored.
  if (!handle_decoded_option(values, explicit_set, decoded, language_mask, 0, location, handlers,
                             false, context))
    error_at(location, "unrecognized command-line option %qs", decoded->original_text);
}
