// Event paths printed as text below a diagnostic: grouping into ranges, the range headings
// and quotes, frame arrows for calls and returns, thread headings, events without a quote,
// and the one-note-per-event format.
#include "diagnostics/diagnostic.h"
#include "diagnostics/event_path_test_support.h"
#include "diagnostics/event_path_text.h"
#include "diagnostics/text_sink.h"
#include "libpp/pretty-print/driver_hooks.h"
#include "libpp/pretty-print/intl.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace diagnostics;

namespace {

// The number at the end of a line is its index in locs_. Columns count from 1, so locs_[3][8] is
// the q of "int *q" and locs_[9][4] the r of "*r".
const char source[] = "void f(int *p)\n"   // 1
                      "{\n"                // 2
                      "  int *q = p;\n"    // 3
                      "  q = 0;\n"         // 4
                      "  use(q);\n"        // 5
                      "}\n"                // 6
                      "void use(int *r)\n" // 7
                      "{\n"                // 8
                      "  *r = 1;\n"        // 9
                      "}\n";               // 10

class PathText : public ::testing::Test {
protected:
  // Points the sink's printer at a memory stream and builds a line table for p.c. The context has
  // to be initialized first, because the sink and its printer are fetched from it.
  void SetUp() override {
    driver_program_name = "test-prog";
    global_context->initialize(0);
    capture_ = open_memstream(&text_, &size_);
    global_context->get_sink(0).get_printer()->m_buffer->m_stream = capture_;
    global_context->m_source_printing.enabled = true;
    global_context->m_source_printing.show_labels = true;
    global_context->m_source_printing.show_line_numbers = true;
    global_context->m_source_printing.min_margin_width = 0;
    global_context->m_source_printing.max_width = 80;
    global_context->m_path_format = 2;
    global_context->m_show_column = true;
    global_context->set_text_art_charset(1);
    // The quote marks are globals, so they are saved here and put back in TearDown. Plain
    // apostrophes keep the expected strings independent of the locale.
    saved_quotes_[0] = open_quote;
    saved_quotes_[1] = close_quote;
    open_quote = close_quote = "'";
    line_table_init(&table_, BUILTINS_LOCATION);
    line_table = &table_;
    linemap_add_ordinary_map(&table_, LC_ENTER, 0, "p.c", 1);
    for (int line = 1; line <= 10; ++line) {
      // linemap_location_for_column answers for the line started last, so a line has to be started
      // before its columns are recorded.
      linemap_start_line(&table_, line, 80);
      for (uint32_t c = 0; c < 40; c++)
        locs_[line][c] = linemap_location_for_column(&table_, c);
    }
    // The text goes straight into the file cache, so the quotes need no p.c on disk. The size
    // leaves out the terminating NUL of the array.
    add_buffered_content(global_context->m_file_cache, "p.c", source, sizeof source - 1);
  }
  // The context is finished while capture_ is still open, because its printer writes there. The
  // buffer of open_memstream belongs to the caller and may be freed once the stream is closed.
  // line_table must not keep pointing into the fixture, so it is cleared last.
  void TearDown() override {
    open_quote = saved_quotes_[0];
    close_quote = saved_quotes_[1];
    global_context->finish();
    std::fclose(capture_);
    std::free(text_);
    line_table_release(&table_);
    line_table = nullptr;
  }
  // Reports a warning at line 9 carrying the path and answers what the sink printed.
  std::string report(const event_path& p, location_t where = 0) {
    // A location of 0 selects the default place, 9:4. The rich location just borrows the path,
    // which has to live until warning_at returns.
    ranged_location richloc;
    ranged_location_init(&richloc, line_table, where ? where : locs_[9][4], nullptr, nullptr);
    richloc.path = &p;
    warning_at(&richloc, 0, "null dereference");
    ranged_location_release(&richloc);
    // open_memstream brings text_ and size_ up to date on a flush or close, so reading them
    // without the flush could give stale values.
    std::fflush(capture_);
    return std::string(text_, size_);
  }

