// The element of one diagnostic in the HTML report (severity styling, message with quotes,
// links and event numbers, option, metadata, location rows, source quote, execution path,
// suggested patch) and the element of a directed graph.
#include "diagnostics/change_set.h"
#include "diagnostics/digraphs/digraphs.h"
#include "diagnostics/digraphs/state_graphs_to_dot.h"
#include "diagnostics/dot/dot.h"
#include "diagnostics/dot/graphviz.h"
#include "diagnostics/event_path_html.h"
#include "diagnostics/html/html_sink.h"
#include "diagnostics/json/json.h"
#include "diagnostics/source_printing_html.h"
#include "diagnostics/text_sink.h"
#include "diagnostics/xml/xml.h"
#include "libpp/pretty-print/format.h"
#include "libpp/pretty-print/intl.h"
#include "libpp/pretty-print/pretty_print.h"
#include "libutil/check.h"

#include <cstdlib>
#include <cstring>
#include <libintl.h>
#include <string>

namespace diagnostics {

namespace {

// The file and line reported are those of this helper, so the function name passed in is what
// tells the checks apart. Being noreturn, it may end a switch default in a function that returns a
// value.
[[noreturn]] void element_check_failed(const char* function) {
  internal_check_failed(__FILE__, __LINE__, function);
}

// Sorts the kinds into three styles: danger, warning and info. A kind that is not listed stops the
// program, so a new kind that can reach an alert needs a case here and in
// get_pf_class_for_alert_icon.
const char* get_pf_class_for_alert_div(diagnostic_kind kind) {
  switch (kind) {
  case kind_fatal:
  case kind_ice:
  case kind_error:
  case kind_sorry:
  case kind_ice_nobt:
    return "alert alert-danger";
  case kind_warning:
  case kind_anachronism:
    return "alert alert-warning";
  case kind_note:
  case kind_debug:
    return "alert alert-info";
  default:
    element_check_failed("get_pf_class_for_alert_div");
  }
}

// Uses the same grouping as get_pf_class_for_alert_div. The two have to agree, or the icon would
// contradict the colour of its box.
const char* get_pf_class_for_alert_icon(diagnostic_kind kind) {
  switch (kind) {
  case kind_fatal:
  case kind_ice:
  case kind_error:
  case kind_sorry:
  case kind_ice_nobt:
    return "pficon pficon-error-circle-o";
  case kind_warning:
  case kind_anachronism:
    return "pficon pficon-warning-triangle-o";
  case kind_note:
  case kind_debug:
    return "pficon pficon-info";
  default:
    element_check_failed("get_pf_class_for_alert_icon");
  }
}

// Writes the tokens of a formatted message as XHTML into the message element.
class html_token_printer : public token_printer {
public:
  explicit html_token_printer(xml::element& parent) : m_xp(parent, false) {}

