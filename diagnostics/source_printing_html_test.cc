// Source quotes as XHTML: table structure, span jumps, highlight colours and the label
// writer's calls; every result must parse as XML.
#include "diagnostics/html_test_support.h"
#include "diagnostics/source_printing_html.h"
#include "diagnostics/xml/xml.h"
#include "libpp/input/file_cache.h"

#include <gtest/gtest.h>

#include <string>

using namespace diagnostics;

namespace {

// Checks the XHTML form of a quote by searching the serialized result for expected fragments. The
// fixture buffers a twenty-line s.c and records locations by line and column, and quote() prints
// one rich location under a div element and returns the XML text. Tests set options_ before
// calling quote(), since the policy is built from it there. A counting label writer and labels
// with fixed text make the label calls and their output predictable.
class counting_writer : public html_label_writer {
public:
  void begin_label() override { ++begins; }
  void end_label() override { ++ends; }
  int begins = 0, ends = 0;
};

class fixed_label : public range_label {
public:
  explicit fixed_label(const char* text) : m_text(text) {}
  label_text get_text(unsigned) const override {
    return label_text{const_cast<char*>(m_text), false};
  }
  const label_effects* get_effects(unsigned) const override { return nullptr; }

private:
  // The label keeps the pointer without a copy, so the text has to outlive it; the tests pass
  // string literals.
  const char* m_text;
};

class HtmlQuote : public ::testing::Test {
protected:
  void SetUp() override {
    file_cache_init(&cache_);
    line_table_init(&table_, BUILTINS_LOCATION);
    // Code that reads the global table must see the fixture's one; TearDown clears the pointer so
    // that it does not dangle.
    line_table = &table_;
    std::string text;
    for (int i = 1; i <= 20; ++i)
      text += "int v" + std::to_string(i) + " = " + std::to_string(i) + ";\n";
    add_buffered_content(&cache_, "s.c", text.data(), text.size());
    linemap_add_ordinary_map(&table_, LC_ENTER, 0, "s.c", 1);
    // Lines count from 1, so row 0 of locs_ stays unset. Columns run from 0 to 39.
    for (int line = 1; line <= 20; ++line) {
      linemap_start_line(&table_, line, 100);
      for (uint32_t c = 0; c < 40; ++c)
        locs_[line][c] = linemap_location_for_column(&table_, c);
    }
    options_.enabled = true;
    options_.show_labels = true;
    options_.colorize_source = true;
    options_.max_width = 80;
  }
  void TearDown() override {
    line_table_release(&table_);
    line_table = nullptr;
    file_cache_release(&cache_);
  }
  location_t range(int line, int caret, int start, int finish) {
    return make_range_location(&table_, locs_[line][caret], locs_[line][start],
                               locs_[line][finish]);
  }
  std::string quote(ranged_location* rl, html_label_writer* writer = nullptr,
                    html_start_span_fn start_span = default_html_start_span) {
    column_policy columns;
    // Source text comes from the fixture's cache, so no s.c has to exist on disk.
    columns.m_settings.m_file_cache = &cache_;
    source_print_policy policy{options_, columns, default_text_start_span, start_span, &cache_,
                               0,        nullptr};
    xml::element root("div");
    xml::printer xp(root, true);
    print_source_lines_as_html(policy, xp, rl, kind_error, nullptr, writer);
    // Being back at the root shows that the pushed and popped tags balance.
    EXPECT_EQ(xp.get_insertion_point(), &root);
    return html_test::as_xml(root);
  }

