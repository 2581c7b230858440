// Source quoting as text: walks a source_layout and writes the quote into a printer.
#include "diagnostics/source_printing.h"

#include "libpp/input/file_cache.h"
#include "libpp/pretty-print/color.h"
#include "libpp/pretty-print/pretty_print.h"
#include "libutil/check.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace diagnostics {

namespace {

[[noreturn]] void printing_check_failed(const char* function) {
  internal_check_failed(__FILE__, __LINE__, function);
}

enum margin_kind { margin_normal = 0, margin_insertion = 1, margin_ruler = 2 };

enum link_lhs_state {
  link_none = 0,
  link_rewinding_to_lhs = 1,
  link_at_lhs = 2,
  link_indenting_to_dest = 3,
};

enum colorizer_state : int32_t {
  state_normal = -1,
  state_fixit_insert = -2,
  state_fixit_delete = -3,
  state_named_color = -4,
};

// Tracks the colour of the output so that escape sequences are emitted only on changes.
class source_colorizer {
public:
  source_colorizer(pretty_printer* pp, const ranged_location* richloc, diagnostic_kind kind)
      : m_pp(pp), m_richloc(richloc), m_kind(kind) {
    bool color = pp->m_show_color;
    m_range1 = color_start_code(color, "range1");
    m_range2 = color_start_code(color, "range2");
    m_fixit_insert = color_start_code(color, "fixit-insert");
    m_fixit_delete = color_start_code(color, "fixit-delete");
    m_stop = color_stop_code(color);
  }

  void set_named_color(const char* name) {
    if (m_state == state_named_color && m_named == name)
      return;
    if (m_state != state_normal)
      pp_append_string(m_pp, m_stop);
    m_state = state_named_color;
    m_named = name;
    pp_append_string(m_pp, color_start_code(m_pp->m_show_color, name));
  }

  void begin_state(int32_t state) {
    if (state == m_state)
      return;
    if (m_state != state_normal)
      pp_append_string(m_pp, m_stop);
    m_state = state;
    switch (state) {
    case state_normal:
      break;
    case state_fixit_insert:
      pp_append_string(m_pp, m_fixit_insert);
      break;
    case state_fixit_delete:
      pp_append_string(m_pp, m_fixit_delete);
      break;
    case 0: {
      const char* name = kind_color_name(m_kind);
      if (name)
        pp_append_string(m_pp, color_start_code(m_pp->m_show_color, name));
      break;
    }
    default:
      if (state < 0)
        printing_check_failed("begin_state");
      pp_append_string(m_pp, state % 2 == 1 ? m_range1 : m_range2);
      break;
    }
  }

  void finish() {
    if (m_state != state_normal)
      pp_append_string(m_pp, m_stop);
    m_state = state_normal;
  }

  const ranged_location* richloc() const { return m_richloc; }

private:
  pretty_printer* m_pp;
  const ranged_location* m_richloc;
  diagnostic_kind m_kind;
  int32_t m_state = state_normal;
  std::string m_named;
  const char* m_range1;
  const char* m_range2;
  const char* m_fixit_insert;
  const char* m_fixit_delete;
  const char* m_stop;
};

// Cells of a label text; escape sequences (SGR colours, OSC 8 hyperlinks) take none.
size_t styled_text_width(const char* text, const char_column_policy& policy) {
  std::string plain;
  for (size_t i = 0; text[i];) {
    if (text[i] == '\033' && text[i + 1] == '[') {
      i += 2;
      while (text[i] && !(static_cast<unsigned char>(text[i]) >= 0x40 &&
                          static_cast<unsigned char>(text[i]) <= 0x7e))
        ++i;
      if (text[i])
        ++i;
    } else if (text[i] == '\033' && text[i + 1] == ']') {
      i += 2;
      while (text[i] && text[i] != '\a' && !(text[i] == '\033' && text[i + 1] == '\\'))
        ++i;
      if (text[i] == '\a')
        ++i;
      else if (text[i])
        i += 2;
    } else {
      plain.push_back(text[i++]);
    }
  }
  cpp_display_width_computation walker(plain.data(), plain.size(), policy);
  while (!walker.done())
    walker.display_column_advance();
  return static_cast<size_t>(walker.display_cols_processed());
}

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

class layout_printer {
public:
  layout_printer(pretty_printer* pp, const source_layout& layout, ranged_location* richloc,
                 diagnostic_kind kind)
      : m_pp(pp), m_colorizer(pp, richloc, kind), m_layout(layout), m_richloc(richloc),
        m_is_path(kind == kind_path) {}

