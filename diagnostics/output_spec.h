// Output specs: the argument of -fdiagnostics-add-output= and -fdiagnostics-set-output=,
// SCHEME[:KEY=VALUE(,KEY=VALUE)*], turned into a new sink. Three schemes exist: "text",
// "sarif" and "experimental-html". Whatever is wrong with a spec is reported once through
// the caller's spec_context, and no sink is made.
#pragma once

#include "diagnostics/logging.h"
#include "diagnostics/sink.h"
#include "libpp/line-map/line_map.h"

#include <cstdarg>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace diagnostics {

class context;

namespace output_spec {

class spec_context;

// What decode_kv made of one KEY=VALUE pair.
enum decode_result : int {
  kv_accepted = 0,
  kv_unrecognized = 1, // not a key of this handler
  kv_failed = 2,       // a key of this handler with a bad value (already reported)
};

// Keys that the caller accepts in every scheme.
class client_key_handler {
public:
  virtual ~client_key_handler() = default;
  virtual int decode_kv(spec_context& ctx, const std::string& key, const std::string& value) = 0;
  // Appends the handler's key names, in a fixed order.
  virtual void list_keys(std::vector<std::string>& out) const = 0;
};

// What the caller supplies for one spec.
class spec_context {
public:
  spec_context(const char* option_name, const char* unparsed_spec, client_key_handler* client_keys,
               line_table_record* table)
      : m_option_name(option_name), m_unparsed_spec(unparsed_spec), m_client_keys(client_keys),
        m_line_table(table) {}
  virtual ~spec_context() = default;
  spec_context(const spec_context&) = delete;
  spec_context& operator=(const spec_context&) = delete;

  // A pretty-printer format with its arguments.
  void report_error(const char* gmsgid, ...);
  virtual void report_error_va(const char* gmsgid, va_list* ap) = 0;
  // The base name for output files when no file key is given; a new heap text the caller
  // frees, or null when there is none.
  virtual char* base_file_name() const = 0;
  // The path written for a file key's value. A caller whose sinks must not write the files
  // that other programs given the same spec write names its own apart here.
  virtual std::string named_file_path(const std::string& value) const { return value; }

  const char* get_option_name() const { return m_option_name; }
  const char* get_unparsed_spec() const { return m_unparsed_spec; }
  client_key_handler* get_client_keys() const { return m_client_keys; }
  line_table_record* get_line_table() const { return m_line_table; }

private:
  const char* m_option_name; // as written up to the argument, e.g. "-fdiagnostics-add-output="
  const char* m_unparsed_spec;
  client_key_handler* m_client_keys; // borrowed, may be null
  line_table_record* m_line_table;
};

// A spec split into its scheme name and its pairs in the order written.
struct parsed_spec {
  std::string scheme_name;
  std::vector<std::pair<std::string, std::string>> pairs;
};

// One output scheme: its name and the settings decoded so far.
class scheme_handler {
public:
  explicit scheme_handler(const char* name) : m_scheme_name(name) {}
  virtual ~scheme_handler() = default;
  scheme_handler(const scheme_handler&) = delete;
  scheme_handler& operator=(const scheme_handler&) = delete;

  const std::string& get_scheme_name() const { return m_scheme_name; }
  virtual int decode_kv(spec_context& ctx, const std::string& key, const std::string& value) = 0;
  virtual void list_keys(std::vector<std::string>& out) const = 0;
  // A new sink, or null after reporting why.
  virtual std::unique_ptr<sink> make_sink(spec_context& ctx, context& dc) = 0;

private:
  std::string m_scheme_name;
};

// The three handlers in the order text, sarif, experimental-html, with their defaults.
std::vector<std::unique_ptr<scheme_handler>> make_scheme_handlers(context& dc);

// Splits the spec text; false after reporting a pair that is not KEY=VALUE.
bool split_spec(spec_context& ctx, parsed_spec& out);

std::unique_ptr<sink> parse_output_spec(spec_context& ctx, context& dc);
bool handle_kv(spec_context& ctx, const std::string& key, const std::string& value,
               scheme_handler& handler);
// kv_accepted with the flag set for exactly "yes" or "no"; kv_failed after a report.
int parse_yes_no_value(spec_context& ctx, const std::string& key, const std::string& value,
                       bool* out);
void report_unknown_key(spec_context& ctx, const std::string& key, const scheme_handler& handler);
void report_missing_key(spec_context& ctx, const char* key, const std::string& scheme_name,
                        const char* placeholder);
// Opened with mode "w"; on failure the error is reported and the result has no stream.
std::unique_ptr<output_file> open_named_output_file(spec_context& ctx, const char* file_name);
// base name + ".html", mode "w"; null after reporting through the diagnostics context.
std::unique_ptr<output_file> open_html_output_file(context& dc, line_table_record* table,
                                                   const char* base_name);

} // namespace output_spec
} // namespace diagnostics
