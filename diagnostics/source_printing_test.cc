// Unit tests of source quoting: the layout's spans, gutter and scrolling, and the printed
// quote (carets, labels, fix-it lines, escapes).
#include "diagnostics/source_layout.h"
#include "diagnostics/source_printing.h"
#include "libpp/input/file_cache.h"
#include "libpp/pretty-print/color.h"
#include "libpp/pretty-print/pretty_print.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

using namespace diagnostics;

namespace {

// Checks the text form of a quote, and the layout beneath it, mostly against exact expected
// values. A test loads its content into the fixture's s.c, builds a rich location and then
// inspects a source_layout or the printed text. load() has to come before at() and range(), which
// just read the locations it recorded. Expected lines start with one blank of left margin, so
// without a gutter or scrolling, column n is at offset n of the output line, counted from 0.
class fixed_label : public range_label {
public:
  explicit fixed_label(const char* text) : m_text(text) {}
  label_text get_text(unsigned) const override {
    return label_text{const_cast<char*>(m_text), false};
  }
  const label_effects* get_effects(unsigned) const override { return nullptr; }

private:
  const char* m_text;
};

// One buffered file "s.c" whose lines are mapped with columns up to 250.
class SourceQuote : public ::testing::Test {
public:
  // Public because the lambdas in FixitLines call it through a SourceQuote pointer from a derived
  // class, where protected access would not compile. Columns go from 0 to 250, with no bounds
  // check.
  location_t at(int line, int column) { return locs_[line][column]; }
  location_t range(int line, int caret, int start, int finish) {
    return make_range_location(&table_, at(line, caret), at(line, start), at(line, finish));
  }

protected:
  void SetUp() override {
    file_cache_init(&cache_);
    line_table_init(&table_, BUILTINS_LOCATION);
    line_table = &table_;
  }
  void TearDown() override {
    line_table_release(&table_);
    line_table = nullptr;
    file_cache_release(&cache_);
  }
  // The line count may be at most 20, since locs_ has 21 rows and row 0 is unused. Rows past the
  // count stay unset.
  void load(const std::string& content, int lines) {
    add_buffered_content(&cache_, "s.c", content.data(), content.size());
    linemap_add_ordinary_map(&table_, LC_ENTER, 0, "s.c", 1);
    for (int line = 1; line <= lines; ++line) {
      linemap_start_line(&table_, line, 300);
      for (uint32_t c = 0; c <= 250; ++c)
        locs_[line][c] = linemap_location_for_column(&table_, c);
    }
  }
  // Built anew at each call, so options set in the test body take effect in the next quote or
  // layout.
  source_print_policy policy() {
    column_policy columns;
    columns.m_settings.m_file_cache = &cache_;
    return source_print_policy{
        options_, columns, default_text_start_span, default_html_start_span, &cache_, 0, nullptr};
  }
  std::string quote(ranged_location* rl) {
    pretty_printer pp(0);
    print_source_lines_as_text(policy(), &pp, rl, kind_error);
    return pp_get_formatted_text(&pp);
  }

  file_cache cache_{};
  line_table_record table_{};
  location_t locs_[21][251];
  source_printing_options options_;
};

std::string lines(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i)
    text += "int v" + std::to_string(i) + " = " + std::to_string(i) + ";\n";
  return text;
}

TEST_F(SourceQuote, LineSpansGutterWidthAndGapLines) {
  load(lines(20), 20);
  struct {
    bool line_numbers;
    int second_line;
    size_t spans;
    int width;
  } cases[] = {{true, 12, 1, 2}, {false, 12, 2, 3}, {true, 13, 2, 3}, {false, 11, 1, 2}};
  for (const auto& c : cases) {
    options_.show_line_numbers = c.line_numbers;
    ranged_location rl;
    ranged_location_init(&rl, &table_, at(10, 5));
    ranged_location_add_range(&rl, at(c.second_line, 5), show_range_without_caret);
    source_layout layout(policy(), &rl);
    EXPECT_EQ(layout.m_line_spans.size(), c.spans) << c.line_numbers << c.second_line;
    EXPECT_EQ(layout.m_linenum_width, c.width) << c.line_numbers << c.second_line;
    ranged_location_release(&rl);
  }
}

