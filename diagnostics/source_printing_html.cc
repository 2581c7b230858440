// Source quoting as XHTML: walks a source_layout like the text printer does and writes a
// table into an XML printer. No terminal colours: ranges with a highlight colour become
// span elements of that class, and label texts are bracketed by the report's label writer.
#include "diagnostics/source_printing_html.h"

#include "diagnostics/text_sink.h"
#include "diagnostics/xml/xml.h"
#include "libpp/input/file_cache.h"
#include "libpp/pretty-print/pretty_print.h"
#include "libutil/check.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace diagnostics {

namespace {

[[noreturn]] void html_check_failed(const char* function) {
  internal_check_failed(__FILE__, __LINE__, function);
}

// Checks that a scope leaves the printer's insertion point where it found it.
class auto_check_tag_nesting {
public:
  explicit auto_check_tag_nesting(const xml::printer& xp)
      : m_printer(xp), m_point(xp.get_insertion_point()) {}
  ~auto_check_tag_nesting() noexcept(false) {
    if (m_printer.get_insertion_point() != m_point)
      html_check_failed("~auto_check_tag_nesting");
  }
  auto_check_tag_nesting(const auto_check_tag_nesting&) = delete;
  auto_check_tag_nesting& operator=(const auto_check_tag_nesting&) = delete;

private:
  const xml::printer& m_printer;
  const xml::element* m_point;
};

enum margin_kind { margin_normal = 0, margin_insertion = 1, margin_ruler = 2 };

enum link_lhs_state {
  link_none = 0,
  link_rewinding_to_lhs = 1,
  link_at_lhs = 2,
  link_indenting_to_dest = 3,
};

struct line_label {
  uint32_t range_index;
  int32_t state_index;
  int32_t column;
  std::string text;
  size_t display_width;
  int32_t label_line = 0;
  bool has_vertical_bar = true;
  bool has_in_edge = false;
  bool has_out_edge = false;
};

struct correction {
  int32_t affected_bytes_start, affected_bytes_finish;
  int32_t affected_columns_start, affected_columns_finish;
  int32_t printed_columns_start, printed_columns_finish;
  std::string text;
  int32_t display_width;
  bool is_insertion() const { return affected_bytes_finish == affected_bytes_start - 1; }
};

int32_t text_width(const std::string& text, const char_column_policy& policy) {
  cpp_display_width_computation walker(text.data(), text.size(), policy);
  while (!walker.done())
    walker.display_column_advance();
  return walker.display_cols_processed();
}

class html_layout_printer {
public:
  html_layout_printer(xml::printer& xp, const source_layout& layout, ranged_location* richloc,
                      html_label_writer* label_writer)
      : m_xp(xp), m_layout(layout), m_richloc(richloc), m_label_writer(label_writer) {}

  void print(const source_print_policy& policy, source_effect_info* effect_info) {
    const source_printing_options& options = m_layout.m_options;
    auto_check_tag_nesting whole(m_xp);
    m_xp.push_tag_with_class("table", "locus", false);
    if (options.show_event_links && effect_info && effect_info->leading_in_edge_column != 0)
      m_link_rhs_column = effect_info->leading_in_edge_column;
    if (options.show_ruler)
      print_ruler();
    for (size_t i = 0; i < m_layout.m_line_spans.size(); ++i) {
      const line_span& span = m_layout.m_line_spans[i];
      if (options.show_line_numbers && i > 0)
        m_xp.add_raw("<tbody class=\"line-span-jump\">\n"
                     "<tr class=\"line-span-jump-row\"><td class=\"linenum-gap\">[...]</td>"
                     "<td class=\"source-gap\"/></tr>\n"
                     "</tbody>\n");
      m_xp.push_tag_with_class("tbody", "line-span", false);
      if (!options.show_line_numbers &&
          (i > 0 || (m_layout.m_primary.line > 0 &&
                     static_cast<uint32_t>(m_layout.m_primary.line) > span.last))) {
        // The heading sits in a row of its own so that the table stays valid XHTML.
        m_xp.push_tag("tr", true);
        m_xp.push_tag("td", true);
        default_html_start_span(policy, m_xp, m_layout.get_expanded_location(span));
        m_xp.pop_tag("td");
        m_xp.pop_tag("tr");
      }
      for (uint32_t row = span.first; row <= span.last && row != 0; ++row) {
        text_span line = read_line_num(m_layout.m_file_cache, m_layout.m_primary.file, row);
        if (line.data) {
          auto_check_tag_nesting one_row(m_xp);
          print_line(row, line);
        }
        if (row == UINT32_MAX)
          break;
      }
      m_xp.pop_tag("tbody");
    }
    if (effect_info)
      effect_info->trailing_out_edge_column = m_link_rhs_column;
    m_xp.pop_tag("table");
  }

private:
  // ---- Rows and cells ----

