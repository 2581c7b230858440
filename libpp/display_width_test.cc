// Tests of display width: the walker, byte and display column mapping, and the generated
// width, printable and combining tables (their sizes and telling rows).
#include "libpp/display_width.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Eight-cell tabs, one cell for an undecodable byte, and the generated width table for the rest.
// It sits at namespace scope because a walker keeps a reference to its policy, so the policy has
// to outlive each walker built in the tests.
const char_column_policy plain{8, 1, codepoint_display_width};

TEST(display_column_advance, tab_advances_to_next_stop) {
  struct {
    std::string line;
    int tab_width;
  } cases[] = {
      {"\t", 8},         // at column 0: a full stop
      {"abcde\t", 3},    // at column 5
      {"abcdefgh\t", 8}, // at a multiple of the tab stop
  };
  for (const auto& c : cases) {
    cpp_display_width_computation dw(c.line.data(), c.line.size(), plain);
    // Stops one byte short of the end, so the next step is the tab and the columns before it are
    // already counted. For "abcde\t" five steps leave column 5, and 8 - 5 % 8 gives 3. Counting
    // bytes works here because each character before the tab is a single byte.
    while (dw.bytes_processed() + 1 < static_cast<int>(c.line.size()))
      dw.display_column_advance();
    decoded_char ch;
    EXPECT_EQ(dw.display_column_advance(&ch), c.tab_width) << c.line.size();
    EXPECT_TRUE(ch.valid);
    EXPECT_EQ(ch.ch, 0x09u);
    EXPECT_TRUE(dw.done());
  }
}

TEST(display_column_advance, undecodable_bytes_take_the_policy_width) {
  // A width of 4 cannot come from the width table, whose answers are 0, 1 or 2, so a result of 4
  // proves that the policy's width was used.
  const char_column_policy wide_bad{8, 4, codepoint_display_width};
  // FF can never start a UTF-8 sequence, while E2 82 is a three-byte sequence cut off after two
  // bytes. The second line must take two steps, 8 cells in all, because a failed decode consumes
  // one byte and not the whole fragment.
  for (std::string line : {std::string("\xFF"), std::string("\xE2\x82")}) {
    cpp_display_width_computation dw(line.data(), line.size(), wide_bad);
    int steps = 0;
    while (!dw.done()) {
      decoded_char ch;
      // Taken before the step, since the step moves bytes_processed().
      const char* before = line.data() + dw.bytes_processed();
      EXPECT_EQ(dw.display_column_advance(&ch), 4);
      EXPECT_FALSE(ch.valid);
      EXPECT_EQ(reinterpret_cast<const char*>(ch.start_byte), before);
      EXPECT_EQ(ch.next_byte, ch.start_byte + 1);
      steps++;
    }
    EXPECT_EQ(steps, static_cast<int>(line.size()));
    EXPECT_EQ(dw.display_cols_processed(), 4 * steps);
  }
}

TEST(display_column_advance, decoded_char_of_a_wide_character) {
  std::string line = "\xE4\xB8\x80x"; // U+4E00, then x
  cpp_display_width_computation dw(line.data(), line.size(), plain);
  decoded_char ch;
  EXPECT_EQ(dw.display_column_advance(&ch), 2);
  EXPECT_TRUE(ch.valid);
  EXPECT_EQ(ch.ch, 0x4E00u);
  // The three bytes are one step, so next_byte already points at the x that is still to be read.
  EXPECT_EQ(ch.next_byte - ch.start_byte, 3);
  EXPECT_EQ(dw.bytes_processed(), 3);
}

TEST(display_width_advance_columns, may_overshoot) {
  std::string line = "\xE4\xB8\x80x";
  cpp_display_width_computation dw(line.data(), line.size(), plain);
  // The target is checked only between steps: a two-cell character is consumed whole even when one
  // cell was asked for.
  EXPECT_EQ(dw.display_width_advance_columns(1), 2);
  // The answer counts the cells of this call alone, not the running total, so the x gives 1
  // although 3 cells have passed.
  EXPECT_EQ(dw.display_width_advance_columns(5), 1); // run exhausted
  EXPECT_TRUE(dw.done());
}

TEST(byte_to_display_column, cases) {
  const char_column_policy bad5{8, 5, codepoint_display_width};
  // In "a\tb" the a takes 1 cell, the tab 7 and the b 1, which gives 9 for byte column 3. The last
  // row has 4 bytes and asks for column 6: the bytes take 3 cells and the 2 columns past the end
  // add one each, giving 5.
  struct {
    std::string line;
    int byte_column;
    int display_column;
    const char_column_policy* policy;
  } cases[] = {
      {"a\tb", 3, 9, &plain},
      {"a\tb", 2, 8, &plain},
      {"a\tb", 0, 0, &plain},
      {"\xC3\xA9", 2, 1, &plain},
      {"\xC3\xA9", 1, 5, &bad5}, // cut inside the character: an
                                 // undecoded byte
      {"abcd", 10, 10, &plain},  // past the end: one cell per column
      {"\xE4\xB8\x80", 3, 2, &plain},
      {"\xE4\xB8\x80z", 6, 5, &plain},
  };
  for (const auto& c : cases)
    EXPECT_EQ(byte_to_display_column(c.line.data(), static_cast<int>(c.line.size()), c.byte_column,
                                     *c.policy),
              c.display_column)
        << c.line << " @" << c.byte_column;
}

