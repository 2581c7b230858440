// Tests of the SARIF writer through the global context, as the programs use it: diagnostics
// are reported with the ordinary entry points, the context finishes, and the log written by
// the sink is checked. Every log written to a file is also checked against the SARIF 2.1.0
// schema by tests/sarif/validate_sarif.py (skipped when python3-jsonschema is missing).
#include "diagnostics/sarif/sarif.h"

#include "diagnostics/diagnostic.h"
#include "diagnostics/digraphs/digraphs.h"
#include "diagnostics/event_path.h"
#include "diagnostics/json/json.h"
#include "libpp/input/file_cache.h"
#include "libpp/pretty-print/driver_hooks.h"
#include "libpp/text-art/canvas.h"
#include "libutil/check.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

using namespace diagnostics;

namespace {

// A file that cannot be opened yields an empty string, the same as an empty file. Tests that
// search the result therefore report a missing log as a missing part of its text.
std::string read_file(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The schema check of a written log; a missing validator counts as a pass.
void expect_valid_sarif(const std::string& file) {
  // The paths are wrapped in single quotes for the shell, so they may contain spaces but no single
  // quote. Standard output is discarded while standard error stays visible, so what the script
  // prints there still reaches the test log.
  std::string cmd = std::string("python3 '") + KOB_SOURCE_DIR +
                    "/tests/sarif/validate_sarif.py' '" + KOB_SOURCE_DIR +
                    "/tests/sarif/schema/sarif-2.1.0-rtm.5.json' '" + file + "' >/dev/null";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << "schema check failed for " << file;
}

// The fixture source: line 2 starts with a tab, line 3 has 'y' at byte column 5.
const char fixture_source[] = "int main() {\n"
                              "\tint x;\n"
                              "    y = {z};\n"
                              "}\n";

// The fixture gives each test a fresh line table with one four-line file, a global context and a
// temporary directory. A test installs its own sink, reports diagnostics at positions from locs_,
// and reads the log after the context has finished.
class Sarif : public ::testing::Test {
protected:
  void SetUp() override {
    driver_program_name = "test-prog";
    register_sarif_output();
    global_context->initialize(50);
    // The line table must exist before a test installs a sink, because the sink is created with
    // the line_table pointer set here.
    line_table_init(&table_, BUILTINS_LOCATION);
    line_table = &table_;
    linemap_add_ordinary_map(&table_, LC_ENTER, 0, "fixture.c", 1);
    // Locations are made in advance, so a test can name a position as locs_[line][column]. Lines
    // count from 1, and row 0 is not filled. For example, locs_[3][5] is the 'y' of the third
    // line.
    for (int line = 1; line <= 4; ++line) {
      linemap_start_line(&table_, static_cast<uint32_t>(line), 80);
      for (uint32_t c = 0; c < 32; c++)
        locs_[line][c] = linemap_location_for_column(&table_, c);
    }
    // The source is put in the file cache under the name used by the line map, so snippets can be
    // quoted without a fixture.c on disk. The size leaves out the terminating null, which would
    // otherwise become part of the file's text.
    add_buffered_content(global_context->m_file_cache, "fixture.c", fixture_source,
                         sizeof fixture_source - 1);
    // mkdtemp replaces the X characters in place, so the template has to be a writable array and
    // not a pointer to a literal.
    char tmpl[] = "/tmp/sarif-test-XXXXXX";
    dir_ = mkdtemp(tmpl);
  }
  void TearDown() override {
    // Finishing comes before the line table is released, because a sink that is still installed
    // holds that table. In tests that have already finished the context this is a second call, so
    // finish() has to tolerate being repeated.
    global_context->finish();
    line_table_release(&table_);
    line_table = nullptr;
    std::string cmd = "rm -rf '" + dir_ + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
  }
  // Finishes the context and returns the log written to <dir>/out.sarif.
  std::string finish_and_read() {
    // The log is read only after the context finishes, since the sink completes it at that point.
    // A test that uses this helper must have written to the base name "out".
    global_context->finish();
    std::string file = dir_ + "/out.sarif";
    expect_valid_sarif(file);
    return read_file(file);
  }
  // The name is passed without its suffix, and the sink adds ".sarif", giving out.sarif. The false
  // argument asks for unformatted output, which is why tests can match long stretches of the log
  // on a single line. The result is null if the file cannot be opened.
  sink* install_file_sink() {
    return init_sarif_file(*global_context, line_table, false, (dir_ + "/out").c_str());
  }

  // The table is a member because the global line_table points into the fixture from SetUp until
  // TearDown clears it.
  line_table_record table_{};
  location_t locs_[5][32];
  std::string dir_;
};

// A non-fatal check, so one run reports all the missing parts of a log. Matches depend on exact
// spacing and member order in the JSON text, so a change in either breaks tests even when the log
// means the same.
void expect_contains(const std::string& text, const std::string& part) {
  EXPECT_NE(text.find(part), std::string::npos) << "missing: " << part << "\nin: " << text;
}

TEST_F(Sarif, GroupOfErrorAndTwoNotesIsOneResult) {
  ASSERT_NE(install_file_sink(), nullptr);
  // The group ties the three diagnostics together: the error becomes the result and the two notes
  // become its related locations. Without it the notes would not belong to the error.
  global_context->begin_group();
  error_at(locs_[3][5], "bad %qs", "y");
  inform(locs_[1][1], "first note");
  inform(locs_[2][2], "second note");
  global_context->end_group();
  std::string log = finish_and_read();
  // One JSON text and a newline.
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), '\n');
  // The first newline is also the last character, so the log holds exactly one. Newlines inside
  // quoted source are written as the two characters \n and do not count.
  EXPECT_EQ(log.find('\n'), log.size() - 1);
  expect_contains(log, "\"ruleId\": \"error\", \"level\": \"error\"");
  // The end column is exclusive: the one-character range at column 5 ends at 6.
  expect_contains(log, "\"region\": {\"startLine\": 3, \"startColumn\": 5, \"endColumn\": 6}");
  // The tab before byte column 2 makes it display column 9.
  expect_contains(log, "{\"startLine\": 2, \"startColumn\": 9, \"endColumn\": 10}");
  // The search for the notes begins at the related locations, so the order check compares their
  // places in that list and not an earlier mention elsewhere in the log.
  size_t related = log.find("\"relatedLocations\"");
  ASSERT_NE(related, std::string::npos);
  size_t first = log.find("first note", related);
  size_t second = log.find("second note", related);
  ASSERT_NE(first, std::string::npos);
  ASSERT_NE(second, std::string::npos);
  EXPECT_LT(first, second);
  expect_contains(log, "\"message\": {\"text\": \"first note\"}, "
                       "\"properties\": {\"nestingLevel\": 0}}");
  // Only one result: the notes did not become results of their own.
  EXPECT_EQ(log.find("\"ruleId\": \"note\""), std::string::npos);
  // The file is listed once, with its text embedded and its role.
  expect_contains(log, "\"roles\": [\"resultFile\"]");
  expect_contains(log, "\"snippet\": {\"text\": \"    y = {z};\\n\"}");
  expect_contains(log, "\"uriBaseId\": \"PWD\"");
  expect_contains(log, "\"originalUriBaseIds\": {\"PWD\": {\"uri\": \"file://");
  expect_contains(log, "\"executionSuccessful\": false");
}

