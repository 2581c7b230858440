// The diagnostics context: everything the diagnostics machinery needs — the reference
// printer, the file cache, the per-kind counters, the option classifier, the policy flags
// set from the command line, the client hooks, the output sinks, the urlifier stack, the
// current diagnostic buffer and the logger. There is one instance, reached through
// global_context, which every entry point of diagnostic.h uses.
#pragma once

#include "diagnostics/client_hooks.h"
#include "diagnostics/context_counters.h"
#include "diagnostics/kinds.h"
#include "diagnostics/logging.h"
#include "diagnostics/option_classifier.h"
#include "libpp/input/file_cache.h"
#include "libpp/line-map/line_map.h"
#include "libpp/pretty-print/driver_hooks.h"
#include "libpp/pretty-print/pretty_print.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace text_art {
class theme;
}
namespace xml {
class printer;
}

namespace diagnostics {
namespace digraphs {
class digraph;
}
using digraphs::digraph;

class sink;
class text_sink;
class diagnostic_buffer;
class diagram;
// The fix-it change set that collects the hints of every reported diagnostic, once
// initialize_fixits_change_set has made one (for a generated patch).
class change_set;

// Settings of source quoting, shared by the text sink and the later source printers.
struct source_printing_options {
  bool enabled = false;
  int32_t max_width = 0;
  char caret_chars[3] = {'^', '^', '^'};
  bool colorize_source = false;
  bool show_labels = false;
  bool show_line_numbers = false;
  int32_t min_margin_width = 0;
  bool show_ruler = false;
  bool show_event_links = false;
};

enum column_unit : int32_t {
  column_unit_display = 0,
  column_unit_byte = 1,
};

// What turns a byte column into a printed one.
struct column_settings {
  file_cache* m_file_cache = nullptr;
  int32_t m_column_unit = column_unit_display;
  int32_t m_column_origin = 1;
  int32_t m_tabstop = 8;
};

// The column settings with the show-column flag, for source quoting and event paths.
struct column_policy {
  column_settings m_settings;
  bool m_show_column = false;
};

enum extra_output_kind : int32_t {
  extra_output_none = 0,
  extra_output_fixits_v1 = 1,
  extra_output_fixits_v2 = 2,
};

struct source_print_policy;

using text_starter_fn = void (*)(text_sink& sink, const diagnostic_info& info);
// Print the heading of a line span of a source quote ("FILE:LINE:COLUMN:"), as text or as
// HTML.
using text_start_span_fn = void (*)(const source_print_policy& policy, pretty_printer* pp,
                                    const expanded_location& where);
using html_start_span_fn = void (*)(const source_print_policy& policy, xml::printer& xp,
                                    const expanded_location& where);
using text_finalizer_fn = void (*)(text_sink& sink, const diagnostic_info& info,
                                   diagnostic_kind requested_kind);
using internal_error_fn = void (*)(context* ctx, const char* format, va_list* args);
using adjust_diagnostic_fn = void (*)(context* ctx, diagnostic_info* info);
using set_locations_fn = void (*)(context* ctx, diagnostic_info* info);

struct urlifier_entry {
  const urlifier* m_urlifier;
  bool m_owned;
};

class context {
public:
  context() = default;
  context(const context&) = delete;
  context& operator=(const context&) = delete;
  // Releases only the sinks vector's storage: the sinks go in finish.
  ~context() = default;

  // ---- Lifecycle and settings ----
  void initialize(int n_opts);
  // Finalises and deletes the sinks and releases what the context owns. Safe to repeat.
  void finish();
  // Starts collecting fix-it hints into m_change_set (needs the file cache).
  void initialize_fixits_change_set();