  file_cache cache_{};
  line_table_record table_{};
  location_t locs_[21][40];
  source_printing_options options_;
};

TEST_F(HtmlQuote, TwoSpansWithLineNumbersHaveOneJump) {
  options_.show_line_numbers = true;
  ranged_location rl;
  ranged_location_init(&rl, &table_, range(2, 5, 5, 6));
  ranged_location_add_range(&rl, range(15, 5, 5, 6), show_range_without_caret);
  std::string out = quote(&rl);
  ranged_location_release(&rl);
  EXPECT_EQ(html_test::count(out, "<table class=\"locus\">"), 1u) << out;
  EXPECT_EQ(html_test::count(out, "<tbody class=\"line-span\">"), 2u) << out;
  EXPECT_EQ(html_test::count(out, "line-span-jump-row"), 1u) << out;
  size_t first = out.find("<tbody class=\"line-span\">");
  size_t jump = out.find("<tbody class=\"line-span-jump\">");
  // The pattern includes the closing quote of the class attribute, so line-span-jump does not
  // match it.
  size_t second = out.find("<tbody class=\"line-span\">", first + 1);
  EXPECT_LT(first, jump);
  EXPECT_LT(jump, second);
  EXPECT_NE(out.find("<td class=\"linenum\">  2</td>"), std::string::npos) << out;
  EXPECT_NE(out.find("<td class=\"source\">int v2 = 2;</td>"), std::string::npos) << out;
  if (html_test::have_xmllint())
    EXPECT_EQ(html_test::xmllint(out), 0) << out;
}

// Without line numbers a later span is headed by the policy's HTML span-start callback.
void marked_start_span(const source_print_policy&, xml::printer& xp,
                       const expanded_location& where) {
  xp.push_tag_with_class("span", "custom", true);
  xp.add_text(std::to_string(where.line));
  xp.pop_tag("span");
}

TEST_F(HtmlQuote, SpanHeadingsComeFromThePolicy) {
  ranged_location rl;
  ranged_location_init(&rl, &table_, range(2, 5, 5, 6));
  ranged_location_add_range(&rl, range(15, 5, 5, 6), show_range_without_caret);
  std::string out = quote(&rl, nullptr, marked_start_span);
  ranged_location_release(&rl);
  EXPECT_EQ(html_test::count(out, "<span class=\"custom\">15</span>"), 1u) << out;
  // The default callback would write a span of class location, so a count of zero shows that the
  // custom one replaced it.
  EXPECT_EQ(html_test::count(out, "class=\"location\""), 0u) << out;
}

TEST_F(HtmlQuote, HighlightColourWrapsRunsAndLabelsAreBracketed) {
  fixed_label label_a("first"), label_b("second");
  ranged_location rl;
  ranged_location_init(&rl, &table_, range(3, 1, 1, 3), &label_a, "highlight-a");
  ranged_location_add_range(&rl, range(3, 7, 7, 7), show_range_without_caret, &label_b);
  counting_writer writer;
  std::string out = quote(&rl, &writer);
  ranged_location_release(&rl);
  // The coloured run of the source, of the underline and of the label text.
  EXPECT_NE(out.find("<td class=\"source\"><span class=\"highlight-a\">int</span> v3 = 3;</td>"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("<span class=\"highlight-a\">^~~</span>"), std::string::npos) << out;
  EXPECT_NE(out.find("<span class=\"highlight-a\">first</span>"), std::string::npos) << out;
  // The range without a colour adds no element around its label or its bar.
  EXPECT_EQ(html_test::count(out, "<span"), html_test::count(out, "highlight-a")) << out;
  EXPECT_NE(out.find("second"), std::string::npos);
  // Two labels were printed, and the writer is called once around each, with or without a colour.
  EXPECT_EQ(writer.begins, 2);
  EXPECT_EQ(writer.ends, 2);
  if (html_test::have_xmllint())
    EXPECT_EQ(html_test::xmllint(out), 0) << out;
}

TEST_F(HtmlQuote, RulerAndFixitRows) {
  options_.show_ruler = true;
  // Twelve columns take the ruler past ten, where its digits go on with 0, 1 and 2.
  options_.max_width = 12;
  ranged_location rl;
  ranged_location_init(&rl, &table_, range(4, 1, 1, 3));
  // Without a range of its own the replacement applies to the primary range, columns 1 to 3. The
  // new text starts in column 1, so the cell holds it without leading blanks.
  ranged_location_add_fixit_replace(&rl, "long");
  std::string out = quote(&rl);
  ranged_location_release(&rl);
  EXPECT_NE(out.find("<thead class=\"ruler\">"), std::string::npos) << out;
  EXPECT_NE(out.find("<td class=\"ruler\">123456789012</td>"), std::string::npos) << out;
  EXPECT_NE(out.find("<td class=\"annotation\">long</td>"), std::string::npos) << out;
  if (html_test::have_xmllint())
    EXPECT_EQ(html_test::xmllint(out), 0) << out;
}

} // namespace