// Covers the mapping from diagnostic kind to rule id and level with two ungrouped diagnostics,
// each of which becomes a result of its own.
TEST_F(Sarif, RuleIdsLevelsAndBraces) {
  ASSERT_NE(install_file_sink(), nullptr);
  warning_at(locs_[1][1], 0, "a warning about {braces}");
  sorry_at(locs_[1][2], "not done");
  std::string log = finish_and_read();
  // Braces mark placeholders in SARIF message strings, so literal ones are doubled: {braces} is
  // written as {{braces}}.
  expect_contains(log, "\"ruleId\": \"warning\", \"level\": \"warning\", "
                       "\"message\": {\"text\": \"a warning about {{braces}}\"}");
  // A sorry diagnostic has an id but no level.
  expect_contains(log, "\"ruleId\": \"sorry, unimplemented\", \"message\"");
  // No option manager: no rules.
  expect_contains(log, "\"rules\": []");
  // No ordinary error was reported here, yet the run still counts as unsuccessful because of the
  // sorry diagnostic.
  expect_contains(log, "\"executionSuccessful\": false");
}

// With nothing reported, the results and notifications are written as empty arrays and not left
// out, and the run counts as successful.
TEST_F(Sarif, EmptyRunWithMainInput) {
  sink* s = install_file_sink();
  ASSERT_NE(s, nullptr);
  s->set_main_input_filename("fixture.c");
  std::string log = finish_and_read();
  expect_contains(log, "\"version\": \"2.1.0\"");
  expect_contains(log, "\"results\": []");
  expect_contains(log, "\"executionSuccessful\": true, \"toolExecutionNotifications\": []");
  // The analysis target is listed without its text.
  expect_contains(log, "\"roles\": [\"analysisTarget\"]");
  EXPECT_EQ(log.find("\"contents\""), std::string::npos);
}

TEST_F(Sarif, FixItDescriptionsAndCwe) {
  ASSERT_NE(install_file_sink(), nullptr);
  ranged_location rl;
  ranged_location_init(&rl, line_table, locs_[3][5]);
  // The insertion shares the caret's column, so the suggested edit puts "*" in front of the 'y'.
  ranged_location_add_fixit_insert_before(&rl, locs_[3][5], "*");
  diagnostic_metadata meta;
  meta.m_cwe = 476;
  error_meta(&rl, meta, "null dereference");
  // The location is released after the diagnostic has been issued, as its fix-it hints are needed
  // while the result is built.
  ranged_location_release(&rl);

  ranged_location del;
  ranged_location_init(&del, line_table, locs_[3][5]);
  ranged_location_add_fixit_remove(&del, source_extent{locs_[3][5], locs_[3][7]});
  error_meta(&del, meta, "delete it");
  ranged_location_release(&del);
  std::string log = finish_and_read();
  // The quote marks follow the locale.
  expect_contains(log, "\"description\": {\"text\": \"Insert ");
  expect_contains(log, "\"insertedContent\": {\"text\": \"*\"}");
  expect_contains(log, "\"taxa\": [{\"id\": \"476\", \"toolComponent\": {\"name\": \"cwe\"}}]");
  // Two references, one taxon in the run's taxonomy.
  size_t taxonomy = log.find("\"taxonomies\"");
  ASSERT_NE(taxonomy, std::string::npos);
  // The slice between the two keys isolates the run's taxonomy, leaving out the references made by
  // the results. It depends on the writer placing "taxonomies" before "invocations".
  std::string tail = log.substr(taxonomy, log.find("\"invocations\"") - taxonomy);
  // The first and the last occurrence coincide, so the entry appears once even though two results
  // refer to it.
  EXPECT_EQ(tail.find("\"id\": \"476\""), tail.rfind("\"id\": \"476\""));
  expect_contains(log, "\"description\": {\"text\": \"Delete ");
  expect_contains(log, "y =");
}

