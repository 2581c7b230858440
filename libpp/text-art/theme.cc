// The characters of the ASCII and Unicode themes.
#include "libpp/text-art/theme.h"

#include "libpp/display_width.h"
#include "libutil/check.h"

namespace text_art {

namespace {

// Turns cell kinds and line junctions into characters and paints vertical arrows with them. Both
// themes read one table through lookup and differ in the column they take. Junctions bypass the
// table: the ASCII theme chooses from the direction bits, the Unicode theme asks box_drawing_char.
// The arrow painter goes through theme::get_cell, so it works with either theme.
struct cell_chars {
  uint32_t unicode;
  uint32_t ascii;
};

// Indexed by cell_kind.
constexpr cell_chars cell_table[] = {
    {0x251c, '|'}, {0x2500, '~'}, {0x253c, '|'}, {0x252c, '+'}, {0x2534, '+'}, // scale
    {0x2502, '|'}, {0x2524, '|'},                                              //
    {0x2500, '-'}, {0x2502, '|'}, {0x256d, '+'}, {0x256e, '+'}, {0x2570, '+'}, // box
    {0x256f, '+'},                                                             //
    {'^', '^'},    {0x2502, '|'}, {'v', 'v'},    {0x2502, '|'},                // arrows
    {0x2514, '+'}, {0x2500, '-'}, {'>', '>'},                                  // call
    {0x2502, '|'},                                                             // depth
    {'<', '<'},    {0x2500, '-'}, {0x2518, '+'},                               // return
    {0x2500, '-'}, {0x2510, '+'}, {0x2502, '|'}, {0x2518, '+'}, {0x2500, '-'}, // flow
    {0x250c, '+'}, {0x2514, '+'},                                              //
    {0x251c, '+'}, {0x2570, '`'}, {0x2500, '-'}, {0x2502, '|'},                // branch
};
// Rows match cell_kind by position alone, 0 to 34, so a new kind needs its row, this count and the
// bound in lookup changed together.
static_assert(sizeof cell_table / sizeof cell_table[0] == 35);

const cell_chars& lookup(cell_kind kind) {
  auto index = static_cast<int32_t>(kind);
  KOB_CHECK(index >= 0 && index < 35);
  return cell_table[index];
}

} // namespace

// The bits are compared as a whole: 1|2 gives '|' and 4|8 gives '-', while a corner such as 1|4 or
// a lone direction keeps '+'.
styled_unichar ascii_theme::junction_cell(unsigned directions) const {
  uint32_t c = '+';
  if (directions == (direction_up | direction_down))
    c = '|';
  else if (directions == (direction_left | direction_right))
    c = '-';
  else if (directions == 0)
    c = ' ';
  return styled_unichar(c);
}

uint32_t ascii_theme::get_cppchar(cell_kind kind) const {
  return lookup(kind).ascii;
}

styled_unichar unicode_theme::junction_cell(unsigned directions) const {
  return styled_unichar(box_drawing_char(directions));
}

uint32_t unicode_theme::get_cppchar(cell_kind kind) const {
  return lookup(kind).unicode;
}

void theme_paint_vertical_arrow(const theme& t, canvas* c, int32_t x, int32_t start_y,
                                int32_t next_y, bool downward, style_id id) {
  // A styled_unichar keeps its style id in the seven bits above bit 24, so 128 would be shifted
  // out.
  KOB_CHECK(id < 128);
  // An empty range would otherwise still get a head, in a row outside it.
  if (start_y >= next_y)
    return;
  if (downward) {
    // Rows [2, 5) get shafts at 2 and 3 and the head at 4; a single row gets just the head.
    for (int32_t y = start_y; y < next_y - 1; ++y)
      canvas_paint(c, x, y, t.get_cell(cell_kind::down_arrow_shaft, id));
    canvas_paint(c, x, next_y - 1, t.get_cell(cell_kind::down_arrow_head, id));
  } else {
    for (int32_t y = next_y - 1; y > start_y; --y)
      canvas_paint(c, x, y, t.get_cell(cell_kind::up_arrow_shaft, id));
    canvas_paint(c, x, start_y, t.get_cell(cell_kind::up_arrow_head, id));
  }
}

} // namespace text_art
