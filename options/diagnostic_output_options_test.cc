// -fdiagnostics-add-output= and -fdiagnostics-set-output= as the option layer handles them:
// the base name from -dumpbase/-dumpdir, the "cfgs" client key, errors at the option's
// location, and what the context's sinks are afterwards. Each test uses a context of its own
// so that finishing it (when file sinks write) leaves the program's global one alone.
#include "options/diagnostic_output_options.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "diagnostics/context.h"
#include "diagnostics/sink.h"
#include "libpp/line-map/line_map.h"

namespace {

// A file that cannot be opened gives an empty text, not a failure, so a caller has to look for
// something it expects to find.
std::string read_file(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Gives each test default option values, a line table of its own and a new temporary directory.
class DiagnosticOutputOptions : public ::testing::Test {
protected:
  void SetUp() override {
    values = option_values_defaults;
    line_table_init(&table_, BUILTINS_LOCATION);
    // The handlers read the global line_table and check that it is set, so it is pointed at the
    // test's table and put back in TearDown.
    saved_table_ = line_table;
    line_table = &table_;
    // mkdtemp writes the final name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/diag-output-test-XXXXXX";
    dir_ = mkdtemp(tmpl);
    // Kept as a member because opt_dumpdir points into it. The slash is needed since the directory
    // and base name are joined without one.
    dir_slash_ = dir_ + "/";
  }
  void TearDown() override {
    line_table_release(&table_);
    line_table = saved_table_;
    std::string cmd = "rm -rf '" + dir_ + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
  }

  option_values values;
  line_table_record table_;
  line_table_record* saved_table_ = nullptr;
  std::string dir_, dir_slash_;
};

TEST_F(DiagnosticOutputOptions, BaseName) {
  struct {
    const char* dumpbase;
    const char* dumpdir;
    bool prefixed;
    const char* main_input_base;
    const char* expected; // null: none
  } cases[] = {
      {"foo", "out/", false, "main", "out/foo"}, {"dir/foo", "out/", false, "main", "dir/foo"},
      {"foo", nullptr, false, "main", "foo"},    {"foo", "out/", true, "main", "foo"},
      {nullptr, "out/", false, "main", "main"},  {nullptr, nullptr, false, nullptr, nullptr},
  };
  for (const auto& c : cases) {
    values.opt_dumpbase = c.dumpbase;
    values.opt_dumpdir = c.dumpdir;
    values.dump_base_prefixed = c.prefixed;
    values.main_input_base = c.main_input_base;
    char* got = output_base_name(&values);
    if (c.expected)
      EXPECT_STREQ(got, c.expected);
    else
      EXPECT_EQ(got, nullptr);
    // Each result is a heap text of its own, and the null of the last row is fine for free.
    std::free(got);
  }
}

TEST_F(DiagnosticOutputOptions, AddOutputSarifWritesFromDumpBaseWhenTheContextFinishes) {
  values.opt_dumpbase = "foo";
  values.opt_dumpdir = dir_slash_.c_str();
  values.main_input_name = "foo.c";
  diagnostics::context dc;
  dc.initialize(static_cast<int>(option_count));
  testing::internal::CaptureStderr();
  // No file key is given, so the name comes from the dump values: the directory, "foo" and the
  // ending ".sarif".
  handle_OPT_fdiagnostics_add_output_(&values, dc, "sarif:cfgs=yes", 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  // The sink the context started with, and the added one.
  EXPECT_EQ(dc.num_sinks(), 2u);
  const std::string path = dir_ + "/foo.sarif";
  dc.finish();
  // Read only after finish(), which is when the log gets written.
  const std::string log = read_file(path);
  EXPECT_NE(log.find("\"version\": \"2.1.0\""), std::string::npos) << path;
}

TEST_F(DiagnosticOutputOptions, BadSpecsReportAtTheOptionAndKeepTheSinks) {
  // The plain "sarif" row relies on the default values, which offer no base name; with one set, as
  // in the test above, the file key is not required.
  struct {
    const char* spec;
    bool set_output;
    const char* message;
  } cases[] = {
      {"text:bogus=1", true,
       "'-fdiagnostics-set-output=text:bogus=1': unknown key 'bogus' for output scheme 'text'; "
       "scheme keys: 'color', 'show-nesting', 'show-nesting-locations', 'show-nesting-levels'; "
       "client keys: 'cfgs'"},
      {"sarif:cfgs=maybe", false,
       "'-fdiagnostics-add-output=sarif:cfgs=maybe': unexpected value 'maybe' for key 'cfgs'; "
       "expected 'yes' or 'no'"},
      {"sarif", false,
       "'-fdiagnostics-add-output=sarif': missing required key 'file' for format 'sarif'; try "
       "'-fdiagnostics-add-output=sarif:file=FILENAME'"},
  };
  for (const auto& c : cases) {
    diagnostics::context dc;
    dc.initialize(static_cast<int>(option_count));
    // Remembered so that the check below can tell the same sink from an equal one put in its
    // place.
    diagnostics::sink* before = &dc.get_sink(0);
    testing::internal::CaptureStderr();
    if (c.set_output)
      handle_OPT_fdiagnostics_set_output_(&values, dc, c.spec, 0);
    else
      handle_OPT_fdiagnostics_add_output_(&values, dc, c.spec, 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(std::string("error: ") + c.message), std::string::npos) << err;
    ASSERT_EQ(dc.num_sinks(), 1u) << c.spec;
    EXPECT_EQ(&dc.get_sink(0), before) << c.spec;
    // The context is new for each row, so a count of 1 means that the spec was reported exactly
    // once.
    EXPECT_EQ(dc.m_diagnostic_counters.get_count(diagnostics::kind_error), 1) << c.spec;
    dc.finish();
  }
}

TEST_F(DiagnosticOutputOptions, SetOutputReplacesTheSinks) {
  diagnostics::context dc;
  dc.initialize(static_cast<int>(option_count));
  diagnostics::sink* before = &dc.get_sink(0);
  handle_OPT_fdiagnostics_add_output_(&values, dc, "text", 0);
  EXPECT_EQ(dc.num_sinks(), 2u);
  handle_OPT_fdiagnostics_set_output_(&values, dc, "text:color=no", 0);
  ASSERT_EQ(dc.num_sinks(), 1u);
  // before is compared as an address and not used, since its sink has been replaced. The new sink
  // was made while the old one was still in place, so the two addresses differ.
  EXPECT_NE(&dc.get_sink(0), before);
  EXPECT_FALSE(dc.get_sink(0).follows_reference_printer());
  dc.finish();
}

TEST_F(DiagnosticOutputOptions, HandlingIsLogged) {
  const std::string log_path = dir_ + "/log";
  // Set before initialize(), which opens the log, and removed straight after so that contexts in
  // later tests do not write to it.
  setenv("KOB_DIAGNOSTICS_LOG", log_path.c_str(), 1);
  diagnostics::context dc;
  dc.initialize(static_cast<int>(option_count));
  unsetenv("KOB_DIAGNOSTICS_LOG");
  handle_OPT_fdiagnostics_add_output_(&values, dc, "text", 0);
  dc.finish();
  // The line break in the expected text makes sure that nothing follows the spec on that line.
  EXPECT_NE(read_file(log_path).find("handling: -fdiagnostics-add-output=text\n"),
            std::string::npos)
      << read_file(log_path);
}

} // namespace
