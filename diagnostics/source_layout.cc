// Source quoting layout: ranges, fix-its, line spans, gutter width and scrolling.
#include "diagnostics/source_layout.h"

#include "diagnostics/text_sink.h"
#include "libpp/input/file_cache.h"
#include "libpp/pretty-print/pretty_print.h"
#include "libutil/check.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace diagnostics {

namespace {

// Works out the layout of a source quote from a print policy and a ranged location. The layout
// constructor settles the character policy first, because display columns depend on tab stops and
// escape widths. It then filters the ranges against the primary location, keeps the fix-it hints
// of the primary file, and derives line spans, gutter width and scroll offset, in that order.
// Width and print functions are chosen as pairs, so that an escape takes as many cells as were
// counted for it. Broken internal conditions end in a call that does not return. The const queries
// at the end read the finished layout.
[[noreturn]] void layout_check_failed(const char* function) {
  // __FILE__ and __LINE__ expand here and are the same for each failure, so the function argument
  // is what tells the checks apart.
  internal_check_failed(__FILE__, __LINE__, function);
}

// Terminal control characters in quoted source would act on the terminal (clearing it,
// moving the cursor, retitling the window), so they print as code-point escapes instead.
// NUL and carriage return stay single spaces.
bool is_terminal_control(uint32_t c) {
  // Covers C0 controls, DEL and the C1 range 0x80 to 0x9f. Tab is left out along with NUL and
  // carriage return, so default_print passes it on as its own byte.
  return (c < 0x20 && c != '\t' && c != '\0' && c != '\r') || c == 0x7f || (c >= 0x80 && c < 0xa0);
}

int32_t default_width(uint32_t c) {
  // Eight cells match what default_print writes for these characters: 0x1b becomes "<U+001B>".
  // They all lie below 0xa0, so four hex digits are enough.
  if (is_terminal_control(c))
    return 8;
  return codepoint_display_width(c);
}

void print_bytes_as_escapes(pretty_printer* pp, const decoded_char& ch) {
  char buffer[8];
  // Writes one four-cell escape for each byte from start_byte up to next_byte, so a three-byte
  // character takes twelve cells. The width functions and undecoded_byte_width count on those four
  // cells.
  for (const uint8_t* p = ch.start_byte; p < ch.next_byte; ++p) {
    std::snprintf(buffer, sizeof buffer, "<%02x>", *p);
    pp_append_string(pp, buffer);
  }
}

void print_code_point_escape(pretty_printer* pp, uint32_t c) {
  char buffer[16];
  // %04X is a minimum width, so code points above 0xFFFF print five or six digits. The longest
  // valid one, "<U+10FFFF>", has ten characters and fits the buffer with its terminator.
  std::snprintf(buffer, sizeof buffer, "<U+%04X>", c);
  pp_append_string(pp, buffer);
}

void default_print(pretty_printer* pp, const decoded_char& ch) {
  // The valid flag is tested before the value here and below, so ch.ch decides the output only for
  // characters that were decoded. Undecoded bytes take the byte escape branch.
  if (ch.valid && (ch.ch == 0 || ch.ch == '\r')) {
    pp_append_char(pp, ' ');
    return;
  }
  if (ch.valid && is_terminal_control(ch.ch)) {
    print_code_point_escape(pp, ch.ch);
    return;
  }
  if (!ch.valid) {
    // A stray byte may be half of a C1 control sequence on some terminals.
    print_bytes_as_escapes(pp, ch);
    return;
  }
  pp_append_bytes(pp, reinterpret_cast<const char*>(ch.start_byte),
                  static_cast<size_t>(ch.next_byte - ch.start_byte));
}

bool printable_ascii(uint32_t c) {
  return c < 0x80 && c >= 0x20 && c != 0x7f;
}

void escape_as_bytes_print(pretty_printer* pp, const decoded_char& ch) {
  if (ch.valid && printable_ascii(ch.ch))
    pp_append_char(pp, static_cast<int>(ch.ch));
  else
    print_bytes_as_escapes(pp, ch);
}

void escape_as_unicode_print(pretty_printer* pp, const decoded_char& ch) {
  if (!ch.valid)
    print_bytes_as_escapes(pp, ch);
  else if (printable_ascii(ch.ch))
    pp_append_char(pp, static_cast<int>(ch.ch));
  else
    print_code_point_escape(pp, ch.ch);
}

location_t strip_adhoc(line_table_record* set, location_t loc) {
  // An ad-hoc location is replaced by its underlying locus, and other locations pass through
  // unchanged.
  return is_adhoc_location(loc) ? adhoc_locus(set, loc) : loc;
}

} // namespace