  void print(const source_print_policy& policy, source_effect_info* effect_info) {
    const source_printing_options& options = m_layout.m_options;
    if (options.show_event_links && effect_info && effect_info->leading_in_edge_column != 0)
      m_link_rhs_column = effect_info->leading_in_edge_column;
    if (options.show_ruler)
      print_ruler();
    for (size_t i = 0; i < m_layout.m_line_spans.size(); ++i) {
      const line_span& span = m_layout.m_line_spans[i];
      if (options.show_line_numbers) {
        if (i > 0) {
          pp_emit_line_prefix(m_pp);
          for (int32_t n = 0; n < m_layout.m_linenum_width + 1; ++n)
            pp_append_char(m_pp, '.');
          pp_append_newline(m_pp);
        }
      } else if (i > 0 || (m_layout.m_primary.line > 0 &&
                           static_cast<uint32_t>(m_layout.m_primary.line) > span.last)) {
        pp_emit_line_prefix(m_pp);
        policy.text_start_span(policy, m_pp, m_layout.get_expanded_location(span));
      }
      for (uint32_t row = span.first; row <= span.last && row != 0; ++row) {
        text_span line = read_line_num(m_layout.m_file_cache, m_layout.m_primary.file, row);
        if (line.data)
          print_line(row, line);
        if (row == UINT32_MAX)
          break;
      }
    }
    if (effect_info)
      effect_info->trailing_out_edge_column = m_link_rhs_column;
    m_colorizer.finish();
  }

private:
  void end_line() {
    m_colorizer.begin_state(state_normal);
    pp_append_newline(m_pp);
  }

  void start_annotation_line(margin_kind kind) {
    pp_emit_line_prefix(m_pp);
    if (m_layout.m_options.show_line_numbers) {
      int32_t width = m_layout.m_linenum_width;
      for (int32_t i = 0; i < width; ++i)
        pp_append_char(m_pp, kind == margin_insertion && i >= width - 3 ? '+' : ' ');
      pp_append_string(m_pp, " |");
    }
    if (kind == margin_insertion)
      pp_append_char(m_pp, '+');
    else
      print_leftmost_column();
  }

  void put_theme_char(text_art::cell_kind kind) {
    pp_append_unicode(m_pp, m_layout.m_theme->get_cppchar(kind));
  }

  void print_leftmost_column() {
    if (!m_layout.m_options.show_event_links) {
      if (m_link_lhs_state != link_none)
        printing_check_failed("print_leftmost_column");
      pp_append_char(m_pp, ' ');
      return;
    }
    text_art::cell_kind kind;
    switch (m_link_lhs_state) {
    case link_none:
      pp_append_char(m_pp, ' ');
      return;
    case link_rewinding_to_lhs:
      kind = text_art::cell_kind::flow_left_down;
      break;
    case link_at_lhs:
      kind = text_art::cell_kind::flow_downward;
      break;
    case link_indenting_to_dest:
      kind = text_art::cell_kind::flow_down_right;
      break;
    default:
      printing_check_failed("print_leftmost_column");
    }
    m_colorizer.begin_state(0);
    put_theme_char(kind);
    m_colorizer.begin_state(state_normal);
  }

  // The link from the previous quote comes down on the right and runs back to the left edge.
  void print_any_right_to_left_edge_lines() {
    if (m_link_rhs_column == -1)
      return;
    if (!m_layout.m_options.show_event_links)
      printing_check_failed("print_any_right_to_left_edge_lines");
    start_annotation_line(margin_normal);
    int32_t column = m_layout.m_x_offset_display + 1;
    move_to_column(&column, m_link_rhs_column, true);
    m_colorizer.begin_state(0);
    put_theme_char(text_art::cell_kind::flow_downward);
    end_line();
    m_link_lhs_state = link_rewinding_to_lhs;
    start_annotation_line(margin_normal);
    m_colorizer.begin_state(0);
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
    for (int row = last > 99 ? 0 : 1; row < 3; ++row) {
      start_annotation_line(margin_ruler);
      for (int32_t c = x + 1; c <= last; ++c) {
        if (row == 0)
          pp_append_char(m_pp, c % 10 == 0 ? '0' + (c / 100) % 10 : ' ');
        else if (row == 1)
          pp_append_char(m_pp, c % 10 == 0 ? '0' + (c / 10) % 10 : ' ');
        else
          pp_append_char(m_pp, '0' + c % 10);
      }
      end_line();
    }
  }