  void start_row() { m_xp.push_tag("tr", true); }

  void open_content_cell(const char* cls) {
    m_xp.push_tag_with_class("td", cls, true);
    m_in_content = true;
  }

  void end_line() {
    close_color();
    if (m_in_content) {
      m_xp.pop_tag("td");
      m_in_content = false;
    }
    m_xp.pop_tag("tr");
  }

  void start_annotation_line(margin_kind kind, const char* content_class = "annotation") {
    start_row();
    if (m_layout.m_options.show_line_numbers) {
      m_xp.push_tag_with_class("td", "linenum", true);
      int32_t width = m_layout.m_linenum_width;
      std::string margin;
      for (int32_t i = 0; i < width; ++i)
        margin += kind == margin_insertion && i >= width - 3 ? '+' : ' ';
      m_xp.add_text(margin);
      m_xp.pop_tag("td");
    }
    m_xp.push_tag_with_class("td", "left-margin", true);
    if (kind == margin_insertion)
      m_xp.add_text("+");
    else
      print_leftmost_column();
    m_xp.pop_tag("td");
    open_content_cell(content_class);
  }

  void add_char(char c) { m_xp.add_text(std::string(1, c)); }

  void add_unicode(uint32_t code_point) {
    pretty_printer scratch;
    pp_append_unicode(&scratch, code_point);
    m_xp.add_text(pp_get_formatted_text(&scratch));
  }

  void put_theme_char(text_art::cell_kind kind) {
    add_unicode(m_layout.m_theme->get_cppchar(kind));
  }

  void print_leftmost_column() {
    if (!m_layout.m_options.show_event_links) {
      if (m_link_lhs_state != link_none)
        html_check_failed("print_leftmost_column");
      add_char(' ');
      return;
    }
    switch (m_link_lhs_state) {
    case link_none:
      add_char(' ');
      return;
    case link_rewinding_to_lhs:
      put_theme_char(text_art::cell_kind::flow_left_down);
      return;
    case link_at_lhs:
      put_theme_char(text_art::cell_kind::flow_downward);
      return;
    case link_indenting_to_dest:
      put_theme_char(text_art::cell_kind::flow_down_right);
      return;
    }
    html_check_failed("print_leftmost_column");
  }

  // ---- Colour: span elements for ranges with a highlight colour ----

  void open_color_for(int32_t state_index) {
    const layout_range& range = m_layout.m_ranges[static_cast<size_t>(state_index)];
    const location_range_entry* entry =
        ranged_location_get_range(m_richloc, static_cast<int>(range.range_index));
    if (entry && entry->highlight_color) {
      m_xp.push_tag_with_class("span", entry->highlight_color, true);
      m_color_open = true;
    }
  }

  void close_color() {
    if (m_color_open) {
      m_xp.pop_tag("span");
      m_color_open = false;
    }
    m_in_range = false;
  }

  void set_in_range(int32_t state_index) {
    if (m_in_range && m_last_index == state_index)
      return;
    close_color();
    open_color_for(state_index);
    m_in_range = true;
    m_last_index = state_index;
  }