  // Walks the token list once, turning begin tokens into open tags and end tokens into pops. The
  // tokens therefore have to be properly nested, since a pop names the tag it expects to close.
  void print_tokens(pretty_printer*, const pp_token_list& tokens) override {
    for (const pp_token* tok = tokens.m_first; tok; tok = tok->m_next) {
      switch (tok->m_kind) {
      case pp_token_kind::text:
        m_xp.add_text(static_cast<const pp_token_text*>(tok)->m_value);
        break;
      // The colour's name becomes the class of the span, which leaves the actual colour to the
      // style sheet. A null name stops the program.
      case pp_token_kind::begin_color: {
        const char* name = static_cast<const pp_token_begin_color*>(tok)->m_value;
        if (!name)
          element_check_failed("print_tokens");
        m_xp.push_tag_with_class("span", name, false);
        break;
      }
      case pp_token_kind::end_color:
        m_xp.pop_tag("span");
        break;
      // The quote marks stay outside the span, so the styling covers the quoted text alone.
      case pp_token_kind::begin_quote:
        m_xp.add_text(open_quote);
        m_xp.push_tag_with_class("span", "kob-quoted-text", false);
        break;
      case pp_token_kind::end_quote:
        m_xp.pop_tag("span");
        m_xp.add_text(close_quote);
        break;
      case pp_token_kind::begin_url:
        m_xp.push_tag("a", true);
        m_xp.set_attr("href", static_cast<const pp_token_begin_url*>(tok)->m_value);
        break;
      case pp_token_kind::end_url:
        m_xp.pop_tag("a");
        break;
      // Ids count from 0 and are shown from 1, so id 0 prints as "(1)". An id of -1 refers to no
      // event and stops the program.
      case pp_token_kind::event_id: {
        int32_t id = static_cast<const pp_token_event_id*>(tok)->m_event_id;
        if (id == -1)
          element_check_failed("print_tokens");
        m_xp.add_text("(" + std::to_string(id + 1) + ")");
        break;
      }
      default:
        element_check_failed("print_tokens");
      }
    }
  }

private:
  xml::printer m_xp;
};

// Builds one row: a div carrying the id, with a span for the label and a span for the value.
// Attributes go to the tag opened last, so each must be set before the next tag is pushed.
void add_labelled_row(xml::printer& xp, const std::string& id, const char* label,
                      const std::string& value, bool quoted) {
  xp.push_tag("div", true);
  xp.set_attr("id", id);
  xp.push_tag("span", true);
  xp.add_text(std::string(label) + " ");
  xp.pop_tag("span");
  xp.push_tag("span", true);
  if (quoted)
    xp.set_attr("class", "kob-quoted-text");
  xp.add_text(value);
  xp.pop_tag("span");
  xp.pop_tag("div");
}

void add_source_pre(xml::printer& xp, const std::string& text) {
  xp.push_tag_with_class("pre", "source", true);
  xp.add_text(text);
  xp.pop_tag("pre");
}

// The kind's number is the index into the table, so the order of the strings matters: 1 gives
// "Function" and 19 gives "Value". Kind 0 gives null, which callers must take as nothing to show;
// numbers outside 0 to 19 stop the program.
const char* get_label_for_logical_location_kind(int32_t kind) {
  static const char* const labels[] = {nullptr,       "Function",
                                       "Member",      "Module",
                                       "Namespace",   "Type",
                                       "Return type", "Parameter",
                                       "Variable",    "Element",
                                       "Attribute",   "Text",
                                       "Comment",     "Processing Instruction",
                                       "DTD",         "Declaration",
                                       "Object",      "Array",
                                       "Property",    "Value"};
  if (kind < 0 || kind > 19)
    internal_check_failed(__FILE__, __LINE__, "get_label_for_logical_location_kind");
  return labels[kind];
}

// "[TEXT]", with TEXT linked to URL when there is one.
void add_bracketed_link(xml::printer& xp, const std::string& text, const char* url) {
  xp.add_text("[");
  if (url) {
    xp.push_tag("a", true);
    xp.set_attr("href", url);
  }
  xp.add_text(text);
  if (url)
    xp.pop_tag("a");
  xp.add_text("]");
}

// Returns a detached element for the caller to place. With the text "CWE-476" it reads
// "[CWE-476]", linked when url is not null.
std::unique_ptr<xml::element> make_metadata_item(const std::string& text, const char* url) {
  auto item = std::make_unique<xml::element>("span", true);
  item->set_attr("class", "kob-metadata-item");
  xml::printer xp(*item);
  add_bracketed_link(xp, text, url);
  return item;
}

// Prints into a temporary printer of its own, so the text held by the builder's printer is not
// disturbed.
std::string json_text(const json::value& value) {
  pretty_printer pp;
  value.print(&pp, true);
  return pp_get_formatted_text(&pp);
}

std::string dot_text(const dot::graph& graph) {
  pretty_printer pp;
  dot::writer w(pp);
  graph.print(w);
  return pp_get_formatted_text(&pp);
}

} // namespace

// Brackets each event's label with a span that the page's script can step to.
class html_event_label_writer : public html_label_writer {
public:
  html_event_label_writer(xml::printer& xp, html_builder& builder, const event_path& path,
                          std::string prefix)
      : m_xp(xp), m_builder(builder), m_path(path), m_prefix(std::move(prefix)) {}

  // The event's index is not passed in but counted, so labels have to begin in path order, one
  // call per event. With the prefix "kob-diag-0-event-" the first label gets the id
  // "kob-diag-0-event-0", although its text shows "(1)".
  void begin_label() override {
    m_curr_event_idx = m_next_event_idx++;
    m_xp.push_tag_with_class("span", "event", true);
    m_xp.set_attr("id", get_element_id());
    m_builder.add_focus_id(get_element_id());
  }

