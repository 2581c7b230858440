// The walk over a source_layout that both quote forms share: the ruler, the line spans and,
// per source line, the right-to-left link lines, the fix-its that insert whole lines, the
// source line, the caret line, the label lines and the fix-it line. Output goes through a
// quote_writer, so the text and the XHTML forms cannot drift apart in what they show.
#include "diagnostics/source_printing_walk.h"

#include "libpp/input/file_cache.h"
#include "libutil/check.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <string>
#include <vector>

namespace diagnostics {

namespace {

// __FILE__ and __LINE__ expand here, so the function name passed in is what tells one failed check
// from another. Being noreturn, it also lets the switch in print_leftmost_column end without
// setting a glyph.
[[noreturn]] void walk_check_failed(const char* function) {
  internal_check_failed(__FILE__, __LINE__, function);
}

// margin_insertion alone changes the output: it puts plus signs in the gutter and the left margin.
// The other two kinds print the same margin.
enum margin_kind { margin_normal = 0, margin_insertion = 1, margin_ruler = 2 };

// How far an event link has come along the left edge. The states run none, rewinding, at the edge,
// indenting and back to none. print_leftmost_column reads the state while an annotation line is
// being started, so a change must be made before start_annotation_line to show on that line.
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

// A fix-it, or several merged ones, for one row. Columns count from 1 and both ends are inclusive.
// The affected extent is the source being replaced; the printed extent is the space its text and
// dashes need, which decides whether the next fix-it has to be merged.
struct correction {
  int32_t affected_bytes_start, affected_bytes_finish;
  int32_t affected_columns_start, affected_columns_finish;
  int32_t printed_columns_start, printed_columns_finish;
  std::string text;
  int32_t display_width;
  // An insertion affects an empty extent: inserting before byte 5 gives start 5 and finish 4.
  // Merging with a later hint can move the finish, and the result is then printed as a
  // replacement.
  bool is_insertion() const { return affected_bytes_finish == affected_bytes_start - 1; }
};

// Walks one layout and writes it row by row through the quote_writer. print() goes over the line
// spans and hands each readable row to print_line, whose helpers share two pieces of state: the
// range colour now open, and the position of an event link. The link enters on the right, is led
// to the left edge above a source row, turns into a label, and may leave again on the right from
// another label.
class layout_walker {
public:
  layout_walker(const source_layout& layout, quote_writer& out) : m_layout(layout), m_out(out) {}

  // effect_info carries the link in both directions: its leading column is read before the first
  // row and the trailing column is written after the last. On the way in 0 and -1 both mean no
  // link; on the way out it is -1.
  void print(const source_print_policy& policy, source_effect_info* effect_info) {
    const source_printing_options& options = m_layout.m_options;
    m_out.begin_quote();
    if (options.show_event_links && effect_info && effect_info->leading_in_edge_column != 0)
      m_link_rhs_column = effect_info->leading_in_edge_column;
    if (options.show_ruler) {
      m_out.begin_ruler();
      print_ruler();
      m_out.end_ruler();
    }
    bool printed_span = false;
    for (size_t i = 0; i < m_layout.m_line_spans.size(); ++i) {
      const line_span& span = m_layout.m_line_spans[i];
      // A span opens at its first readable line: one whose lines all lie past the end of
      // the file shows nothing, no gap, no heading and no empty span element.
      bool opened = false;
      for (uint32_t row = span.first; row <= span.last && row != 0; ++row) {
        text_span line = read_line_num(m_layout.m_file_cache, m_layout.m_primary.file, row);
        if (line.data) {
          if (!opened) {
            // The gap depends on a span having been printed, not on the index, so a quote whose
            // first span was unreadable does not open with a gap.
            if (options.show_line_numbers && printed_span)
              m_out.span_gap(m_layout.m_linenum_width);
            m_out.begin_span();
            if (!options.show_line_numbers &&
                (i > 0 || (m_layout.m_primary.line > 0 &&
                           static_cast<uint32_t>(m_layout.m_primary.line) > span.last)))
              m_out.span_heading(policy, m_layout.get_expanded_location(span));
            opened = printed_span = true;
          }
          m_out.begin_row_group();
          print_line(row, line);
          m_out.end_row_group();
        }
        if (row == UINT32_MAX)
          break;
      }
      if (opened)
        m_out.end_span();
    }
    // Stored even when it is -1, so that a value from an earlier quote does not linger in
    // effect_info.
    if (effect_info)
      effect_info->trailing_out_edge_column = m_link_rhs_column;
    m_out.end_quote();
  }

private:
  void end_line() { m_out.end_line(); }