// Counts the cells that escape_as_unicode_print uses: "<U+" and ">" take four, plus at least four
// hex digits. U+00E9 gives 8, U+1F600 gives 9 and U+10FFFF gives 10. A change to the escape format
// has to be made in both functions.
int32_t escape_as_unicode_width(uint32_t c) {
  if (printable_ascii(c))
    return codepoint_display_width(c);
  if (c <= 0xFFFF)
    return 8;
  if (c <= 0xFFFFF)
    return 9;
  return 10;
}

// Four cells for each byte of the UTF-8 encoding, to match escape_as_bytes_print. U+00E9 is two
// bytes and prints as "<c3><a9>", hence 8.
int32_t escape_as_bytes_width(uint32_t c) {
  if (printable_ascii(c))
    return codepoint_display_width(c);
  if (c < 0x80)
    return 4;
  if (c < 0x800)
    return 8;
  if (c <= 0xFFFF)
    return 12;
  return 16;
}

void default_text_start_span(const source_print_policy& policy, pretty_printer* pp,
                             const expanded_location& where) {
  // The text returned by location_text belongs to this function, which releases it with free once
  // it has been appended to the printer.
  char* text = location_text(policy.location_policy.m_settings, where,
                             policy.location_policy.m_show_column, pp->m_show_color);
  pp_append_string(pp, text);
  std::free(text);
  pp_append_newline(pp);
}

source_print_policy source_print_policy_init(const context& ctx,
                                             const source_printing_options& options) {
  // A quote reads its lines through the file cache, so a context without one is stopped here,
  // before any layout is built.
  if (!ctx.m_file_cache)
    layout_check_failed("get_file_cache");
  column_policy location_policy;
  location_policy.m_settings = column_settings_from_context(ctx);
  location_policy.m_show_column = ctx.m_show_column;
  // The policy stores options as a reference, not a copy, and a source_layout binds its own
  // reference to the same object. The options must therefore outlive the policy and each layout
  // made from it.
  return source_print_policy{
      options,          location_policy,     ctx.m_text_start_span, ctx.m_html_start_span,
      ctx.m_file_cache, ctx.m_escape_format, ctx.m_diagrams_theme};
}

source_print_policy source_print_policy_init(const context& ctx) {
  // Binds the policy to the options inside the context, so here the context is what has to outlive
  // it.
  return source_print_policy_init(ctx, ctx.m_source_printing);
}

char_display_policy make_char_policy(const source_print_policy& policy,
                                     const ranged_location& richloc) {
  char_display_policy result;
  // A configured tab stop of zero or less is raised to 1.
  result.tab_stop = std::max(policy.location_policy.m_settings.m_tabstop, 1);
  result.undecoded_byte_width = 4; // printed as one "<xx>" escape
  result.width_callback = default_width;
  result.print_text = default_print;
  // Escaping is asked for by the ranged location, while the policy decides its form. The width and
  // print callbacks are replaced together, because switching only one would misplace carets and
  // underlines after the first escaped character.
  if (richloc.escape_on_output) {
    if (policy.escape_format == 0) {
      result.width_callback = escape_as_unicode_width;
      result.print_text = escape_as_unicode_print;
    } else if (policy.escape_format == 1) {
      result.width_callback = escape_as_bytes_width;
      result.print_text = escape_as_bytes_print;
    } else {
      layout_check_failed("make_char_policy");
    }
  }
  return result;
}

int get_line_bytes_without_trailing_whitespace(const char* line, int length) {
  // The length is signed, so a negative value would otherwise pass through the loop untouched and
  // come back as a line length.
  if (length < 0)
    layout_check_failed("get_line_bytes_without_trailing_whitespace");
  while (length > 0 &&
         (line[length - 1] == ' ' || line[length - 1] == '\t' || line[length - 1] == '\r'))
    --length;
  return length;
}