TEST_F(Sarif, SecondaryRangeAndMultiLineRange) {
  ASSERT_NE(install_file_sink(), nullptr);
  ranged_location rl;
  ranged_location_init(&rl, line_table, locs_[3][5]);
  // The extra range lies on another line and has no label or caret. It cannot be part of the
  // result's main region, so it has to show up as a separate location linked to it.
  ranged_location_add_range(&rl, locs_[1][1], show_range_without_caret);
  error_at(&rl, "with a secondary range");
  ranged_location_release(&rl);
  error_at(make_range_location(locs_[1][1], locs_[1][1], locs_[3][5]), "spans lines");
  std::string log = finish_and_read();
  // The unlabelled secondary range becomes related location 0 of its result.
  expect_contains(log, "\"relationships\": [{\"target\": 0, \"kinds\": [\"relevant\"]}]");
  expect_contains(log, "\"relatedLocations\": [{\"physicalLocation\"");
  expect_contains(log, "\"id\": 0}]");
  expect_contains(log, "\"region\": {\"startLine\": 1, \"startColumn\": 1, \"endLine\": 3, "
                       "\"endColumn\": 6}, \"contextRegion\": {\"startLine\": 1, \"endLine\": 3, "
                       "\"snippet\": {\"text\": \"int main() {\\n\\tint x;\\n    y = {z};\\n\"}}");
}

TEST_F(Sarif, IncludeChainBecomesRelatedLocation) {
  // fixture.c line 4 includes header.h; two diagnostics in the header share one result.
  linemap_start_line(&table_, 4, 80);
  linemap_location_for_column(&table_, 1);
  linemap_add_ordinary_map(&table_, LC_ENTER, 0, "/abs/header.h", 1);
  linemap_start_line(&table_, 1, 80);
  location_t in_header = linemap_location_for_column(&table_, 3);
  ASSERT_NE(install_file_sink(), nullptr);
  global_context->begin_group();
  error_at(in_header, "in the header");
  inform(in_header, "again in the header");
  global_context->end_group();
  std::string log = finish_and_read();
  // An absolute name is a file URI with no base.
  expect_contains(log, "{\"uri\": \"file:///abs/header.h\"}");
  // The include point has a line and no column: its region is all a context region
  // could say, so there is none.
  expect_contains(log, "\"region\": {\"startLine\": 4}}");
  // The links go both ways. The header location refers to location 1, the #include line, as the
  // place that includes it, and location 1 refers back to location 0.
  expect_contains(log, "\"relationships\": [{\"target\": 1, \"kinds\": [\"isIncludedBy\"]}]");
  // The pattern stops before the closing bracket of the array, because the #include line may have
  // further relationships, such as one to the note's location.
  expect_contains(log, "\"relationships\": [{\"target\": 0, \"kinds\": [\"includes\"]}");
  // One related location for the #include line, besides the note.
  size_t first = log.find("\"startLine\": 4");
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(log.find("\"region\": {\"startLine\": 4", first + 1), std::string::npos);
}