  void set_caret_max_width(int value);
  void set_text_art_charset(int charset);
  void set_color_mode(int mode);
  void set_url_format_mode(int mode);
  void set_printer_flag_on_sinks(diagnostic_prefixing_rule rule);
  void set_show_highlight_colors(bool flag);
  void set_format_decoder(printer_fn decoder);
  void set_show_nesting(bool flag);
  void set_show_locations_in_nesting(bool flag);
  void set_show_nesting_levels(bool flag);
  void set_reference_printer(pretty_printer* printer); // takes ownership
  void set_option_manager(option_state_provider* provider, unsigned language_mask);
  // Takes the new hooks and hands the previous ones back.
  client_data_hooks* set_client_data_hooks(client_data_hooks* hooks);
  const logical_location_manager* get_logical_location_manager() const;
  void set_startup_argv(char** argv); // takes a malloc'd, null-terminated vector
  void set_file_cache_input_context(file_cache_charset_callback callback, bool skip_bom);
  void push_owned_urlifier(urlifier* u);
  void push_borrowed_urlifier(const urlifier* u);
  void pop_urlifier();
  const urlifier* get_current_urlifier() const;
  void set_sink(sink* s);
  void add_sink(sink* s);
  // Borrowed; the context forgets it once it has made the sinks, or when it finishes.
  void set_deferred_sinks(deferred_sinks* pending) { m_deferred_sinks = pending; }
  sink& get_sink(size_t index) const;
  size_t num_sinks() const { return m_sinks.size(); }
  void output_format_init(const char* main_input_filename, const char* base_file_name, int format,
                          bool formatted);
  bool any_error_reported() const;
  file_cache& get_file_cache() const;
  void dump(FILE* stream, int indent) const;
  // The dump to standard error, for use from a debugger (as are the other debug members of
  // the diagnostics machinery).
  void debug() const;

  // ---- Reporting ----
  bool diagnostic_impl(ranged_location* richloc, const diagnostic_metadata* metadata, int option,
                       const char* gmsgid, va_list* ap, diagnostic_kind kind);
  bool diagnostic_n_impl(ranged_location* richloc, const diagnostic_metadata* metadata, int option,
                         unsigned long n, const char* singular_gmsgid, const char* plural_gmsgid,
                         va_list* ap, diagnostic_kind kind);
  bool report_diagnostic(diagnostic_info* info);
  bool report_in_nested_group(diagnostic_kind kind, ranged_location* richloc,
                              const diagnostic_metadata* metadata, int option, const char* gmsgid,
                              ...);
  bool report_in_group_valist(diagnostic_kind kind, ranged_location* richloc,
                              const diagnostic_metadata* metadata, int option, const char* gmsgid,
                              va_list* ap);
  void begin_group();
  void end_group();
  void push_nesting_level();
  void pop_nesting_level();
  void set_nesting_level(int level) { m_diagnostic_nesting_level = level; }
  int get_diagnostic_nesting_level() const { return m_diagnostic_nesting_level; }
  void inhibit_notes_in_group(bool inhibit);
  bool notes_inhibited_in_group() const;
  bool diagnostic_enabled(diagnostic_info* info);
  bool is_warning_enabled_at(location_t loc, int option);
  void check_max_errors(bool flush);
  void action_after_output(diagnostic_kind kind);

  // ---- Buffers and broadcasts ----
  void set_diagnostic_buffer(diagnostic_buffer* buffer);
  void clear_diagnostic_buffer(diagnostic_buffer& buffer);
  void flush_diagnostic_buffer(diagnostic_buffer& buffer);
  void verbatim_to_sinks(format_arguments& text);
  bool stderr_free_for_notices() const;
  void announce_main_input_filename(const char* name);
  void emit_diagram_to_sinks(const diagram& d);
  void report_global_graph(const digraph& graph);

