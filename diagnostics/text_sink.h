// The text sink: diagnostics as human-readable text, normally on standard error — the
// include chain, one line with location, kind, message and suffixes, then the source quote.
// Also the context's default text callbacks and the text sink's per-sink buffer.
#pragma once

#include "diagnostics/context.h"
#include "diagnostics/sink.h"

#include <unordered_set>

namespace diagnostics {

class text_sink : public sink {
public:
  // The options record is borrowed (for the sinks made here: the context's own).
  text_sink(context& ctx, source_printing_options* options, bool follows_reference_printer);
  ~text_sink() override;

  text_sink* as_text_sink() override { return this; }
  void print_kind_name(FILE* stream) const override;
  void dump(FILE* stream, int indent) const override;
  std::unique_ptr<per_sink_buffer> make_buffer() override;
  void set_buffer(per_sink_buffer* buffer) override;
  void notify_group_begin() override {}
  void notify_group_end() override {}
  void on_report_diagnostic(const diagnostic_info& info, diagnostic_kind requested_kind) override;
  void report_verbatim(format_arguments& text) override;
  void emit_diagram(const diagram& d) override;
  void finish_diagnostic(const diagnostic_info& info) override;
  bool writes_machine_readable_stderr() const override { return false; }
  bool follows_reference_printer() const override { return m_follows_reference_printer; }
  void refresh_printer() override;
  void emit_global_graph(const digraph&) override {}
  void add_graph_for_logical_loc(const digraph&, const logical_location*) override {}

  // The prefix of a diagnostic's first line; a new malloc'd text.
  char* build_prefix(const diagnostic_info& info) const;
  // "NAME: " in the locus colour; a new malloc'd text.
  char* file_name_prefix(const char* file_name) const;
  // The nested-display indentation; a new malloc'd text, empty when not nested.
  char* nesting_indent_prefix(bool with_bullet) const;
  void print_include_chain(location_t where);
  bool include_already_reported(const ordinary_map* map);
  // A note reported on this sink alone, bypassing the context.
  void append_note_line(location_t where, const char* gmsgid, ...);

  void set_show_nesting(bool flag) { m_show_nesting = flag; }
  void set_show_locations_in_nesting(bool flag) { m_show_locations_in_nesting = flag; }
  void set_show_nesting_levels(bool flag) { m_show_nesting_levels = flag; }
  bool show_nesting() const { return m_show_nesting; }
  const column_settings& get_column_settings() const { return m_column_settings; }
  // Where the sink writes when no per-sink buffer is set.
  FILE* real_output_stream() const {
    return (m_saved_output_buffer ? m_saved_output_buffer : m_printer->m_buffer)->m_stream;
  }
  source_printing_options& get_source_printing_options() const { return *m_source_printing; }

private:
  output_buffer* m_saved_output_buffer = nullptr;
  column_settings m_column_settings;
  const ordinary_map* m_last_module = nullptr;
  std::unordered_set<location_t>* m_includes_seen = nullptr; // owned, made on first use
  source_printing_options* m_source_printing;
  bool m_follows_reference_printer;
  bool m_show_nesting = false;
  bool m_show_locations_in_nesting = false;
  bool m_show_nesting_levels = false;
};

// The per-sink buffer of a text sink: text held in an output buffer that is not flushed.
class text_sink_buffer : public per_sink_buffer {
public:
  explicit text_sink_buffer(text_sink& owner);
  ~text_sink_buffer() override;
  void dump(FILE* stream, int indent) const override;
  bool is_empty() const override;
  void move_to(per_sink_buffer& destination) override;
  void clear() override;
  void flush() override;

  output_buffer m_output_buffer;

private:
  text_sink& m_sink;
};

void default_text_starter(text_sink& sink, const diagnostic_info& info);
void default_text_finalizer(text_sink& sink, const diagnostic_info& info,
                            diagnostic_kind requested_kind);

// "FILE:LINE:COLUMN:" in the locus colour; a new malloc'd text.
char* location_text(const column_settings& settings, const expanded_location& s, bool show_column,
                    bool show_color);
// printf-style into a new text; running out of memory ends the run.
char* format_owned_text(const char* format, ...) __attribute__((format(printf, 1, 2)));
// "", ":LINE" or ":LINE:COLUMN"; a static buffer that the next call overwrites.
const char* line_and_column_suffix(int line, int column);
// The public CWE catalogue's page of one weakness; a new malloc'd text.
char* make_cwe_url(int cwe);

// Quotes the source of a ranged location under a diagnostic.
void diagnostic_show_locus(context* ctx, const source_printing_options& options,
                           ranged_location* richloc, diagnostic_kind kind, pretty_printer* pp,
                           const void* effects);
void maybe_quote_source(context& ctx, ranged_location* richloc,
                        const source_printing_options& options, diagnostic_kind kind,
                        pretty_printer* pp, const void* effects);

} // namespace diagnostics