  // The diagram is added before the event's span is closed, so it lies inside the label it belongs
  // to. Its id is the event's id plus "-state-diagram", which lets it be found from the event.
  void end_label() override {
    const path_event& event = m_path.get_event(m_curr_event_idx);
    if (std::unique_ptr<xml::element> diagram = m_builder.maybe_make_state_diagram(event)) {
      m_xp.push_tag_with_class("div", "state-diagram", false);
      m_xp.set_attr("id", get_element_id() + "-state-diagram");
      // Absolute position and hidden visibility keep the diagram from taking room in the quote
      // until it is shown.
      m_xp.set_attr("style", "position: absolute; z-index: 1; visibility: hidden;");
      m_xp.append(std::move(diagram));
      m_xp.pop_tag("div");
    }
    m_xp.pop_tag("span");
  }

private:
  std::string get_element_id() const {
    if (m_curr_event_idx == -1)
      element_check_failed("get_element_id");
    return m_prefix + std::to_string(m_curr_event_idx);
  }

  xml::printer& m_xp;
  html_builder& m_builder;
  const event_path& m_path;
  std::string m_prefix;
  int m_next_event_idx = 0;
  // Stays at -1 until the first begin_label; asking for an id before that stops the program.
  int m_curr_event_idx = -1;
};

// Builds the sections in page order inside one div and returns it unattached. The message must
// already be formatted in m_printer. The m_last_ members carry over from one diagnostic to the
// next, so the result depends on the order of calls. The parameter alert adds the severity styling
// and makes the location rows repeat; issued_kind matters just for the option's name.
std::unique_ptr<xml::element> html_builder::make_element_for_diagnostic(const diagnostic_info& info,
                                                                        diagnostic_kind issued_kind,
                                                                        bool alert) {
  // The counter makes the id unique on the page, and the ids of the sections below are built from
  // it.
  const std::string diag_id = "kob-diag-" + std::to_string(m_next_diag_id++);
  auto diag_element = std::make_unique<xml::element>("div", false);
  diag_element->set_attr("class", "kob-diagnostic");
  diag_element->set_attr("id", diag_id);
  if (alert)
    diag_element->set_attr("class", get_pf_class_for_alert_div(info.kind));

  xml::printer xp(*diag_element, true);
  const size_t depth = xp.get_num_open_tags();
  // Run after the sections to confirm that they closed what they opened. A tag left open would
  // swallow the sections that follow it.
  auto check_depth = [&]() {
    if (xp.get_num_open_tags() != depth)
      element_check_failed("make_element_for_diagnostic");
  };

  if (alert) {
    xp.push_tag_with_class("span", get_pf_class_for_alert_icon(info.kind), true);
    xp.add_text(" ");
    xp.pop_tag("span");
  }
  check_depth();

  // The message.
  xp.push_tag_with_class("div", "kob-message", true);
  xp.set_attr("id", diag_id + "-message");
  add_focus_id(diag_id + "-message");
  if (alert) {
    xp.push_tag("strong", true);
    xp.add_text(gettext(diagnostic_kind_text(info.kind)));
    xp.pop_tag("strong");
    xp.add_text(" ");
  }
  {
    // The printer's tokens are sent into the message div for the length of this call. The earlier
    // token printer has to be restored, because tokens is a local object and the pointer would
    // dangle after the block.
    html_token_printer tokens(*xp.get_insertion_point());
    token_printer* saved = m_printer->m_token_printer;
    m_printer->m_token_printer = &tokens;
    pp_output_formatted_text(m_printer, m_context.get_current_urlifier());
    m_printer->m_token_printer = saved;
    // Empties the printer so that leftover text does not run into the next message.
    pp_discard_output(m_printer);
  }
  if (info.metadata)
    if (std::unique_ptr<xml::element> metadata = make_metadata_element(*info.metadata)) {
      xp.add_text(" ");
      xp.append(std::move(metadata));
    }
  if (m_context.m_option_state && info.option_id) {
    // Both the name and the URL are heap strings that this function frees. A null name means no
    // option is shown, and a null URL leaves the name without a link.
    if (char* option =
            m_context.m_option_state->warning_option_name(info.option_id, issued_kind, info.kind)) {
      xp.add_text(" ");
      xp.push_tag_with_class("span", "kob-option", true);
      char* url = m_context.m_option_state->option_documentation_url(info.option_id);
      add_bracketed_link(xp, option, url);
      xp.pop_tag("span");
      std::free(url);
      std::free(option);
    }
  }
  xp.pop_tag("div");
  check_depth();

  // The logical location, when the client names one that differs from the last shown.
  if (const logical_location_manager* manager = m_context.get_logical_location_manager()) {
    const logical_location* current = nullptr;
    if (const client_data_hooks* hooks = m_context.m_client_data_hooks)
      current = hooks->get_current_logical_location();
    // Locations are compared by pointer, not by name.
    if (current && current != m_last_logical_location) {
      if (const char* label = get_label_for_logical_location_kind(manager->get_kind(current))) {
        label_text name = manager->get_name_with_scope(current);
        if (name.text)
          add_labelled_row(xp, diag_id + "-logical-location", label, name.text, true);
        // The name is released after the row has taken its text as a string.
        name.release();
      }
    }
    // Updated even when no row was written. After a diagnostic with no logical location, the same
    // function is therefore named again.
    m_last_logical_location = current;
  }
  check_depth();

  // The location rows. Their ids carry the diagnostic's id so that a page with several
  // diagnostics keeps its ids unique.
  location_t primary = ranged_location_get_loc(info.richloc, 0);
  expanded_location s = expand_location_1(info.richloc->set, primary, aspect_caret);
  // Both file names must be present to count as the same, so the rows are written when there is no
  // earlier location to compare with.
  const bool same_file = s.file && m_last_expanded_location.file &&
                         std::strcmp(s.file, m_last_expanded_location.file) == 0;
  const bool same_place = same_file && s.line == m_last_expanded_location.line &&
                          s.column == m_last_expanded_location.column;
  // Writes just what changed. After p.c 9:4, a non-alert diagnostic at p.c 9:7 gets a line and a
  // column row but no file row, and one at 9:4 again gets none. An alert repeats the rows
  // regardless.
  if (!same_place || alert) {
    if (s.file && (!same_file || alert))
      add_labelled_row(xp, diag_id + "-file", "File", s.file, false);
    if (s.line != 0) {
      add_labelled_row(xp, diag_id + "-line", "Line", std::to_string(static_cast<uint32_t>(s.line)),
                       false);
      int column = converted_column(column_settings_from_context(m_context), s);
      // A negative result means there is no column to show.
      if (column >= 0)
        add_labelled_row(xp, diag_id + "-column", "Column", std::to_string(column), false);
    }
    // A location without a file is not remembered, so the next diagnostic is still compared with
    // the last real place.
    if (s.file)
      m_last_expanded_location = s;
  }
  check_depth();

  // The source quote, suppressed for a location this page has already quoted.
  {
    // The quoting code decides by the context's last location, which other output shares. The
    // page's own value is swapped in for the call, read back, and then the context's value is
    // restored. Reading back after the restore would lose what this page has quoted.
    location_t context_last = m_context.m_last_location;
    m_context.m_last_location = m_last_location;
    maybe_show_locus_as_html(m_context, info.richloc, m_context.m_source_printing, info.kind, xp,
                             nullptr, nullptr);
    m_last_location = m_context.m_last_location;
    m_context.m_last_location = context_last;
  }
  check_depth();

  // The execution path.
  if (const event_path* path = info.richloc->path) {
    xp.push_tag("div", false);
    xp.set_attr("id", diag_id + "-execution-path");
    xp.push_tag("label", true);
    unsigned long n = path->num_events();
    char text[96];
    // ngettext picks the singular or plural form from n, and snprintf cuts a long translation to
    // fit the buffer.
    std::snprintf(text, sizeof text,
                  ngettext("Execution path with %i event", "Execution path with %i events", n),
                  static_cast<int>(n));
    xp.add_text(text);
    xp.pop_tag("label");
    // The prefix contains the diagnostic's id, so events of different diagnostics can't share an
    // element id.
    html_event_label_writer writer(xp, *this, *path, diag_id + "-event-");
    print_path_as_html(xp, *path, m_context, &writer, m_context.m_source_printing);
    xp.pop_tag("div");
  }
  check_depth();

  // The graphs the diagnostic carries.
  if (info.metadata)
    for (const auto& graph : info.metadata->get_graphs())
      make_graph_element(*graph, *xp.get_insertion_point());
  check_depth();

  // The suggested fix.
  if (std::unique_ptr<xml::element> patch = make_patch_element(info)) {
    // The section and its label are opened only once there is a patch, so a diagnostic without one
    // leaves no empty heading.
    xp.push_tag("div", false);
    xp.set_attr("id", diag_id + "-suggested-fix");
    xp.push_tag("label", true);
    xp.add_text("Suggested fix");
    xp.pop_tag("label");
    xp.append(std::move(patch));
    xp.pop_tag("div");
  }
  check_depth();
  return diag_element;
}

// Returns null when there is neither a CWE number nor a rule, so that the caller also omits the
// space before it. A CWE of 0 counts as none.
std::unique_ptr<xml::element>
html_builder::make_metadata_element(const diagnostic_metadata& metadata) {
  auto span = std::make_unique<xml::element>("span", true);
  span->set_attr("class", "kob-metadata");
  bool any = false;
  if (metadata.m_cwe != 0) {
    char* url = make_cwe_url(metadata.m_cwe);
    span->add_child(make_metadata_item("CWE-" + std::to_string(metadata.m_cwe), url));
    std::free(url);
    any = true;
  }
  for (const diagnostic_rule* rule : metadata.m_rules) {
    // The description and the URL are owned here and freed after the item is built. A null
    // description shows as "[]".
    char* description = rule->make_description();
    char* url = rule->make_url();
    span->add_child(make_metadata_item(description ? description : "", url));
    std::free(description);
    std::free(url);
    any = true;
  }
  if (!any)
    return nullptr;
  return span;
}

// The file cache is required even when there are no fix-its, because it is checked first. Null
// means there is nothing to suggest: no fix-its, no diff, or an empty diff.
std::unique_ptr<xml::element> html_builder::make_patch_element(const diagnostic_info& info) {
  if (!m_context.m_file_cache)
    element_check_failed("get_file_cache");
  if (info.richloc->num_fixits == 0)
    return nullptr;
  change_set edits(m_context.m_file_cache);
  edits.add_fixits(info.richloc);
  std::unique_ptr<std::string> diff = edits.generate_diff(true);
  if (!diff || diff->empty())
    return nullptr;
  auto pre = std::make_unique<xml::element>("pre", true);
  pre->set_attr("class", "kob-generated-patch");
  pre->add_text(*diff);
  return pre;
}

// Null means the event has no diagram: the option is off, there is no logical location manager, or
// the event yields no state graph. Once a state graph exists, failing to turn it into a dot graph
// stops the program.
std::unique_ptr<xml::element> html_builder::maybe_make_state_diagram(const path_event& event) {
  if (!m_options.m_show_state_diagrams)
    return nullptr;
  const logical_location_manager* manager = m_context.get_logical_location_manager();
  if (!manager)
    return nullptr;
  std::unique_ptr<digraphs::digraph> state_graph(
      event.maybe_make_diagnostic_state_graph(m_options.m_show_graph_sarif));
  if (!state_graph)
    return nullptr;
  std::unique_ptr<dot::graph> dot_graph = state_graphs::make_state_diagram(*state_graph, manager);
  if (!dot_graph)
    element_check_failed("maybe_make_state_diagram");
  auto div = std::make_unique<xml::element>("div", false);
  xml::printer xp(*div);
  if (m_options.m_show_graph_sarif)
    add_source_pre(xp, json_text(*state_graph->make_json_sarif_graph()));
  if (m_options.m_show_graph_dot_src)
    add_source_pre(xp, dot_text(*dot_graph));
  // The picture is optional here: without it the div is still returned, holding whatever source
  // listings were asked for.
  if (std::unique_ptr<xml::node> svg = dot::make_svg_document_buffer_from_graph(*dot_graph))
    xp.append(std::move(svg));
  return div;
}

// The div is attached to parent in the last step. If the dot graph or the picture can't be made,
// nothing is added, not even the listings already written into the div. This differs from
// maybe_make_state_diagram, which keeps them.
void html_builder::make_graph_element(const digraph& graph, xml::element& parent) {
  auto div = std::make_unique<xml::element>("div", false);
  div->set_attr("class", "kob-directed-graph");
  xml::printer xp(*div);
  if (m_options.m_show_graph_sarif)
    add_source_pre(xp, json_text(*graph.make_json_sarif_graph()));
  std::unique_ptr<dot::graph> dot_graph = graph.make_dot_graph();
  if (!dot_graph)
    return;
  if (m_options.m_show_graph_dot_src)
    add_source_pre(xp, dot_text(*dot_graph));
  std::unique_ptr<xml::node> svg = dot::make_svg_document_buffer_from_graph(*dot_graph);
  if (!svg)
    return;
  // The title is written after the picture is known to exist but before it is appended, so it
  // stands above the picture and below the listings.
  if (const std::string* title = graph.get_description()) {
    xp.push_tag("h2", true);
    xp.add_text(*title);
    xp.pop_tag("h2");
  }
  xp.append(std::move(svg));
  parent.add_child(std::move(div));
}

} // namespace diagnostics