  void set_outside_range() { close_color(); }

  // ---- The walk ----

  void print_any_right_to_left_edge_lines() {
    if (m_link_rhs_column == -1)
      return;
    if (!m_layout.m_options.show_event_links)
      html_check_failed("print_any_right_to_left_edge_lines");
    start_annotation_line(margin_normal);
    int32_t column = m_layout.m_x_offset_display + 1;
    move_to_column(&column, m_link_rhs_column, true);
    put_theme_char(text_art::cell_kind::flow_downward);
    end_line();
    m_link_lhs_state = link_rewinding_to_lhs;
    start_annotation_line(margin_normal);
    for (column = m_layout.m_x_offset_display + 1; column < m_link_rhs_column; ++column)
      put_theme_char(text_art::cell_kind::flow_leftward);
    put_theme_char(text_art::cell_kind::flow_down_left);
    end_line();
    m_link_lhs_state = link_at_lhs;
    m_link_rhs_column = -1;
  }

  void print_ruler() {
    const int32_t x = m_layout.m_x_offset_display;
    const int32_t last = m_layout.m_options.max_width + x;
    m_xp.push_tag_with_class("thead", "ruler", false);
    for (int row = last > 99 ? 0 : 1; row < 3; ++row) {
      start_annotation_line(margin_ruler, "ruler");
      std::string digits;
      for (int32_t c = x + 1; c <= last; ++c) {
        if (row == 0)
          digits += c % 10 == 0 ? static_cast<char>('0' + (c / 100) % 10) : ' ';
        else if (row == 1)
          digits += c % 10 == 0 ? static_cast<char>('0' + (c / 10) % 10) : ' ';
        else
          digits += static_cast<char>('0' + c % 10);
      }
      m_xp.add_text(digits);
      end_line();
    }
    m_xp.pop_tag("thead");
  }

  void move_to_column(int32_t* column, int32_t destination, bool with_margin) {
    if (*column > destination) {
      end_line();
      if (with_margin)
        start_annotation_line(margin_normal);
      *column = m_layout.m_x_offset_display + 1;
    }
    if (*column < destination) {
      m_xp.add_text(std::string(static_cast<size_t>(destination - *column), ' '));
      *column = destination;
    }
  }

  bool hint_affects_row(const fix_hint* hint, uint32_t row) const {
    return fix_hint_affects_line(hint, m_layout.m_line_table, m_layout.m_primary.file,
                                 static_cast<int>(row));
  }

  void print_leading_fixits(uint32_t row) {
    for (const fix_hint* hint : m_layout.m_fixit_hints) {
      if (!fix_hint_ends_with_newline(hint) || !hint_affects_row(hint, row))
        continue;
      if (hint->start != hint->next_loc)
        html_check_failed("print_leading_fixits");
      start_annotation_line(margin_insertion);
      m_xp.add_text(std::string(hint->text, hint->length - 1));
      end_line();
    }
  }

