// The walk over a source_layout shared by the text and the XHTML forms of a source quote.
// Every decision about what goes where (ruler, span headings, source lines, carets, label
// lines and event links, fix-it lines, column movement) is made once, in
// walk_source_layout; a quote_writer only says how a piece is written: into a pretty
// printer with terminal colours, or as table rows and cells of an XML printer.
#pragma once

#include "diagnostics/source_layout.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace diagnostics {

class quote_writer {
public:
  virtual ~quote_writer() = default;

  // Around the whole quote, the ruler rows, each line span and each source row with its
  // annotation lines.
  virtual void begin_quote() = 0;
  virtual void end_quote() = 0;
  virtual void begin_ruler() {}
  virtual void end_ruler() {}
  // Between two line spans when line numbers are shown.
  virtual void span_gap(int32_t linenum_width) = 0;
  virtual void begin_span() {}
  virtual void end_span() {}
  // The heading of a span when line numbers are not shown.
  virtual void span_heading(const source_print_policy& policy, const expanded_location& where) = 0;
  virtual void begin_row_group() {}
  virtual void end_row_group() {}

  // One printed line: row start, optional gutter, the leftmost column, the content.
  virtual void start_row() = 0;
  // The line-number gutter: chars written one by one, then the number when given.
  virtual void gutter(const std::string& chars, const char* number) = 0;
  virtual void begin_left_margin() {}
  virtual void end_left_margin() {}
  virtual void begin_content(const char* content_class) = 0;
  virtual void end_line() = 0;
  // Whether a started line must always be ended; the text form may leave a fix-it line
  // that printed nothing open.
  virtual bool closes_every_line() const = 0;

  // Content.
  virtual void add_char(char c) = 0;
  // Characters written one by one (the text form wraps per character).
  virtual void add_chars(const std::string& chars) = 0;
  virtual void add_spaces(int32_t count) = 0;
  virtual void add_string(const std::string& text) = 0;
  virtual void add_bytes(const char* data, size_t length) = 0;
  virtual void add_unicode(uint32_t code_point) = 0;
  virtual void add_source_char(const decoded_char& ch) = 0;
  // Display width of a label text; by default every character counts (the text form
  // gives terminal escapes no width).
  virtual size_t label_width(const char* text, const char_column_policy& policy);

  // Colours. The edge and fix-it colours end with end_color, a range colour (of a layout
  // range, by index) with end_range_color.
  virtual void begin_edge_color() {}
  virtual void begin_fixit_insert_color() {}
  virtual void begin_fixit_delete_color() {}
  virtual void end_color() {}
  virtual void begin_range_color(int32_t state_index, bool is_label_text) = 0;
  virtual void end_range_color() = 0;
  // Around the text of every printed label.
  virtual void begin_label() {}
  virtual void end_label() {}
};

// Display width of a text under a column policy.
int32_t text_display_width(const std::string& text, const char_column_policy& policy);

// Writes the quote of a layout through a writer and passes the event link on through
// effect_info (when given).
void walk_source_layout(const source_layout& layout, const source_print_policy& policy,
                        quote_writer& out, source_effect_info* effect_info);

} // namespace diagnostics
