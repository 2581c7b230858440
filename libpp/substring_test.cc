// Source text between locations, display columns, concatenation records and substring
// locations, over a small line table and a file cache holding buffered content.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "libpp/interpret.h"
#include "libpp/substring.h"
#include "libpp/test_support.h"

namespace {

// Columns are 1-based: line 1 holds a string from column 17 to 23, line 2 starts with
// three spaces, lines 3 and 4 hold a literal concatenated across the line break.
const char source[] = "const char *s = \"hello\";\n"
                      "   world;\n"
                      "  \"ab\"\n"
                      "  \"c\\x64\";\n"
                      "\tx\n";

// Checks that byte positions inside a string literal map back to the right source columns, that
// requests which cannot be answered give the expected reason, and that source text and display
// columns come out right. The fixture puts a small buffer in a file cache under the name s.c,
// builds a line table for it, installs that table as the global one and stores a grid of locations
// by line and column. Tests pick locations from the grid, call the library and compare the
// expanded result or the message. TearDown puts the earlier global table back.
int32_t width_one(uint32_t) {
  return 1;
}

class Substring : public ::testing::Test {
protected:
  void SetUp() override { set_up(nullptr); }

  // Shared by both fixtures, which differ just in the charset. The option is stored before
  // init_reader_converters runs, so that the converters are set up with it in force.
  void set_up(const char* narrow_charset) {
    if (narrow_charset)
      reader_.options.narrow_charset = narrow_charset;
    init_reader_converters(&reader_);
    file_cache_init(&cache_);
    add_buffered_content(&cache_, "s.c", source, strlen(source));
    line_table_init(&table_, BUILTINS_LOCATION);
    saved_ = line_table;
    line_table = &table_;
    linemap_add_ordinary_map(&table_, LC_ENTER, 0, "s.c", 1);
    // Rows 1 to 5 are filled and row 0 is not, so that indices match source lines. Column 0 is
    // stored as well, because the tests need a location without a real column.
    for (uint32_t line = 1; line <= 5; line++) {
      linemap_start_line(&table_, line, 80);
      for (uint32_t c = 0; c < 40; c++)
        loc_[line][c] = linemap_location_for_column(&table_, c);
    }
    // A second map gives a location whose file differs from that of every grid entry.
    linemap_add_ordinary_map(&table_, LC_ENTER, 0, "other.c", 1);
    linemap_start_line(&table_, 1, 80);
    other_file_ = linemap_location_for_column(&table_, 3);
  }

  void TearDown() override {
    line_table_release(&table_);
    // table_ dies with the fixture, so the global pointer must not keep its address after the
    // test.
    line_table = saved_;
    file_cache_release(&cache_);
    close_iconv_descriptors(&reader_);
  }

  location_t range(int line, int from, int to) {
    return make_range_location(&table_, loc_[line][from], loc_[line][from], loc_[line][to]);
  }

  // "caret:start-finish" as line.column of each.
  std::string describe(location_t where) {
    // Expansion goes through the global line_table, which is table_ while a test runs.
    auto at = [](location_t l, location_aspect a) {
      const expanded_location e = expand_location_1(line_table, l, a);
      return std::to_string(e.line) + "." + std::to_string(e.column);
    };
    return at(where, aspect_caret) + ":" + at(where, aspect_start) + "-" + at(where, aspect_finish);
  }

  // Returns null on success, with the location in *out, or else the reason for failure. The three
  // indices count bytes of the interpreted string from 0.
  const char* within(string_concat_db* db, location_t string_location, int caret, int start,
                     int end, location_t* out) {
    return get_location_within_string(&reader_, &cache_, db, string_location,
                                      cpp_token_kind::STRING, caret, start, end, out);
  }

