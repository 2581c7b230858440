// Themes of the text art: which character draws each kind of cell (lines, corners, arrows,
// the frames of event paths, the edges of control-flow links) and each junction of line
// directions, for the ASCII, Unicode and emoji character sets.
#pragma once

#include <cstdint>

#include "libpp/text-art/canvas.h"
#include "libpp/text-art/types.h"

namespace text_art {

// Line directions of a junction.
enum direction_bits : unsigned {
  direction_up = 1,
  direction_down = 2,
  direction_left = 4,
  direction_right = 8,
};

enum class cell_kind : int32_t {
  scale_left_edge = 0,
  scale_line = 1,
  scale_inner_edge = 2,
  scale_label_below = 3,
  scale_label_above = 4,
  scale_label_link = 5,
  scale_right_edge = 6,
  box_horizontal = 7,
  box_vertical = 8,
  box_top_left = 9,
  box_top_right = 10,
  box_bottom_left = 11,
  box_bottom_right = 12,
  up_arrow_head = 13,
  up_arrow_shaft = 14,
  down_arrow_head = 15,
  down_arrow_shaft = 16,
  call_turn = 17, // entering a stack frame
  call_line = 18,
  call_head = 19,
  depth_bar = 20,
  return_head = 21, // returning from stack frames
  return_line = 22,
  return_turn = 23,
  flow_rightward = 24, // control-flow edges of event links
  flow_right_down = 25,
  flow_downward = 26,
  flow_down_left = 27,
  flow_leftward = 28,
  flow_left_down = 29,
  flow_down_right = 30,
  branch_middle = 31,
  branch_last = 32,
  branch_horizontal = 33,
  branch_vertical = 34,
};

class theme {
public:
  virtual ~theme() = default;
  virtual bool is_unicode() const = 0;
  virtual bool uses_emoji() const = 0;
  // The character joining lines in the given directions, in the plain style.
  virtual styled_unichar junction_cell(unsigned directions) const = 0;
  // The character of a cell kind; a kind outside the enumeration is a consistency check.
  virtual uint32_t get_cppchar(cell_kind kind) const = 0;

  // The character of a cell kind in the given style.
  styled_unichar get_cell(cell_kind kind, style_id id) const {
    return styled_unichar(get_cppchar(kind), false, id);
  }
};

class ascii_theme : public theme {
public:
  bool is_unicode() const override { return false; }
  bool uses_emoji() const override { return false; }
  styled_unichar junction_cell(unsigned directions) const override;
  uint32_t get_cppchar(cell_kind kind) const override;
};

class unicode_theme : public theme {
public:
  bool is_unicode() const override { return true; }
  bool uses_emoji() const override { return false; }
  styled_unichar junction_cell(unsigned directions) const override;
  uint32_t get_cppchar(cell_kind kind) const override;
};

class emoji_theme : public unicode_theme {
public:
  bool uses_emoji() const override { return true; }
};

// A vertical arrow in column x over rows [start_y, next_y): downward, shafts from the top
// and the head on the last row; upward, the head on the top row and shafts below it.
void theme_paint_vertical_arrow(const theme& t, canvas* c, int32_t x, int32_t start_y,
                                int32_t next_y, bool downward, style_id id);

} // namespace text_art
