// Painting and printing the canvas.
#include "libpp/text-art/canvas.h"

#include <cstdio>
#include <cstring>

#include "libpp/pretty-print/color.h"
#include "libutil/check.h"

namespace text_art {

// Keeps a grid of styled characters and prints it row by row through a pretty printer. Cells start
// as spaces, and painting goes through one bounds-checked index function, so drawing outside the
// grid fails a check instead of being clipped. Printing emits style changes only where the style
// differs and trims the blanks at the end of each row.
void canvas_init(canvas* c, canvas_size size, style_registry* registry) {
  KOB_CHECK(size.w >= 0 && size.h >= 0);
  c->size = size;
  c->cells.assign(static_cast<size_t>(size.w) * static_cast<size_t>(size.h), styled_unichar(' '));
  c->registry = registry;
}

// Cells are stored row by row: at width 10, x = 3 and y = 2 give 23. Without the check on x, a
// column past the edge would land in the next row.
int32_t get_idx(int32_t width, int32_t height, int32_t x, int32_t y) {
  KOB_CHECK(x >= 0 && x < width);
  KOB_CHECK(y >= 0 && y < height);
  return x + width * y;
}

void canvas_paint(canvas* c, int32_t x, int32_t y, const styled_unichar& cell) {
  c->cells[static_cast<size_t>(get_idx(c->size.w, c->size.h, x, y))] = cell;
}

void canvas_fill(canvas* c, canvas_rect rect, const styled_unichar& cell) {
  for (int32_t y = rect.y; y < rect.y + rect.h; ++y)
    for (int32_t x = rect.x; x < rect.x + rect.w; ++x)
      canvas_paint(c, x, y, cell);
}

void canvas_debug_fill(canvas* c) {
  canvas_fill(c, {0, 0, c->size.w, c->size.h}, styled_unichar('*'));
}

void canvas_paint_text(canvas* c, int32_t x, int32_t y, const styled_text& text) {
  for (const styled_unichar& ch : text.chars) {
    canvas_paint(c, x, y, ch);
    // The cell to the right of a double-width character is left as it was; canvas_print skips it.
    x += double_width_p(ch) ? 2 : 1;
  }
}

namespace {

const styled_unichar& cell_at(const canvas* c, int32_t x, int32_t y) {
  return c->cells[static_cast<size_t>(get_idx(c->size.w, c->size.h, x, y))];
}

} // namespace

int32_t canvas_last_used_column(const canvas* c, int32_t y) {
  for (int32_t x = c->size.w - 1; x >= 0; --x) {
    const styled_unichar& cell = cell_at(c, x, y);
    // A styled space counts as used, since its style may be visible. A row of plain spaces gives
    // -1.
    if (cell.get_code() != ' ' || cell.get_style_id() != plain_style_id)
      return x;
  }
  return -1;
}

void canvas_print(const canvas* c, pretty_printer* pp, const char* line_prefix) {
  for (int32_t y = 0; y < c->size.h; ++y) {
    if (line_prefix)
      pp_append_string(pp, line_prefix);
    // Each row is built in its own printer, so that trimming cannot eat into line_prefix or
    // earlier rows.
    pretty_printer row(0);
    row.m_show_color = pp->m_show_color;
    row.m_url_format = pp->m_url_format;
    style_id current = plain_style_id;
    int32_t last = canvas_last_used_column(c, y);
    for (int32_t x = 0; x <= last; ++x) {
      if (x > 0 && double_width_p(cell_at(c, x - 1, y)))
        continue;
      const styled_unichar& cell = cell_at(c, x, y);
      if (cell.get_style_id() != current) {
        print_any_style_changes(c->registry, &row, current, cell.get_style_id());
        current = cell.get_style_id();
      }
      pp_append_unicode(&row, cell.get_code());
      if (cell.emoji_variant_p())
        pp_append_unicode(&row, 0xfe0f);
    }
    // Returns to the plain style, so that no style runs on into the newline or the next prefix.
    print_any_style_changes(c->registry, &row, current, plain_style_id);
    const char* text = pp_get_formatted_text(&row);
    size_t length = strlen(text);
    // Styled spaces can still leave blanks at the end when no escape sequence follows them.
    while (length > 0 && text[length - 1] == ' ')
      --length;
    pp_append_range(pp, text, text + length);
    pp_append_newline(pp);
  }
}

void canvas_debug_print(const canvas* c, bool styled) {
  pretty_printer pp(0);
  if (styled) {
    pp.m_show_color = true;
    pp.m_url_format = determine_url_format(color_mode_auto);
  }
  canvas_print(c, &pp, nullptr);
  fprintf(stderr, "%s\n", pp_get_formatted_text(&pp));
}

} // namespace text_art
