// Tests of the canvas and the themes: printed rows compared with small golden texts.
#include "libpp/text-art/canvas.h"

#include <gtest/gtest.h>

#include <string>

#include "libpp/display_width.h"
#include "libpp/text-art/theme.h"

namespace text_art {
namespace {

// Paints small canvases and compares the printed rows with exact strings, so blank trimming,
// escape sequences and theme characters are pinned byte by byte. The fixture owns a registry that
// SetUp resets, and the canvases of a test point to it, so the style ids painted must come from
// that same registry. Its print helper runs a canvas through a fresh printer, while draw builds
// one fixed scene that the themes are compared on. The last test looks at theme tables directly,
// without a canvas.
class CanvasTest : public ::testing::Test {
protected:
  void SetUp() override { style_registry_init(&registry_); }

  // Colour is a parameter but hyperlinks are always on, ended by BEL, so an expected text for a
  // linked cell has link sequences even when show_color is false. The result is copied into a
  // string before the local printer goes away.
  std::string print(const canvas& c, bool show_color = false, const char* prefix = nullptr) {
    pretty_printer pp(0);
    pp.m_show_color = show_color;
    pp.m_url_format = url_format_bel;
    canvas_print(&c, &pp, prefix);
    return pp_get_formatted_text(&pp);
  }