TEST_F(SourceQuote, QuoteWithLineNumbersPrintsTheGapLine) {
  load(lines(12), 12);
  options_.show_line_numbers = true;
  ranged_location rl;
  ranged_location_init(&rl, &table_, range(10, 5, 5, 7));
  ranged_location_add_range(&rl, range(12, 5, 5, 7), show_range_without_caret);
  EXPECT_EQ(quote(&rl), "10 | int v10 = 10;\n   |     ^~~\n11 | int v11 = 11;\n"
                        "12 | int v12 = 12;\n   |     ~~~\n");
  ranged_location_release(&rl);
}

TEST_F(SourceQuote, DowngradedAndDroppedRanges) {
  load(lines(3), 3);
  ranged_location rl;
  // A primary range whose finish precedes its start shows the caret only.
  ranged_location_init(&rl, &table_, make_range_location(&table_, at(2, 3), at(2, 6), at(1, 2)));
  // A range at column 0 shows whole lines.
  ranged_location_add_range(&rl, at(3, 0), show_range_without_caret);
  source_layout layout(policy(), &rl);
  ASSERT_EQ(layout.m_ranges.size(), 2u);
  EXPECT_EQ(layout.m_ranges[0].start.byte_column, 3);
  EXPECT_EQ(layout.m_ranges[0].finish.byte_column, 3);
  EXPECT_EQ(layout.m_ranges[1].kind, show_lines_without_range);
  ranged_location_release(&rl);
}

TEST_F(SourceQuote, LongLineScrollsToKeepTheCaretVisible) {
  load(std::string(200, 'x') + "\n", 1);
  options_.max_width = 80;
  ranged_location rl;
  ranged_location_init(&rl, &table_, at(1, 150));
  source_layout layout(policy(), &rl);
  // With an offset of 81 the line shows from column 82: 200 - 81 = 119 characters remain, and the
  // caret for column 150 has the margin and 68 cells in front, 69 blanks.
  EXPECT_EQ(layout.m_x_offset_display, 81);
  std::string text = quote(&rl);
  EXPECT_EQ(text, " " + std::string(119, 'x') + "\n" + std::string(69, ' ') + "^\n");
  ranged_location_release(&rl);
}

TEST_F(SourceQuote, LabelsAtOneColumnStackWithOneBar) {
  load("foo(a, b);\n", 1);
  options_.show_labels = true;
  fixed_label first("first"), second("second");
  ranged_location rl;
  // Both ranges are at column 5, so the labels share one bar, and the second label goes on a line
  // below the first.
  ranged_location_init(&rl, &table_, at(1, 5), &first);
  ranged_location_add_range(&rl, at(1, 5), show_range_without_caret, &second);
  EXPECT_EQ(quote(&rl), " foo(a, b);\n     ^\n     |\n     first\n     second\n");
  ranged_location_release(&rl);
}

TEST_F(SourceQuote, FixitLines) {
  load("int x = y;\n", 1);
  struct {
    const char* name;
    void (*add)(ranged_location*, SourceQuote*);
    const char* expected;
  } cases[] = {
      {"replacement of the range itself prints no dashes",
       [](ranged_location* rl, SourceQuote* t) {
         // Column 9 is also the primary range, which the caret already marks.
         ranged_location_add_fixit_replace(rl, t->range(1, 9, 9, 9), "z");
       },
       " int x = y;\n         ^\n         z\n"},
      {"deletion prints dashes",
       [](ranged_location* rl, SourceQuote* t) {
         ranged_location_add_fixit_remove(rl, t->range(1, 5, 5, 5));
       },
       " int x = y;\n         ^\n     -\n"},
      {"touching insertions merge",
       [](ranged_location* rl, SourceQuote* t) {
         // The x of column 5 lies between the two insertions, so it is taken into the merged text:
         // abc, x, d.
         ranged_location_add_fixit_insert_before(rl, t->at(1, 5), "abc");
         ranged_location_add_fixit_insert_before(rl, t->at(1, 6), "d");
       },
       // merged into one replacement of column 5: dashes, then the text below
       " int x = y;\n         ^\n     -\n     abcxd\n"},
      {"a whole inserted line goes above",
       [](ranged_location* rl, SourceQuote* t) {
         // The text ends in a newline and goes in at column 1, so it becomes a row of its own,
         // with a plus sign in the margin.
         ranged_location_add_fixit_insert_before(rl, t->at(1, 1), "#include <x>\n");
       },
       "+#include <x>\n int x = y;\n         ^\n"},
  };
  for (const auto& c : cases) {
    ranged_location rl;
    ranged_location_init(&rl, &table_, at(1, 9));
    c.add(&rl, this);
    EXPECT_EQ(quote(&rl), c.expected) << c.name;
    ranged_location_release(&rl);
  }
}