  // Opens a row that has no source text: blank gutter, one margin cell, then the content cell. The
  // caller writes the content and must call end_line.
  void start_annotation_line(margin_kind kind, const char* content_class = "annotation") {
    m_out.start_row();
    if (m_layout.m_options.show_line_numbers) {
      int32_t width = m_layout.m_linenum_width;
      std::string margin;
      // The last three gutter cells of an inserted line become plus signs: width 5 gives two
      // spaces and "+++", and width 2 gives "++".
      for (int32_t i = 0; i < width; ++i)
        margin += kind == margin_insertion && i >= width - 3 ? '+' : ' ';
      m_out.gutter(margin, nullptr);
    }
    m_out.begin_left_margin();
    if (kind == margin_insertion)
      m_out.add_char('+');
    else
      print_leftmost_column();
    m_out.end_left_margin();
    m_out.begin_content(content_class);
  }

  void put_theme_char(text_art::cell_kind kind) {
    m_out.add_unicode(m_layout.m_theme->get_cppchar(kind));
  }

  // Fills the single margin cell with the link glyph for the current state, or a space. A link
  // state while event links are switched off is an internal error, since nothing here should have
  // set one.
  void print_leftmost_column() {
    if (!m_layout.m_options.show_event_links) {
      if (m_link_lhs_state != link_none)
        walk_check_failed("print_leftmost_column");
      m_out.add_char(' ');
      return;
    }
    text_art::cell_kind kind;
    switch (m_link_lhs_state) {
    case link_none:
      m_out.add_char(' ');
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
      walk_check_failed("print_leftmost_column");
    }
    m_out.begin_edge_color();
    put_theme_char(kind);
    m_out.end_color();
  }

  // An annotation line holding only the link coming down at the right-hand link column.
  void print_link_down_line() {
    start_annotation_line(margin_normal);
    int32_t column = m_layout.m_x_offset_display + 1;
    move_to_column(&column, m_link_rhs_column, true);
    m_out.begin_edge_color();
    put_theme_char(text_art::cell_kind::flow_downward);
    end_line();
  }

  // The link from the previous quote comes down on the right and runs back to the left edge.
  void print_any_right_to_left_edge_lines() {
    // -1 means that no link is waiting, which is the usual case.
    if (m_link_rhs_column == -1)
      return;
    if (!m_layout.m_options.show_event_links)
      walk_check_failed("print_any_right_to_left_edge_lines");
    // The first line is printed with the state still at none, so its margin stays blank. The state
    // then changes before the second line starts, which puts the turning glyph in the margin.
    print_link_down_line();
    m_link_lhs_state = link_rewinding_to_lhs;
    start_annotation_line(margin_normal);
    m_out.begin_edge_color();
    // With no scrolling and the link in column 5, four leftward glyphs fill columns 1 to 4 and the
    // corner lands in column 5.
    for (int32_t column = m_layout.m_x_offset_display + 1; column < m_link_rhs_column; ++column)
      put_theme_char(text_art::cell_kind::flow_leftward);
    put_theme_char(text_art::cell_kind::flow_down_left);
    end_line();
    // Annotation lines from here on show the link running down the left edge, until print_labels
    // leads it to a label. The right-hand column is cleared because the link has left it;
    // print_labels would otherwise draw it there again.
    m_link_lhs_state = link_at_lhs;
    m_link_rhs_column = -1;
  }

