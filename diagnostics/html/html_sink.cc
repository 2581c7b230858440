// The HTML sink and its page builder: the XHTML skeleton (head with style sheets and the
// navigation script, body with the list of diagnostics), the placement of each diagnostic's
// element (a group's first diagnostic holds the later ones, nested lists for deeper
// levels), graphs, per-sink buffers, and writing the page when the sink goes away.
#include "diagnostics/html/html_sink.h"

#include "diagnostics/diagnostic.h"
#include "diagnostics/json/json.h"
#include "diagnostics/xml/xml.h"
#include "libpp/pretty-print/pretty_print.h"
#include "libutil/check.h"
#include "libutil/dump.h"

#include <cstdio>
#include <string>

// Where the two PatternFly style sheets are fetched from by the reader's browser.
#ifndef KOB_HTML_STYLESHEET_HOST
#define KOB_HTML_STYLESHEET_HOST "https://cdnjs.cloudflare.com"
#endif

namespace diagnostics {

namespace {

// Checks pass their function's name by hand: __FILE__ and __LINE__ expand in this helper, so that
// string is what tells one failed check from another. Being noreturn, it lets callers use the
// checked pointer straight afterwards.
[[noreturn]] void html_sink_check_failed(const char* function) {
  internal_check_failed(__FILE__, __LINE__, function);
}

// The document type declaration, written like a text node but unescaped.
class doctype_node : public xml::node {
public:
  // With indent set, the node puts two spaces per depth level before the text and a newline after
  // it; without it, neither is written, so no white space is added around the declaration.
  void write_as_xml(pretty_printer* pp, int depth, bool indent) const override {
    if (indent)
      for (int i = 0; i < depth; ++i)
        pp_append_string(pp, "  ");
    pp_append_string(pp, "<!DOCTYPE html\n"
                         "     PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\"\n"
                         "     \"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">");
    if (indent)
      pp_append_newline(pp);
  }
};

// The style element carries its type so that the page stays valid XHTML 1.0 Strict.
const char html_style[] = "  <style type=\"text/css\">\n"
                          "    .linenum { color: white;\n"
                          "               background-color: #0088ce;\n"
                          "               white-space: pre;\n"
                          "               border-right: 1px solid black; }\n"
                          "    .ruler { color: red;\n"
                          "             white-space: pre; }\n"
                          "    .source { color: blue;\n"
                          "              background-color: white;\n"
                          "              white-space: pre; }\n"
                          "    .annotation { color: green;\n"
                          "                  background-color: white;\n"
                          "                  white-space: pre; }\n"
                          "    .linenum-gap { text-align: center;\n"
                          "                   border-top: 1px solid black;\n"
                          "                   border-right: 1px solid black;\n"
                          "                   background-color: #ededed; }\n"
                          "    .source-gap { border-bottom: 1px dashed black;\n"
                          "                  border-top: 1px dashed black;\n"
                          "                  background-color: #ededed; }\n"
                          "    .no-locus-event { font-family: monospace;\n"
                          "                      color: green;\n"
                          "                      white-space: pre; }\n"
                          "    .funcname { font-weight: bold; }\n"
                          "    .events-hdr { color: white;\n"
                          "                  background-color: #030303; }\n"
                          "    .event-range {  border: 1px solid black;\n"
                          "                    padding: 0px; }\n"
                          "    .event-range-with-margin { border-spacing: 0; }\n"
                          "    .locus { font-family: monospace;\n"
                          "             border-spacing: 0px; }\n"
                          "    .selected { color: white;\n"
                          "                background-color: #0088ce; }\n"
                          "    .stack-frame-with-margin { border-spacing: 0; }\n"
                          "    .stack-frame {  padding: 5px;\n"
                          "                    box-shadow: 0 5px 10px 0 rgba(0, 0, 0, 0.5); }\n"
                          "    .frame-funcname { text-align: right;\n"
                          "                      font-style: italic; }\n"
                          "    .highlight-a { color: #703fec;\n"
                          "                   font-weight: bold; }\n"
                          "    .highlight-b { color: #3f9c35;\n"
                          "                   font-weight: bold; }\n"
                          "    .kob-quoted-text { font-weight: bold;\n"
                          "                       font-family: mono; }\n"
                          "  </style>\n";

// Written without '<' and '&' so that it stays well-formed XML inside the script element.
const char html_script[] =
    "  var current_focus_idx = 0;\n"
    "\n"
    "  function get_focus_span (focus_idx)\n"
    "  {\n"
    "      const element_id = focus_ids[focus_idx];\n"
    "      return document.getElementById(element_id);\n"
    "  }\n"
    "  function get_any_state_diagram (focus_idx)\n"
    "  {\n"
    "      const element_id = focus_ids[focus_idx];\n"
    "      return document.getElementById(element_id + \"-state-diagram\");\n"
    "  }\n"
    "  function unhighlight_current_focus_idx ()\n"
    "  {\n"
    "      const el = get_focus_span (current_focus_idx);\n"
    "      if (!el)\n"
    "          return;\n"
    "      el.classList.remove (\"selected\");\n"
    "      state_diagram = get_any_state_diagram (current_focus_idx);\n"
    "      if (state_diagram) {\n"
    "          state_diagram.style.visibility = \"hidden\";\n"
    "      }\n"
    "  }\n"
    "  function highlight_current_focus_idx ()\n"
    "  {\n"
    "      const el = get_focus_span (current_focus_idx);\n"
    "      // A page without diagnostics has nothing to highlight.\n"
    "      if (!el)\n"
    "          return;\n"
    "      el.classList.add (\"selected\");\n"
    "      state_diagram = get_any_state_diagram (current_focus_idx);\n"
    "      if (state_diagram) {\n"
    "          state_diagram.style.visibility = \"visible\";\n"
    "      }\n"
    "      // Center the element on the screen\n"
    "      const top_y = el.getBoundingClientRect ().top + window.pageYOffset;\n"
    "      const middle = top_y - (window.innerHeight / 2);\n"
    "      window.scrollTo (0, middle);\n"
    "  }\n"
    "  function select_prev_focus_idx ()\n"
    "  {\n"
    "      unhighlight_current_focus_idx ();\n"
    "      if (current_focus_idx > 0)\n"
    "          current_focus_idx -= 1;\n"
    "      else\n"
    "          current_focus_idx = focus_ids.length - 1;\n"
    "      highlight_current_focus_idx ();\n"
    "  }\n"
    "  function select_next_focus_idx ()\n"
    "  {\n"
    "      unhighlight_current_focus_idx ();\n"
    "      if (focus_ids.length - 1 > current_focus_idx)\n"
    "          current_focus_idx += 1;\n"
    "      else\n"
    "          current_focus_idx = 0;\n"
    "      highlight_current_focus_idx ();\n"
    "  }\n"
    "  document.addEventListener('keydown', function (ev) {\n"
    "      if (focus_ids.length == 0)\n"
    "          return;\n"
    "      if (ev.key == 'j')\n"
    "          select_next_focus_idx ();\n"
    "      else if (ev.key == 'k')\n"
    "          select_prev_focus_idx ();\n"
    "  });\n"
    "  // The focus ids and the elements they name come later in the page.\n"
    "  document.addEventListener('DOMContentLoaded', function () {\n"
    "      highlight_current_focus_idx ();\n"
    "  });\n";

} // namespace

// The page title's text, replaced once the main input file is known.
class html_title_text : public xml::node {
public:
  explicit html_title_text(std::string text) : m_text(std::move(text)) {}
  // Swaps the text inside a node that already sits in the tree. It has an effect only until the
  // document is serialized, and it takes plain text, because escaping is left to write_as_xml.
  void set(std::string text) { m_text = std::move(text); }
  void write_as_xml(pretty_printer* pp, int depth, bool indent) const override {
    if (indent)
      for (int i = 0; i < depth; ++i)
        pp_append_string(pp, "  ");
    // A file name may hold markup characters: the '<' in a name like a<b.c must reach the browser
    // as text, not as the start of a tag.
    xml::write_escaped_text(pp, m_text.c_str());
    if (indent)
      pp_append_newline(pp);
  }

private:
  std::string m_text;
};

// The indent is converted to unsigned for the dump helpers, so callers must not pass a negative
// value, which would wrap to a huge column.
void html_generation_options::dump(FILE* stream, int indent) const {
  unsigned base = static_cast<unsigned>(indent);
  dump_bool_field(stream, base, "m_css", m_css);
  dump_bool_field(stream, base, "m_javascript", m_javascript);
  dump_bool_field(stream, base, "m_show_state_diagrams", m_show_state_diagrams);
  dump_bool_field(stream, base, "m_show_graph_sarif", m_show_graph_sarif);
  dump_bool_field(stream, base, "m_show_graph_dot_src", m_show_graph_dot_src);
}

// ---- The builder ----

html_builder::html_builder(context& ctx, pretty_printer& printer, const line_table_record* table,
                           const html_generation_options& options)
    : m_context(ctx), m_printer(&printer), m_line_table(table), m_options(options),
      m_document(std::make_unique<xml::document>()),
      m_ui_focus_ids(std::make_unique<json::array>()) {
  // This runs after the member initializers, so the document and the focus id array already exist;
  // the pointer has only been stored so far, not read.
  if (!m_line_table)
    html_sink_check_failed("html_builder");
  m_document->set_doctype(std::make_unique<doctype_node>());

  // The tree is built under this local owner and handed to the document at the end. The raw
  // element pointers saved on the way stay valid, since moving a unique_ptr does not move the
  // element it owns.
  auto html = std::make_unique<xml::element>("html", false);
  html->set_attr("xmlns", "http://www.w3.org/1999/xhtml");
  xml::printer xp(*html);

  xp.push_tag("head", false);
  // Kept because the head still grows after construction: add_stylesheet and flush_to_file both
  // append to it.
  m_head_element = xp.get_insertion_point();
  xp.push_tag("title", true);
  m_title_element = xp.get_insertion_point();
  // A single space serves as the title until set_main_input_filename replaces it, and it remains
  // if that is never called or gets a null name.
  auto title = std::make_unique<html_title_text>(" ");
  // The raw pointer has to be taken before the move below, which leaves the unique_ptr null.
  m_title_text = title.get();
  xp.append(std::move(title));
  xp.pop_tag("title");
  // The links go in ahead of the inline style block, so where two rules have equal weight the
  // later ones in html_style win. A sheet added after construction lands behind that block and
  // would win instead.
  if (m_options.m_css) {
    add_stylesheet(KOB_HTML_STYLESHEET_HOST "/ajax/libs/patternfly/3.24.0/css/patternfly.min.css");
    add_stylesheet(KOB_HTML_STYLESHEET_HOST
                   "/ajax/libs/patternfly/3.24.0/css/patternfly-additions.min.css");
    xp.add_raw(html_style);
  }
  // This script reads focus_ids, which flush_to_file defines in a second script further down. That
  // works because the functions here run only on a key press or once the page has loaded.
  if (m_options.m_javascript) {
    xp.push_tag("script", false);
    xp.set_attr("type", "text/javascript");
    xp.add_raw(html_script);
    xp.pop_tag("script");
  }
  xp.pop_tag("head");

  // The list of diagnostics is the first child of the body, so graphs appended to the body later
  // appear below it.
  xp.push_tag("body", false);
  m_body_element = xp.get_insertion_point();
  xp.push_tag_with_class("div", "kob-diagnostic-list", false);
  m_diagnostics_element = xp.get_insertion_point();
  xp.pop_tag("div");
  xp.pop_tag("body");

  m_document->add_child(std::move(html));
}

// A diagnostic still pending here was never attached to the document and would be lost without a
// trace. The group must therefore have been ended, through flush_pending_diagnostic, before the
// builder is destroyed.
html_builder::~html_builder() {
  if (m_cur_diagnostic_element)
    html_sink_check_failed("~html_sink");
}

void html_builder::set_main_input_filename(const char* name) {
  if (!m_title_text)
    html_sink_check_failed("set_main_input_filename");
  if (name)
    m_title_text->set(name);
}

// Opens its own printer on the head, so it works both during construction and later. Each call
// appends one more link at the end of the head, and duplicates are not filtered out.
void html_builder::add_stylesheet(const char* url) {
  if (!m_head_element)
    html_sink_check_failed("add_stylesheet");
  xml::printer xp(*m_head_element);
  xp.push_tag("link", false);
  xp.set_attr("rel", "stylesheet");
  xp.set_attr("type", "text/css");
  xp.set_attr("href", url);
  xp.pop_tag("link");
}

// The order of calls is the order in which the keys step through the page, since the script uses
// array positions. With three ids, j goes 0, 1, 2 and back to 0, while k from 0 goes to 2. An id
// must match an element's id attribute to be highlighted.
void html_builder::add_focus_id(const std::string& id) {
  m_ui_focus_ids->append_string(id.c_str());
}

// Builds the element first, then picks one of three places for it: the buffer if one is given, the
// pending slot if the group has no diagnostic yet, or a spot inside the pending element.
void html_builder::on_report_diagnostic(const diagnostic_info& info, diagnostic_kind issued_kind,
                                        html_sink_buffer* buffer) {
  if (info.kind == kind_ice || info.kind == kind_ice_nobt)
    print_internal_error_notice();

  bool alert;
  // Nothing pending means a group starts, so the last logical location is forgotten rather than
  // carried over from the previous group. Buffered diagnostics take this branch each time, because
  // they never fill the pending slot.
  if (!m_cur_diagnostic_element) {
    m_last_logical_location = nullptr;
    alert = true;
  } else {
    // Inside a group, a follow-up at level 0 still counts as an alert, while one at level 1 or
    // deeper does not.
    alert = m_context.get_diagnostic_nesting_level() <= 0;
  }
  std::unique_ptr<xml::element> element = make_element_for_diagnostic(info, issued_kind, alert);

  if (buffer) {
    // A buffer must not be in use while a group is half built: its elements later go straight to
    // the page's list and would be separated from the pending diagnostic they belong to.
    if (m_cur_diagnostic_element)
      html_sink_check_failed("on_report_diagnostic");
    buffer->m_results.push_back(std::move(element));
  } else if (!m_cur_diagnostic_element) {
    // The first diagnostic becomes the container for the rest of its group, whatever its own
    // nesting level is. It stays off the page until flush_pending_diagnostic.
    m_cur_diagnostic_element = std::move(element);
    m_cur_nesting_levels.clear();
  } else {
    int level = m_context.get_diagnostic_nesting_level();
    if (level < 0)
      html_sink_check_failed("on_report_diagnostic");
    add_at_nesting_level(level, std::move(element));
  }
}

// Adjusts the stack of open lists to the wanted depth, then appends. For depths 2, 1, 0 in turn:
// two lists are opened and the item goes into the inner one; one list is closed and the item goes
// into the outer one; the last is closed and the element goes directly into the pending
// diagnostic.
void html_builder::add_at_nesting_level(int depth, std::unique_ptr<xml::element> element) {
  if (!m_cur_diagnostic_element)
    html_sink_check_failed("add_at_nesting_level");
  // At most one of these two loops does any work. The size is cast to int so that it is compared
  // with depth as a signed number.
  while (static_cast<int>(m_cur_nesting_levels.size()) < depth)
    push_nesting_level();
  while (static_cast<int>(m_cur_nesting_levels.size()) > depth)
    pop_nesting_level();
  // The stack is empty at this point, so a deeper diagnostic that follows opens a new list after
  // this element and the reading order is kept.
  if (depth == 0) {
    m_cur_diagnostic_element->add_child(std::move(element));
    return;
  }
  if (m_cur_nesting_levels.empty())
    html_sink_check_failed("add_at_nesting_level");
  auto li = std::make_unique<xml::element>("li", false);
  li->set_attr("nesting-level", std::to_string(m_cur_nesting_levels.size()));
  li->add_child(std::move(element));
  // The innermost open list now has exactly the requested depth, and the item's nesting-level
  // attribute carries the same number.
  m_cur_nesting_levels.back()->add_child(std::move(li));
}

// Opens a list inside the innermost open one, or inside the pending diagnostic if none is open.
// The attribute is the depth the list will have once pushed: with one list open, the new one gets
// 2.
void html_builder::push_nesting_level() {
  if (!m_cur_diagnostic_element)
    html_sink_check_failed("push_nesting_level");
  auto ul = std::make_unique<xml::element>("ul", false);
  ul->set_attr("nesting-level", std::to_string(m_cur_nesting_levels.size() + 1));
  // The tree takes ownership of the list below; the stack only borrows this pointer, which must be
  // read before the move.
  xml::element* raw = ul.get();
  if (m_cur_nesting_levels.empty())
    m_cur_diagnostic_element->add_child(std::move(ul));
  else
    m_cur_nesting_levels.back()->add_child(std::move(ul));
  m_cur_nesting_levels.push_back(raw);
}

void html_builder::pop_nesting_level() {
  if (!m_cur_diagnostic_element || m_cur_nesting_levels.empty())
    html_sink_check_failed("pop_nesting_level");
  // Only the borrowed pointer is dropped. The list and its items stay in the tree, but nothing
  // more is added to them.
  m_cur_nesting_levels.pop_back();
}

// Does nothing when no diagnostic is pending, so ending a group that was empty or fully buffered
// is fine.
void html_builder::flush_pending_diagnostic() {
  if (!m_cur_diagnostic_element)
    return;
  // The move also empties the pending slot. That is what makes the next diagnostic start a new
  // group and what the destructor's check relies on.
  m_diagnostics_element->add_child(std::move(m_cur_diagnostic_element));
  // These pointers refer to lists inside the element just handed over; left in place, they would
  // send the next group's nested items into the previous diagnostic.
  m_cur_nesting_levels.clear();
}

void html_builder::emit_global_graph(const digraph& graph) {
  if (!m_body_element)
    html_sink_check_failed("emit_global_graph");
  // The graph goes into the body at once, independent of any pending diagnostic, so graphs appear
  // in the order of the calls.
  make_graph_element(graph, *m_body_element);
}

// Collects the graphs of one logical location in one div, created on first use. Locations are told
// apart by pointer, so a null location is a key like any other and its graphs share a div too.
void html_builder::add_graph_for_logical_loc(const digraph& graph, const logical_location* loc) {
  if (!m_body_element)
    html_sink_check_failed("add_graph_for_logical_loc");
  // Looking up a new key inserts a null pointer, and the reference lets the assignment below fill
  // that same map entry.
  xml::element*& holder = m_per_logical_loc_graphs[loc];
  if (!holder) {
    auto div = std::make_unique<xml::element>("div", false);
    div->set_attr("class", "kob-logical-location");
    holder = div.get();
    m_body_element->add_child(std::move(div));
  }
  make_graph_element(graph, *holder);
}

// Completes the head with the collected focus ids, then serializes the whole document. It belongs
// at the very end: ids added later miss the page, a pending diagnostic is not included, and a
// second call would add a second focus_ids script.
void html_builder::flush_to_file(FILE* stream) {
  if (m_context.m_logger)
    m_context.m_logger->log_line("diagnostics::html_builder::flush_to_file");
  if (m_options.m_javascript) {
    if (!m_head_element)
      html_sink_check_failed("flush_to_file");
    pretty_printer pp;
    m_ui_focus_ids->print(&pp, true);
    // Assigned without a declaration, so it becomes a global that the navigation script can read.
    // With no ids the array is empty and the key handler returns at once.
    std::string text = "focus_ids = ";
    text += pp_get_formatted_text(&pp);
    text += ";\n";
    xml::printer xp(*m_head_element);
    xp.push_tag("script", false);
    xp.set_attr("type", "text/javascript");
    xp.add_raw(text);
    xp.pop_tag("script");
  }
  // A fresh printer is used for the page, so neither text nor settings of the printer that formats
  // diagnostics can get into it.
  pretty_printer pp;
  pp.m_buffer->m_stream = stream;
  m_document->write_as_xml(&pp, 0, true);
  pp_append_newline(&pp);
  pp_flush_to_stream(&pp);
  // Pushes the page out of the stdio buffer but leaves the stream open; closing it is the business
  // of whoever owns the file.
  std::fflush(stream);
}

void html_builder::dump(FILE* stream, int indent) const {
  unsigned base = static_cast<unsigned>(indent);
  dump_heading(stream, base, "html_builder");
  dump_heading(stream, base + 2, "HTML generation options");
  m_options.dump(stream, indent + 4);
}

// ---- The per-sink buffer ----

void html_sink_buffer::dump(FILE* stream, int indent) const {
  dump_heading(stream, static_cast<unsigned>(indent), "html_sink_buffer");
  int index = 0;
  for (const auto& element : m_results) {
    dump_indent(stream, static_cast<unsigned>(indent + 2));
    std::fprintf(stream, "result[%i]:\n", index++);
    element->dump(stream);
    std::fputc('\n', stream);
  }
}

// Appends to whatever the destination already holds, keeping the order. The cast is unchecked, so
// the destination must come from an HTML sink, and it must be a different buffer, since growing
// the vector being walked would invalidate the loop.
void html_sink_buffer::move_to(per_sink_buffer& destination) {
  html_sink_buffer& other = static_cast<html_sink_buffer&>(destination);
  for (auto& element : m_results)
    other.m_results.push_back(std::move(element));
  // The moved-from entries are null but still counted; without this, is_empty would return false
  // and a later flush would add null children to the page.
  m_results.clear();
}

// Elements go straight into the page's list, not through the pending slot, so each buffered
// diagnostic becomes an entry of its own, in the order reported.
void html_sink_buffer::flush() {
  for (auto& element : m_results)
    m_builder.m_diagnostics_element->add_child(std::move(element));
  m_results.clear();
}

// ---- The sinks ----

html_sink::html_sink(context& ctx, const line_table_record* table,
                     const html_generation_options& options)
    : sink(ctx), m_builder(ctx, *m_printer, table, options) {}

html_sink::~html_sink() = default;

void html_sink::dump(FILE* stream, int indent) const {
  sink::dump(stream, indent);
  m_builder.dump(stream, indent);
}

void html_sink::set_main_input_filename(const char* name) {
  m_builder.set_main_input_filename(name);
}

// The buffer keeps a reference to this sink's builder and so must not outlive the sink.
std::unique_ptr<per_sink_buffer> html_sink::make_buffer() {
  return std::make_unique<html_sink_buffer>(m_builder);
}

// The sink borrows the buffer and does not delete it. While one is set, new diagnostics collect
// there; null sends them to the page again.
void html_sink::set_buffer(per_sink_buffer* buffer) {
  m_buffer = static_cast<html_sink_buffer*>(buffer);
}

void html_sink::notify_group_end() {
  m_builder.flush_pending_diagnostic();
}

void html_sink::on_report_diagnostic(const diagnostic_info& info, diagnostic_kind requested_kind) {
  if (m_context.m_logger)
    m_context.m_logger->log_line("diagnostics::html_sink::on_report_diagnostic");
  m_builder.on_report_diagnostic(info, requested_kind, m_buffer);
}

void html_sink::emit_diagram(const diagram&) {
  // Diagrams are text art for terminals; the page shows nothing for them, but one can only
  // come with a diagnostic.
  if (!m_builder.has_pending_diagnostic())
    html_sink_check_failed("emit_diagram");
}

// Replaces the printer with a clone of the context's reference printer. Colors and URL escapes are
// turned off because terminal sequences would end up as stray characters in the page.
void html_sink::refresh_printer() {
  delete m_printer;
  m_printer = m_context.m_reference_printer->clone();
  m_printer->m_show_color = false;
  m_printer->m_url_format = url_format_none;
  // The builder holds its own pointer to the printer, which has dangled since the delete above, so
  // this must come before anything else is formatted.
  m_builder.set_printer(*m_printer);
}

void html_sink::emit_global_graph(const digraph& graph) {
  m_builder.emit_global_graph(graph);
}

void html_sink::add_graph_for_logical_loc(const digraph& graph, const logical_location* loc) {
  m_builder.add_graph_for_logical_loc(graph, loc);
}

html_file_sink::html_file_sink(context& ctx, const line_table_record* table,
                               const html_generation_options& options,
                               std::unique_ptr<output_file> file)
    : html_sink(ctx, table, options), m_output_file(std::move(file)) {
  // The destructor and print_kind_name use the file, its stream and its name without testing them,
  // so all three are required here.
  if (!m_output_file || !m_output_file->get_open_file() || !m_output_file->get_filename())
    html_sink_check_failed("html_file_sink");
  refresh_printer();
}

html_file_sink::~html_file_sink() {
  // The builder belongs to the base class and is still alive in this body. Its check for a pending
  // diagnostic runs only afterwards, when the page is already written, so the last group must have
  // ended before the sink is destroyed.
  m_builder.flush_to_file(m_output_file->get_open_file());
  // The file may be released only after the page has gone through its stream.
  m_output_file.reset();
}

void html_file_sink::print_kind_name(FILE* stream) const {
  std::fprintf(stream, "html_file_sink: %s", m_output_file->get_filename());
}

// The returned sink takes over the file, and nothing is written to it until that sink is
// destroyed.
std::unique_ptr<sink> make_html_sink(context& ctx, const line_table_record* table,
                                     const html_generation_options& options,
                                     std::unique_ptr<output_file> file) {
  return std::make_unique<html_file_sink>(ctx, table, options, std::move(file));
}

} // namespace diagnostics