  void move_to_column(int32_t* column, int32_t destination, bool with_margin) {
    if (*column > destination) {
      end_line();
      if (with_margin)
        start_annotation_line(margin_normal);
      *column = m_layout.m_x_offset_display + 1;
    }
    while (*column < destination) {
      pp_append_char(m_pp, ' ');
      ++*column;
    }
  }

  void begin_label_color(int32_t state_index, bool is_label_text) {
    if (is_label_text && m_is_path)
      return;
    const layout_range& range = m_layout.m_ranges[static_cast<size_t>(state_index)];
    const location_range_entry* entry =
        ranged_location_get_range(m_richloc, static_cast<int>(range.range_index));
    if (m_pp->show_highlight_colors && entry && entry->highlight_color) {
      m_colorizer.set_named_color(entry->highlight_color);
      return;
    }
    m_colorizer.begin_state(m_is_path ? 0 : state_index + 1);
  }

  void set_in_range(int32_t state_index) {
    if (m_in_range && m_last_index == state_index)
      return;
    if (m_in_range)
      m_colorizer.begin_state(state_normal);
    begin_label_color(state_index, false);
    m_in_range = true;
    m_last_index = state_index;
  }

  void set_outside_range() {
    if (m_in_range)
      m_colorizer.begin_state(state_normal);
    m_in_range = false;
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
        printing_check_failed("print_leading_fixits");
      m_colorizer.begin_state(state_normal);
      start_annotation_line(margin_insertion);
      m_colorizer.begin_state(state_fixit_insert);
      pp_append_bytes(m_pp, hint->text, hint->length - 1);
      end_line();
    }
  }