  void print_source_line(uint32_t row, text_span line, int32_t* first_non_blank,
                         int32_t* last_non_blank) {
    const source_printing_options& options = m_layout.m_options;
    start_row();
    if (options.show_line_numbers) {
      m_xp.push_tag_with_class("td", "linenum", true);
      char number[16];
      int length = std::snprintf(number, sizeof number, "%i", static_cast<int>(row));
      std::string text;
      for (int32_t i = length; i < m_layout.m_linenum_width; ++i)
        text += ' ';
      text += number;
      m_xp.add_text(text);
      m_xp.pop_tag("td");
    }
    m_xp.push_tag_with_class("td", "left-margin", true);
    add_char(' ');
    m_xp.pop_tag("td");
    open_content_cell("source");
    int length =
        get_line_bytes_without_trailing_whitespace(line.data, static_cast<int>(line.length));
    cpp_display_width_computation walker(line.data, static_cast<size_t>(length),
                                         m_layout.m_char_policy);
    if (m_layout.m_x_offset_display > 0) {
      int skipped = walker.display_width_advance_columns(m_layout.m_x_offset_display);
      if (skipped > m_layout.m_x_offset_display)
        m_xp.add_text(std::string(static_cast<size_t>(skipped - m_layout.m_x_offset_display), ' '));
    }
    *first_non_blank = INT_MAX;
    *last_non_blank = 0;
    pretty_printer scratch;
    while (!walker.done()) {
      int byte_column = walker.bytes_processed() + 1;
      int start_display = walker.display_cols_processed() + 1;
      decoded_char ch;
      int width = walker.display_column_advance(&ch);
      if (options.colorize_source) {
        point_state state;
        if (m_layout.get_state_at_point(row, byte_column, 0, INT_MAX, unit_bytes, &state))
          set_in_range(state.range_index);
        else
          set_outside_range();
      }
      if (ch.valid && ch.ch == '\t') {
        m_xp.add_text(std::string(static_cast<size_t>(width), ' '));
        continue;
      }
      if (!(ch.valid && ch.ch == ' ')) {
        *last_non_blank = walker.display_cols_processed();
        if (*first_non_blank == INT_MAX)
          *first_non_blank = start_display;
      }
      if (ch.valid && (ch.ch == 0 || ch.ch == '\r')) {
        add_char(' ');
        continue;
      }
      // Through a scratch printer so that escapes come out as in the text form and
      // everything else as UTF-8.
      pp_discard_output(&scratch);
      m_layout.m_char_policy.print_text(&scratch, ch);
      m_xp.add_text(pp_get_formatted_text(&scratch));
    }
    set_outside_range();
    end_line();
  }

  void print_annotation_line(uint32_t row, int32_t first_non_blank, int32_t last_non_blank) {
    int32_t bound =
        m_layout.get_x_bound_for_row(row, m_layout.m_primary_display_column, last_non_blank);
    start_annotation_line(margin_normal);
    for (int32_t column = m_layout.m_x_offset_display + 1; column < bound; ++column) {
      point_state state;
      if (m_layout.get_state_at_point(row, column, first_non_blank, last_non_blank, unit_display,
                                      &state)) {
        set_in_range(state.range_index);
        char c = '~';
        if (state.draw_caret)
          c = state.range_index < 3 ? m_layout.m_options.caret_chars[state.range_index] : '^';
        add_char(c);
      } else {
        set_outside_range();
        add_char(' ');
      }
    }
    set_outside_range();
    end_line();
  }

  void print_label_text(const line_label& label) {
    if (m_label_writer)
      m_label_writer->begin_label();
    open_color_for(label.state_index);
    m_xp.add_text(label.text);
    close_color();
    if (m_label_writer)
      m_label_writer->end_label();
  }