  const char* saved_quotes_[2];
  line_table_record table_{};
  // Row 0 stays unused so that the first index is the source line itself.
  location_t locs_[11][40];
  FILE* capture_ = nullptr;
  char* text_ = nullptr;
  size_t size_ = 0;
  path_test::manager manager_;
  path_test::function_key f_{"f"}, use_{"use"};
};

// Same thread, function and depth, so the events form one range headed "events 1-3". The first
// event's place is marked with ^ and the later ones with ~. The blanks after ~ are part of the
// exact comparison.
TEST_F(PathText, ThreeEventsInOneFunctionShareOneQuote) {
  path_test::path p(manager_);
  p.m_events.emplace_back(locs_[3][8], 1, &f_, "copied");
  p.m_events.emplace_back(locs_[4][5], 1, &f_, "set to NULL");
  p.m_events.emplace_back(locs_[5][3], 1, &f_, "passed on");
  EXPECT_EQ(report(p), "p.c:9:4: warning: null dereference\n"
                       "9 |   *r = 1;\n"
                       "  |    ^\n"
                       "  'f': events 1-3\n"
                       "3 |   int *q = p;\n"
                       "  |        ^\n"
                       "  |        |\n"
                       "  |        (1) copied\n"
                       "4 |   q = 0;\n"
                       "  |     ~   \n"
                       "  |     |\n"
                       "  |     (2) set to NULL\n"
                       "5 |   use(q);\n"
                       "  |   ~     \n"
                       "  |   |\n"
                       "  |   (3) passed on\n");
}

// The depths 1, 2, 1 give three ranges, although the first and last are in the same function. The
// step up to 2 draws the arrow to the right, the step back to 1 the arrow to the left. The warning
// sits at 1:1, a line that none of the events use.
TEST_F(PathText, CallAndReturnDrawFrameArrows) {
  path_test::path p(manager_);
  p.m_events.emplace_back(locs_[5][3], 1, &f_, "calling 'use'");
  p.m_events.emplace_back(locs_[9][4], 2, &use_, "write");
  p.m_events.emplace_back(locs_[4][5], 1, &f_, "back in 'f'");
  global_context->m_source_printing.show_line_numbers = false;
  std::string out = report(p, locs_[1][1]);
  EXPECT_EQ(out, "p.c:1:1: warning: null dereference\n"
                 " void f(int *p)\n"
                 " ^\n"
                 "  'f': event 1\n"
                 "    |\n"
                 "    |   use(q);\n"
                 "    |   ^\n"
                 "    |   |\n"
                 "    |   (1) calling 'use'\n"
                 "    |\n"
                 "    +--> 'use': event 2\n"
                 "           |\n"
                 "           |   *r = 1;\n"
                 "           |    ^\n"
                 "           |    |\n"
                 "           |    (2) write\n"
                 "           |\n"
                 "    <------+\n"
                 "    |\n"
                 "  'f': event 3\n"
                 "    |\n"
                 "    |   q = 0;\n"
                 "    |     ^\n"
                 "    |     |\n"
                 "    |     (3) back in 'f'\n"
                 "    |\n");
}

// The last argument is the thread id. Event numbers run through the whole path and don't restart
// per thread, so the worker's first event is event 2.
TEST_F(PathText, EachThreadGetsAHeading) {
  path_test::path p(manager_);
  p.m_threads = {path_test::thread("main"), path_test::thread("worker")};
  p.m_events.emplace_back(locs_[3][8], 1, &f_, "in main", 0);
  p.m_events.emplace_back(locs_[9][4], 1, &use_, "in worker", 1);
  std::string out = report(p);
  size_t main_heading = out.find("Thread: 'main'\n  'f': event 1\n");
  size_t worker_heading = out.find("\nThread: 'worker'\n  'use': event 2\n");
  EXPECT_NE(main_heading, std::string::npos) << out;
  EXPECT_NE(worker_heading, std::string::npos) << out;
  EXPECT_LT(main_heading, worker_heading);
}

// An event at location 0 has nothing to quote and gets a range of its own. It also separates its
// neighbours: events 1 and 3 share function and depth but are not joined across it.
TEST_F(PathText, EventWithoutLocationPrintsItsOwnLine) {
  path_test::path p(manager_);
  p.m_events.emplace_back(locs_[3][8], 1, &f_, "copied");
  p.m_events.emplace_back(0, 1, &f_, "somewhere");
  p.m_events.emplace_back(locs_[4][5], 1, &f_, "set");
  global_context->m_source_printing.show_line_numbers = false;
  std::string out = report(p);
  EXPECT_NE(out.find("  'f': event 1\n   int *q = p;\n"), std::string::npos) << out;
  EXPECT_NE(out.find("  'f': event 2\n (2): somewhere\n  'f': event 3\n"), std::string::npos)
      << out;
}

// Format 1 prints no headings or frame arrows, even though the depth changes from 1 to 2. The
// function and depth in brackets come from m_show_path_depths.
TEST_F(PathText, SeparateEventsAreNotes) {
  path_test::path p(manager_);
  p.m_events.emplace_back(locs_[3][8], 1, &f_, "copied");
  p.m_events.emplace_back(locs_[4][5], 2, &f_, "set");
  global_context->m_path_format = 1;
  global_context->m_source_printing.enabled = false;
  global_context->m_show_path_depths = true;
  EXPECT_EQ(report(p), "p.c:9:4: warning: null dereference\n"
                       "p.c:3:8: note: (1) copied (fndecl 'f', depth 1)\n"
                       "p.c:4:5: note: (2) set (fndecl 'f', depth 2)\n");
}

TEST_F(PathText, LinkedEventsOnOneLineSplitRanges) {
  // With event links, a second in-edge label on a line that already has one starts a new
  // range.
  global_context->m_source_printing.show_event_links = true;
  path_test::path p(manager_);
  p.m_events.emplace_back(locs_[3][3], 1, &f_, "a", 0, true);
  p.m_events.emplace_back(locs_[4][3], 1, &f_, "b", 0, true);
  p.m_events.emplace_back(locs_[4][5], 1, &f_, "c", 0, false);
  source_print_policy policy = source_print_policy_init(*global_context);
  // The summary is built directly, without printing, so that the range bounds can be checked as
  // zero-based indices.
  paths::path_summary summary(policy, *global_context->m_reference_printer, p, true, false, true);
  // An assertion that ends the test, because the lines below index the second range.
  ASSERT_EQ(summary.get_num_ranges(), 2u);
  EXPECT_EQ(summary.m_ranges[0]->m_end_idx, 1u);
  EXPECT_EQ(summary.m_ranges[1]->m_start_idx, 2u);
}

} // namespace
