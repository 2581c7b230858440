// Source quoting, first half: what to show. From the quoting options and one ranged
// location this builds the sanitized ranges in line/column form, the fix-it hints that can
// be shown, the runs of lines to print, the line-number gutter width and the horizontal
// scroll offset. source_printing.h walks the result and writes text.
#pragma once

#include "diagnostics/context.h"
#include "libpp/display_width.h"
#include "libpp/line-map/ranged_location.h"
#include "libpp/text-art/theme.h"

#include <cstdint>
#include <vector>

class pretty_printer;

namespace diagnostics {

// A char_column_policy that also knows how to print one character.
struct char_display_policy : char_column_policy {
  void (*print_text)(pretty_printer* pp, const decoded_char& ch);
};

// A quote's settings; the span-start callbacks are the context's (a client may replace
// them there).
struct source_print_policy {
  const source_printing_options& options;
  column_policy location_policy;
  text_start_span_fn text_start_span;
  html_start_span_fn html_start_span;
  file_cache* cache;
  int32_t escape_format;        // 0 code-point escapes, 1 byte escapes
  const text_art::theme* theme; // for event links; none: plain ASCII
};

source_print_policy source_print_policy_init(const context& ctx);
source_print_policy source_print_policy_init(const context& ctx,
                                             const source_printing_options& options);
// "FILE:LINE:COLUMN:" and a newline.
void default_text_start_span(const source_print_policy& policy, pretty_printer* pp,
                             const expanded_location& where);
// A span of class "location" holding "FILE:LINE:COLUMN:", without colour (an XHTML quote).
void default_html_start_span(const source_print_policy& policy, xml::printer& xp,
                             const expanded_location& where);

struct layout_point {
  uint32_t line = 0;
  int32_t byte_column = 0;
  int32_t display_column = 0;
};

enum point_unit : int32_t { unit_bytes = 0, unit_display = 1 };

struct layout_range {
  layout_point start;
  layout_point finish;
  range_display_kind kind;
  layout_point caret;
  uint32_t range_index;
  const range_label* label;

  bool contains_point(uint32_t line, int32_t column, point_unit unit) const;
};

struct line_span {
  uint32_t first;
  uint32_t last;
  bool contains(uint32_t line) const { return first <= line && line <= last; }
};

// Carries the vertical event-link line from one quote to the next; -1: no link.
struct source_effect_info {
  int32_t leading_in_edge_column = -1;
  int32_t trailing_out_edge_column = -1;
};

struct point_state {
  int32_t range_index; // index in the layout
  bool draw_caret;
};

class source_layout {
public:
  source_layout(const source_print_policy& policy, ranged_location* richloc,
                source_effect_info* effect_info = nullptr);

  bool maybe_add_location_range(const location_range_entry* range, uint32_t range_index,
                                bool restrict_to_current_spans);
  bool get_state_at_point(uint32_t line, int32_t column, int32_t first_non_blank,
                          int32_t last_non_blank, point_unit unit, point_state* out) const;
  int32_t get_x_bound_for_row(uint32_t line, int32_t caret_display_column,
                              int32_t last_non_blank) const;
  bool intersects_line_p(uint32_t line) const;
  bool annotation_line_showed_range_p(uint32_t line, int32_t start_display,
                                      int32_t finish_display) const;
  expanded_location get_expanded_location(const line_span& span) const;
  // Display column of a byte column on a line (the point's aspect decides which cell of a
  // wide or escaped character).
  int32_t display_column(const expanded_location& where, location_aspect aspect) const;

  const source_printing_options& m_options;
  line_table_record* m_line_table;
  file_cache* m_file_cache;
  text_art::ascii_theme m_fallback_theme;
  const text_art::theme* m_theme; // never null
  source_effect_info* m_effect_info;
  char_display_policy m_char_policy;
  location_t m_primary_location;
  expanded_location m_primary;
  int32_t m_primary_display_column = 0;
  std::vector<layout_range> m_ranges;
  std::vector<const fix_hint*> m_fixit_hints;
  std::vector<line_span> m_line_spans;
  int32_t m_linenum_width = 0;
  int32_t m_x_offset_display = 0;
  bool m_escape_on_output;

private:
  void calculate_line_spans();
  void calculate_linenum_width();
  void calculate_x_offset_display();
};

// The display column of the last byte of the character that holds byte byte_column
// (1-based) of the line: the cells up to and including that character. Columns past the end
// of the line count one cell each; 0 and below are returned unchanged.
int32_t display_column_through_byte(text_span line, int32_t byte_column,
                                    const char_column_policy& policy);
char_display_policy make_char_policy(const source_print_policy& policy,
                                     const ranged_location& richloc);
int get_line_bytes_without_trailing_whitespace(const char* line, int length);
bool compatible_locations_p(line_table_record* set, location_t a, location_t b);
int32_t escape_as_unicode_width(uint32_t code_point);
int32_t escape_as_bytes_width(uint32_t code_point);

// Offers loc as an extra range of richloc; when it can be shown in the same quote it is
// added (without caret, with the label) and the answer is true.
bool add_location_if_nearby(const context& ctx, ranged_location* richloc, location_t loc,
                            bool restrict_to_current_spans, const range_label* label);
bool add_location_if_nearby(const source_print_policy& policy, ranged_location* richloc,
                            location_t loc, bool restrict_to_current_spans,
                            const range_label* label);

} // namespace diagnostics
