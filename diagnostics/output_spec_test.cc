// Tests of output specs: the exact messages for bad specs (one table), and the sinks that
// good specs make, down to the files the SARIF and HTML sinks write.
#include "diagnostics/output_spec.h"

#include "diagnostics/context.h"
#include "diagnostics/diagnostic.h"
#include "diagnostics/sarif/sarif.h"
#include "diagnostics/text_sink.h"
#include "libpp/pretty-print/driver_hooks.h"
#include "libpp/pretty-print/format.h"
#include "libpp/pretty-print/intl.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>

using namespace diagnostics;
using namespace diagnostics::output_spec;

namespace {

// Reads the whole file as raw bytes. A file that cannot be opened gives an empty text, so a
// missing output shows up as a failed find in the calling test.
std::string read_file(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool file_exists(const std::string& name) {
  struct stat st;
  return stat(name.c_str(), &st) == 0;
}

// Records every reported message as formatted text.
class recording_context : public spec_context {
public:
  // Takes the line table from the global line_table at construction, so a context must be made
  // after SetUp has set it. The spec and base texts are kept as pointers and must outlive the
  // object.
  recording_context(const char* spec, client_key_handler* keys, const char* base)
      : spec_context("-fdiagnostics-add-output=", spec, keys, line_table), m_base(base) {}
  // Each call adds one entry, so the size of m_errors is the number of reports. The text is
  // formatted in a printer of its own and carries no program name or "error:" prefix. The current
  // errno goes along with the arguments, for messages that end in a system error text.
  void report_error_va(const char* gmsgid, va_list* ap) override {
    pretty_printer pp(0);
    format_arguments args = {gmsgid, ap, errno, nullptr, nullptr};
    pp_format(&pp, &args);
    pp_output_formatted_text(&pp);
    m_errors.push_back(pp_get_formatted_text(&pp));
  }
  char* base_file_name() const override { return m_base ? strdup(m_base) : nullptr; }

  std::vector<std::string> m_errors;

private:
  // Null stands for a caller with no base name, which leaves the file key as the only source of an
  // output name.
  const char* m_base;
};

class test_client_keys : public client_key_handler {
public:
  // Any key but "extra" is declined without a report, which leaves it to the scheme. A bad value
  // for "extra" has already been reported by parse_yes_no_value when kv_failed comes back.
  int decode_kv(spec_context& ctx, const std::string& key, const std::string& value) override {
    if (key != "extra")
      return kv_unrecognized;
    return parse_yes_no_value(ctx, key, value, &m_flag);
  }
  void list_keys(std::vector<std::string>& out) const override { out.push_back("extra"); }
  bool m_flag = false;
};

class OutputSpec : public ::testing::Test {
protected:
  // Program name and quotes are fixed because the tests compare whole messages. The line table is
  // set up before any recording_context reads the global pointer. mkdtemp fills in the local array
  // and returns a pointer to it, so the name is copied into dir_ before the array goes away.
  void SetUp() override {
    driver_program_name = "test-prog";
    open_quote = "'";
    close_quote = "'";
    register_sarif_output();
    global_context->initialize(50);
    line_table_init(&table_, BUILTINS_LOCATION);
    line_table = &table_;
    char tmpl[] = "/tmp/output-spec-test-XXXXXX";
    dir_ = mkdtemp(tmpl);
  }
  // The context is finished first, while the line table and the directory still exist, because
  // TextSinkSettings leaves a sink in it. The directory goes last, with whatever the sinks wrote.
  void TearDown() override {
    global_context->finish();
    line_table_release(&table_);
    line_table = nullptr;
    std::string cmd = "rm -rf '" + dir_ + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
  }

  line_table_record table_;
  std::string dir_;
};

// The rows also pin down how a spec is split. Names are case-sensitive ("Text" is unknown). A key
// runs up to '=', so "sarif:a,b=c" has the one key 'a,b'. A trailing comma starts another, empty
// pair, and "=yes" is refused because its key is empty.
TEST_F(OutputSpec, BadSpecsReportOnceAndMakeNoSink) {
  test_client_keys keys;
  struct {
    const char* spec;
    bool with_client_keys;
    const char* expected;
  } cases[] = {
      {"html", false,
       "'-fdiagnostics-add-output=html': unrecognized format 'html'; known formats: 'text', "
       "'sarif', 'experimental-html'"},
      {"Text", false,
       "'-fdiagnostics-add-output=Text': unrecognized format 'Text'; known formats: 'text', "
       "'sarif', 'experimental-html'"},
      {"sarif:file", false,
       "'-fdiagnostics-add-output=sarif:file': expected KEY=VALUE-style parameter for format "
       "'sarif' after ':'; got 'file'"},
      {"sarif:file=a,", false,
       "'-fdiagnostics-add-output=sarif:file=a,': expected KEY=VALUE-style parameter for format "
       "'sarif' after ','; got ''"},
      {"text:=yes", false,
       "'-fdiagnostics-add-output=text:=yes': expected KEY=VALUE-style parameter for format "
       "'text' after ':'; got '=yes'"},
      {"sarif:a,b=c", false,
       "'-fdiagnostics-add-output=sarif:a,b=c': unknown key 'a,b' for output scheme 'sarif'; "
       "scheme keys: 'file', 'serialization', 'state-graphs', 'version'"},
      {"text:bogus=1", true,
       "'-fdiagnostics-add-output=text:bogus=1': unknown key 'bogus' for output scheme 'text'; "
       "scheme keys: 'color', 'show-nesting', 'show-nesting-locations', 'show-nesting-levels'; "
       "client keys: 'extra'"},
      {"experimental-html:bogus=1", false,
       "'-fdiagnostics-add-output=experimental-html:bogus=1': unknown key 'bogus' for output "
       "scheme 'experimental-html'; scheme keys: 'css', 'file', 'javascript', "
       "'show-state-diagrams', 'show-graph-dot-src', 'show-graph-sarif'"},
      {"text:color=maybe", false,
       "'-fdiagnostics-add-output=text:color=maybe': unexpected value 'maybe' for key 'color'; "
       "expected 'yes' or 'no'"},
      {"sarif:extra=maybe", true,
       "'-fdiagnostics-add-output=sarif:extra=maybe': unexpected value 'maybe' for key 'extra'; "
       "expected 'yes' or 'no'"},
      {"sarif:version=2.2", false,
       "'-fdiagnostics-add-output=sarif:version=2.2': unexpected value '2.2' for key 'version'; "
       "known values: '2.1', '2.2-prerelease'"},
      {"sarif:serialization=xml", false,
       "'-fdiagnostics-add-output=sarif:serialization=xml': unexpected value 'xml' for key "
       "'serialization'; known values: 'json'"},
      {"sarif", false,
       "'-fdiagnostics-add-output=sarif': missing required key 'file' for format 'sarif'; try "
       "'-fdiagnostics-add-output=sarif:file=FILENAME'"},
      {"experimental-html:css=no", false,
       "'-fdiagnostics-add-output=experimental-html:css=no': missing required key 'file' for "
       "format 'experimental-html'; try "
       "'-fdiagnostics-add-output=experimental-html:file=FILENAME'"},
  };
  for (const auto& c : cases) {
    // A fresh context per row keeps the error count at one. The base name is null, so "sarif" and
    // "experimental-html:css=no" have no file name to fall back on and must report the missing
    // key.
    recording_context ctx(c.spec, c.with_client_keys ? &keys : nullptr, nullptr);
    std::unique_ptr<sink> s = parse_output_spec(ctx, *global_context);
    EXPECT_EQ(s, nullptr) << c.spec;
    // ASSERT rather than EXPECT, since the next check indexes the first entry.
    ASSERT_EQ(ctx.m_errors.size(), 1u) << c.spec;
    EXPECT_EQ(ctx.m_errors[0], c.expected) << c.spec;
  }
}

// 'color' is a key of the text scheme but not of sarif, so the first pair fails. That the target
// does not exist afterwards shows that the file key behind it never led to an opened file.
TEST_F(OutputSpec, BadPairStopsBeforeLaterPairs) {
  const std::string target = dir_ + "/x";
  const std::string spec = "sarif:color=no,file=" + target;
  recording_context ctx(spec.c_str(), nullptr, nullptr);
  EXPECT_EQ(parse_output_spec(ctx, *global_context), nullptr);
  ASSERT_EQ(ctx.m_errors.size(), 1u);
  EXPECT_NE(ctx.m_errors[0].find("unknown key 'color'"), std::string::npos) << ctx.m_errors[0];
  EXPECT_FALSE(file_exists(target));
}

// Exercises the accepting path with the text scheme; the "sarif:extra=maybe" row of the table
// above covers the failing path in a second scheme.
TEST_F(OutputSpec, ClientKeyIsAcceptedInEveryScheme) {
  test_client_keys keys;
  recording_context ctx("text:extra=yes", &keys, nullptr);
  EXPECT_NE(parse_output_spec(ctx, *global_context), nullptr);
  EXPECT_TRUE(ctx.m_errors.empty());
  EXPECT_TRUE(keys.m_flag);
}

TEST_F(OutputSpec, TextSinkSettings) {
  // Turned on so that rows without a color key expect true: the sink starts from the reference
  // printer's setting, and just "color=no" changes it. In the third row the same key is given
  // twice and the later value wins.
  global_context->m_reference_printer->m_show_color = true;
  struct {
    const char* spec;
    bool color, nesting, locations, levels;
  } cases[] = {
      {"text", true, true, true, false},
      {"text:color=no", false, true, true, false},
      {"text:show-nesting=no,show-nesting=yes", true, true, true, false},
      {"text:show-nesting=no,show-nesting-locations=no,show-nesting-levels=yes", true, false, false,
       true},
  };
  for (const auto& c : cases) {
    recording_context ctx(c.spec, nullptr, nullptr);
    std::unique_ptr<sink> s = parse_output_spec(ctx, *global_context);
    ASSERT_NE(s, nullptr) << c.spec;
    EXPECT_TRUE(ctx.m_errors.empty()) << c.spec;
    text_sink* t = s->as_text_sink();
    ASSERT_NE(t, nullptr) << c.spec;
    EXPECT_EQ(t->get_printer()->m_show_color, c.color) << c.spec;
    EXPECT_EQ(t->show_nesting(), c.nesting) << c.spec;
    EXPECT_FALSE(t->follows_reference_printer()) << c.spec;
    // Compares addresses: the sink refers to the context's own source-printing options and holds
    // no copy, so later changes to them reach it.
    EXPECT_EQ(&t->get_source_printing_options(), &global_context->m_source_printing);
  }
  // Later colour changes of the context do not reach a sink made from a spec.
  recording_context ctx("text:color=no", nullptr, nullptr);
  // release() because add_sink takes a plain pointer; the sink then stays with the context until
  // TearDown finishes it.
  sink* s = parse_output_spec(ctx, *global_context).release();
  global_context->add_sink(s);
  global_context->set_color_mode(1);
  EXPECT_FALSE(s->get_printer()->m_show_color);
}

TEST_F(OutputSpec, SarifWritesBaseNameOrFileKey) {
  const std::string base = dir_ + "/foo";
  {
    // The inner scope destroys the sink before the file is read back; reading it earlier could
    // miss output that is not yet written. With no file key, the base name ".../foo" becomes
    // ".../foo.sarif".
    recording_context ctx("sarif", nullptr, base.c_str());
    std::unique_ptr<sink> s = parse_output_spec(ctx, *global_context);
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(ctx.m_errors.empty());
  }
  const std::string log = read_file(base + ".sarif");
  EXPECT_NE(log.find("\"version\": \"2.1.0\""), std::string::npos) << log;
  // Written indented.
  EXPECT_NE(log.find("\n  "), std::string::npos);

  const std::string named = dir_ + "/named.log";
  // Both a file key and a base name are present here, and the file key wins. Its value is used as
  // written, with no ".sarif" added to "named.log".
  const std::string spec = "sarif:version=2.2-prerelease,file=" + named;
  {
    recording_context ctx(spec.c_str(), nullptr, base.c_str());
    std::unique_ptr<sink> s = parse_output_spec(ctx, *global_context);
    ASSERT_NE(s, nullptr);
  }
  EXPECT_NE(read_file(named).find("2.2"), std::string::npos);
}

// The parent directories do not exist, so opening fails with ENOENT, whose text ends the expected
// message. The failure goes through the spec context and yields no sink.
TEST_F(OutputSpec, UnopenableFileKeyIsReported) {
  const std::string target = dir_ + "/missing/dir/x.sarif";
  const std::string spec = "sarif:file=" + target;
  recording_context ctx(spec.c_str(), nullptr, nullptr);
  EXPECT_EQ(parse_output_spec(ctx, *global_context), nullptr);
  ASSERT_EQ(ctx.m_errors.size(), 1u);
  EXPECT_EQ(ctx.m_errors[0], "unable to open '" + target + "': No such file or directory");
}

// Checks just that the files come into being, not what they hold: first from the base name with
// ".html" added, then from a file key with no base name at all.
TEST_F(OutputSpec, HtmlSinkOpensItsFile) {
  const std::string base = dir_ + "/report";
  {
    recording_context ctx("experimental-html:javascript=no", nullptr, base.c_str());
    std::unique_ptr<sink> s = parse_output_spec(ctx, *global_context);
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(ctx.m_errors.empty());
  }
  EXPECT_TRUE(file_exists(base + ".html"));
  const std::string named = dir_ + "/named.html";
  const std::string spec = "experimental-html:file=" + named;
  recording_context ctx(spec.c_str(), nullptr, nullptr);
  EXPECT_NE(parse_output_spec(ctx, *global_context), nullptr);
  EXPECT_TRUE(file_exists(named));
}

TEST_F(OutputSpec, HtmlOpenerReportsThroughTheContext) {
  // The counter is compared with its value before the calls, so errors counted earlier do not
  // matter. Both failures below, a null base name and an unopenable path, must add one each.
  const int errors_before = global_context->m_diagnostic_counters.get_count(kind_error);
  const std::string base = dir_ + "/no/such/dir";
  // Here the messages go to stderr through the diagnostics context and not to a recording_context,
  // hence the "test-prog: error:" prefix set up by driver_program_name.
  testing::internal::CaptureStderr();
  EXPECT_EQ(open_html_output_file(*global_context, line_table, nullptr), nullptr);
  EXPECT_EQ(open_html_output_file(*global_context, line_table, base.c_str()), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "test-prog: error: unable to determine filename for HTML output\n"
            "test-prog: error: unable to open '" +
                base + ".html' for HTML output: No such file or directory\n");
  EXPECT_EQ(global_context->m_diagnostic_counters.get_count(kind_error), errors_before + 2);
}

} // namespace
