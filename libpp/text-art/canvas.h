// The canvas of the text art: a fixed grid of styled characters, painted by diagrams and
// printed row by row with the style changes between cells as escape sequences. Rows never
// end in blanks, and every row ends in the plain style.
#pragma once

#include <cstdint>
#include <vector>

#include "libpp/pretty-print/pretty_print.h"
#include "libpp/text-art/types.h"

namespace text_art {

struct canvas_size {
  int32_t w;
  int32_t h;
};

struct canvas_rect {
  int32_t x;
  int32_t y;
  int32_t w;
  int32_t h;
};

struct canvas {
  canvas_size size;
  std::vector<styled_unichar> cells; // row-major: the cell of (x, y) is at x + w * y
  style_registry* registry;          // not owned; must outlive the canvas
};

// Every cell a space in the plain style.
void canvas_init(canvas* c, canvas_size size, style_registry* registry);
// x + width * y; the coordinates must lie inside (consistency check).
int32_t get_idx(int32_t width, int32_t height, int32_t x, int32_t y);
void canvas_paint(canvas* c, int32_t x, int32_t y, const styled_unichar& cell);
void canvas_fill(canvas* c, canvas_rect rect, const styled_unichar& cell);
void canvas_debug_fill(canvas* c);
// Paints from column x to the right on row y; a double-width character covers two cells
// and leaves the second unpainted.
void canvas_paint_text(canvas* c, int32_t x, int32_t y, const styled_text& text);
// The rightmost column of row y that is not a plain space, or -1.
int32_t canvas_last_used_column(const canvas* c, int32_t y);
// Writes every row, each after the line prefix when one is given, to the printer.
void canvas_print(const canvas* c, pretty_printer* pp, const char* line_prefix = nullptr);
// The canvas on standard error, styled (colour on, hyperlinks as the terminal allows) or
// plain; for use from a debugger.
void canvas_debug_print(const canvas* c, bool styled);

} // namespace text_art