// Tells whether two locations can be shown together. It peels off macro expansion levels in step
// until the answer is clear: both locations must lie in the same expansion at each level, and both
// must come from the macro definition or both from outside it. Once they reach ordinary maps,
// being in the same file is enough.
bool compatible_locations_p(line_table_record* set, location_t a, location_t b) {
  for (;;) {
    a = strip_adhoc(set, a);
    b = strip_adhoc(set, b);
    // Reserved locations up to BUILTINS_LOCATION are not looked up in a map, so they are
    // compatible only with themselves.
    if (a <= BUILTINS_LOCATION || b <= BUILTINS_LOCATION)
      return a == b;
    line_map_ref map_a = linemap_find_map(set, a);
    line_map_ref map_b = linemap_find_map(set, b);
    if (map_a.ordinary == map_b.ordinary && map_a.macro == map_b.macro) {
      if (!map_a.macro)
        return true;
      bool a_def = macro_location_from_definition(set, a);
      bool b_def = macro_location_from_definition(set, b);
      if (a_def != b_def)
        return false;
      line_map_ref unused;
      // Both sides move one level towards the spelling. The results may again be ad-hoc or
      // reserved, which is why the loop starts over with the stripping and the reserved check.
      a = macro_location_unwind_step(set, a, &unused);
      b = macro_location_unwind_step(set, b, &unused);
      continue;
    }
    if (map_a.macro || map_b.macro || !map_a.ordinary || !map_b.ordinary)
      return false;
    return map_a.ordinary->to_file == map_b.ordinary->to_file;
  }
}

bool layout_range::contains_point(uint32_t line, int32_t column, point_unit unit) const {
  if (finish.line < start.line)
    layout_check_failed("contains_point");
  if (line < start.line || line > finish.line)
    return false;
  auto col = [unit](const layout_point& p) {
    return unit == unit_bytes ? p.byte_column : p.display_column;
  };
  if (line == start.line && column < col(start))
    return false;
  if (line == finish.line && column > col(finish))
    return false;
  return true;
}

int32_t display_column_through_byte(text_span line, int32_t byte_column,
                                    const char_column_policy& policy) {
  // Zero and negative columns carry no position in the text, so they are handed back without
  // walking the line.
  if (byte_column <= 0)
    return byte_column;
  const int32_t length = line.data ? static_cast<int32_t>(line.length) : 0;
  const int32_t walk = std::min(byte_column, length);
  // The whole line is walked, so a character that the byte lies inside is decoded whole
  // instead of being cut into undecodable bytes.
  cpp_display_width_computation dw(line.data ? line.data : "", static_cast<size_t>(length), policy);
  // For a line holding only a two-byte, one-cell character, byte 1 and byte 2 both give 1, since
  // the character is consumed whole. Byte 4 walks the two existing bytes and adds two cells for
  // the rest, giving 3. A line that could not be read has length 0, so its columns count one cell
  // each.
  while (!dw.done() && static_cast<int32_t>(dw.bytes_processed()) < walk)
    dw.display_column_advance();
  return dw.display_cols_processed() + (byte_column - walk);
}

int32_t source_layout::display_column(const expanded_location& where,
                                      location_aspect aspect) const {
  // Without a real line or column there is no text to measure, so the byte column is returned as
  // it is.
  if (where.column <= 0 || where.line <= 0)
    return where.column;
  text_span line = read_line_num(m_file_cache, where.file, static_cast<size_t>(where.line));
  // A caret or a start shows on the first cell of its character, a finish on the last.
  if (aspect != aspect_finish)
    return display_column_through_byte(line, where.column - 1, m_char_policy) + 1;
  return display_column_through_byte(line, where.column, m_char_policy);
}

source_layout::source_layout(const source_print_policy& policy, ranged_location* richloc,
                             source_effect_info* effect_info)
    : m_options(policy.options), m_line_table(richloc->set), m_file_cache(policy.cache),
      m_theme(policy.theme ? policy.theme : &m_fallback_theme), m_effect_info(effect_info),
      m_char_policy(make_char_policy(policy, *richloc)),
      m_primary_location(ranged_location_get_loc(richloc, 0)),
      m_primary(expand_location_1(richloc->set, m_primary_location, aspect_caret)),
      m_escape_on_output(richloc->escape_on_output) {
  // display_column reads the file cache and the character policy, so it can run only after the
  // initializers. The result is later used to place the scroll window.
  m_primary_display_column = display_column(m_primary, aspect_caret);
  m_ranges.reserve(static_cast<size_t>(richloc->num_ranges));
  // Range 0 is offered first, while m_ranges is still empty, and that is how
  // maybe_add_location_range knows to treat it more leniently. The spans do not exist yet, so
  // restricting to them must stay off here.
  for (int i = 0; i < richloc->num_ranges; ++i)
    maybe_add_location_range(ranged_location_get_range(richloc, i), static_cast<uint32_t>(i),
                             false);
  m_fixit_hints.reserve(static_cast<size_t>(richloc->num_fixits));
  for (int i = 0; i < richloc->num_fixits; ++i) {
    const fix_hint* hint = ranged_location_get_fixit(richloc, i);
    expanded_location start = expand_location_1(m_line_table, hint->start, aspect_caret);
    expanded_location next = expand_location_1(m_line_table, hint->next_loc, aspect_caret);
    // A hint that starts or ends in another file is dropped, since its lines are not part of this
    // quote.
    if (start.file == m_primary.file && next.file == m_primary.file)
      m_fixit_hints.push_back(hint);
  }
  std::sort(m_fixit_hints.begin(), m_fixit_hints.end(),
            [](const fix_hint* a, const fix_hint* b) { return a->start < b->start; });
  // The order matters: the gutter width needs the last line of the final span, and the scroll
  // offset needs the gutter width.
  calculate_line_spans();
  calculate_linenum_width();
  calculate_x_offset_display();
}