TEST_F(SourceQuote, EscapesAndControlCharacters) {
  load("a\xc3\xa9=\x1b[2J;\n", 1);
  ranged_location rl;
  // Columns in locations count bytes: a is 1 and the two bytes of the accented letter are 2 and 3,
  // so column 4 is the equals sign. On screen that is the third cell, which puts the caret at
  // offset 3.
  ranged_location_init(&rl, &table_, at(1, 4));
  // Terminal control characters never reach the output raw.
  EXPECT_EQ(quote(&rl), " a\xc3\xa9=<U+001B>[2J;\n   ^\n");
  // The accented letter now prints as an eight-cell escape instead of one cell, so the caret moves
  // right by seven, from offset 3 to 10.
  rl.escape_on_output = true;
  EXPECT_EQ(quote(&rl), " a<U+00E9>=<U+001B>[2J;\n          ^\n");
  ranged_location_release(&rl);
}

TEST_F(SourceQuote, TrailingBlankTrim) {
  // Blank, tab and carriage return are trimmed, while a form feed is kept. Zero length gives 0.
  EXPECT_EQ(get_line_bytes_without_trailing_whitespace("ab \t\r", 5), 2);
  EXPECT_EQ(get_line_bytes_without_trailing_whitespace("ab\f", 3), 3);
  EXPECT_EQ(get_line_bytes_without_trailing_whitespace("", 0), 0);
}

} // namespace

namespace {

// Label and effects in one object: get_effects returns the label itself, so the edge flags live as
// long as it does.
class edge_label : public range_label, public label_effects {
public:
  edge_label(const char* text, bool in, bool out) : m_text(text), m_in(in), m_out(out) {}
  label_text get_text(unsigned) const override {
    return label_text{const_cast<char*>(m_text), false};
  }
  const label_effects* get_effects(unsigned) const override { return this; }
  bool has_in_edge(unsigned) const override { return m_in; }
  bool has_out_edge(unsigned) const override { return m_out; }

private:
  const char* m_text;
  bool m_in, m_out;
};

// Event links: an out-edge leaves the label to the right and hands its column to the next
// quote, which brings it down, back to the left edge and into its in-edge label.
TEST_F(SourceQuote, EventLinksCarryFromQuoteToQuote) {
  load("a = b;\nc = d;\n", 2);
  options_.show_labels = true;
  options_.show_event_links = true;
  edge_label out("(1) out", false, true), in("(2) in", true, false);
  source_effect_info effects;
  ranged_location first;
  ranged_location_init(&first, &table_, at(1, 5), &out);
  pretty_printer pp(0);
  print_source_lines_as_text(policy(), &pp, &first, kind_path, &effects);
  // The label fills columns 5 to 11, and the link, a blank and four characters, ends with its plus
  // sign in column 16.
  EXPECT_EQ(effects.trailing_out_edge_column, 16);
  ranged_location second;
  ranged_location_init(&second, &table_, at(2, 5), &in);
  // The caller carries the link over: the column where the first quote left off is where the
  // second one picks it up. Both quotes go to the same printer, so the expected text below covers
  // them together.
  effects.leading_in_edge_column = effects.trailing_out_edge_column;
  print_source_lines_as_text(policy(), &pp, &second, kind_path, &effects);
  EXPECT_EQ(effects.trailing_out_edge_column, -1);
  EXPECT_EQ(std::string(pp_get_formatted_text(&pp)), " a = b;\n"
                                                     "     ^\n"
                                                     "     |\n"
                                                     "     (1) out ->-+\n"
                                                     "                |\n"
                                                     "                |\n"
                                                     "+---------------+\n"
                                                     " c = d;\n"
                                                     "|    ^\n"
                                                     "|    |\n"
                                                     "+--->(2) in\n");
  ranged_location_release(&first);
  ranged_location_release(&second);
}

} // namespace