  void print_labels(uint32_t row) {
    std::vector<line_label> labels;
    for (size_t i = 0; i < m_layout.m_ranges.size(); ++i) {
      const layout_range& range = m_layout.m_ranges[i];
      if (!range.label || range.caret.line != row ||
          range.caret.display_column <= m_layout.m_x_offset_display)
        continue;
      label_text text = range.label->get_text(range.range_index);
      if (!text.text)
        continue;
      line_label label{range.range_index, static_cast<int32_t>(i), range.caret.display_column,
                       text.text,
                       static_cast<size_t>(text_width(text.text, m_layout.m_char_policy))};
      text.release();
      if (const label_effects* effects = range.label->get_effects(range.range_index)) {
        label.has_in_edge = effects->has_in_edge(range.range_index);
        label.has_out_edge = effects->has_out_edge(range.range_index);
      }
      labels.push_back(std::move(label));
    }
    if (labels.empty())
      return;
    std::sort(labels.begin(), labels.end(), [](const line_label& a, const line_label& b) {
      return a.column != b.column ? a.column < b.column : a.state_index > b.state_index;
    });
    int32_t max_line = 1;
    int32_t next_column = INT_MAX;
    int32_t in_edge_line = -1;
    const bool links = m_layout.m_options.show_event_links;
    for (size_t i = labels.size(); i-- > 0;) {
      line_label& label = labels[i];
      if (int64_t{label.column} + static_cast<int64_t>(label.display_width) >= next_column) {
        ++max_line;
        if (label.column == next_column)
          label.has_vertical_bar = false;
      }
      label.label_line = max_line;
      if (links && label.has_in_edge)
        in_edge_line = max_line;
      next_column = label.column;
    }
    for (int32_t line = 0; line <= max_line; ++line) {
      if (line == in_edge_line) {
        if (!links)
          html_check_failed("print_any_labels");
        m_link_lhs_state = link_indenting_to_dest;
      }
      start_annotation_line(margin_normal);
      int32_t column = m_layout.m_x_offset_display + 1;
      for (const line_label& label : labels) {
        if (label.label_line < line)
          break;
        if (label.label_line == line) {
          if (column > label.column)
            html_check_failed("print_any_labels");
          if (line == in_edge_line) {
            for (; column < label.column - 1; ++column)
              put_theme_char(text_art::cell_kind::flow_rightward);
            if (column == label.column - 1) {
              add_char('>');
              ++column;
            }
            m_link_lhs_state = link_none;
            in_edge_line = -1;
          } else {
            move_to_column(&column, label.column, true);
          }
          print_label_text(label);
          column += static_cast<int32_t>(label.display_width);
          if (links && label.has_out_edge) {
            add_char(' ');
            put_theme_char(text_art::cell_kind::flow_rightward);
            add_char('>');
            put_theme_char(text_art::cell_kind::flow_rightward);
            put_theme_char(text_art::cell_kind::flow_right_down);
            column += 5;
            m_link_rhs_column = column - 1;
          }
        } else if (label.has_vertical_bar) {
          move_to_column(&column, label.column, true);
          open_color_for(label.state_index);
          add_char('|');
          close_color();
          ++column;
        }
      }
      if (m_link_rhs_column != -1 && column <= m_link_rhs_column) {
        move_to_column(&column, m_link_rhs_column, true);
        put_theme_char(text_art::cell_kind::flow_downward);
      }
      end_line();
    }
    if (m_link_rhs_column != -1) {
      start_annotation_line(margin_normal);
      int32_t column = m_layout.m_x_offset_display + 1;
      move_to_column(&column, m_link_rhs_column, true);
      put_theme_char(text_art::cell_kind::flow_downward);
      end_line();
    }
  }

  int32_t display_column_in(text_span line, int32_t byte_column) const {
    return byte_to_display_column(line.data ? line.data : "",
                                  line.data ? static_cast<int>(line.length) : 0, byte_column,
                                  m_layout.m_char_policy);
  }

  void add_hint(std::vector<correction>& corrections, const fix_hint* hint, text_span line) {
    expanded_location start = expand_location_1(m_layout.m_line_table, hint->start, aspect_caret);
    expanded_location next = expand_location_1(m_layout.m_line_table, hint->next_loc, aspect_caret);
    correction c;
    c.affected_bytes_start = start.column;
    c.affected_bytes_finish = next.column - 1;
    c.affected_columns_start =
        start.column > 0 ? display_column_in(line, start.column - 1) + 1 : start.column;
    int32_t before_next = display_column_in(line, next.column - 1);
    c.text = std::string(hint->text, hint->length);
    c.display_width = text_width(c.text, m_layout.m_char_policy);
    c.printed_columns_start = c.affected_columns_start;
    if (c.is_insertion()) {
      c.affected_columns_finish = c.affected_columns_start - 1;
      c.printed_columns_finish = c.affected_columns_start + c.display_width - 1;
    } else {
      c.affected_columns_finish = before_next;
      c.printed_columns_finish =
          std::max(c.affected_columns_start + c.display_width - 1, before_next);
    }
    if (!corrections.empty()) {
      correction& prev = corrections.back();
      if (prev.affected_columns_start > c.affected_columns_start ||
          prev.printed_columns_start > c.printed_columns_start)
        html_check_failed("add_hint");
      int32_t gap_start = prev.affected_bytes_finish + 1;
      int32_t gap_finish = c.affected_bytes_start - 1;
      if (prev.printed_columns_finish >= c.printed_columns_start && gap_finish >= gap_start - 1 &&
          line.data && gap_start >= 1 && gap_finish <= static_cast<int32_t>(line.length)) {
        prev.text.append(line.data + gap_start - 1,
                         static_cast<size_t>(gap_finish - gap_start + 1));
        prev.text += c.text;
        prev.affected_bytes_finish = c.affected_bytes_finish;
        prev.affected_columns_finish = c.affected_columns_finish;
        int32_t old_width = prev.display_width;
        prev.display_width = text_width(prev.text, m_layout.m_char_policy);
        prev.printed_columns_finish += prev.display_width - old_width;
        return;
      }
    }
    corrections.push_back(std::move(c));
  }