// Converts one range into line and column form and stores it, or returns false and leaves the
// layout unchanged. While m_ranges is empty, a range with unusable ends can still be kept as a
// bare caret; later ranges in that state are refused.
bool source_layout::maybe_add_location_range(const location_range_entry* range,
                                             uint32_t range_index, bool restrict_to_current_spans) {
  if (!range)
    layout_check_failed("maybe_add_location_range");
  source_extent extent = location_source_range(m_line_table, range->loc);
  expanded_location start = expand_location_1(m_line_table, extent.start, aspect_start);
  expanded_location finish = expand_location_1(m_line_table, extent.finish, aspect_finish);
  expanded_location caret = expand_location_1(m_line_table, range->loc, aspect_caret);
  if (start.file != m_primary.file || finish.file != m_primary.file)
    return false;
  range_display_kind kind = range->display_kind;
  if (kind == show_range_with_caret && caret.file != m_primary.file)
    return false;
  if (!m_ranges.empty() && kind == show_range_with_caret &&
      !compatible_locations_p(m_line_table, range->loc, m_primary_location))
    return false;
  // Without a column on any of the three points nothing can be underlined, so the range only
  // selects lines to print. The changed kind also skips the caret test in the span restriction
  // below.
  if (start.column == 0 || finish.column == 0 || caret.column == 0)
    kind = show_lines_without_range;

  auto point = [this](const expanded_location& where, location_aspect aspect) {
    layout_point p;
    // Lines are unsigned in a layout_point, so a negative line is clamped to 0 instead of wrapping
    // to a huge number.
    p.line = static_cast<uint32_t>(std::max(where.line, 0));
    p.byte_column = where.column;
    p.display_column = display_column(where, aspect);
    return p;
  };
  layout_range result{point(start, aspect_start),
                      point(finish, aspect_finish),
                      kind,
                      point(caret, aspect_caret),
                      range_index,
                      range->label};
  // The ends may be reversed or come from a macro context that does not match the primary
  // location. Collapsing to the caret keeps start and finish in order, which contains_point and
  // calculate_line_spans insist on.
  if (start.line > finish.line ||
      !compatible_locations_p(m_line_table, extent.start, m_primary_location) ||
      !compatible_locations_p(m_line_table, extent.finish, m_primary_location)) {
    if (!m_ranges.empty())
      return false;
    result.start = result.caret;
    result.finish = result.caret;
  }
  // A range over zero-width characters only (U+200B, U+202E, a combining mark) would finish
  // one cell before it starts and show nothing: it gets the one cell where it starts.
  if (result.start.line == result.finish.line &&
      result.finish.display_column < result.start.display_column)
    result.finish.display_column = result.start.display_column;
  if (restrict_to_current_spans) {
    auto in_spans = [this](uint32_t line) {
      for (const line_span& span : m_line_spans)
        if (span.contains(line))
          return true;
      return false;
    };
    // Only the end lines are tested, so a range may cross a gap between two spans and still be
    // accepted.
    if (!in_spans(result.start.line) || !in_spans(result.finish.line))
      return false;
    if (kind == show_range_with_caret && !in_spans(result.caret.line))
      return false;
  }
  m_ranges.push_back(result);
  return true;
}