namespace {

// Colours in a quote: each range and each fix-it in its own colour, a range's highlight
// colour by name only when the printer shows such colours, event links in the colour of
// the path kind; an escape is written only where the colour changes.
TEST_F(SourceQuote, ColouredQuote) {
  load("int x = y + z;\n", 1);
  options_.colorize_source = true;
  options_.show_labels = true;
  options_.show_event_links = true;
  edge_label out("(1) out", false, true);
  colorize_init(color_mode_always);
  // The first two cases differ in the second range: colour 34 of range2, or the named 01;32 once
  // highlight colours are shown. The first range names none, so it takes range1 on an error and
  // the kind's colour on a path.
  struct {
    diagnostic_kind kind;
    bool highlight_colors;
    const char* expected; // ESC shown as '~'
  } cases[] = {
      {kind_error, false,
       " int x = ~[32m~[Ky~[m~[K + ~[34m~[Kz~[m~[K;\n"
       "         ~[32m~[K^~[m~[K   ~[34m~[K~~[m~[K\n"
       "     ~[31m~[K-~[m~[K\n"
       "     ~[32m~[Kw~[m~[K        ~[32m~[K)~[m~[K\n"},
      {kind_error, true,
       " int x = ~[32m~[Ky~[m~[K + ~[01;32m~[Kz~[m~[K;\n"
       "         ~[32m~[K^~[m~[K   ~[01;32m~[K~~[m~[K\n"
       "     ~[31m~[K-~[m~[K\n"
       "     ~[32m~[Kw~[m~[K        ~[32m~[K)~[m~[K\n"},
      // Label text of a path event stays uncoloured; its bar takes the range's colour.
      {kind_path, true,
       " int x = ~[01;36m~[Ky~[m~[K + ~[01;32m~[Kz~[m~[K;\n"
       "         ~[01;36m~[K^~[m~[K   ~[01;32m~[K~~[m~[K\n"
       "             ~[01;32m~[K|~[m~[K\n"
       "             (1) out~[01;36m~[K ->-+~[m~[K\n"
       "                        ~[01;36m~[K|~[m~[K\n"
       "     ~[31m~[K-~[m~[K\n"
       "     ~[32m~[Kw~[m~[K        ~[32m~[K)~[m~[K\n"},
  };
  for (const auto& c : cases) {
    ranged_location rl;
    ranged_location_init(&rl, &table_, range(1, 9, 9, 9));
    // Labelled in the path case alone, which is why the other two expect no bar, label text or
    // link.
    ranged_location_add_range(&rl, range(1, 13, 13, 13), show_range_without_caret,
                              c.kind == kind_path ? &out : nullptr, "highlight-a");
    ranged_location_add_fixit_replace(&rl, range(1, 5, 5, 5), "w");
    // Column 14 is clear of the replacement at column 5, so both new texts fit on one line.
    ranged_location_add_fixit_insert_before(&rl, at(1, 14), ")");
    pretty_printer pp(0);
    pp.m_show_color = true;
    pp.show_highlight_colors = c.highlight_colors;
    print_source_lines_as_text(policy(), &pp, &rl, c.kind);
    std::string text = pp_get_formatted_text(&pp);
    // Underlines are tildes too: where the expected text has two in a row after a colour start,
    // the first is the underline and the second an escape.
    for (char& ch : text)
      if (ch == '\033')
        ch = '~';
    EXPECT_EQ(text, c.expected) << c.kind << c.highlight_colors;
    ranged_location_release(&rl);
  }
  // Undoes the colour set-up made by colorize_init, so later tests do not inherit it.
  color_testing::reset_dictionary();
}

} // namespace