// The inverse of the percent-encoding, as a reader applies it.
std::string decode_uri(const std::string& uri) {
  std::string name;
  for (size_t i = 0; i < uri.size(); ++i) {
    // An escape is decoded only when two more characters follow the percent sign. For "a%20b" the
    // digits "20" give a space, and the index skips them. A percent sign too near the end is
    // copied as it stands.
    if (uri[i] == '%' && i + 2 < uri.size()) {
      name += static_cast<char>(std::stoi(uri.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      name += uri[i];
    }
  }
  return name;
}

// Whether the text is a URI reference made only of unreserved characters, "/", ":" after
// the scheme, and well-formed percent-encodings.
bool plain_uri_reference(const std::string& uri) {
  // The scheme prefix is skipped before scanning, which makes its colon acceptable while a colon
  // anywhere else is rejected. An empty string has nothing to reject and passes.
  size_t start = uri.rfind("file://", 0) == 0 ? 7 : 0;
  for (size_t i = start; i < uri.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(uri[i]);
    // The character was converted to unsigned char above because isalnum is undefined for negative
    // values, which bytes such as 0xC3 have where char is signed.
    if (std::isalnum(c) || std::strchr("-._~/", c))
      continue;
    if (c == '%' && i + 2 < uri.size() && std::isxdigit(static_cast<unsigned char>(uri[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(uri[i + 2]))) {
      i += 2;
      continue;
    }
    return false;
  }
  return true;
}

// Each case is checked in three ways: the exact URI, its allowed characters, and decoding back to
// the original name. Encoding works byte by byte, so the two bytes of an accented letter give two
// escapes, and a byte that is not valid UTF-8, such as 0xFF, still survives the round trip.
TEST(SarifUri, FileNamesRoundTrip) {
  struct {
    const char* name;
    const char* uri;
  } cases[] = {
      {"/src/demo.c", "file:///src/demo.c"},
      {"demo.c", "demo.c"},
      {"sub dir/a b.c", "sub%20dir/a%20b.c"},
      {"100%.c", "100%25.c"},
      {"/tmp/#1.c", "file:///tmp/%231.c"},
      {"c:d.c", "c%3Ad.c"}, // a colon in the first segment would read as a scheme
      {"caf\xc3\xa9.c", "caf%C3%A9.c"},
      {"/x/\xff?.c", "file:///x/%FF%3F.c"},
      {"~user/a_b-c.d", "~user/a_b-c.d"},
      {"", ""},
  };
  for (const auto& c : cases) {
    std::string uri = file_name_to_uri(c.name);
    EXPECT_EQ(uri, c.uri) << c.name;
    EXPECT_TRUE(plain_uri_reference(uri)) << uri;
    std::string path = uri.rfind("file://", 0) == 0 ? uri.substr(7) : uri;
    EXPECT_EQ(decode_uri(path), c.name) << uri;
  }
}

// A two-event path on one thread; the second event's description is plain text.
class test_event : public path_event {
public:
  test_event(location_t loc, int depth, const char* desc, event_meaning meaning)
      : m_loc(loc), m_depth(depth), m_desc(desc), m_meaning(meaning) {}
  // The overrides return what the constructor was given. The description is kept as a bare
  // pointer, so the text must outlive the event; the tests pass string literals.
  location_t get_location() const override { return m_loc; }
  int32_t get_stack_depth() const override { return m_depth; }
  void print_desc(pretty_printer& pp) const override { pp_append_string(&pp, m_desc); }
  const diagnostics::logical_location* get_logical_location() const override { return nullptr; }
  event_meaning get_meaning() const override { return m_meaning; }

private:
  location_t m_loc;
  int m_depth;
  const char* m_desc;
  event_meaning m_meaning;
};

class test_thread : public path_thread {
public:
  // The false flag marks the text as not owned, so the literal is not freed. The cast is there
  // because label_text holds a non-const pointer.
  label_text get_name(bool) const override { return label_text{const_cast<char*>("main"), false}; }
};

// A manager for paths without logical locations. The events return null for theirs, so the fixed
// kind and null name carry no meaning.
class test_manager : public logical_location_manager {
public:
  int32_t get_kind(const logical_location*) const override { return 0; }
  label_text get_name_for_path_output(const logical_location*) const override {
    return label_text{nullptr, false};
  }
  void dump(FILE*, int) const override {}
};

class test_path : public event_path {
public:
  explicit test_path(std::vector<test_event> events)
      : event_path(s_manager), m_events(std::move(events)) {}
  // The manager is static because the base class receives it before the members of the path are
  // constructed. It is also shared with state_path.
  static inline test_manager s_manager;
  uint32_t num_events() const override { return static_cast<uint32_t>(m_events.size()); }
  // The index is not checked, so callers must stay within 0 and num_events() - 1.
  const path_event& get_event(int index) const override {
    return m_events[static_cast<size_t>(index)];
  }
  uint32_t num_threads() const override { return 1; }
  const path_thread& get_thread(int32_t) const override { return m_thread; }
  bool same_function_p(int, int) const override { return true; }

private:
  std::vector<test_event> m_events;
  test_thread m_thread;
};

TEST_F(Sarif, EventPathBecomesCodeFlow) {
  ASSERT_NE(install_file_sink(), nullptr);
  event_meaning call;
  // The verb and the noun of the meaning become the two entries of "kinds" in the log. The first
  // event has a default meaning, and its expected text has no "kinds" member at all.
  call.m_verb = event_meaning::verb_call;
  call.m_noun = event_meaning::noun_function;
  test_path path({test_event(locs_[1][1], 1, "entry", event_meaning{}),
                  test_event(locs_[3][5], 2, "calls {f}", call)});
  ranged_location rl;
  ranged_location_init(&rl, line_table, locs_[3][5]);
  // The location borrows the path, so the path must live until error_at has returned. It is
  // declared before the location for that reason.
  rl.path = &path;
  error_at(&rl, "with a path");
  ranged_location_release(&rl);
  std::string log = finish_and_read();
  expect_contains(log, "\"codeFlows\": [{\"threadFlows\": [{\"id\": \"main\", \"locations\": [{");
  // The nesting level is the event's stack depth, and the execution order counts from 1. The
  // second event thus has depth 2 and order 2.
  expect_contains(log, "\"message\": {\"text\": \"entry\"}}, \"nestingLevel\": 1, "
                       "\"executionOrder\": 1}");
  // An event description is escaped like any other message, so {f} is written as {{f}}.
  expect_contains(log, "\"message\": {\"text\": \"calls {{f}}\"}}, \"kinds\": [\"call\", "
                       "\"function\"], \"nestingLevel\": 2, \"executionOrder\": 2}");
  expect_contains(log, "\"roles\": [\"resultFile\", \"tracedFile\"]");
}

TEST_F(Sarif, PrereleaseVersionAndWerrorRuleId) {
  sarif_generation_options options;
  options.m_version = sarif_version::v2_2_prerelease_2024_08_08;
  // The file is opened separately because this test needs its own generation options, which
  // init_sarif_file does not take in its calls here. The suffix is again added to the base name.
  std::unique_ptr<output_file> file = open_sarif_output_file(
      *global_context, line_table, (dir_ + "/v22").c_str(), sarif_serialization_kind::json);
  ASSERT_NE(file, nullptr);
  global_context->set_sink(
      make_sarif_file_sink(*global_context, line_table,
                           std::make_unique<sarif_serialization_format_json>(false), options,
                           std::move(file))
          .release());
  // The request is made before the warning is issued, so that the warning is promoted to an error
  // on its way to the sink.
  global_context->m_warning_as_error_requested = true;
  warning_at(locs_[1][1], 0, "promoted");
  // finish_and_read is not used here: the log has another name, and it declares version 2.2 while
  // the schema check is for 2.1.0.
  global_context->finish();
  std::string log = read_file(dir_ + "/v22.sarif");
  expect_contains(log, "\"version\": \"2.2\"");
  // The id follows the kind the diagnostic was issued with, the level the final kind.
  expect_contains(log, "\"ruleId\": \"warning\", \"level\": \"error\"");
}

// A failed open must leave the context as it was: a null result, the same number of sinks and no
// file left behind. The failure itself is reported as an error through the context.
TEST_F(Sarif, UnwritableDirectoryReportsAndKeepsSinks) {
  std::string missing = dir_ + "/no/such/dir/out";
  size_t before = global_context->num_sinks();
  EXPECT_EQ(init_sarif_file(*global_context, line_table, false, missing.c_str()), nullptr);
  EXPECT_EQ(global_context->num_sinks(), before);
  EXPECT_TRUE(global_context->any_error_reported());
  struct stat st;
  EXPECT_NE(stat((missing + ".sarif").c_str(), &st), 0);
}

TEST_F(Sarif, UnwritableDirectoryMessage) {
  std::string missing = dir_ + "/no/such/dir/out";
  // Capturing has to begin before the call that fails. It ends before the checks, so their own
  // failure messages are not swallowed.
  testing::internal::CaptureStderr();
  init_sarif_file(*global_context, line_table, false, missing.c_str());
  std::string err = testing::internal::GetCapturedStderr();
  expect_contains(err, "unable to open");
  expect_contains(err, missing + ".sarif");
  expect_contains(err, "for diagnostic output: No such file or directory");
}

TEST_F(Sarif, BufferedResultsFlushOrClear) {
  ASSERT_NE(install_file_sink(), nullptr);
  sink& s = global_context->get_sink(0);
  // While a buffer is set on the sink, new results collect in it and do not go to the log. The
  // sink gets a bare pointer and the test keeps ownership.
  std::unique_ptr<per_sink_buffer> buffer = s.make_buffer();
  s.set_buffer(buffer.get());
  error_at(locs_[1][1], "kept");
  error_at(locs_[1][2], "dropped");
  EXPECT_FALSE(buffer->is_empty());
  std::unique_ptr<per_sink_buffer> other = s.make_buffer();
  // Moving empties the first buffer and hands both results to the second, whose flush passes them
  // on to the sink. Both messages must therefore appear in the log, "dropped" included.
  buffer->move_to(*other);
  EXPECT_TRUE(buffer->is_empty());
  other->flush();
  // The sink must let go of the buffer before the test's unique_ptr destroys it, and before
  // finishing, which happens later.
  s.set_buffer(nullptr);
  std::string log = finish_and_read();
  expect_contains(log, "kept");
  expect_contains(log, "dropped");
}

// A failed check below the test, so that the backtrace has a frame of ours to start with.
[[gnu::noinline]] void failing_consistency_check(int value) {
  KOB_CHECK(value < 0);
}

TEST_F(Sarif, FailedCheckBacktraceStartsAtTheCheck) {
  std::string file = dir_ + "/out.sarif";
  // The statement runs in a child process, since a failed check ends the program with exit code 4.
  // The sink is installed in the child only, so the parent reads the finished file directly and
  // does not finish a context to get it.
  EXPECT_EXIT(
      {
        install_file_sink();
        volatile int value = 1;
        failing_consistency_check(value);
      },
      testing::ExitedWithCode(4), "");
  std::string log = read_file(file);
  // The first frame is the function whose check failed, not the reporting machinery.
  size_t frames = log.find("\"frames\": [{");
  ASSERT_NE(frames, std::string::npos) << log;
  size_t function = log.find("\"function\": \"", frames);
  ASSERT_NE(function, std::string::npos) << log;
  // The second "pc" marks the start of the second frame. A function name found before it belongs
  // to the first frame. With a single frame the search gives npos, which is larger than any
  // position, so the comparison still holds.
  size_t second = log.find("\"pc\"", log.find("\"pc\"", frames) + 1);
  EXPECT_LT(function, second) << log;
  // The key with its colon, space and opening quote is 13 characters long, so the name begins 13
  // after the match and runs to the next quote.
  std::string first = log.substr(function + 13, log.find('"', function + 13) - function - 13);
  EXPECT_EQ(first, "(anonymous namespace)::failing_consistency_check(int)");
}

// An internal error ends the process, so it is provoked in a child here too. It is listed among
// the tool's notifications and leaves the results empty, and the log must still be complete and
// valid when the child exits.
TEST_F(Sarif, InternalErrorIsANotification) {
  std::string file = dir_ + "/out.sarif";
  EXPECT_EXIT(
      {
        install_file_sink();
        internal_error("it broke");
      },
      testing::ExitedWithCode(4), "");
  expect_valid_sarif(file);
  std::string log = read_file(file);
  expect_contains(log, "\"results\": []");
  expect_contains(log, "\"executionSuccessful\": false, \"toolExecutionNotifications\": [{");
  // No location: the empty location object is left out.
  expect_contains(log, "{\"locations\": [], \"message\": {\"text\": \"it broke\"}, "
                       "\"level\": \"error\"");
  expect_contains(log, "\"kob/backtrace\": {\"frames\": [{\"pc\": \"0x");
}

TEST_F(Sarif, StreamSinkAndDump) {
  char* text = nullptr;
  size_t size = 0;
  FILE* mem = open_memstream(&text, &size);
  sink* s = init_sarif_stream(*global_context, line_table, true, mem);
  ASSERT_NE(s, nullptr);
  // The sink writes to a memory stream, so it does not claim standard error for machine-readable
  // output.
  EXPECT_FALSE(s->writes_machine_readable_stderr());
  char* dumped = nullptr;
  size_t dumped_size = 0;
  FILE* dump_stream = open_memstream(&dumped, &dumped_size);
  s->dump(dump_stream, 0);
  // A memory stream updates its buffer pointer and size when it is flushed or closed, so it is
  // closed before they are read. The buffer then belongs to the caller and is freed once copied.
  std::fclose(dump_stream);
  std::string d(dumped, dumped_size);
  std::free(dumped);
  expect_contains(d, "m_version: v2_1_0\n");
  expect_contains(d, "m_state_graph: false\n");
  expect_contains(d, "m_formatted: true\n");
  error_at(locs_[1][1], "x");
  digraphs::digraph graph;
  graph.add_node(graph.make_node("n1"));
  // The graph is sent to the sink directly and belongs to no diagnostic.
  s->emit_global_graph(graph);
  // The sink writes its log while finishing, so this has to come before the stream is closed. The
  // stream remains the test's to close.
  global_context->finish();
  std::fclose(mem);
  std::string log(text, size);
  std::free(text);
  // The temporary stream is destroyed at the end of the statement, which writes out and closes the
  // file before the validator opens it.
  std::ofstream(dir_ + "/stream.sarif") << log;
  expect_valid_sarif(dir_ + "/stream.sarif");
  // Formatted output is indented over several lines and still ends in one newline.
  EXPECT_GT(std::count(log.begin(), log.end(), '\n'), 10);
  expect_contains(log, "\"version\": \"2.1.0\"");
  expect_contains(log, "\"graphs\": [");
  expect_contains(log, "\"n1\"");
}

// A one-shot loopback server: accepts one connection and reads until it closes.
TEST_F(Sarif, SocketSinkSendsOneNotificationPerResult) {
  std::string path = dir_ + "/sock";
  int server = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(server, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // The address was cleared to zero and the copy leaves out the last byte, so the path stays
  // null-terminated. The socket path has to fit in sun_path, which is short.
  std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
  ASSERT_EQ(bind(server, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  // Listening starts before the sink connects, so the connection succeeds even if the reader
  // thread has not reached accept yet.
  ASSERT_EQ(listen(server, 1), 0);
  std::string received;
  std::thread reader([&] {
    int conn = accept(server, nullptr, nullptr);
    char buf[4096];
    ssize_t n;
    // The loop ends when read returns 0, that is, when the sink's side is closed, or on an error.
    while ((n = read(conn, buf, sizeof buf)) > 0)
      received.append(buf, static_cast<size_t>(n));
    close(conn);
  });
  setenv("EXPERIMENTAL_SARIF_SOCKET", path.c_str(), 1);
  maybe_open_sarif_sink_for_socket(*global_context);
  // The variable is needed only while the sink is opened. It is removed at once so that it does
  // not affect later tests in the same process.
  unsetenv("EXPERIMENTAL_SARIF_SOCKET");
  error_at(locs_[3][5], "over the socket");
  global_context->finish(); // closes the socket
  // The order matters: finishing closes the connection, which ends the reader's loop, and the join
  // makes its writes to the string visible here. Joining first would wait forever.
  reader.join();
  close(server);

  const std::string header = "Content-Length: ";
  ASSERT_EQ(received.compare(0, header.size(), header), 0) << received;
  size_t end = received.find("\n\n");
  ASSERT_NE(end, std::string::npos);
  // Parsing stops at the newline after the number. The body starts two characters past the match,
  // after both newlines.
  long length = std::strtol(received.c_str() + header.size(), nullptr, 10);
  std::string body = received.substr(end + 2);
  // The body is all that follows the header, so equal lengths also show that one error produced
  // one message and that nothing was sent after it.
  EXPECT_EQ(static_cast<long>(body.size()), length);
  const std::string start =
      "{\"jsonrpc\": \"2.0\", \"method\": \"OnSarifResult\", \"params\": {\"result\": {";
  EXPECT_EQ(body.compare(0, start.size(), start), 0) << body;
  expect_contains(body, "over the socket");
  EXPECT_EQ(body.back(), '}');
}

// Without the variable the call must be a no-op, so the number of sinks stays the same.
TEST_F(Sarif, SocketWithoutVariableDoesNothing) {
  unsetenv("EXPERIMENTAL_SARIF_SOCKET");
  size_t before = global_context->num_sinks();
  maybe_open_sarif_sink_for_socket(*global_context);
  EXPECT_EQ(global_context->num_sinks(), before);
}

// ---- What a client with data hooks adds ----

// Logical locations are small records: a function inside a namespace.
struct fake_logical_location {
  const char* name;
  const char* qualified;
  int32_t kind;
  const fake_logical_location* parent;
};

class fake_manager : public logical_location_manager {
public:
  // The key type is opaque to the library, so the records travel as logical_location pointers and
  // are cast back here. Every key given to this manager must therefore point to a
  // fake_logical_location.
  static const fake_logical_location* as_fake(const logical_location* key) {
    return reinterpret_cast<const fake_logical_location*>(key);
  }
  int32_t get_kind(const logical_location* key) const override { return as_fake(key)->kind; }
  label_text get_name_for_path_output(const logical_location* key) const override {
    return label_text{const_cast<char*>(as_fake(key)->name), false};
  }
  void dump(FILE*, int) const override {}
  label_text get_short_name(const logical_location* key) const override {
    return label_text{const_cast<char*>(as_fake(key)->name), false};
  }
  label_text get_name_with_scope(const logical_location* key) const override {
    // The name is a fresh copy and the true flag passes its ownership along, unlike the short
    // name, which points into the record.
    return label_text{strdup(as_fake(key)->qualified), true};
  }
  const logical_location* get_parent(const logical_location* key) const override {
    return reinterpret_cast<const logical_location*>(as_fake(key)->parent);
  }
};

class fake_plugin : public client_plugin_info {
public:
  const char* get_short_name() const override { return "checker"; }
  const char* get_version() const override { return "0.1"; }
};

class fake_version : public client_version_info {
public:
  const char* get_tool_name() const override { return "toolname"; }
  char* maybe_make_full_name() const override { return strdup("toolname 1.2.3"); }
  const char* get_version_string() const override { return "1.2.3"; }
  char* maybe_make_version_url() const override { return strdup("https://example.invalid/"); }
  // The visitor is a plain function pointer, so its state travels in the data argument and must be
  // passed on unchanged.
  void for_each_plugin(void (*visit)(const client_plugin_info&, void*), void* data) const override {
    visit(m_plugin, data);
  }
  fake_plugin m_plugin;
};

// The namespace is defined before the function because the function's record stores its address.
// Both are static, so the keys stay valid for the whole run.
const fake_logical_location ns_location{"ns", "ns", 4, nullptr};
const fake_logical_location f_location{"f", "ns::f", 1, &ns_location};

class fake_hooks : public client_data_hooks {
public:
  const client_version_info* get_any_version_info() const override { return &m_version; }
  const logical_location_manager* get_logical_location_manager() const override {
    return &m_manager;
  }
  // The same function is reported for every diagnostic, which lets the test check that two results
  // share one entry in the run.
  const logical_location* get_current_logical_location() const override {
    return reinterpret_cast<const logical_location*>(&f_location);
  }
  const char* maybe_get_sarif_source_language(const char*) const override { return "c"; }
  void add_sarif_invocation_properties(json::object& invocation) const override {
    invocation.set_string("machine", "test");
  }
  fake_version m_version;
  fake_manager m_manager;
};

TEST_F(Sarif, ClientHooksNameToolLanguagesAndLogicalLocations) {
  // The hooks are set before the sink is installed and before the errors, so both the tool
  // description and the current function can come from them.
  global_context->set_client_data_hooks(new fake_hooks);
  ASSERT_NE(install_file_sink(), nullptr);
  error_at(locs_[3][5], "first");
  error_at(locs_[1][1], "second");
  std::string log = finish_and_read();
  expect_contains(log, "\"driver\": {\"name\": \"toolname\", \"fullName\": \"toolname 1.2.3\", "
                       "\"version\": \"1.2.3\", \"informationUri\": \"https://example.invalid/\", "
                       "\"rules\": []}, \"extensions\": [{\"name\": \"checker\", \"version\": "
                       "\"0.1\"}]");
  expect_contains(log, "\"sourceLanguage\": \"c\"");
  expect_contains(log, "\"machine\": \"test\"");
  // Both results name the function; the run lists the namespace first, then the function
  // with its parent, each once.
  expect_contains(log, "\"logicalLocations\": [{\"index\": 1, \"fullyQualifiedName\": \"ns::f\"}]");
  size_t first = log.find("\"logicalLocations\": [{\"index\": 1");
  // A second match shows that the second result refers to the same entry.
  EXPECT_NE(log.find("\"logicalLocations\": [{\"index\": 1", first + 1), std::string::npos);
  expect_contains(log, "\"logicalLocations\": [{\"name\": \"ns\", \"fullyQualifiedName\": \"ns\", "
                       "\"kind\": \"namespace\", \"index\": 0}, {\"name\": \"f\", "
                       "\"fullyQualifiedName\": \"ns::f\", \"kind\": \"function\", "
                       "\"parentIndex\": 0, \"index\": 1}]");
}

// Metadata carrying one graph; events carrying a state graph.
class graph_metadata : public diagnostic_metadata {
protected:
  void create_graphs(graph_list& graphs) const override {
    auto g = std::make_unique<digraphs::digraph>();
    g->set_description("call graph");
    auto a = g->make_node("a");
    a->set_label("main");
    auto b = g->make_node("b");
    // References to the nodes are taken before their unique_ptrs are moved into the graph. The
    // moved pointers are empty afterwards, while the nodes themselves stay where they are, so the
    // edge can still refer to them.
    digraphs::node& a_ref = *a;
    digraphs::node& b_ref = *b;
    g->add_node(std::move(a));
    g->add_node(std::move(b));
    g->add_edge("e", a_ref, b_ref, "calls");
    graphs.push_back(std::move(g));
  }
};

class state_event : public test_event {
public:
  using test_event::test_event;
  // The graph is returned as a bare pointer from new and the event keeps no copy of it, so every
  // call builds another one.
  digraphs::digraph* maybe_make_diagnostic_state_graph(bool) const override {
    auto* g = new digraphs::digraph;
    g->add_node(g->make_node("heap"));
    return g;
  }
};

// A path with a single event, which is returned for any index. It holds the event by its exact
// type, so the state graph override is reached through the path_event reference.
class state_path : public event_path {
public:
  explicit state_path(location_t loc)
      : event_path(test_path::s_manager), m_event(loc, 0, "freed here", event_meaning{}) {}
  uint32_t num_events() const override { return 1; }
  const path_event& get_event(int) const override { return m_event; }
  uint32_t num_threads() const override { return 1; }
  const path_thread& get_thread(int32_t) const override { return m_thread; }
  bool same_function_p(int, int) const override { return true; }

private:
  state_event m_event;
  test_thread m_thread;
};

TEST_F(Sarif, ResultGraphsAndEventStateGraphs) {
  sarif_generation_options options;
  // State graphs are requested explicitly, because the option is off by default, as the dump in
  // StreamSinkAndDump shows.
  options.m_state_graph = true;
  std::unique_ptr<output_file> file = open_sarif_output_file(
      *global_context, line_table, (dir_ + "/out").c_str(), sarif_serialization_kind::json);
  ASSERT_NE(file, nullptr);
  global_context->set_sink(
      make_sarif_file_sink(*global_context, line_table,
                           std::make_unique<sarif_serialization_format_json>(false), options,
                           std::move(file))
          .release());
  graph_metadata meta;
  state_path path(locs_[3][5]);
  ranged_location rl;
  ranged_location_init(&rl, line_table, locs_[3][5]);
  rl.path = &path;
  error_meta(&rl, meta, "use after free");
  ranged_location_release(&rl);
  std::string log = finish_and_read();
  // Node "b" was given no label, so its object has only an id. The edge names its ends by node id.
  expect_contains(log, "\"graphs\": [{\"description\": {\"text\": \"call graph\"}, \"nodes\": "
                       "[{\"id\": \"a\", \"label\": {\"text\": \"main\"}}, {\"id\": \"b\"}], "
                       "\"edges\": [{\"id\": \"e\", \"label\": {\"text\": \"calls\"}, "
                       "\"sourceNodeId\": \"a\", \"targetNodeId\": \"b\"}]}]");
  expect_contains(log, "\"properties\": {\"kob/diagnostics/paths/event/state_graph\": "
                       "{\"nodes\": [{\"id\": \"heap\"}], \"edges\": []}}");
}

// A diagram with a two-letter picture and its alternative text.
class test_diagram : public diagram {
public:
  // The registry is initialised first because the canvas is given a pointer to it. The canvas is
  // two cells wide and one high, with positions given as column, then row.
  test_diagram() {
    text_art::style_registry_init(&m_registry);
    text_art::canvas_init(&m_canvas, {2, 1}, &m_registry);
    text_art::canvas_paint(&m_canvas, 0, 0, text_art::styled_unichar('{'));
    text_art::canvas_paint(&m_canvas, 1, 0, text_art::styled_unichar('}'));
  }
  const text_art::canvas& get_canvas() const override { return m_canvas; }
  const char* get_alt_text() const override { return "braces"; }

private:
  text_art::style_registry m_registry;
  text_art::canvas m_canvas;
};

TEST_F(Sarif, DiagramsAndEscapedSnippets) {
  static const char accented[] = "int caf\xc3\xa9 = 1;\n";
  add_buffered_content(global_context->m_file_cache, "accent.c", accented, sizeof accented - 1);
  linemap_add_ordinary_map(&table_, LC_ENTER, 0, "accent.c", 1);
  linemap_start_line(&table_, 1, 80);
  // Column 5 is the 'c' that starts the name, after "int" and a space.
  location_t name = linemap_location_for_column(&table_, 5);
  ASSERT_NE(install_file_sink(), nullptr);
  global_context->begin_group();
  ranged_location rl;
  ranged_location_init(&rl, line_table, name);
  rl.escape_on_output = true;
  error_at(&rl, "odd name");
  ranged_location_release(&rl);
  test_diagram d;
  // The diagram is sent while the group is still open, so that it is attached to the error
  // reported just before.
  global_context->emit_diagram_to_sinks(d);
  global_context->end_group();
  std::string log = finish_and_read();
  // The picture is indented four spaces as a Markdown code block, braces doubled.
  expect_contains(log, "{\"message\": {\"text\": \"braces\", \"markdown\": \"    {{}}\\n\"}}");
  expect_contains(log, "\"kob/escapeNonAscii\": true");
  expect_contains(log, "\"rendered\": {\"text\": \"");
  // The two bytes of the accented letter are shown as one code point, U+00E9, in the rendered
  // snippet.
  expect_contains(log, "int caf<U+00E9> = 1;");
}

} // namespace