// Collects one span for each range and hint, sorts them, and merges neighbours in a single pass.
// At least one range or hint must have been accepted, because later steps read the last span
// without testing for emptiness.
void source_layout::calculate_line_spans() {
  std::vector<line_span> spans;
  spans.reserve(m_ranges.size() + m_fixit_hints.size());
  for (const layout_range& range : m_ranges) {
    if (range.start.line > range.finish.line)
      layout_check_failed("calculate_line_spans");
    spans.push_back({range.start.line, range.finish.line});
  }
  for (const fix_hint* hint : m_fixit_hints) {
    expanded_location start = expand_location_1(m_line_table, hint->start, aspect_caret);
    expanded_location next = expand_location_1(m_line_table, hint->next_loc, aspect_caret);
    uint32_t first = static_cast<uint32_t>(std::max(start.line, 0));
    if (fix_hint_ends_with_newline(hint) && first > 1)
      --first;
    uint32_t last = static_cast<uint32_t>(std::max(next.line, 0));
    if (first > last)
      layout_check_failed("line_span");
    spans.push_back({first, last});
  }
  if (spans.empty())
    layout_check_failed("calculate_line_spans");
  std::sort(spans.begin(), spans.end(), [](const line_span& a, const line_span& b) {
    return a.first != b.first ? a.first < b.first : a.last < b.last;
  });
  // With line numbers on, a single skipped line is printed rather than split off: spans 1-2 and
  // 4-4 merge into 1-4, while 1-2 and 5-5 stay apart. Without line numbers, 1-2 and 4-4 stay apart
  // too.
  uint32_t gap = m_options.show_line_numbers ? 1 : 0;
  m_line_spans.reserve(m_ranges.size() + 1);
  m_line_spans.push_back(spans[0]);
  for (size_t i = 1; i < spans.size(); ++i) {
    line_span& current = m_line_spans.back();
    // Sorting by first line makes a comparison with the last merged span sufficient. The maximum
    // is needed because a span may lie inside the previous one: 1-9 followed by 2-3 must still end
    // at 9.
    if (spans[i].first > current.last + 1 + gap)
      m_line_spans.push_back(spans[i]);
    else
      current.last = std::max(current.last, spans[i].last);
  }
  // Confirms that at least one line lies between neighbouring spans.
  for (size_t i = 1; i < m_line_spans.size(); ++i)
    if (m_line_spans[i].first <= m_line_spans[i - 1].last + 1)
      layout_check_failed("calculate_line_spans");
}

void source_layout::calculate_linenum_width() {
  // The spans are ascending, so the last one holds the highest line number to be printed.
  uint32_t last = m_line_spans.back().last;
  int32_t digits = 1;
  for (uint32_t v = last; v >= 10; v /= 10)
    ++digits;
  if (m_line_spans.size() > 1)
    digits = std::max(digits, 3);
  if (m_options.min_margin_width > digits)
    digits = m_options.min_margin_width - 1;
  m_linenum_width = digits;
}

// Leaves the offset at 0 unless the primary line is too wide and the caret would fall outside the
// window or too near its right edge. Each early return keeps the line unscrolled.
void source_layout::calculate_x_offset_display() {
  m_x_offset_display = 0;
  const int32_t max_width = m_options.max_width;
  if (max_width == 0 || m_primary.line <= 0 || !m_primary.file)
    return;
  text_span line = read_line_num(m_file_cache, m_primary.file, static_cast<size_t>(m_primary.line));
  if (!line.data)
    return;
  // Trailing blanks are cut first, so they cannot make a line count as too wide.
  int length = get_line_bytes_without_trailing_whitespace(line.data, static_cast<int>(line.length));
  cpp_display_width_computation walker(line.data, static_cast<size_t>(length), m_char_policy);
  while (!walker.done())
    walker.display_column_advance();
  const int32_t eol = walker.display_cols_processed();
  const int32_t caret = m_primary_display_column;
  if (caret > eol || caret == 0)
    return;
  const int32_t left_margin = m_options.show_line_numbers ? m_linenum_width + 3 : 1;
  if (eol + left_margin <= max_width)
    return;
  // Keeps up to ten cells visible after the caret, or fewer when the line ends sooner.
  const int32_t right_margin = std::min(eol - caret, 10);
  if (left_margin + right_margin >= max_width)
    return;
  if (caret + left_margin <= max_width - right_margin)
    return;
  // With a width of 80, a left margin of 1, a line of 200 cells and the caret at 100, the right
  // margin is 10 and the offset 101 - 70 = 31. That puts the caret in output column 70. An offset
  // that would leave at most one cell of the line is dropped.
  int32_t offset = caret + left_margin - (max_width - right_margin);
  m_x_offset_display = eol - offset <= 1 ? 0 : offset;
}

