// The HTML report as a whole: the page skeleton and its options, groups and nesting, ids,
// focus ids, source quotes and paths in the page, and graphs rendered through Graphviz.
// Pages are checked with xmllint (validated against the XHTML 1.0 Strict DTD when the
// local catalogue has it).
#include "diagnostics/diagnostic.h"
#include "diagnostics/digraphs/digraphs.h"
#include "diagnostics/event_path_test_support.h"
#include "diagnostics/html/html_sink.h"
#include "diagnostics/html_test_support.h"
#include "libpp/pretty-print/driver_hooks.h"
#include "libpp/pretty-print/intl.h"
#include "libutil/memory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

using namespace diagnostics;

namespace {

// Drives the global context through the HTML sink and compares the finished page with expected
// markup. A test typically adds the sink with add_html_sink(), reports through the ordinary entry
// points and calls page(), which finishes the context and reads the output back from a temporary
// file. The fixture prepares locations in a four-line source held in memory, and the tests index
// them by line and column. Reports have to come before page(), because finishing is what writes
// the page. Checks that need xmllint, its catalogue or dot are left out where these are not
// available.
bool have_xhtml_dtd() {
  return std::system("xmlcatalog /etc/xml/catalog '-//W3C//DTD XHTML 1.0 Strict//EN' "
                     ">/dev/null 2>&1") == 0;
}

// Columns count from 1, so locs_[3][10] is the "x" of "  return x;" (two blanks, six letters, one
// blank, then column 10) and locs_[1][5] is the "m" of main.
const char source[] = "int main(void)\n"
                      "{\n"
                      "  return x;\n"
                      "}\n";

// Sets up process-wide state (the context, the quote strings, line_table) before a test and takes
// it down afterwards, so tests do not depend on one another's order.
class HtmlSink : public ::testing::Test {
protected:
  void SetUp() override {
    driver_program_name = "test-prog";
    // Option 5 controls the warning of one test.
    global_context->initialize(10);
    global_context->m_source_printing.enabled = true;
    global_context->m_source_printing.show_labels = true;
    global_context->m_show_column = true;
    // The quote strings are globals shared with other tests of the process, so they are kept here
    // for TearDown.
    saved_quotes_[0] = open_quote;
    saved_quotes_[1] = close_quote;
    // A plain ASCII quote makes the expected markup independent of the locale; it shows up in the
    // page as &apos;.
    open_quote = close_quote = "'";
    // The context's first sink writes text; sending it to a memory stream keeps the test log free
    // of the expected errors.
    quiet_ = open_memstream(&quiet_text_, &quiet_size_);
    global_context->get_sink(0).get_printer()->m_buffer->m_stream = quiet_;
    line_table_init(&table_, BUILTINS_LOCATION);
    line_table = &table_;
    linemap_add_ordinary_map(&table_, LC_ENTER, 0, "m.c", 1);
    // Lines have to be started in ascending order, so all locations are made up front and tests
    // can then use them in any order.
    for (int line = 1; line <= 4; ++line) {
      linemap_start_line(&table_, line, 80);
      for (uint32_t c = 0; c < 20; c++)
        locs_[line][c] = linemap_location_for_column(&table_, c);
    }
    // Quoted lines come from this cache entry, so no file m.c has to exist on disk. The "- 1"
    // leaves out the terminating NUL of the array.
    add_buffered_content(global_context->m_file_cache, "m.c", source, sizeof source - 1);
    // mkstemp overwrites the X characters in place, which is why the name is a writable array and
    // not a pointer to a literal.
    char name[] = "/tmp/kob-html-sink-XXXXXX";
    int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    // Only the unique name is wanted: the file stays on disk and add_html_sink() opens it again by
    // path.
    close(fd);
    path_ = name;
  }
  void TearDown() override {
    // A test that never called page() still has to finish the context, and has to do so before the
    // memory stream and the line table it may use go away.
    if (!finished_)
      global_context->finish();
    open_quote = saved_quotes_[0];
    close_quote = saved_quotes_[1];
    // The stream is closed before its buffer is freed, since closing flushes into that buffer and
    // updates the pointer and size.
    std::fclose(quiet_);
    std::free(quiet_text_);
    line_table_release(&table_);
    line_table = nullptr;
    unlink(path_.c_str());
  }
  // Call this before reporting anything the page should hold. A failed ASSERT in here returns from
  // this helper, not from the calling test.
  void add_html_sink(const html_generation_options& options = {}) {
    FILE* stream = std::fopen(path_.c_str(), "w");
    ASSERT_NE(stream, nullptr);
    auto file = std::make_unique<output_file>(stream, true, strdup_or_exit(path_.c_str()), true);
    // release() gives up the unique_ptr's hold, so the sink is not deleted at the end of this
    // statement while the context still uses it.
    global_context->add_sink(
        make_html_sink(*global_context, line_table, options, std::move(file)).release());
  }
  // Finishes the context, which writes the page, and answers it.
  std::string page() {
    global_context->finish();
    // Keeps TearDown from finishing the context a second time.
    finished_ = true;
    std::ifstream in(path_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // Works in two stages: well-formedness whenever xmllint exists, then validity if the catalogue
  // also knows the DTD. Without xmllint it passes silently, so tests should not rely on it alone.
  static void expect_valid(const std::string& page) {
    if (!html_test::have_xmllint())
      return;
    EXPECT_EQ(html_test::xmllint(page), 0) << page;
    if (have_xhtml_dtd())
      EXPECT_EQ(html_test::xmllint(page, "--noout --valid"), 0) << page;
  }

  const char* saved_quotes_[2];
  FILE* quiet_ = nullptr;
  // Allocated by open_memstream and released with free() in TearDown.
  char* quiet_text_ = nullptr;
  size_t quiet_size_ = 0;
  line_table_record table_{};
  location_t locs_[5][20];
  std::string path_;
  bool finished_ = false;
};

TEST_F(HtmlSink, EmptyRunWritesTheSkeleton) {
  add_html_sink();
  std::string out = page();
  // rfind with start position 0 can match only at offset 0, so this demands that the page begins
  // with the text.
  EXPECT_EQ(out.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<!DOCTYPE html\n"
                      "     PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\"\n"
                      "     \"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">\n"
                      "<html xmlns=\"http://www.w3.org/1999/xhtml\">\n",
                      0),
            0u)
      << out;
  // With no main input announced, the title is a single blank and not an empty element.
  EXPECT_NE(out.find("<title> </title>"), std::string::npos) << out;
  EXPECT_NE(out.find("<div class=\"kob-diagnostic-list\"/>"), std::string::npos) << out;
  EXPECT_NE(out.find("focus_ids = [];\n"), std::string::npos) << out;
  EXPECT_EQ(html_test::count(out, "<link rel=\"stylesheet\" type=\"text/css\" href=\""), 2u);
  EXPECT_NE(out.find("/ajax/libs/patternfly/3.24.0/css/patternfly-additions.min.css"),
            std::string::npos);
  expect_valid(out);
}

TEST_F(HtmlSink, WithoutCssAndScriptTheHeadHoldsOnlyTheTitle) {
  html_generation_options options;
  options.m_css = false;
  options.m_javascript = false;
  add_html_sink(options);
  // The announced name becomes the title, where the empty run has a blank.
  global_context->announce_main_input_filename("m.c");
  std::string out = page();
  // The whole head is matched, whitespace included, so a leftover style sheet link or script
  // element would break the match.
  EXPECT_NE(out.find("<head>\n    <title>m.c</title>\n  </head>"), std::string::npos) << out;
  expect_valid(out);
}

TEST_F(HtmlSink, ErrorWithNoteInOneGroup) {
  add_html_sink();
  global_context->begin_group();
  error_at(locs_[3][10], "%qs undeclared", "x");
  inform(locs_[1][5], "in this function");
  global_context->end_group();
  error_at(locs_[1][5], "second");
  std::string out = page();
  // The error block holds the note, alert-styled too, as its last child.
  size_t error_div = out.find("<div class=\"alert alert-danger\" id=\"kob-diag-0\">");
  // Ids follow the order of reporting: the error takes 0, its note 1 and the later error 2.
  size_t note_div = out.find("<div class=\"alert alert-info\" id=\"kob-diag-1\">");
  ASSERT_NE(error_div, std::string::npos) << out;
  ASSERT_NE(note_div, std::string::npos) << out;
  EXPECT_LT(error_div, note_div);
  EXPECT_NE(out.find("<span class=\"pficon pficon-error-circle-o\"> </span>"), std::string::npos);
  EXPECT_NE(out.find("<span class=\"pficon pficon-info\"> </span>"), std::string::npos);
  EXPECT_NE(
      out.find("<div class=\"kob-message\" id=\"kob-diag-0-message\"><strong>error: "
               "</strong> &apos;<span class=\"kob-quoted-text\">x</span>&apos; undeclared</div>"),
      std::string::npos)
      << out;
  EXPECT_NE(out.find("<strong>note: </strong> in this function</div>"), std::string::npos);
  EXPECT_NE(out.find("<div id=\"kob-diag-0-file\"><span>File </span><span>m.c</span></div>"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("<span>Column </span><span>10</span>"), std::string::npos);
  EXPECT_NE(out.find("<td class=\"source\">  return x;</td>"), std::string::npos) << out;
  // The last diagnostic, at the place quoted last, quotes nothing.
  EXPECT_EQ(html_test::count(out, "<table class=\"locus\">"), 2u) << out;
  // The comma and newline after the first entry show that further focus ids follow it.
  EXPECT_NE(out.find("focus_ids = [\"kob-diag-0-message\",\n"), std::string::npos) << out;
  // Every id of the page is unique.
  std::set<std::string> ids;
  // The searched text is five characters long, so the value starts at "at + 5" and runs to the
  // next quote. For id="kob-diag-0" that yields kob-diag-0. The leading blank keeps out attributes
  // whose names merely end in "id".
  for (size_t at = out.find(" id=\""); at != std::string::npos; at = out.find(" id=\"", at + 1)) {
    size_t end = out.find('"', at + 5);
    // insert() answers false in .second when the id was already in the set, which marks a
    // duplicate.
    EXPECT_TRUE(ids.insert(out.substr(at + 5, end - at - 5)).second) << out.substr(at, 40);
  }
  // Guards the loop above: had it matched nothing, the uniqueness check would have passed without
  // testing anything.
  EXPECT_GE(ids.size(), 9u);
  expect_valid(out);
}

TEST_F(HtmlSink, NoteAtNestingLevelTwo) {
  html_generation_options options;
  options.m_css = options.m_javascript = false;
  add_html_sink(options);
  global_context->begin_group();
  error_at(locs_[3][10], "outer");
  // Two pushes without a diagnostic between them: the page must still open a list for level 1
  // around the one for level 2.
  global_context->push_nesting_level();
  global_context->push_nesting_level();
  inform(locs_[1][5], "deep");
  global_context->pop_nesting_level();
  global_context->pop_nesting_level();
  global_context->end_group();
  std::string out = page();
  // The offsets prove the nesting order. Only the note needs an npos check, because a missing
  // outer tag gives npos, the largest size_t, and so fails its own less-than comparison.
  size_t ul1 = out.find("<ul nesting-level=\"1\">");
  size_t ul2 = out.find("<ul nesting-level=\"2\">");
  size_t li = out.find("<li nesting-level=\"2\">");
  size_t note = out.find("<div class=\"kob-diagnostic\" id=\"kob-diag-1\">");
  ASSERT_NE(note, std::string::npos) << out;
  EXPECT_LT(ul1, ul2);
  EXPECT_LT(ul2, li);
  EXPECT_LT(li, note);
  // Not an alert: no icon and no prefix.
  EXPECT_NE(out.find("<div class=\"kob-message\" id=\"kob-diag-1-message\">deep</div>"),
            std::string::npos)
      << out;
  // The nesting-level attribute is not in the XHTML DTD, so the page is tested for well-formedness
  // and not for validity.
  if (html_test::have_xmllint())
    EXPECT_EQ(html_test::xmllint(out), 0);
}

TEST_F(HtmlSink, NestedNoteAtTheSamePlaceHasNoLocationRows) {
  html_generation_options options;
  options.m_css = options.m_javascript = false;
  add_html_sink(options);
  global_context->begin_group();
  error_at(locs_[3][10], "outer");
  global_context->push_nesting_level();
  inform(locs_[3][10], "same place");
  inform(locs_[1][5], "elsewhere");
  global_context->pop_nesting_level();
  global_context->end_group();
  std::string out = page();
  // Shows that the row is written for the outer error, which gives the missing row of the note
  // below its meaning.
  EXPECT_NE(out.find("id=\"kob-diag-0-line\""), std::string::npos) << out;
  EXPECT_EQ(out.find("id=\"kob-diag-1-line\""), std::string::npos) << out;
  // Another line of the same file: line and column rows, but no file row.
  EXPECT_EQ(out.find("id=\"kob-diag-2-file\""), std::string::npos) << out;
  EXPECT_NE(out.find("<div id=\"kob-diag-2-line\"><span>Line </span><span>1</span></div>"),
            std::string::npos)
      << out;
}

TEST_F(HtmlSink, PathEventsAreFocusable) {
  path_test::manager manager;
  path_test::path p(manager);
  p.m_events.emplace_back(locs_[3][10], 0, nullptr, "read");
  add_html_sink();
  ranged_location richloc;
  ranged_location_init(&richloc, line_table, locs_[1][5], nullptr, nullptr);
  // The location holds a bare pointer to the path on this stack frame, so the path has to outlive
  // the report.
  richloc.path = &p;
  warning_at(&richloc, 0, "uninitialized");
  ranged_location_release(&richloc);
  std::string out = page();
  EXPECT_NE(out.find("<label>Execution path with 1 event</label>"), std::string::npos) << out;
  EXPECT_NE(out.find("<span class=\"event\" id=\"kob-diag-0-event-0\">(1) read</span>"),
            std::string::npos)
      << out;
  // The message comes before its event, and the closing bracket shows that these two are the whole
  // list.
  EXPECT_NE(out.find("focus_ids = [\"kob-diag-0-message\",\n \"kob-diag-0-event-0\"];"),
            std::string::npos)
      << out;
  if (html_test::have_xmllint())
    EXPECT_EQ(html_test::xmllint(out), 0);
}

TEST_F(HtmlSink, DiscardedBufferKeepsItsFocusIds) {
  add_html_sink();
  diagnostic_buffer buffer(*global_context);
  // While the buffer is set, the error is held back in it; setting nullptr returns to direct
  // reporting, and clearing then drops the held error.
  global_context->set_diagnostic_buffer(&buffer);
  error_at(locs_[3][10], "tentative");
  global_context->set_diagnostic_buffer(nullptr);
  global_context->clear_diagnostic_buffer(buffer);
  error_at(locs_[3][10], "kept");
  std::string out = page();
  EXPECT_EQ(out.find("tentative"), std::string::npos) << out;
  // The discarded error has used up number 0, so the kept one is number 1.
  EXPECT_NE(out.find("id=\"kob-diag-1\""), std::string::npos) << out;
  // Matched without id=, because the element is gone and the name remains as a quoted string in
  // the focus list.
  EXPECT_NE(out.find("\"kob-diag-0-message\""), std::string::npos) << out;
}

// Answers the same for whatever option is asked about: enabled, named -Wdemo, with one fixed URL.
// The strings are fresh heap copies, not literals.
class fake_options : public option_state_provider {
public:
  int32_t option_enabled_state(int32_t) const override { return 1; }
  char* warning_option_name(int32_t, diagnostic_kind, diagnostic_kind) const override {
    return strdup_or_exit("-Wdemo");
  }
  char* option_documentation_url(int32_t) const override {
    return strdup_or_exit("https://example.invalid/Wdemo");
  }
};

TEST_F(HtmlSink, MetadataOptionAndSuggestedFix) {
  html_generation_options options;
  options.m_css = options.m_javascript = false;
  add_html_sink(options);
  global_context->set_option_manager(new fake_options, 0);
  diagnostic_metadata metadata;
  metadata.m_cwe = 476;
  ranged_location richloc;
  ranged_location_init(&richloc, line_table, locs_[3][10], nullptr, nullptr);
  ranged_location_add_fixit_replace(&richloc, "y");
  // Option 5 lies within the 10 options given to initialize() and is what brings the option name
  // and link into the page.
  warning_meta(&richloc, metadata, 5, "use of %<x%>");
  ranged_location_release(&richloc);
  std::string out = page();
  EXPECT_NE(out.find("<span class=\"kob-metadata\"><span class=\"kob-metadata-item\">[<a "
                     "href=\""),
            std::string::npos)
      << out;
  EXPECT_NE(out.find(">CWE-476</a>]</span></span>"), std::string::npos) << out;
  EXPECT_NE(out.find(" <span class=\"kob-option\">[<a href=\"https://example.invalid/Wdemo\">"
                     "-Wdemo</a>]</span></div>"),
            std::string::npos)
      << out;
  size_t fix = out.find("<div id=\"kob-diag-0-suggested-fix\">");
  ASSERT_NE(fix, std::string::npos) << out;
  // Searching from the offset of the block ties the label, the patch element and the added line to
  // the part after its start.
  EXPECT_NE(out.find("<label>Suggested fix</label>", fix), std::string::npos);
  EXPECT_NE(out.find("<pre class=\"kob-generated-patch\">", fix), std::string::npos);
  EXPECT_NE(out.find("+  return y;", fix), std::string::npos) << out;
  expect_valid(out);
}

TEST_F(HtmlSink, FatalErrorInsideAGroupStillReachesThePage) {
  add_html_sink();
  // The statement runs in a child process, and the pattern is matched against the child's stderr.
  // The parent's context never sees the error, so the file is read directly: page() would finish
  // the parent's context and write its page instead.
  EXPECT_EXIT(
      {
        global_context->begin_group();
        emit_diagnostic(kind_fatal, locs_[3][10], 0, "cannot go on");
      },
      testing::ExitedWithCode(1), "compilation terminated");
  // The child finished its context (closing the open group), which wrote the page.
  std::ifstream in(path_);
  std::stringstream text;
  text << in.rdbuf();
  std::string out = text.str();
  EXPECT_NE(out.find("<strong>fatal error: </strong> cannot go on</div>"), std::string::npos)
      << out;
  expect_valid(out);
}

// A digraph whose node label tries to close the SVG and open a script.
std::unique_ptr<digraphs::digraph> hostile_graph() {
  auto g = std::make_unique<digraphs::digraph>();
  g->set_description("a <b>graph</b>");
  auto a = g->make_node("a");
  a->set_label("</svg><script>alert(1)</script>");
  auto b = g->make_node("b");
  // The references are taken before the pointers are moved. Moving a unique_ptr does not move the
  // node, so they remain usable for the edge.
  digraphs::node& ra = *a;
  digraphs::node& rb = *b;
  g->add_node(std::move(a));
  g->add_node(std::move(b));
  g->add_edge(nullptr, ra, rb, "&edge");
  return g;
}

TEST_F(HtmlSink, GlobalGraphRendersAsSvgWithoutInjection) {
  if (std::system("command -v dot >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "Graphviz dot is not installed";
  add_html_sink();
  std::unique_ptr<digraphs::digraph> g = hostile_graph();
  global_context->report_global_graph(*g);
  std::string out = page();
  EXPECT_NE(out.find("<div class=\"kob-directed-graph\">"), std::string::npos) << out;
  // The description is shown as text: its angle brackets arrive escaped and make no bold element.
  EXPECT_NE(out.find("<h2>a &lt;b&gt;graph&lt;/b&gt;</h2>"), std::string::npos) << out;
  EXPECT_NE(out.find("<svg"), std::string::npos) << out;
  EXPECT_EQ(out.find("<script>alert"), std::string::npos) << out;
  // The label also contains a closing svg tag, so a count of one shows that it did not reach the
  // page as markup.
  EXPECT_EQ(html_test::count(out, "</svg>"), 1u) << out;
  if (html_test::have_xmllint())
    EXPECT_EQ(html_test::xmllint(out), 0) << out;
}

TEST_F(HtmlSink, GraphWithoutDotLeavesNoTrace) {
  const char* old_path = std::getenv("PATH");
  // Copied before setenv, which may invalidate the pointer that getenv returned.
  std::string saved = old_path ? old_path : "";
  setenv("PATH", "/nonexistent", 1);
  html_generation_options options;
  // Even with this option on, a graph that cannot be rendered is expected to add no block to the
  // page.
  options.m_show_graph_dot_src = true;
  add_html_sink(options);
  std::unique_ptr<digraphs::digraph> g = hostile_graph();
  testing::internal::CaptureStderr();
  global_context->report_global_graph(*g);
  std::string err = testing::internal::GetCapturedStderr();
  // Restored before page() and the checks, so a failing expectation cannot leave the changed PATH
  // to later tests.
  setenv("PATH", saved.c_str(), 1);
  std::string out = page();
  EXPECT_EQ(err, "");
  EXPECT_EQ(out.find("kob-directed-graph"), std::string::npos) << out;
  EXPECT_EQ(out.find("<svg"), std::string::npos) << out;
}

// A client that names the function being compiled.
struct named_function {};
// Serves only as an address to point at; the manager below never looks at what it is given.
const named_function current_function{};

class function_manager : public logical_location_manager {
public:
  int32_t get_kind(const logical_location*) const override { return 1; }
  label_text get_name_for_path_output(const logical_location*) const override {
    // The text is a string literal, so it must be neither modified nor freed; the cast merely
    // satisfies the member's type.
    return label_text{const_cast<char*>("f"), false};
  }
  void dump(FILE*, int) const override {}
  // The page is expected to show this scoped name, "ns::f", and not the short "f" used for path
  // output.
  label_text get_name_with_scope(const logical_location*) const override {
    return label_text{const_cast<char*>("ns::f"), false};
  }
};

class function_hooks : public client_data_hooks {
public:
  const logical_location_manager* get_logical_location_manager() const override {
    return &m_manager;
  }
  const logical_location* get_current_logical_location() const override {
    // The cast is workable because function_manager ignores its argument; a manager that read the
    // object would need a real one.
    return reinterpret_cast<const logical_location*>(&current_function);
  }
  function_manager m_manager;
};

class graph_metadata : public diagnostic_metadata {
protected:
  // Builds a new graph on each call, since ownership moves into the list.
  void create_graphs(graph_list& graphs) const override { graphs.push_back(hostile_graph()); }
};

TEST_F(HtmlSink, LogicalLocationRowOnceAndGraphsOfTheDiagnostic) {
  // Remembered instead of skipping the test, so that the logical-location checks run without dot
  // as well.
  const bool have_dot = std::system("command -v dot >/dev/null 2>&1") == 0;
  add_html_sink();
  // Installed before the first report, so that the error can already be given its function.
  global_context->set_client_data_hooks(new function_hooks);
  graph_metadata metadata;
  ranged_location richloc;
  ranged_location_init(&richloc, line_table, locs_[3][10], nullptr, nullptr);
  global_context->begin_group();
  error_meta(&richloc, metadata, "first");
  ranged_location_release(&richloc);
  inform(locs_[1][1], "second");
  global_context->end_group();
  std::string out = page();
  // The function is named for the error only: its note is in the same function.
  EXPECT_NE(out.find("<div id=\"kob-diag-0-logical-location\"><span>Function </span><span "
                     "class=\"kob-quoted-text\">ns::f</span>"),
            std::string::npos)
      << out;
  EXPECT_EQ(out.find("kob-diag-1-logical-location"), std::string::npos) << out;
  if (have_dot)
    EXPECT_NE(out.find("<div class=\"kob-directed-graph\">"), std::string::npos) << out;
  // Inline SVG is not part of the XHTML DTD, so only well-formedness is checked.
  if (html_test::have_xmllint())
    EXPECT_EQ(html_test::xmllint(out), 0) << out;
}

} // namespace
