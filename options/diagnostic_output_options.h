// The option layer's side of -fdiagnostics-add-output= and -fdiagnostics-set-output=: the
// spec context given to the output-spec parser (errors at the option's location, the base
// name for output files from -dumpbase/-dumpdir), the one extra key ("cfgs") accepted in
// every scheme, and the two option handlers.
#pragma once

#include <memory>

#include "diagnostics/output_spec.h"
#include "options/option_table.h"

namespace diagnostics {
class context;
class sink;
} // namespace diagnostics

class option_spec_context : public diagnostics::output_spec::spec_context {
public:
  option_spec_context(const char* option_name, const char* unparsed_spec,
                      diagnostics::output_spec::client_key_handler* client_keys,
                      line_table_record* table, location_t location, diagnostics::context& dc,
                      const option_values* values)
      : spec_context(option_name, unparsed_spec, client_keys, table), m_location(location),
        m_context(dc), m_values(values) {}

  // An error at the option's location, in a diagnostic group of its own.
  void report_error_va(const char* gmsgid, va_list* ap) override;
  char* base_file_name() const override;

  location_t get_location() const { return m_location; }
  diagnostics::context& get_context() const { return m_context; }
  const option_values* get_values() const { return m_values; }

private:
  location_t m_location;
  diagnostics::context& m_context;
  const option_values* m_values;
};

// Accepts "cfgs" (yes/no) in every scheme; the flag has no further effect here.
class option_client_keys : public diagnostics::output_spec::client_key_handler {
public:
  int decode_kv(diagnostics::output_spec::spec_context& ctx, const std::string& key,
                const std::string& value) override;
  void list_keys(std::vector<std::string>& out) const override;
  bool cfgs() const { return m_cfgs; }

private:
  bool m_cfgs = false;
};

// The dump directory followed by the dump base name, when -dumpbase is set and not yet
// prefixed, holds no "/", and -dumpdir is set; otherwise null. A new heap text.
char* prefixed_dump_base_name(const option_values* values);

// The base name for diagnostic output files: the prefixed dump base name, else the dump
// base name, else main_input_base; null when none is set. A new heap text the caller frees.
char* output_base_name(const option_values* values);

// A new sink owned by the caller, or null after the parser has reported why.
std::unique_ptr<diagnostics::sink> try_to_make_sink(const option_values* values,
                                                    diagnostics::context& dc,
                                                    const char* option_name, const char* spec,
                                                    location_t location);

// The same with a spec context the caller has made (one that names its output files apart,
// for instance).
std::unique_ptr<diagnostics::sink> try_to_make_sink(option_spec_context& ctx);

// Logs the handling, makes the sink of ctx's spec one logging level deeper and adds it to
// the context's sinks, or makes it the only one when replace is true.
void handle_output_spec(option_spec_context& ctx, bool replace);

// Adds the sink that spec describes to the context's sinks / makes it the only one; on a
// bad spec the context keeps the sinks it has.
void handle_OPT_fdiagnostics_add_output_(const option_values* values, diagnostics::context& dc,
                                         const char* spec, location_t location);
void handle_OPT_fdiagnostics_set_output_(const option_values* values, diagnostics::context& dc,
                                         const char* spec, location_t location);