bool source_layout::get_state_at_point(uint32_t line, int32_t column, int32_t first_non_blank,
                                       int32_t last_non_blank, point_unit unit,
                                       point_state* out) const {
  // The first range containing the point wins, so earlier ranges, the primary one first among
  // them, take precedence where ranges overlap.
  for (size_t i = 0; i < m_ranges.size(); ++i) {
    const layout_range& range = m_ranges[i];
    if (range.kind == show_lines_without_range)
      continue;
    if (!range.contains_point(line, column, unit))
      continue;
    out->range_index = static_cast<int32_t>(i);
    int32_t caret_column =
        unit == unit_bytes ? range.caret.byte_column : range.caret.display_column;
    out->draw_caret =
        range.kind == show_range_with_caret && range.caret.line == line && caret_column == column;
    // Underlines are suppressed in leading and trailing blanks, which matters for the inner lines
    // of a multi-line range. A caret is drawn even there. On false, out may already have been
    // written, so callers must go by the return value.
    return (column >= first_non_blank && column <= last_non_blank) || out->draw_caret;
  }
  return false;
}

int32_t source_layout::get_x_bound_for_row(uint32_t line, int32_t caret_display_column,
                                           int32_t last_non_blank) const {
  // The bound is exclusive, one past the last column to draw. A range ending on this line extends
  // it to its finish, and one that continues below extends it to the last non-blank column.
  int32_t bound = caret_display_column + 1;
  for (const layout_range& range : m_ranges) {
    if (range.start.line > line)
      continue;
    if (range.finish.line == line)
      bound = std::max(bound, range.finish.display_column + 1);
    else if (line < range.finish.line)
      bound = std::max(bound, last_non_blank + 1);
  }
  return bound;
}

bool source_layout::intersects_line_p(uint32_t line) const {
  for (const layout_range& range : m_ranges) {
    if (range.kind == show_lines_without_range)
      return false;
    if (range.start.line <= line && line <= range.finish.line)
      return true;
  }
  return false;
}

bool source_layout::annotation_line_showed_range_p(uint32_t line, int32_t start_display,
                                                   int32_t finish_display) const {
  // Only a range that starts and finishes on this line with exactly these display columns counts;
  // partial overlap does not.
  for (const layout_range& range : m_ranges)
    if (range.start.line == line && range.finish.line == line &&
        range.start.display_column == start_display &&
        range.finish.display_column == finish_display)
      return true;
  return false;
}

expanded_location source_layout::get_expanded_location(const line_span& span) const {
  // Picks the location that stands for a span: the primary location if it is inside, else the
  // start of the first range beginning there, else the start of a hint. Each span was built from a
  // range or a hint, so finding none is treated as an internal error.
  if (m_primary.line > 0 && span.contains(static_cast<uint32_t>(m_primary.line)))
    return m_primary;
  for (const layout_range& range : m_ranges)
    if (span.contains(range.start.line)) {
      // Copying the primary location supplies the file, which accepted ranges share with it; only
      // line and column are replaced.
      expanded_location result = m_primary;
      result.line = static_cast<int>(range.start.line);
      result.column = range.start.byte_column;
      return result;
    }
  for (const fix_hint* hint : m_fixit_hints) {
    expanded_location start = expand_location_1(m_line_table, hint->start, aspect_caret);
    if (start.line > 0 && span.contains(static_cast<uint32_t>(start.line)))
      return start;
  }
  layout_check_failed("get_expanded_location");
}

bool add_location_if_nearby(const source_print_policy& policy, ranged_location* richloc,
                            location_t loc, bool restrict_to_current_spans,
                            const range_label* label) {
  // This layout is a trial that is thrown away. It supplies the ranges and spans the candidate is
  // tested against, and only the ranged location is changed, after the test succeeds.
  source_layout layout(policy, richloc);
  location_range_entry entry{loc, show_range_without_caret, nullptr, nullptr};
  if (!layout.maybe_add_location_range(&entry, 0, restrict_to_current_spans))
    return false;
  ranged_location_add_range(richloc, loc, show_range_without_caret, label);
  return true;
}

bool add_location_if_nearby(const context& ctx, ranged_location* richloc, location_t loc,
                            bool restrict_to_current_spans, const range_label* label) {
  // The temporary policy lives until the call returns, which is long enough because the layout
  // does not outlast that call.
  return add_location_if_nearby(source_print_policy_init(ctx), richloc, loc,
                                restrict_to_current_spans, label);
}

} // namespace diagnostics