  style_registry registry_;
};

TEST_F(CanvasTest, BlankRowsAndTrailingBlanks) {
  canvas c;
  canvas_init(&c, {5, 3}, &registry_);
  // Only the middle row has ink. The blank rows print as bare newlines, yet with a prefix they
  // still print it whole, including its own trailing space.
  canvas_paint(&c, 1, 1, styled_unichar('a'));
  EXPECT_EQ(print(c), "\n a\n\n");
  EXPECT_EQ(print(c, false, "| "), "| \n|  a\n| \n");
  EXPECT_EQ(canvas_last_used_column(&c, 0), -1);
  EXPECT_EQ(canvas_last_used_column(&c, 1), 1);

  // A styled space counts as used; it ends in the plain style, so it is kept.
  style underlined;
  underlined.underscore = true;
  style_id id = style_registry_get_or_create_id(&registry_, underlined);
  canvas_paint(&c, 3, 1, styled_unichar(' ', false, id));
  EXPECT_EQ(canvas_last_used_column(&c, 1), 3);
  // Column 2 is a plain space, printed because column 3 counts as used. The underlined space then
  // starts with a reset and 04, and the row returns to plain with another reset before the
  // newline.
  EXPECT_EQ(print(c, true), "\n a \033[00;04m\033[K \033[00m\033[K\n\n");
  EXPECT_EQ(print(c, false), "\n a\n\n"); // without colour the space is a trailing blank
}

TEST_F(CanvasTest, StyledCellWithColour) {
  canvas c;
  canvas_init(&c, {10, 1}, &registry_);
  styled_text red = styled_text_from_utf8(&registry_, "\033[31mx");
  canvas_paint_text(&c, 3, 0, red);
  // Red has no bold, underline or blink, so neither change needs the 00 code: the way in is 31
  // alone and the way back is an empty list, which terminals read as a reset.
  EXPECT_EQ(print(c, true), "   \033[31m\033[Kx\033[m\033[K\n");
  EXPECT_EQ(print(c, false), "   x\n");
}

TEST_F(CanvasTest, HyperlinksAndEmoji) {
  canvas c;
  canvas_init(&c, {6, 1}, &registry_);
  canvas_paint_text(
      &c, 0, 0,
      styled_text_from_utf8(&registry_, "\033]8;;U\aab\033]8;;\a\xe2\x9d\xa4\xef\xb8\x8f"));
  // Colour is off, yet the link is written, since the two are switched separately. The heart is
  // one cell whose emoji variant is printed as U+FE0F after it.
  EXPECT_EQ(print(c, false), "\033]8;;U\aab\033]8;;\a\xe2\x9d\xa4\xef\xb8\x8f\n");
}

TEST_F(CanvasTest, DoubleWidthCoversNextCell) {
  canvas c;
  canvas_init(&c, {4, 1}, &registry_);
  canvas_paint(&c, 1, 0, styled_unichar('Z'));
  // U+4E00 takes columns 0 and 1, so the b lands in column 2. The literal is split because a b
  // right after \x80 would be read as another hex digit.
  canvas_paint_text(&c, 0, 0,
                    styled_text_from_utf8(&registry_, "\xe4\xb8\x80"
                                                      "b"));
  EXPECT_EQ(c.cells[1].get_code(), 'Z'); // not painted over...
  EXPECT_EQ(c.cells[2].get_code(), 'b');
  EXPECT_EQ(print(c), "\xe4\xb8\x80"
                      "b\n"); // ...and not printed
}

TEST_F(CanvasTest, FillAndBounds) {
  canvas c;
  canvas_init(&c, {3, 2}, &registry_);
  canvas_debug_fill(&c);
  // The rectangle starts at x 1, y 0 and is 2 wide and 1 high, so it replaces two stars of the
  // first row.
  canvas_fill(&c, {1, 0, 2, 1}, styled_unichar('.'));
  EXPECT_EQ(print(c), "*..\n***\n");
  EXPECT_EQ(get_idx(3, 2, 2, 1), 5);
  // With width 3, x = 3 on row 0 would compute index 3, which is the valid cell (0, 1). Checking
  // the coordinates rather than the index is what catches this. The empty pattern accepts whatever
  // message the check prints.
  EXPECT_DEATH(canvas_paint(&c, 3, 0, styled_unichar('x')), "");
  EXPECT_DEATH(canvas_paint(&c, 0, -1, styled_unichar('x')), "");
}

// A framed label, a junction row and arrows in both directions, drawn with a theme.
std::string draw(const theme& t, style_registry* registry) {
  canvas c;
  canvas_init(&c, {7, 6}, registry);
  canvas_paint(&c, 0, 0, t.get_cell(cell_kind::box_top_left, 0));
  canvas_paint(&c, 6, 0, t.get_cell(cell_kind::box_top_right, 0));
  canvas_paint(&c, 0, 2, t.get_cell(cell_kind::box_bottom_left, 0));
  canvas_paint(&c, 6, 2, t.get_cell(cell_kind::box_bottom_right, 0));
  for (int x = 1; x < 6; ++x) {
    canvas_paint(&c, x, 0, t.get_cell(cell_kind::box_horizontal, 0));
    canvas_paint(&c, x, 2, t.get_cell(cell_kind::box_horizontal, 0));
  }
  canvas_paint(&c, 0, 1, t.get_cell(cell_kind::box_vertical, 0));
  canvas_paint(&c, 6, 1, t.get_cell(cell_kind::box_vertical, 0));
  canvas_paint_text(&c, 2, 1, styled_text_from_utf8(registry, "hi"));
  // Must come after the loop above, which has already painted a plain horizontal line in this
  // cell.
  canvas_paint(&c, 3, 2, t.junction_cell(direction_left | direction_right | direction_down));
  // Rows 3 to 5 are covered, the end row 6 being excluded. With true the head is at the bottom,
  // with false at the top, as the golden texts show.
  theme_paint_vertical_arrow(t, &c, 3, 3, 6, true, 0);
  theme_paint_vertical_arrow(t, &c, 5, 3, 6, false, 0);
  canvas_paint(&c, 0, 5, t.get_cell(cell_kind::branch_last, 0));
  pretty_printer pp(0);
  canvas_print(&c, &pp, nullptr);
  return pp_get_formatted_text(&pp);
}

TEST_F(CanvasTest, ThemesDrawBoxes) {
  ascii_theme ascii;
  unicode_theme unicode;
  emoji_theme emoji;
  EXPECT_EQ(draw(ascii, &registry_), "+-----+\n"
                                     "| hi  |\n"
                                     "+--+--+\n"
                                     "   | ^\n"
                                     "   | |\n"
                                     "`  v |\n");
  const char* unicode_golden = "╭─────╮\n"
                               "│ hi  │\n"
                               "╰──┬──╯\n"
                               "   │ ^\n"
                               "   │ │\n"
                               "╰  v │\n";
  EXPECT_EQ(draw(unicode, &registry_), unicode_golden);
  // The emoji theme draws this scene with the same characters as the unicode theme; uses_emoji
  // below tells them apart.
  EXPECT_EQ(draw(emoji, &registry_), unicode_golden);
  EXPECT_FALSE(ascii.is_unicode());
  EXPECT_TRUE(unicode.is_unicode());
  EXPECT_FALSE(unicode.uses_emoji());
  EXPECT_TRUE(emoji.is_unicode());
  EXPECT_TRUE(emoji.uses_emoji());
}

TEST(Theme, CellsAndJunctions) {
  ascii_theme ascii;
  unicode_theme unicode;
  struct Case {
    unsigned directions;
    uint32_t ascii;
    uint32_t unicode;
  };
  // The directions are bits combined with or. ASCII has just a plus for corners and crossings,
  // while straight lines keep their own characters; with no direction it gives a space.
  const Case cases[] = {
      {direction_up | direction_right, '+', 0x2514},
      {direction_up | direction_down, '|', 0x2502},
      {direction_left | direction_right, '-', 0x2500},
      {direction_down | direction_right, '+', 0x250c},
      {direction_up | direction_down | direction_left | direction_right, '+', 0x253c},
      {0, ' ', box_drawing_char(0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.directions);
    EXPECT_EQ(ascii.junction_cell(c.directions).get_code(), c.ascii);
    EXPECT_EQ(unicode.junction_cell(c.directions).get_code(), c.unicode);
    EXPECT_EQ(unicode.junction_cell(c.directions).get_style_id(), plain_style_id);
  }
  // Spot checks of the table where the two sets differ most.
  EXPECT_EQ(ascii.get_cppchar(cell_kind::scale_line), uint32_t{'~'});
  EXPECT_EQ(unicode.get_cppchar(cell_kind::flow_left_down), 0x250cu);
  EXPECT_EQ(unicode.get_cppchar(cell_kind::return_head), uint32_t{'<'});
  EXPECT_EQ(ascii.get_cppchar(cell_kind::call_head), uint32_t{'>'});
  EXPECT_DEATH(ascii.get_cppchar(static_cast<cell_kind>(35)), "");
}

} // namespace
} // namespace text_art