TEST(display_to_byte_column, cases) {
  // For "a\tb" and display column 5 the walk counts 1, then 8, and stops after 2 bytes. An empty
  // line has no cells to count, so all 3 missing cells become bytes.
  struct {
    std::string line;
    int display_column;
    int byte_column;
  } cases[] = {
      {"a\tb", 9, 3},   {"a\tb", 5, 2},         // inside the tab: the tab's end
      {"a\tb", 0, 0},   {"\xE4\xB8\x80", 1, 3}, // inside a wide character: its end
      {"abcd", 10, 10}, {"", 3, 3},
  };
  for (const auto& c : cases)
    EXPECT_EQ(display_to_byte_column(c.line.data(), static_cast<int>(c.line.size()),
                                     c.display_column, plain),
              c.byte_column)
        << c.line << " @" << c.display_column;
}

TEST(codepoint_display_width, telling_rows) {
  // Neighbours such as 0x036F and 0x0370 sit on either side of a change in width and catch a
  // search that is off by one. The values above 0x10FFFF fall past the last row and must answer 1.
  struct {
    uint32_t cp;
    int width;
  } cases[] = {
      {0x0000, 1},   {0x00AD, 1},     {0x02FF, 1},     {0x0300, 0},  {0x036F, 0},  {0x0370, 1},
      {0x0600, 1},   {0x0605, 1},     {0x06DD, 1},     {0x070F, 1},  {0x0890, 1},  {0x08E2, 1},
      {0x1100, 2},   {0x115F, 2},     {0x1160, 0},     {0x11FF, 0},  {0x200B, 0},  {0x200E, 0},
      {0x202A, 0},   {0x2060, 0},     {0x3099, 0},     {0x309A, 0},  {0x4E00, 2},  {0xFE0F, 0},
      {0xFEFF, 0},   {0xFF01, 2},     {0xFF61, 1},     {0xFFF9, 1},  {0x13430, 1}, {0x1F300, 2},
      {0x1F600, 2},  {0x2FFFE, 1},    {0x2FFFF, 1},    {0x33479, 2}, {0x3FFFD, 1}, {0xE0001, 0},
      {0xE0020, 0},  {0xE007F, 0},    {0xE0100, 0},    {0xE01EF, 0}, {0xE01F0, 1}, {0x10FFFF, 1},
      {0x110000, 1}, {0x7FFFFFFF, 1}, {0xFFFFFFFF, 1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(codepoint_display_width(c.cp), c.width) << std::hex << c.cp;
}

TEST(range_tables, sizes) {
  // Regenerating the tables from other data can change these counts, which then have to be updated
  // here together with the tables.
  EXPECT_EQ(width_table_row_count(), 1003u);
  EXPECT_EQ(printable_table_row_count(), 1335u);
  EXPECT_EQ(combining_table_row_count(), 357u);
}

TEST(is_printable_codepoint, telling_rows) {
  // 0x0000 is answered from the first row, which lookup_flag tests before it searches; 0x110000
  // lies past the last row and must be false.
  struct {
    uint32_t cp;
    bool printable;
  } cases[] = {
      {0x0000, false}, {0x001F, false},   {0x0020, true},    {0x007E, true},    {0x007F, false},
      {0x009F, false}, {0x00A0, true},    {0x00AC, true},    {0x00AD, false},   {0x2028, true},
      {0x2029, true},  {0x200B, false},   {0xD800, false},   {0xE000, false},   {0x30000, false},
      {0xE0100, true}, {0x10FFFE, false}, {0x10FFFF, false}, {0x110000, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(is_printable_codepoint(c.cp), c.printable) << std::hex << c.cp;
}

TEST(is_combining_codepoint, telling_rows) {
  // 0x034F is a single non-combining code point between two combining ones, so the search has to
  // tell apart rows that are one value wide.
  struct {
    uint32_t cp;
    bool combining;
  } cases[] = {
      {0x0041, false}, {0x0300, true},    {0x034E, true},    {0x034F, false},
      {0x0350, true},  {0x036F, true},    {0x0483, true},    {0x0487, true},
      {0x0488, false}, {0x10FFFE, false}, {0x110000, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(is_combining_codepoint(c.cp), c.combining) << std::hex << c.cp;
}

TEST(box_drawing_char, all_directions) {
  const uint32_t expected[16] = {0x0020, 0x2575, 0x2577, 0x2502, 0x2574, 0x2518, 0x2510, 0x2524,
                                 0x2576, 0x2514, 0x250C, 0x251C, 0x2500, 0x2534, 0x252C, 0x253C};
  for (unsigned bits = 0; bits < 16; bits++)
    EXPECT_EQ(box_drawing_char(bits), expected[bits]) << bits;
  EXPECT_EQ(box_drawing_char(16 | 1), 0x2575u); // only the low four bits count
}

TEST(cpp_display_width_computation_death, bad_policy_is_a_failed_check) {
  const char_column_policy zero_tab{0, 1, codepoint_display_width};
  const char_column_policy no_callback{8, 1, nullptr};
  // The second argument is a pattern looked for in what the dying process prints, so the failed
  // check has to name the constructor. The statement runs in a child process, which lets the
  // second case run after the first.
  EXPECT_DEATH(cpp_display_width_computation("a", 1, zero_tab), "cpp_display_width_computation");
  EXPECT_DEATH(cpp_display_width_computation("a", 1, no_callback), "cpp_display_width_computation");
}

} // namespace