  void print_trailing_fixits(uint32_t row, text_span line) {
    std::vector<correction> corrections;
    for (const fix_hint* hint : m_layout.m_fixit_hints)
      if (!fix_hint_ends_with_newline(hint) && hint_affects_row(hint, row))
        add_hint(corrections, hint, line);
    if (corrections.empty())
      return;
    int32_t column = m_layout.m_x_offset_display + 1;
    start_annotation_line(margin_normal);
    for (const correction& c : corrections) {
      if (c.is_insertion()) {
        move_to_column(&column, c.printed_columns_start, true);
        m_xp.add_text(c.text);
        column += c.display_width;
        continue;
      }
      if (!m_layout.annotation_line_showed_range_p(row, c.affected_columns_start,
                                                   c.affected_columns_finish) ||
          c.text.empty()) {
        move_to_column(&column, c.affected_columns_start, true);
        std::string dashes;
        for (; column <= c.affected_columns_finish; ++column)
          dashes += '-';
        m_xp.add_text(dashes);
      }
      if (!c.text.empty()) {
        move_to_column(&column, c.affected_columns_start, true);
        m_xp.add_text(c.text);
        column += c.display_width;
      }
    }
    end_line();
  }

  void print_line(uint32_t row, text_span line) {
    print_any_right_to_left_edge_lines();
    print_leading_fixits(row);
    int32_t first_non_blank = INT_MAX, last_non_blank = 0;
    print_source_line(row, line, &first_non_blank, &last_non_blank);
    if (m_layout.intersects_line_p(row))
      print_annotation_line(row, first_non_blank, last_non_blank);
    if (m_layout.m_options.show_labels)
      print_labels(row);
    print_trailing_fixits(row, line);
  }

  xml::printer& m_xp;
  const source_layout& m_layout;
  ranged_location* m_richloc;
  html_label_writer* m_label_writer;
  bool m_in_content = false;
  bool m_color_open = false;
  bool m_in_range = false;
  int32_t m_last_index = -1;
  link_lhs_state m_link_lhs_state = link_none;
  int32_t m_link_rhs_column = -1;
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
  html_layout_printer printer(xp, layout, richloc, label_writer);
  printer.print(policy, effect_info);
}

void maybe_show_locus_as_html(context& ctx, ranged_location* richloc,
                              const source_printing_options& options, diagnostic_kind kind,
                              xml::printer& xp, source_effect_info* effect_info,
                              html_label_writer* label_writer) {
  location_t loc = ranged_location_get_loc(richloc, 0);
  if (!options.enabled || loc <= BUILTINS_LOCATION)
    return;
  const location_range_entry* first = ranged_location_get_range(richloc, 0);
  if (loc == ctx.m_last_location && richloc->num_fixits == 0 && richloc->num_ranges == 1 &&
      !(first && first->label))
    return;
  ctx.m_last_location = loc;
  print_source_lines_as_html(source_print_policy_init(ctx, options), xp, richloc, kind, effect_info,
                             label_writer);
}

} // namespace diagnostics