  // ---- The record ----
  pretty_printer* m_reference_printer = nullptr; // owned
  file_cache* m_file_cache = nullptr;            // owned
  diagnostic_counters m_diagnostic_counters;
  bool m_warning_as_error_requested = false;
  int32_t m_n_opts = 0;
  option_classifier m_option_classifier;
  bool m_show_cwe = false;
  bool m_show_rules = false;
  int32_t m_path_format = 0;
  bool m_show_path_depths = false;
  bool m_show_option_requested = false;
  bool m_abort_on_error = false;
  bool m_show_column = false;
  bool m_pedantic_errors = false;
  bool m_permissive = false;
  int32_t m_opt_permissive = 0;
  bool m_fatal_errors = false;
  bool m_inhibit_warnings = false;
  bool m_warn_system_headers = false;
  int32_t m_max_errors = 0;
  text_starter_fn m_text_starter = nullptr;
  text_start_span_fn m_text_start_span = nullptr;
  html_start_span_fn m_html_start_span = nullptr;
  text_finalizer_fn m_text_finalizer = nullptr;
  internal_error_fn m_internal_error = nullptr;
  adjust_diagnostic_fn m_adjust_diagnostic_info = nullptr;
  option_state_provider* m_option_state = nullptr; // owned
  unsigned m_lang_mask = 0;
  std::vector<urlifier_entry>* m_urlifier_stack = nullptr; // owned holder
  void* m_client_aux_data = nullptr;
  location_t m_last_location = UNKNOWN_LOCATION;
  int32_t m_lock = 0;
  bool m_inhibit_notes_p = false;
  source_printing_options m_source_printing;
  int32_t m_column_unit = column_unit_display;
  int32_t m_column_origin = 1;
  int32_t m_tabstop = 8;
  bool m_report_bug = false;
  int32_t m_extra_output_kind = extra_output_none;
  int32_t m_escape_format = 0;
  change_set* m_change_set = nullptr; // owned; null until initialize_fixits_change_set
  int32_t m_diagnostic_groups_nesting_depth = 0;
  int32_t m_diagnostic_nesting_level = 0;
  int32_t m_emission_count = 0;
  int32_t m_inhibiting_notes_from = 0;
  std::vector<sink*> m_sinks; // owned, in the order added
  set_locations_fn m_set_locations_cb = nullptr;
  client_data_hooks* m_client_data_hooks = nullptr; // owned
  text_art::theme* m_diagrams_theme = nullptr;      // owned; none when text art is off
  char** m_original_argv = nullptr;                 // owned
  diagnostic_buffer* m_diagnostic_buffer = nullptr; // borrowed
  diagnostics_logger* m_logger = nullptr;           // owned
  deferred_sinks* m_deferred_sinks = nullptr;       // borrowed

private:
  void delete_sinks();
  void make_deferred_sinks();
};

// The one global context and the pointer every entry point goes through.
extern context global_context_object;
extern context* global_context;

// COLUMNS when > 0, else the width of the terminal on standard input, else INT32_MAX.
int get_terminal_width();
// Decimal digits of value; 1 for 0.
int num_digits(uint64_t value);
column_settings column_settings_from_context(const context& ctx);
column_policy column_policy_from_context(const context& ctx);
// -1 for a column <= 0; bytes unchanged; display columns through the file cache.
int convert_column_unit(file_cache* cache, int unit, int tabstop, const expanded_location& s);
// convert_column_unit plus the origin; -1 when that is <= 0.
int converted_column(const column_settings& settings, const expanded_location& s);

void diagnostic_set_info(diagnostic_info* info, const char* gmsgid, va_list* args,
                         ranged_location* richloc, diagnostic_kind kind);
void diagnostic_set_info_translated(diagnostic_info* info, const char* msg, va_list* args,
                                    ranged_location* richloc, diagnostic_kind kind);

// One quoted string of the parseable fix-it lines (octal escapes for unprintable bytes).
void print_escaped_string(pretty_printer* pp, const char* text);
// The "fix-it:" lines of a ranged location on pp.
void print_parseable_fixits(file_cache& cache, pretty_printer* pp, ranged_location* richloc,
                            int column_unit, int tabstop);

} // namespace diagnostics

// Where an ice ends up after it was reported (the internal-error epilogue).
[[noreturn]] void diagnostics_ice_epilogue(diagnostics::context& ctx,
                                           diagnostics::diagnostic_kind kind);
