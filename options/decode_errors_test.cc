// Decode-error messages (through a recording reporter) and the option-text movers.
#include "options/decode_errors.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

size_t row(const char* text) {
  for (size_t i = 0; i < option_count; i++)
    if (strcmp(option_table[i].option_text, text) == 0)
      return i;
  ADD_FAILURE() << "no row " << text;
  return 0;
}

class recording_reporter : public options::decode_error_reporter {
public:
  std::vector<std::string> lines;
  void error(location_t, const char* text) override {
    lines.push_back(std::string("error: ") + text);
  }
  void note(location_t, const char* text) override {
    lines.push_back(std::string("note: ") + text);
  }
  [[noreturn]] void fatal(location_t, const char* text) override {
    fprintf(stderr, "fatal: %s\n", text);
    exit(1);
  }
  void begin_group() override { lines.push_back("{"); }
  void end_group() override { lines.push_back("}"); }
};

class DecodeErrors : public ::testing::Test {
protected:
  void SetUp() override { options::set_decode_error_reporter(&reporter); }
  void TearDown() override { options::set_decode_error_reporter(nullptr); }

  // Decodes one option and reports its errors.
  bool report(std::vector<const char*> elements, unsigned mask = class_common | class_driver) {
    elements.push_back(nullptr);
    decoded_option d;
    decode_cmdline_option(elements.data(), mask, &d);
    return report_decode_errors(0, d.option_index, d.original_text, d.argument, d.error_bits, mask);
  }
  recording_reporter reporter;
};

TEST_F(DecodeErrors, Messages) {
  struct {
    std::vector<const char*> elements;
    std::vector<std::string> lines;
  } const cases[] = {
      {{"-o"}, {"error: missing filename after '-o'"}},
      {{"-fsanitize="}, {"error: missing argument to '-fsanitize='"}},
      {{"--param=align-threshold=x"},
       {"error: argument to '--param=align-threshold=' should be a non-negative integer"}},
      {{"--param=align-threshold=0"},
       {"error: argument to '--param=align-threshold=' is not between 1 and 65536"}},
      {{"-Wframe-larger-than=4kb"},
       {"error: argument to '-Wframe-larger-than=' should be a non-negative integer optionally "
        "followed by a size unit"}},
      {{"-fcf-protection=full,none"},
       {"{", "error: invalid argument in option '-fcf-protection=full,none'",
        "note: 'full' is mutually exclusive with 'none' and cannot be specified together", "}"}},
      {{"-fcf-protection=branch,branch"},
       {"{", "error: invalid argument in option '-fcf-protection=branch,branch'",
        "note: 'branch' specified multiple times in the same option", "}"}},
      {{"-fcf-protection=branch,bogus"},
       {"{", "error: unknown Control-Flow Protection Level 'bogus'",
        "note: valid arguments to '-fcf-protection=' are: branch check full none return", "}"}},
      {{"-fcf-protection=,branch"},
       {"{", "error: unknown Control-Flow Protection Level ''",
        "note: valid arguments to '-fcf-protection=' are: branch check full none return", "}"}},
      {{"-fdiagnostics-color=sometimes"},
       {"{", "error: unrecognized argument in option '-fdiagnostics-color=sometimes'",
        "note: valid arguments to '-fdiagnostics-color=' are: always auto never", "}"}},
      {{"-fdiagnostics-color=nevr"},
       {"{", "error: unrecognized argument in option '-fdiagnostics-color=nevr'",
        "note: valid arguments to '-fdiagnostics-color=' are: always auto never; did you mean "
        "'never'?",
        "}"}},
  };
  for (const auto& k : cases) {
    reporter.lines.clear();
    EXPECT_TRUE(report(k.elements)) << k.elements[0];
    EXPECT_EQ(reporter.lines, k.lines) << k.elements[0];
  }
}

TEST_F(DecodeErrors, FirstBitDecidesAndUnreportedBits) {
  const size_t o = row("-o");
  EXPECT_TRUE(report_decode_errors(0, o, "-o", nullptr,
                                   error_missing_argument | error_unsigned_argument, 0));
  ASSERT_EQ(reporter.lines.size(), 1u);
  EXPECT_EQ(reporter.lines[0], "error: missing filename after '-o'");
  reporter.lines.clear();
  EXPECT_FALSE(report_decode_errors(0, o, "-o", nullptr, error_wrong_language | error_negative, 0));
  EXPECT_FALSE(report_decode_errors(0, o, "-o", nullptr, 0, 0));
  EXPECT_TRUE(reporter.lines.empty());
  EXPECT_TRUE(report_decode_errors(0, row("-fkeep-inline-dllexport"), "-fkeep-inline-dllexport",
                                   nullptr, error_disabled | error_missing_argument, 0));
  EXPECT_EQ(reporter.lines[0],
            "error: command-line option '-fkeep-inline-dllexport' is not supported by this "
            "configuration");
  // A set error that the walk cannot find again reports nothing.
  reporter.lines.clear();
  EXPECT_FALSE(report_decode_errors(0, row("-fcf-protection="), "-fcf-protection=branch", "branch",
                                    error_enum_set_argument, 0));
  EXPECT_TRUE(reporter.lines.empty());
}

