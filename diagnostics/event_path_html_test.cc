// Event paths as XHTML: range boxes and headers, frame tables, the arrows between ranges,
// and events without a quote; every result must parse as XML.
#include "diagnostics/diagnostic.h"
#include "diagnostics/event_path_html.h"
#include "diagnostics/event_path_test_support.h"
#include "diagnostics/html_test_support.h"
#include "diagnostics/xml/xml.h"
#include "libpp/pretty-print/driver_hooks.h"

#include <gtest/gtest.h>

#include <string>

using namespace diagnostics;

namespace {

const char source[] = "void a(void) { b(); }\n"
                      "void b(void) { c(); }\n"
                      "void c(void) { *(int *)0 = 1; }\n";

class hooks : public client_data_hooks {
public:
  // Keeps just a reference, so the manager has to outlive this object. The fixture's manager_
  // member does: it still exists when TearDown finishes the context.
  explicit hooks(const logical_location_manager& m) : m_manager(m) {}
  const logical_location_manager* get_logical_location_manager() const override {
    return &m_manager;
  }

private:
  const logical_location_manager& m_manager;
};

class HtmlPath : public ::testing::Test {
protected:
  void SetUp() override {
    driver_program_name = "test-prog";
    global_context->initialize(0);
    global_context->m_source_printing.enabled = true;
    global_context->m_source_printing.show_labels = true;
    // The setter answers the hooks installed before, which are deleted here so that they do not
    // leak.
    delete global_context->set_client_data_hooks(new hooks(manager_));
    line_table_init(&table_, BUILTINS_LOCATION);
    line_table = &table_;
    linemap_add_ordinary_map(&table_, LC_ENTER, 0, "t.c", 1);
    for (int line = 1; line <= 3; ++line) {
      // A line has to be started before locations for its columns are requested. Rows of locs_ are
      // indexed by line number, 1 to 3, so row 0 stays unset and must not be used.
      linemap_start_line(&table_, line, 80);
      for (uint32_t c = 0; c < 40; c++)
        locs_[line][c] = linemap_location_for_column(&table_, c);
    }
    // The size leaves out the literal's terminating null, which is not file content. Buffering the
    // text as t.c lets the printer quote it with no such file on disk.
    add_buffered_content(global_context->m_file_cache, "t.c", source, sizeof source - 1);
  }
  void TearDown() override {
    global_context->finish();
    line_table_release(&table_);
    // The global points into this fixture, so it must not keep the address once the fixture is
    // destroyed.
    line_table = nullptr;
  }
  std::string print(const event_path& p) {
    xml::element root("div");
    xml::printer xp(root, true);
    print_path_as_html(xp, p, *global_context, nullptr, global_context->m_source_printing);
    // Being back at the root shows that each element the printer entered was also left again.
    EXPECT_EQ(xp.get_insertion_point(), &root);
    std::string out = html_test::as_xml(root);
    // The well-formedness check depends on xmllint being installed; without it the tests still
    // compare substrings.
    if (html_test::have_xmllint())
      EXPECT_EQ(html_test::xmllint(out), 0) << out;
    return out;
  }

  line_table_record table_{};
  location_t locs_[4][40];
  path_test::manager manager_;
  path_test::function_key a_{"a"}, b_{"b"}, c_{"c"};
};

// The arrow widens by 100 for each level between the two depths. From 1 to 3 that is 200, so the
// line runs from x = 20 to x = 220 in an image 50 + 200 = 250 wide.
TEST_F(HtmlPath, CallFromDepthOneToThree) {
  path_test::path p(manager_);
  p.m_events.emplace_back(locs_[1][16], 1, &a_, "calling");
  p.m_events.emplace_back(locs_[3][16], 3, &c_, "crash");
  std::string out = print(p);
  EXPECT_NE(out.find("<div class=\"between-ranges-call\">\n  <svg height=\"30\" width=\"250\">"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("<polyline points=\"20,0 20,10 220,10 220,20\""), std::string::npos) << out;
  // The callee's frame table follows the arrow.
  size_t arrow = out.find("between-ranges-call");
  size_t frame = out.find("<table class=\"stack-frame-with-margin\">", arrow);
  ASSERT_NE(frame, std::string::npos) << out;
  EXPECT_NE(out.find("<div class=\"frame-funcname\">", frame), std::string::npos);
  EXPECT_NE(out.find("<td class=\"interprocmargin\" style=\"padding-left: 100px\"/>"),
            std::string::npos)
      << out;
  // Event numbers count along the whole path, so the second box starts at event 2 and not at 1.
  EXPECT_NE(out.find("<span class=\"funcname\">c</span>: <span class=\"event-ids\">event 2</span>"),
            std::string::npos)
      << out;
  EXPECT_EQ(html_test::count(out, "<table class=\"stack-frame-with-margin\">"), 2u);
  EXPECT_EQ(html_test::count(out, "<table class=\"locus\">"), 2u);
}

// With a depth difference of 0 the arrow shrinks to the base width of 50 and its middle segment
// has no length. Equal depths share the return class, since the next range is not deeper.
TEST_F(HtmlPath, SameDepthSameFunctionPointsStraightDown) {
  path_test::path p(manager_);
  // An event at no location cannot share the first event's quote: two ranges, one frame.
  p.m_events.emplace_back(locs_[1][16], 1, &a_, "first");
  p.m_events.emplace_back(0, 1, &a_, "second");
  // The context is read while printing, so the flag has to be set before print is called.
  global_context->m_show_path_depths = true;
  std::string out = print(p);
  EXPECT_NE(out.find("<div class=\"between-ranges-return\">\n  <svg height=\"30\" width=\"50\">"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("points=\"20,0 20,10 20,10 20,20\""), std::string::npos) << out;
  EXPECT_EQ(html_test::count(out, "<table class=\"stack-frame-with-margin\">"), 1u) << out;
  EXPECT_NE(out.find(" <span class=\"depth\">(depth 1)</span>"), std::string::npos) << out;
  // The event without a location is a paragraph.
  size_t para = out.find("<p>");
  ASSERT_NE(para, std::string::npos) << out;
  EXPECT_NE(out.find("<span class=\"event-id\"> (2): </span>", para), std::string::npos) << out;
  EXPECT_NE(out.find("<span class=\"event-text\">second</span>", para), std::string::npos) << out;
}

TEST_F(HtmlPath, RangeWithoutLogicalLocationOpensNoTable) {
  path_test::path p(manager_);
  p.m_events.emplace_back(locs_[1][16], 0, nullptr, "top level");
  std::string out = print(p);
  // The bare prefix is searched for, so a frame table under a longer class name would be caught as
  // well.
  EXPECT_EQ(out.find("stack-frame"), std::string::npos) << out;
  EXPECT_NE(out.find("<span class=\"event-ids\">event 1</span>"), std::string::npos) << out;
}

} // namespace
