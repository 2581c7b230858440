// The HTML sink: every diagnostic of a run written into one XHTML page for a person to read
// in a browser (message, location rows, source quote, event path, graphs, suggested patch),
// with a small script that steps through messages and events with the keys j and k. The
// page is built in memory and written when the sink is destroyed.
#pragma once

#include "diagnostics/context.h"
#include "diagnostics/event_path.h"
#include "diagnostics/logging.h"
#include "diagnostics/sink.h"
#include "diagnostics/xml/xml.h"
#include "libpp/line-map/line_map.h"

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace json {
class array;
}

namespace diagnostics {

// What the "experimental-html" output scheme gives the sink.
struct html_generation_options {
  bool m_css = true;
  bool m_javascript = true;
  bool m_show_state_diagrams = false;
  bool m_show_graph_sarif = false;
  bool m_show_graph_dot_src = false;

  void dump(FILE* stream, int indent) const;
};

class html_sink_buffer;
class html_title_text;

// Builds the page: the skeleton, one element per diagnostic, nesting inside groups.
class html_builder {
public:
  // A null line table is a failed consistency check.
  html_builder(context& ctx, pretty_printer& printer, const line_table_record* table,
               const html_generation_options& options);
  ~html_builder();
  html_builder(const html_builder&) = delete;
  html_builder& operator=(const html_builder&) = delete;

  void set_main_input_filename(const char* name);
  void on_report_diagnostic(const diagnostic_info& info, diagnostic_kind issued_kind,
                            html_sink_buffer* buffer);
  void flush_pending_diagnostic();
  void emit_global_graph(const digraph& graph);
  void add_graph_for_logical_loc(const digraph& graph, const logical_location* loc);
  void flush_to_file(FILE* stream);
  void add_stylesheet(const char* url);
  void set_printer(pretty_printer& printer) { m_printer = &printer; }
  bool has_pending_diagnostic() const { return m_cur_diagnostic_element != nullptr; }

  // Used by the element builders of each diagnostic.
  std::unique_ptr<xml::element>
  make_element_for_diagnostic(const diagnostic_info& info, diagnostic_kind issued_kind, bool alert);
  void make_graph_element(const digraph& graph, xml::element& parent);
  void add_focus_id(const std::string& id);
  context& get_context() const { return m_context; }
  pretty_printer& get_printer() const { return *m_printer; }
  const html_generation_options& get_options() const { return m_options; }
  xml::element* get_diagnostics_list() const { return m_diagnostics_element; }
  const xml::document& get_document() const { return *m_document; }
  void dump(FILE* stream, int indent) const;

private:
  friend class html_sink_buffer;
  friend class html_event_label_writer;
  void add_at_nesting_level(int depth, std::unique_ptr<xml::element> element);
  void push_nesting_level();
  void pop_nesting_level();
  std::unique_ptr<xml::element> maybe_make_state_diagram(const path_event& event);
  std::unique_ptr<xml::element> make_metadata_element(const diagnostic_metadata& metadata);
  std::unique_ptr<xml::element> make_patch_element(const diagnostic_info& info);

  context& m_context;
  pretty_printer* m_printer;
  const line_table_record* m_line_table;
  html_generation_options m_options;
  std::unique_ptr<xml::document> m_document;
  xml::element* m_head_element = nullptr;
  xml::element* m_title_element = nullptr;
  html_title_text* m_title_text = nullptr; // the title's only child
  xml::element* m_body_element = nullptr;
  xml::element* m_diagnostics_element = nullptr;
  std::unique_ptr<xml::element> m_cur_diagnostic_element;
  std::vector<xml::element*> m_cur_nesting_levels;
  int32_t m_next_diag_id = 0;
  std::unique_ptr<json::array> m_ui_focus_ids;
  const logical_location* m_last_logical_location = nullptr;
  location_t m_last_location = 0;
  expanded_location m_last_expanded_location{};
  std::map<const logical_location*, xml::element*> m_per_logical_loc_graphs;
};

// The per-sink half of a diagnostic buffer: finished elements waiting to reach the page.
class html_sink_buffer : public per_sink_buffer {
public:
  explicit html_sink_buffer(html_builder& builder) : m_builder(builder) {}
  void dump(FILE* stream, int indent) const override;
  bool is_empty() const override { return m_results.empty(); }
  void move_to(per_sink_buffer& destination) override;
  void clear() override { m_results.clear(); }
  void flush() override;

  html_builder& m_builder;
  std::vector<std::unique_ptr<xml::element>> m_results;
};

class html_sink : public sink {
public:
  ~html_sink() override;
  void dump(FILE* stream, int indent) const override;
  void set_main_input_filename(const char* name) override;
  std::unique_ptr<per_sink_buffer> make_buffer() override;
  void set_buffer(per_sink_buffer* buffer) override;
  void notify_group_begin() override {}
  void notify_group_end() override;
  void on_report_diagnostic(const diagnostic_info& info, diagnostic_kind requested_kind) override;
  void report_verbatim(format_arguments&) override {}
  void emit_diagram(const diagram& d) override;
  void finish_diagnostic(const diagnostic_info&) override {}
  bool writes_machine_readable_stderr() const override { return false; }
  bool follows_reference_printer() const override { return false; }
  void refresh_printer() override;
  void emit_global_graph(const digraph& graph) override;
  void add_graph_for_logical_loc(const digraph& graph, const logical_location* loc) override;

  html_builder& get_builder() { return m_builder; }

protected:
  html_sink(context& ctx, const line_table_record* table, const html_generation_options& options);
  html_builder m_builder;
  html_sink_buffer* m_buffer = nullptr;
};

// Writes the page into its file when destroyed.
class html_file_sink : public html_sink {
public:
  // The file must be open and named (a failed consistency check otherwise).
  html_file_sink(context& ctx, const line_table_record* table,
                 const html_generation_options& options, std::unique_ptr<output_file> file);
  ~html_file_sink() override;
  void print_kind_name(FILE* stream) const override;

private:
  std::unique_ptr<output_file> m_output_file;
};

// The factory the "experimental-html" output scheme calls with a file it has opened.
std::unique_ptr<sink> make_html_sink(context& ctx, const line_table_record* table,
                                     const html_generation_options& options,
                                     std::unique_ptr<output_file> file);

} // namespace diagnostics