TEST_F(DecodeErrors, DriverOnlyValuesListedOnlyForTheDriver) {
  auto lists_native = [&](unsigned mask) {
    reporter.lines.clear();
    EXPECT_TRUE(report({"-mcpu=bogus"}, mask));
    EXPECT_EQ(reporter.lines.size(), 4u);
    return reporter.lines.size() > 2 && reporter.lines[2].find(" native ") != std::string::npos;
  };
  EXPECT_TRUE(lists_native(class_target | class_driver));
  EXPECT_FALSE(lists_native(class_target));
}

TEST(CandidatesListAndHint, JoinsAndSuggests) {
  auto_vec<const char*> c;
  c.push("always");
  c.push("auto");
  c.push("never");
  char* text = nullptr;
  EXPECT_STREQ(candidates_list_and_hint("alwys", &text, c), "always");
  EXPECT_STREQ(text, "always auto never");
  free(text);
  EXPECT_EQ(candidates_list_and_hint("zzzzzzzz", &text, c), nullptr);
  free(text);
}

std::vector<std::string> collect(const char* text) {
  obstack ob;
  _obstack_begin(&ob, 0, 0, malloc, free);
  int count = -1;
  parse_collect_options(text, &ob, &count);
  char** elements = static_cast<char**>(obstack_finish(&ob));
  std::vector<std::string> out;
  for (int i = 0; i < count; i++)
    out.push_back(elements[i]);
  EXPECT_EQ(elements[count], nullptr);
  obstack_free(&ob, nullptr);
  return out;
}

TEST(CollectOptions, QuotedLists) {
  EXPECT_EQ(collect("'-O2'   '-g'"), (std::vector<std::string>{"-O2", "-g"}));
  EXPECT_EQ(collect("'-DX=it'\\''s'"), (std::vector<std::string>{"-DX=it's"}));
  EXPECT_EQ(collect("''"), (std::vector<std::string>{""}));
  EXPECT_EQ(collect("no quotes at all"), (std::vector<std::string>{}));
  EXPECT_EXIT(collect("'-O2' '-g"), ::testing::ExitedWithCode(1),
              "fatal error: malformed 'COLLECT_KOB_OPTIONS'");
}

TEST(CollectOptions, CountIncludesCallersElements) {
  obstack ob;
  _obstack_begin(&ob, 0, 0, malloc, free);
  const char* first = "-v";
  obstack_grow(&ob, &first, sizeof first);
  int count = 0;
  parse_collect_options("'-c'", &ob, &count);
  EXPECT_EQ(count, 2);
  obstack_free(&ob, nullptr);
}

TEST(CollectOptions, PrependAssemblerOptions) {
  obstack ob;
  _obstack_begin(&ob, 0, 0, malloc, free);
  prepend_assembler_options("'-mregnames' 'a'\\''b'", &ob);
  obstack_1grow(&ob, 0);
  EXPECT_STREQ(static_cast<char*>(obstack_finish(&ob)),
               " '-Xassembler' '-mregnames' '-Xassembler' 'a'b'");
  obstack_free(&ob, nullptr);
}

std::string record_string(std::vector<const char*> argv) {
  decoded_option* array;
  size_t count;
  decode_command_line(argv.size(), argv.data(), 0x3fffff, &array, &count);
  char* s = command_line_record_string(array, count);
  std::string out = s;
  free(s);
  free(array);
  return out;
}

TEST(RecordString, WhatIsRecorded) {
  EXPECT_EQ(record_string({"cxxproper", "a.c"}), "");
  EXPECT_EQ(record_string({"cxxproper", "-D_FORTIFY_SOURCE=2", "-DX"}), "-D_FORTIFY_SOURCE=2");
  EXPECT_EQ(record_string({"cxxproper", "-U_FORTIFY_SOURCE", "-UX", "-U_FORTIFY_SOURCE=1"}),
            "-U_FORTIFY_SOURCE");
  EXPECT_EQ(record_string({"cxxproper", "-O2", "-Wall", "-o", "a.o", "-flto=auto", "-mcpu=power9",
                           "-fdump-tree-all", "-iquote", "d", "-MD", "x.d", "-fexceptions",
                           "-cpp=x", "-fdiagnostics-color=never"}),
            "-O2 -flto -mcpu=power9 -fexceptions");
}

TEST(RecordString, ProducerText) {
  std::vector<const char*> argv = {"cxxproper", "a.c"};
  decoded_option* array;
  size_t count;
  decode_command_line(argv.size(), argv.data(), 0x3fffff, &array, &count);
  char* p = producer_text("C++", array, count);
  EXPECT_EQ(std::string(p), std::string("C++ ") + kob_version_string + " ");
  free(p);
  free(array);
}

TEST(FileNames, StemAndShortSuffix) {
  const char* start = nullptr;
  EXPECT_EQ(file_base_and_stem_length("dir/sub/hello.tar.gz", &start), 9u);
  EXPECT_STREQ(start, "hello.tar.gz");
  EXPECT_EQ(file_base_and_stem_length("noext", &start), 5u);
  EXPECT_EQ(file_base_and_stem_length("dir/", &start), 0u);

  struct {
    const char* name;
    const char* result;
  } const cases[] = {{"hello.cc", "hello"},    {"a.cpp", "a"}, {"foo.text", "foo.text"},
                     {"noperiod", "noperiod"}, {".c", ".c"},   {"x.y", "x"}};
  for (const auto& k : cases) {
    std::string buf = k.name;
    strip_short_suffix(buf.data(), buf.size());
    EXPECT_STREQ(buf.c_str(), k.result) << k.name;
  }
}

} // namespace