  void print_source_line(uint32_t row, text_span line, int32_t* first_non_blank,
                         int32_t* last_non_blank) {
    const source_printing_options& options = m_layout.m_options;
    m_colorizer.begin_state(state_normal);
    pp_emit_line_prefix(m_pp);
    if (options.show_line_numbers) {
      char number[16];
      int length = std::snprintf(number, sizeof number, "%i", static_cast<int>(row));
      for (int32_t i = length; i < m_layout.m_linenum_width; ++i)
        pp_append_char(m_pp, ' ');
      pp_append_string(m_pp, number);
      pp_append_string(m_pp, " |");
    }
    pp_append_char(m_pp, ' ');
    int length =
        get_line_bytes_without_trailing_whitespace(line.data, static_cast<int>(line.length));
    cpp_display_width_computation walker(line.data, static_cast<size_t>(length),
                                         m_layout.m_char_policy);
    if (m_layout.m_x_offset_display > 0) {
      int skipped = walker.display_width_advance_columns(m_layout.m_x_offset_display);
      for (int i = m_layout.m_x_offset_display; i < skipped; ++i)
        pp_append_char(m_pp, ' ');
    }
    *first_non_blank = INT_MAX;
    *last_non_blank = 0;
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
        for (int i = 0; i < width; ++i)
          pp_append_char(m_pp, ' ');
        continue;
      }
      if (!(ch.valid && ch.ch == ' ')) {
        *last_non_blank = walker.display_cols_processed();
        if (*first_non_blank == INT_MAX)
          *first_non_blank = start_display;
      }
      m_layout.m_char_policy.print_text(m_pp, ch);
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
        pp_append_char(m_pp, c);
      } else {
        set_outside_range();
        pp_append_char(m_pp, ' ');
      }
    }
    set_outside_range();
    end_line();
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
                       text.text, styled_text_width(text.text, m_layout.m_char_policy)};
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
          printing_check_failed("print_any_labels");
        m_link_lhs_state = link_indenting_to_dest;
      }
      start_annotation_line(margin_normal);
      int32_t column = m_layout.m_x_offset_display + 1;
      for (const line_label& label : labels) {
        if (label.label_line < line)
          break;
        if (label.label_line == line) {
          if (column > label.column)
            printing_check_failed("print_any_labels");
          if (line == in_edge_line) {
            m_colorizer.begin_state(0);
            for (; column < label.column - 1; ++column)
              put_theme_char(text_art::cell_kind::flow_rightward);
            if (column == label.column - 1) {
              pp_append_char(m_pp, '>');
              ++column;
            }
            m_colorizer.begin_state(state_normal);
            m_link_lhs_state = link_none;
            in_edge_line = -1;
          } else {
            move_to_column(&column, label.column, true);
          }
          begin_label_color(label.state_index, true);
          pp_append_string(m_pp, label.text.c_str());
          m_colorizer.begin_state(state_normal);
          column += static_cast<int32_t>(label.display_width);
          if (links && label.has_out_edge) {
            m_colorizer.begin_state(0);
            pp_append_char(m_pp, ' ');
            put_theme_char(text_art::cell_kind::flow_rightward);
            pp_append_char(m_pp, '>');
            put_theme_char(text_art::cell_kind::flow_rightward);
            put_theme_char(text_art::cell_kind::flow_right_down);
            m_colorizer.begin_state(state_normal);
            column += 5;
            m_link_rhs_column = column - 1;
          }
        } else if (label.has_vertical_bar) {
          move_to_column(&column, label.column, true);
          begin_label_color(label.state_index, false);
          pp_append_char(m_pp, '|');
          m_colorizer.begin_state(state_normal);
          ++column;
        }
      }
      if (m_link_rhs_column != -1 && column <= m_link_rhs_column) {
        move_to_column(&column, m_link_rhs_column, true);
        m_colorizer.begin_state(0);
        put_theme_char(text_art::cell_kind::flow_downward);
      }
      end_line();
    }
    if (m_link_rhs_column != -1) {
      start_annotation_line(margin_normal);
      int32_t column = m_layout.m_x_offset_display + 1;
      move_to_column(&column, m_link_rhs_column, true);
      m_colorizer.begin_state(0);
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
        printing_check_failed("add_hint");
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
    int32_t column = m_layout.m_x_offset_display + 1;
    if (!corrections.empty())
      start_annotation_line(margin_normal);
    for (const correction& c : corrections) {
      if (c.is_insertion()) {
        move_to_column(&column, c.printed_columns_start, true);
        m_colorizer.begin_state(state_fixit_insert);
        pp_append_string(m_pp, c.text.c_str());
        m_colorizer.begin_state(state_normal);
        column += c.display_width;
        continue;
      }
      if (!m_layout.annotation_line_showed_range_p(row, c.affected_columns_start,
                                                   c.affected_columns_finish) ||
          c.text.empty()) {
        move_to_column(&column, c.affected_columns_start, true);
        m_colorizer.begin_state(state_fixit_delete);
        for (; column <= c.affected_columns_finish; ++column)
          pp_append_char(m_pp, '-');
        m_colorizer.begin_state(state_normal);
      }
      if (!c.text.empty()) {
        move_to_column(&column, c.affected_columns_start, true);
        m_colorizer.begin_state(state_fixit_insert);
        pp_append_string(m_pp, c.text.c_str());
        m_colorizer.begin_state(state_normal);
        column += c.display_width;
      }
    }
    move_to_column(&column, m_layout.m_x_offset_display + 1, false);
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

  pretty_printer* m_pp;
  source_colorizer m_colorizer;
  const source_layout& m_layout;
  ranged_location* m_richloc;
  bool m_is_path;
  bool m_in_range = false;
  int32_t m_last_index = -1;
  link_lhs_state m_link_lhs_state = link_none;
  int32_t m_link_rhs_column = -1;
};

} // namespace

void print_source_lines_as_text(const source_print_policy& policy, pretty_printer* pp,
                                ranged_location* richloc, diagnostic_kind kind,
                                source_effect_info* effect_info) {
  source_layout layout(policy, richloc, effect_info);
  layout_printer printer(pp, layout, richloc, kind);
  diagnostic_prefixing_rule saved = pp->prefix_rule;
  pp->prefix_rule = prefix_every_line;
  printer.print(policy, effect_info);
  pp->prefix_rule = saved;
}

} // namespace diagnostics