  // Declared before reader_, because members are initialised in order of declaration and the
  // reference binds to what holder_ owns.
  scoped_processor holder_;
  cpp_processor& reader_ = *holder_;
  file_cache cache_;
  line_table_record table_;
  line_table_record* saved_ = nullptr;
  location_t loc_[6][40];
  location_t other_file_ = 0;
};

TEST_F(Substring, PlainStringCaretAndRange) {
  location_t out = 0;
  // The opening quote is in column 17, so byte i of the string is in column 18 + i: bytes 1 and 2
  // give columns 19 and 20.
  ASSERT_EQ(within(nullptr, range(1, 17, 23), 1, 1, 2, &out), nullptr);
  EXPECT_EQ(describe(out), "1.19:1.19-1.20"); // "el" of "hello", caret on the e
  // The terminator maps to the closing quote.
  ASSERT_EQ(within(nullptr, range(1, 17, 23), 5, 0, 5, &out), nullptr);
  EXPECT_EQ(describe(out), "1.23:1.18-1.23");
}

TEST_F(Substring, ConcatenationAcrossLines) {
  string_concat_db db;
  string_concat_db_init(&db);
  const location_t tokens[] = {range(3, 3, 6), range(4, 3, 9)};
  // The record is found by the first token alone; asking with the second token fails below.
  record_string_concatenation(&db, 2, tokens);
  int32_t count = 0;
  location_t* recorded = nullptr;
  ASSERT_TRUE(get_string_concatenation(&db, tokens[0], &count, &recorded));
  EXPECT_EQ(count, 2);
  EXPECT_EQ(recorded[1], tokens[1]);
  EXPECT_FALSE(get_string_concatenation(&db, tokens[1], &count, &recorded));

  // Bytes: a b c d NUL; d is the escape \x64 on line 4.
  location_t out = 0;
  ASSERT_EQ(within(&db, tokens[0], 0, 0, 3, &out), nullptr);
  EXPECT_EQ(describe(out), "3.4:3.4-4.8");
  // For a single escaped byte, caret and start fall on the backslash and finish on the last hex
  // digit.
  ASSERT_EQ(within(&db, tokens[0], 3, 3, 3, &out), nullptr);
  EXPECT_EQ(describe(out), "4.5:4.5-4.8");
}

TEST_F(Substring, Reasons) {
  location_t out = 0;
  const location_t hello = range(1, 17, 23);
  EXPECT_STREQ(within(nullptr, 0, 0, 0, 0, &out), "unknown location");
  // "hello" has valid indices 0 to 5, counting the terminator, so 6 is the first one too high.
  EXPECT_STREQ(within(nullptr, hello, 6, 0, 0, &out), "caret_idx out of range");
  EXPECT_STREQ(within(nullptr, hello, 0, -1, 0, &out), "start_idx out of range");
  EXPECT_STREQ(within(nullptr, hello, 0, 0, 6, &out), "end_idx out of range");
  EXPECT_STREQ(within(nullptr, range(1, 17, 16), 0, 0, 0, &out), "range endpoints are reversed");
  EXPECT_STREQ(within(nullptr, make_range_location(&table_, loc_[1][17], loc_[1][17], loc_[2][3]),
                      0, 0, 0, &out),
               "range endpoints are on different lines");
  EXPECT_STREQ(within(nullptr, range(1, 0, 3), 0, 0, 0, &out), "zero start column");
  EXPECT_STREQ(within(nullptr, range(2, 3, 30), 0, 0, 0, &out), "line is not wide enough");
  // Column 1 of line 1 is not a quote.
  EXPECT_STREQ(within(nullptr, range(1, 1, 5), 0, 0, 0, &out), "cpp_interpret_string_1 failed");
  // Put back to 2 afterwards, so that the next check reaches its own reason rather than this one.
  reader_.options.expansion_tracking = 0;
  EXPECT_STREQ(within(nullptr, hello, 0, 0, 0, &out), "track_macro_expansion != 2");
  reader_.options.expansion_tracking = 2;
  // Can stay set, since each test gets a fresh fixture and table_.
  table_.seen_line_directive = true;
  EXPECT_STREQ(within(nullptr, hello, 0, 0, 0, &out), "seen line directive");
}

class SubstringLatin1 : public Substring {
protected:
  // Replaces the base SetUp instead of calling it, so set_up runs once per test.
  void SetUp() override { set_up("ISO-8859-1"); }
};

// The same literal succeeds under the default charset in PlainStringCaretAndRange.
TEST_F(SubstringLatin1, NonUtf8ExecutionCharset) {
  location_t out = 0;
  EXPECT_STREQ(within(nullptr, range(1, 17, 23), 0, 0, 0, &out),
               "execution character set != source character set");
}

TEST_F(Substring, SourceTextBetween) {
  // Both ends are inclusive: columns 18 to 22 give the five letters of hello.
  struct {
    location_t start, end;
    const char* expected; // null: no text
  } cases[] = {
      {loc_[1][18], loc_[1][22], "hello"},
      // The next line's indentation becomes one space; no line terminator.
      {loc_[1][17], loc_[2][9], "\"hello\"; world;"},
      {loc_[3][3], loc_[4][10], "\"ab\" \"c\\x64\";"},
      {loc_[1][22], loc_[1][18], nullptr}, // reversed
      {loc_[2][3], loc_[1][3], nullptr},   // end line before start line
      {loc_[1][3], other_file_, nullptr},  // different files
      {loc_[1][0], loc_[1][3], nullptr},   // column 0
      {loc_[2][3], loc_[2][30], nullptr},  // past the end of the line
  };
  for (const auto& c : cases) {
    // The caller owns the returned text and frees it; free accepts the null of the failing cases.
    char* text = source_text_between(&cache_, c.start, c.end);
    if (c.expected == nullptr) {
      EXPECT_EQ(text, nullptr) << text;
    } else {
      ASSERT_NE(text, nullptr) << c.expected;
      EXPECT_STREQ(text, c.expected);
    }
    free(text);
  }
}

TEST_F(Substring, ComputeDisplayColumn) {
  const char_column_policy policy{8, 1, width_one};
  expanded_location where{"s.c", 5, 2, nullptr, false};
  // The tab takes display columns 1 to 8, so x, at byte column 2, is shown in column 9.
  EXPECT_EQ(compute_display_column(&cache_, where, policy), 9); // after the tab
  where.file = nullptr;
  EXPECT_EQ(compute_display_column(&cache_, where, policy), 2);
  where = {"s.c", 0, 2, nullptr, false};
  EXPECT_EQ(compute_display_column(&cache_, where, policy), 2);
}

} // namespace