  // Prints the column numbers as vertical digits, with a hundreds row only when the last column is
  // above 99. Column 120 reads 1, 2, 0 downwards, and column 7 has blanks above its 7. Counting
  // starts after the scroll offset, so the digits match the source columns below.
  void print_ruler() {
    const int32_t x = m_layout.m_x_offset_display;
    const int32_t last = m_layout.m_options.max_width + x;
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
      m_out.add_chars(digits);
      end_line();
    }
  }

  // *column is the next column to be written. Moving right pads with spaces. Moving left is
  // impossible within a line, so the line is ended and another begun: from column 9 to 4 without
  // scrolling gives a new line and three spaces. Callers must add the width of whatever they then
  // print.
  void move_to_column(int32_t* column, int32_t destination, bool with_margin) {
    if (*column > destination) {
      end_line();
      if (with_margin)
        start_annotation_line(margin_normal);
      *column = m_layout.m_x_offset_display + 1;
    }
    if (*column < destination) {
      m_out.add_spaces(destination - *column);
      *column = destination;
    }
  }

  // Neighbouring characters of one range share a single colour run. A change of range closes the
  // old run before opening the new one, so range colours do not nest.
  void set_in_range(int32_t state_index) {
    if (m_in_range && m_last_index == state_index)
      return;
    if (m_in_range)
      m_out.end_range_color();
    m_out.begin_range_color(state_index, false);
    m_in_range = true;
    m_last_index = state_index;
  }

  // m_last_index keeps its old value, which does no harm because set_in_range looks at m_in_range
  // first.
  void set_outside_range() {
    if (m_in_range)
      m_out.end_range_color();
    m_in_range = false;
  }

  bool hint_affects_row(const fix_hint* hint, uint32_t row) const {
    return fix_hint_affects_line(hint, m_layout.m_line_table, m_layout.m_primary.file,
                                 static_cast<int>(row));
  }

  // Handles the fix-its whose text ends with a newline; print_trailing_fixits skips exactly these.
  // They are printed above the source row because they insert whole lines before it, and so they
  // must not replace anything.
  void print_leading_fixits(uint32_t row) {
    for (const fix_hint* hint : m_layout.m_fixit_hints) {
      if (!fix_hint_ends_with_newline(hint) || !hint_affects_row(hint, row))
        continue;
      if (hint->start != hint->next_loc)
        walk_check_failed("print_leading_fixits");
      m_out.end_color();
      start_annotation_line(margin_insertion);
      m_out.begin_fixit_insert_color();
      // The final newline is left out because end_line already ends the row.
      m_out.add_bytes(hint->text, hint->length - 1);
      end_line();
    }
  }

  // Prints the row without its trailing whitespace and reports the display columns of the first
  // and last non-blank characters for the caret line. A blank row reports INT_MAX and 0.
  void print_source_line(uint32_t row, text_span line, int32_t* first_non_blank,
                         int32_t* last_non_blank) {
    const source_printing_options& options = m_layout.m_options;
    // Link lines and inserted lines end without closing the colour they began, so it is stopped
    // here before the source row starts.
    m_out.end_color();
    m_out.start_row();
    if (options.show_line_numbers) {
      char number[16];
      int length = std::snprintf(number, sizeof number, "%i", static_cast<int>(row));
      std::string padding;
      // Right-aligns the number: row 42 in a gutter of width 4 is preceded by two spaces.
      for (int32_t i = length; i < m_layout.m_linenum_width; ++i)
        padding += ' ';
      m_out.gutter(padding, number);
    }
    m_out.begin_left_margin();
    m_out.add_char(' ');
    m_out.end_left_margin();
    m_out.begin_content("source");
    int length =
        get_line_bytes_without_trailing_whitespace(line.data, static_cast<int>(line.length));
    cpp_display_width_computation walker(line.data, static_cast<size_t>(length),
                                         m_layout.m_char_policy);
    // Scrolled-off text is walked but not printed. If the offset is 10 and a tab carries the walk
    // to column 16, six spaces stand in for its visible part, and the text after it stays above
    // its carets.
    if (m_layout.m_x_offset_display > 0) {
      // A wide character or tab straddling the scroll edge: its visible part as spaces.
      int skipped = walker.display_width_advance_columns(m_layout.m_x_offset_display);
      if (skipped > m_layout.m_x_offset_display)
        m_out.add_spaces(skipped - m_layout.m_x_offset_display);
    }
    *first_non_blank = INT_MAX;
    *last_non_blank = 0;
    while (!walker.done()) {
      // Both start columns are taken before the advance, which moves the walker past the
      // character. Ranges are looked up by byte here, while the caret line looks them up by
      // display column.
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
      // Tabs are expanded to their display width so that the annotation lines, which are built
      // from single columns, stay aligned. Neither tabs nor spaces move the non-blank bounds.
      if (ch.valid && ch.ch == '\t') {
        m_out.add_spaces(width);
        continue;
      }
      if (!(ch.valid && ch.ch == ' ')) {
        *last_non_blank = walker.display_cols_processed();
        if (*first_non_blank == INT_MAX)
          *first_non_blank = start_display;
      }
      m_out.add_source_char(ch);
    }
    set_outside_range();
    end_line();
  }

