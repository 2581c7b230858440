// Source quoting as XHTML: the shared layout walk written into an XML printer as a table.
// No terminal colours: ranges with a highlight colour become span elements of that class,
// and label texts are bracketed by the report's label writer.
#include "diagnostics/source_printing_html.h"

#include "diagnostics/source_printing_walk.h"
#include "diagnostics/text_sink.h"
#include "diagnostics/xml/xml.h"
#include "libpp/pretty-print/pretty_print.h"
#include "libutil/check.h"

#include <cstdlib>
#include <string>

namespace diagnostics {

namespace {

[[noreturn]] void html_check_failed(const char* function) {
  internal_check_failed(__FILE__, __LINE__, function);
}

// One "table" of class "locus" per quote, a "tbody" per line span and a "tr" per printed
// line with up to three cells: "linenum", "left-margin" and the content.
class html_quote_writer final : public quote_writer {
public:
  html_quote_writer(xml::printer& xp, const source_layout& layout, ranged_location* richloc,
                    html_label_writer* label_writer)
      : m_xp(xp), m_layout(layout), m_richloc(richloc), m_label_writer(label_writer) {}

  // The whole quote and each source row with its annotation lines must leave the printer's
  // insertion point where they found it.
  void begin_quote() override {
    m_quote_point = m_xp.get_insertion_point();
    m_xp.push_tag_with_class("table", "locus", false);
  }
  void end_quote() override {
    m_xp.pop_tag("table");
    check_nesting(m_quote_point);
  }
  void begin_row_group() override { m_row_point = m_xp.get_insertion_point(); }
  void end_row_group() override { check_nesting(m_row_point); }

  void begin_ruler() override { m_xp.push_tag_with_class("thead", "ruler", false); }
  void end_ruler() override { m_xp.pop_tag("thead"); }

  void span_gap(int32_t) override {
    m_xp.add_raw("<tbody class=\"line-span-jump\">\n"
                 "<tr class=\"line-span-jump-row\"><td class=\"linenum-gap\">[...]</td>"
                 "<td class=\"source-gap\"/></tr>\n"
                 "</tbody>\n");
  }
  void begin_span() override { m_xp.push_tag_with_class("tbody", "line-span", false); }
  void end_span() override { m_xp.pop_tag("tbody"); }

  // The heading sits in a row of its own so that the table stays valid XHTML.
  void span_heading(const source_print_policy& policy, const expanded_location& where) override {
    m_xp.push_tag("tr", true);
    m_xp.push_tag("td", true);
    policy.html_start_span(policy, m_xp, where);
    m_xp.pop_tag("td");
    m_xp.pop_tag("tr");
  }

  void start_row() override { m_xp.push_tag("tr", true); }

  void gutter(const std::string& chars, const char* number) override {
    m_xp.push_tag_with_class("td", "linenum", true);
    m_xp.add_text(number ? chars + number : chars);
    m_xp.pop_tag("td");
  }

  void begin_left_margin() override { m_xp.push_tag_with_class("td", "left-margin", true); }
  void end_left_margin() override { m_xp.pop_tag("td"); }

  void begin_content(const char* content_class) override {
    m_xp.push_tag_with_class("td", content_class, true);
    m_in_content = true;
  }

  void end_line() override {
    end_range_color();
    if (m_in_content) {
      m_xp.pop_tag("td");
      m_in_content = false;
    }
    m_xp.pop_tag("tr");
  }

  bool closes_every_line() const override { return true; }

  void add_char(char c) override { m_xp.add_text(std::string(1, c)); }
  void add_chars(const std::string& chars) override { m_xp.add_text(chars); }
  void add_spaces(int32_t count) override {
    if (count > 0)
      m_xp.add_text(std::string(static_cast<size_t>(count), ' '));
  }
  void add_string(const std::string& text) override { m_xp.add_text(text); }
  void add_bytes(const char* data, size_t length) override {
    m_xp.add_text(std::string(data, length));
  }

  void add_unicode(uint32_t code_point) override {
    pretty_printer scratch;
    pp_append_unicode(&scratch, code_point);
    m_xp.add_text(pp_get_formatted_text(&scratch));
  }

  void add_source_char(const decoded_char& ch) override {
    if (ch.valid && (ch.ch == 0 || ch.ch == '\r')) {
      add_char(' ');
      return;
    }
    // Through a scratch printer so that escapes come out as in the text form and
    // everything else as UTF-8.
    pp_discard_output(&m_scratch);
    m_layout.m_char_policy.print_text(&m_scratch, ch);
    m_xp.add_text(pp_get_formatted_text(&m_scratch));
  }

  // A range gets a span element only when it names a highlight colour; label text of a
  // path event is bracketed too.
  void begin_range_color(int32_t state_index, bool) override {
    const layout_range& range = m_layout.m_ranges[static_cast<size_t>(state_index)];
    const location_range_entry* entry =
        ranged_location_get_range(m_richloc, static_cast<int>(range.range_index));
    if (entry && entry->highlight_color) {
      m_xp.push_tag_with_class("span", entry->highlight_color, true);
      m_color_open = true;
    }
  }
  void end_range_color() override {
    if (m_color_open) {
      m_xp.pop_tag("span");
      m_color_open = false;
    }
  }

  void begin_label() override {
    if (m_label_writer)
      m_label_writer->begin_label();
  }
  void end_label() override {
    if (m_label_writer)
      m_label_writer->end_label();
  }

private:
  void check_nesting(const xml::element* point) const {
    if (m_xp.get_insertion_point() != point)
      html_check_failed("~auto_check_tag_nesting");
  }

  xml::printer& m_xp;
  const source_layout& m_layout;
  ranged_location* m_richloc;
  html_label_writer* m_label_writer;
  pretty_printer m_scratch;
  const xml::element* m_quote_point = nullptr;
  const xml::element* m_row_point = nullptr;
  bool m_in_content = false;
  bool m_color_open = false;
};

} // namespace

void default_html_start_span(const source_print_policy& policy, xml::printer& xp,
                             const expanded_location& where) {
  char* text = location_text(policy.location_policy.m_settings, where,
                             policy.location_policy.m_show_column, false);
  xp.push_tag_with_class("span", "location", true);
  xp.add_text(text);
  xp.pop_tag("span");
  std::free(text);
}

void print_source_lines_as_html(const source_print_policy& policy, xml::printer& xp,
                                ranged_location* richloc, diagnostic_kind,
                                source_effect_info* effect_info, html_label_writer* label_writer) {
  source_layout layout(policy, richloc, effect_info);
  html_quote_writer writer(xp, layout, richloc, label_writer);
  walk_source_layout(layout, policy, writer, effect_info);
}

bool maybe_show_locus_as_html(context& ctx, ranged_location* richloc,
                              const source_printing_options& options, diagnostic_kind kind,
                              xml::printer& xp, source_effect_info* effect_info,
                              html_label_writer* label_writer) {
  location_t loc = ranged_location_get_loc(richloc, 0);
  if (!options.enabled || loc <= BUILTINS_LOCATION)
    return false;
  const location_range_entry* first = ranged_location_get_range(richloc, 0);
  if (loc == ctx.m_last_location && richloc->num_fixits == 0 && richloc->num_ranges == 1 &&
      !(first && first->label))
    return false;
  ctx.m_last_location = loc;
  print_source_lines_as_html(source_print_policy_init(ctx, options), xp, richloc, kind, effect_info,
                             label_writer);
  return true;
}

} // namespace diagnostics