  // Draws carets and underlines column by column up to bound, which is itself excluded. The
  // non-blank columns found by print_source_line are passed to the state lookup, so the source row
  // has to be printed first.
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
        // caret_chars is consulted for range indices 0 to 2; a caret of a later range is drawn as
        // '^'.
        if (state.draw_caret)
          c = state.range_index < 3 ? m_layout.m_options.caret_chars[state.range_index] : '^';
        m_out.add_char(c);
      } else {
        set_outside_range();
        m_out.add_char(' ');
      }
    }
    set_outside_range();
    end_line();
  }

  void print_label_text(const line_label& label) {
    m_out.begin_label();
    m_out.begin_range_color(label.state_index, true);
    m_out.add_string(label.text);
    m_out.end_range_color();
    m_out.end_label();
  }

  // Places labels from right to left. A label shares the line of its right-hand neighbour if its
  // text ends with at least one column to spare; otherwise it goes one line lower, joined to its
  // caret by bars. Labels at columns 5 and 12 share a line if the first is 6 wide, but not if it
  // is 7 wide, since 5 + 7 reaches 12.
  void print_labels(uint32_t row) {
    std::vector<line_label> labels;
    for (size_t i = 0; i < m_layout.m_ranges.size(); ++i) {
      const layout_range& range = m_layout.m_ranges[i];
      // Leaves out labels whose caret is on another row or is scrolled off to the left.
      if (!range.label || range.caret.line != row ||
          range.caret.display_column <= m_layout.m_x_offset_display)
        continue;
      label_text text = range.label->get_text(range.range_index);
      if (!text.text)
        continue;
      line_label label{range.range_index, static_cast<int32_t>(i), range.caret.display_column,
                       text.text, m_out.label_width(text.text, m_layout.m_char_policy)};
      // The text has been copied into the label by now, so the original can be let go.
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
      // The sum is made in 64 bits, so that a very wide label cannot overflow before the
      // comparison.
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
          walk_check_failed("print_any_labels");
        // Set before the line is started, so that the margin shows the link turning right towards
        // its label.
        m_link_lhs_state = link_indenting_to_dest;
      }
      start_annotation_line(margin_normal);
      int32_t column = m_layout.m_x_offset_display + 1;
      for (const line_label& label : labels) {
        // Label lines do not increase from left to right, so once one label has already been
        // printed higher up, those to its right have been too.
        if (label.label_line < line)
          break;
        if (label.label_line == line) {
          if (column > label.column)
            walk_check_failed("print_any_labels");
          if (line == in_edge_line) {
            m_out.begin_edge_color();
            // Runs the link from the current column to the label, with '>' in the cell just before
            // the text. From column 1 to a label at column 6 that is four glyphs and '>' in column
            // 5. A label in the first visible column leaves no room for an arrow.
            for (; column < label.column - 1; ++column)
              put_theme_char(text_art::cell_kind::flow_rightward);
            if (column == label.column - 1) {
              m_out.add_char('>');
              ++column;
            }
            m_out.end_color();
            m_link_lhs_state = link_none;
            in_edge_line = -1;
          } else {
            move_to_column(&column, label.column, true);
          }
          print_label_text(label);
          column += static_cast<int32_t>(label.display_width);
          // The outgoing link takes five cells after the text, ending in a corner that turns down.
          // With the text ending in column 9 they fill columns 10 to 14, and 14 becomes the link
          // column.
          if (links && label.has_out_edge) {
            m_out.begin_edge_color();
            m_out.add_char(' ');
            put_theme_char(text_art::cell_kind::flow_rightward);
            m_out.add_char('>');
            put_theme_char(text_art::cell_kind::flow_rightward);
            put_theme_char(text_art::cell_kind::flow_right_down);
            m_out.end_color();
            column += 5;
            m_link_rhs_column = column - 1;
          }
        } else if (label.has_vertical_bar) {
          move_to_column(&column, label.column, true);
          m_out.begin_range_color(label.state_index, false);
          m_out.add_char('|');
          m_out.end_range_color();
          ++column;
        }
      }
      // Continues an outgoing link on the label lines below the one that started it. On the
      // starting line column is already past the link, so the test fails there; it also fails
      // where other text has run over the link column.
      if (m_link_rhs_column != -1 && column <= m_link_rhs_column) {
        move_to_column(&column, m_link_rhs_column, true);
        m_out.begin_edge_color();
        put_theme_char(text_art::cell_kind::flow_downward);
      }
      end_line();
    }
    if (m_link_rhs_column != -1)
      print_link_down_line();
  }

  int32_t display_column_in(text_span line, int32_t byte_column) const {
    return display_column_through_byte(line, byte_column, m_layout.m_char_policy);
  }

  // Nearby fix-its on one line print as one correction, with the source bytes between them.
  void add_hint(std::vector<correction>& corrections, const fix_hint* hint, text_span line) {
    // Hint positions are byte columns, and printing needs display columns. The start is one past
    // the width of everything before it, so that a hint after a tab begins where the tab ends and
    // not at the next byte count.
    expanded_location start = expand_location_1(m_layout.m_line_table, hint->start, aspect_caret);
    expanded_location next = expand_location_1(m_layout.m_line_table, hint->next_loc, aspect_caret);
    correction c;
    c.affected_bytes_start = start.column;
    c.affected_bytes_finish = next.column - 1;
    c.affected_columns_start =
        start.column > 0 ? display_column_in(line, start.column - 1) + 1 : start.column;
    int32_t before_next = display_column_in(line, next.column - 1);
    c.text = std::string(hint->text, hint->length);
    c.display_width = text_display_width(c.text, m_layout.m_char_policy);
    c.printed_columns_start = c.affected_columns_start;
    if (c.is_insertion()) {
      c.affected_columns_finish = c.affected_columns_start - 1;
      c.printed_columns_finish = c.affected_columns_start + c.display_width - 1;
    } else {
      c.affected_columns_finish = before_next;
      // A replacement takes whichever is wider, the new text or the old: columns 9 to 14 replaced
      // by "ab" still occupy 9 to 14, because dashes may be drawn under all six.
      c.printed_columns_finish =
          std::max(c.affected_columns_start + c.display_width - 1, before_next);
    }
    if (!corrections.empty()) {
      correction& prev = corrections.back();
      if (prev.affected_columns_start > c.affected_columns_start ||
          prev.printed_columns_start > c.printed_columns_start)
        walk_check_failed("add_hint");
      int32_t gap_start = prev.affected_bytes_finish + 1;
      int32_t gap_finish = c.affected_bytes_start - 1;
      // Merges when the printed extents would collide. An empty gap is accepted, overlapping
      // source bytes are not, and the gap has to lie within the line. Example: "foo" inserted at
      // byte 5 prints to column 7, so ")" inserted at byte 7 joins it as "foo", bytes 5 and 6,
      // then ")".
      if (prev.printed_columns_finish >= c.printed_columns_start && gap_finish >= gap_start - 1 &&
          line.data && gap_start >= 1 && gap_finish <= static_cast<int32_t>(line.length)) {
        prev.text.append(line.data + gap_start - 1,
                         static_cast<size_t>(gap_finish - gap_start + 1));
        prev.text += c.text;
        prev.affected_bytes_finish = c.affected_bytes_finish;
        prev.affected_columns_finish = c.affected_columns_finish;
        int32_t old_width = prev.display_width;
        prev.display_width = text_display_width(prev.text, m_layout.m_char_policy);
        prev.printed_columns_finish += prev.display_width - old_width;
        return;
      }
    }
    corrections.push_back(std::move(c));
  }

  // Prints the fix-its that stay within the row, under the source text. Several may share a line
  // while there is room; move_to_column opens another when there is not.
  void print_trailing_fixits(uint32_t row, text_span line) {
    std::vector<correction> corrections;
    for (const fix_hint* hint : m_layout.m_fixit_hints)
      if (!fix_hint_ends_with_newline(hint) && hint_affects_row(hint, row))
        add_hint(corrections, hint, line);
    if (corrections.empty())
      return;
    const int32_t first_column = m_layout.m_x_offset_display + 1;
    int32_t column = first_column;
    start_annotation_line(margin_normal);
    for (const correction& c : corrections) {
      if (c.is_insertion()) {
        move_to_column(&column, c.printed_columns_start, true);
        m_out.begin_fixit_insert_color();
        m_out.add_string(c.text);
        m_out.end_color();
        column += c.display_width;
        continue;
      }
      // Dashes mark the old text unless the annotation line has already underlined it. A deletion
      // gets them regardless, as it has nothing else to show.
      if (!m_layout.annotation_line_showed_range_p(row, c.affected_columns_start,
                                                   c.affected_columns_finish) ||
          c.text.empty()) {
        move_to_column(&column, c.affected_columns_start, true);
        std::string dashes;
        for (; column <= c.affected_columns_finish; ++column)
          dashes += '-';
        m_out.begin_fixit_delete_color();
        m_out.add_chars(dashes);
        m_out.end_color();
      }
      if (!c.text.empty()) {
        // After dashes the column lies past the start, so this opens a new line and the new text
        // stands beneath them: dashes in columns 4 to 6 leave column 7, and the text begins at 4
        // one line down.
        move_to_column(&column, c.affected_columns_start, true);
        m_out.begin_fixit_insert_color();
        m_out.add_string(c.text);
        m_out.end_color();
        column += c.display_width;
      }
    }
    // The text form leaves a fix-it line that printed nothing unterminated.
    if (column > first_column || m_out.closes_every_line())
      end_line();
  }

  // The order matters: an incoming link is led to the left before the source row, inserted lines
  // come above it, and the bars of the labels hang from the carets printed just before them.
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

  const source_layout& m_layout;
  quote_writer& m_out;
  bool m_in_range = false;
  int32_t m_last_index = -1;
  link_lhs_state m_link_lhs_state = link_none;
  // Display column of a link on the right-hand side, or -1 for none.
  int32_t m_link_rhs_column = -1;
};

} // namespace

int32_t text_display_width(const std::string& text, const char_column_policy& policy) {
  cpp_display_width_computation walker(text.data(), text.size(), policy);
  while (!walker.done())
    walker.display_column_advance();
  return walker.display_cols_processed();
}

// text must not be null, as a std::string is built from it.
size_t quote_writer::label_width(const char* text, const char_column_policy& policy) {
  return static_cast<size_t>(text_display_width(text, policy));
}

// The walker lives for one call, so a link passes from one quote to the next through effect_info
// alone.
void walk_source_layout(const source_layout& layout, const source_print_policy& policy,
                        quote_writer& out, source_effect_info* effect_info) {
  layout_walker walker(layout, out);
  walker.print(policy, effect_info);
}

} // namespace diagnostics
