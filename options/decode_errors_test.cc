// Decode-error messages (as the diagnostics context writes them) and the option-text
// movers.
#include "options/decode_errors.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "diagnostics/context.h"
#include "kob_version.h"
#include "options/handler_test_support.h"

namespace {

// Finds a row by its full text, leading '-' included. An unknown text records a failure and
// returns 0, so the test goes on with the first row instead of stopping.
size_t row(const char* text) {
  for (size_t i = 0; i < option_count; i++)
    if (strcmp(option_table[i].option_text, text) == 0)
      return i;
  ADD_FAILURE() << "no row " << text;
  return 0;
}

// The message lines of what stderr received, each without its program name.
std::vector<std::string> message_lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  // A final newline adds no empty line, and a last line without a newline is still kept.
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    std::string line = text.substr(start, end - start);
    // Only the text up to the first ": " is dropped, so the "error: " or "note: " that follows the
    // program name stays in the line.
    size_t colon = line.find(": ");
    lines.push_back(colon == std::string::npos ? line : line.substr(colon + 2));
    start = end == std::string::npos ? text.size() : end + 1;
  }
  return lines;
}

// Fixture that runs one report at a time with stderr captured. Each report replaces lines, so a
// test must check them before it reports again.
class DecodeErrors : public handler_test {
protected:
  // Decodes one option and reports its errors; the messages land in `lines`.
  bool report(std::vector<const char*> elements, unsigned mask = class_common | class_driver) {
    // Decoding reads the vector up to a null, so one is added here and the cases can leave it out.
    elements.push_back(nullptr);
    decoded_option d;
    // The same mask serves decoding and reporting, so the walk over a set sees the values that
    // decoding saw.
    decode_cmdline_option(elements.data(), mask, &d);
    return report_errors(d.option_index, d.original_text, d.argument, d.error_bits, mask);
  }
  // Takes the error bits directly, which lets a test combine bits without finding an option text
  // that produces them.
  bool report_errors(size_t index, const char* original_text, const char* argument, int errors,
                     unsigned mask) {
    testing::internal::CaptureStderr();
    bool reported = report_decode_errors(0, index, original_text, argument, errors, mask);
    // Quotes are made plain before the split, so the expected texts can be written with ' alone.
    lines = message_lines(with_plain_quotes(testing::internal::GetCapturedStderr()));
    return reported;
  }
  std::vector<std::string> lines;
};

// Each case goes through decoding first, so it checks the recorded bits together with the message.
// A case lists all of its lines, so an extra or missing note fails as well.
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
       {"error: invalid argument in option '-fcf-protection=full,none'",
        "note: 'full' is mutually exclusive with 'none' and cannot be specified together"}},
      {{"-fcf-protection=branch,branch"},
       {"error: invalid argument in option '-fcf-protection=branch,branch'",
        "note: 'branch' specified multiple times in the same option"}},
      {{"-fcf-protection=branch,bogus"},
       {"error: unknown Control-Flow Protection Level 'bogus'",
        "note: valid arguments to '-fcf-protection=' are: branch check full none return"}},
      {{"-fcf-protection=,branch"},
       {"error: unknown Control-Flow Protection Level ''",
        "note: valid arguments to '-fcf-protection=' are: branch check full none return"}},
      {{"-fdiagnostics-color=sometimes"},
       {"error: unrecognized argument in option '-fdiagnostics-color=sometimes'",
        "note: valid arguments to '-fdiagnostics-color=' are: always auto never"}},
      {{"-fdiagnostics-color=nevr"},
       {"error: unrecognized argument in option '-fdiagnostics-color=nevr'",
        "note: valid arguments to '-fdiagnostics-color=' are: always auto never; did you mean "
        "'never'?"}},
  };
  // The first element is added to each failure, since the loop itself does not show which case was
  // running.
  for (const auto& k : cases) {
    EXPECT_TRUE(report(k.elements)) << k.elements[0];
    EXPECT_EQ(lines, k.lines) << k.elements[0];
  }
}

TEST_F(DecodeErrors, FirstBitDecidesAndUnreportedBits) {
  const size_t o = row("-o");
  // Both bits are set, and the missing argument is tested first, so its message is the only line
  // expected.
  EXPECT_TRUE(report_errors(o, "-o", nullptr, error_missing_argument | error_unsigned_argument, 0));
  EXPECT_EQ(lines, std::vector<std::string>{"error: missing filename after '-o'"});
  // These two bits belong to option handling: the result is false and nothing is written.
  EXPECT_FALSE(report_errors(o, "-o", nullptr, error_wrong_language | error_negative, 0));
  EXPECT_TRUE(lines.empty());
  EXPECT_FALSE(report_errors(o, "-o", nullptr, 0, 0));
  EXPECT_TRUE(lines.empty());
  // The disabled bit comes before the missing argument in the order of tests.
  EXPECT_TRUE(report_errors(row("-fkeep-inline-dllexport"), "-fkeep-inline-dllexport", nullptr,
                            error_disabled | error_missing_argument, 0));
  EXPECT_EQ(lines, std::vector<std::string>{"error: command-line option "
                                            "'-fkeep-inline-dllexport' is not supported by "
                                            "this configuration"});
  // A set error that the walk cannot find again reports nothing.
  EXPECT_FALSE(report_errors(row("-fcf-protection="), "-fcf-protection=branch", "branch",
                             error_enum_set_argument, 0));
  // "branch" alone is a valid set, so the walk returns false, and without the plain enumeration
  // bit no later test reports either.
  EXPECT_TRUE(lines.empty());
}

TEST_F(DecodeErrors, DriverOnlyValuesListedOnlyForTheDriver) {
  // Reports a bad value under the given mask and tells whether the note lists "native". The blanks
  // around the word keep it from matching inside a longer value.
  auto lists_native = [&](unsigned mask) {
    EXPECT_TRUE(report({"-mcpu=bogus"}, mask));
    EXPECT_EQ(lines.size(), 2u);
    // EXPECT_EQ does not stop the test, so the size is tested again before lines[1] is read.
    return lines.size() > 1 && lines[1].find(" native ") != std::string::npos;
  };
  // The two calls differ only in class_driver, which is the bit that lets driver-only values into
  // the list.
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
  // The next call overwrites the pointer, so the first text is freed here.
  free(text);
  // The joined text is built even when no candidate is close enough, so it needs freeing here too.
  EXPECT_EQ(candidates_list_and_hint("zzzzzzzz", &text, c), nullptr);
  free(text);
}

// Runs the parser on a fresh obstack and returns the elements as strings, so callers need not
// handle the obstack.
std::vector<std::string> collect(const char* text) {
  obstack ob;
  _obstack_begin(&ob, 0, 0, malloc, free);
  // Starts at a value the parser cannot give, so a count left unset would not pass for an empty
  // list.
  int count = -1;
  parse_collect_options(text, &ob, &count);
  // The array may move while it grows; its address is final only once the object is finished.
  char** elements = static_cast<char**>(obstack_finish(&ob));
  std::vector<std::string> out;
  for (int i = 0; i < count; i++)
    out.push_back(elements[i]);
  // The element just past the count must be the null that ends the array.
  EXPECT_EQ(elements[count], nullptr);
  // A null object frees the whole obstack. out holds copies, and the element texts are in buffers
  // that the parser keeps, not in the obstack.
  obstack_free(&ob, nullptr);
  return out;
}

TEST(CollectOptions, QuotedLists) {
  EXPECT_EQ(collect("'-O2'   '-g'"), (std::vector<std::string>{"-O2", "-g"}));
  // In the C++ literal '\\'' is the four-character escape '\'', which yields one quote inside the
  // option.
  EXPECT_EQ(collect("'-DX=it'\\''s'"), (std::vector<std::string>{"-DX=it's"}));
  // An empty pair of quotes is an empty option, unlike the next case, where no quote opens and
  // there are no options.
  EXPECT_EQ(collect("''"), (std::vector<std::string>{""}));
  EXPECT_EQ(collect("no quotes at all"), (std::vector<std::string>{}));
  // The fatal error ends the process, so this runs in a child; the context is initialized there as
  // well. The dots in the pattern stand for the quote characters.
  EXPECT_EXIT(
      {
        diagnostics::global_context->initialize(static_cast<int>(option_count));
        collect("'-O2' '-g");
      },
      ::testing::ExitedWithCode(1), "fatal error: malformed .COLLECT_KOB_OPTIONS.");
}

TEST(CollectOptions, CountIncludesCallersElements) {
  obstack ob;
  _obstack_begin(&ob, 0, 0, malloc, free);
  const char* first = "-v";
  obstack_grow(&ob, &first, sizeof first);
  int count = 0;
  parse_collect_options("'-c'", &ob, &count);
  // One pointer was in the object before the call and one is added: "-v" and "-c" make 2, and the
  // null is not counted.
  EXPECT_EQ(count, 2);
  obstack_free(&ob, nullptr);
}

TEST(CollectOptions, PrependAssemblerOptions) {
  obstack ob;
  _obstack_begin(&ob, 0, 0, malloc, free);
  prepend_assembler_options("'-mregnames' 'a'\\''b'", &ob);
  // prepend_assembler_options appends characters only, so the terminator for the comparison is
  // added here.
  obstack_1grow(&ob, 0);
  EXPECT_STREQ(static_cast<char*>(obstack_finish(&ob)),
               " '-Xassembler' '-mregnames' '-Xassembler' 'a'b'");
  obstack_free(&ob, nullptr);
}

// Takes the vector by value because decode_command_line may replace elements in it.
std::string record_string(std::vector<const char*> argv) {
  decoded_option* array;
  size_t count;
  decode_command_line(argv.size(), argv.data(), 0x3fffff, &array, &count);
  char* s = command_line_record_string(array, count);
  std::string out = s;
  // Both the record text and the array of decoded options are the caller's to free.
  free(s);
  free(array);
  return out;
}

TEST(RecordString, WhatIsRecorded) {
  EXPECT_EQ(record_string({"cxxproper", "a.c"}), "");
  // "-DX" is dropped, as only the one macro is recorded.
  EXPECT_EQ(record_string({"cxxproper", "-D_FORTIFY_SOURCE=2", "-DX"}), "-D_FORTIFY_SOURCE=2");
  // For -U the name must match exactly, so the form with "=1" is left out along with "-UX".
  EXPECT_EQ(record_string({"cxxproper", "-U_FORTIFY_SOURCE", "-UX", "-U_FORTIFY_SOURCE=1"}),
            "-U_FORTIFY_SOURCE");
  // Drops options by several rules at once: "-o" and the color option by the list of skipped
  // indices, "-Wall", "-iquote", "-MD" and "-fdump-tree-all" by their canonical spelling.
  // "-flto=auto" stays without its argument.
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
  // The record is empty here, so the text ends in the blank that separates it from the version.
  EXPECT_EQ(std::string(p), std::string("C++ ") + kob_version_string + " ");
  // The same release as --version and -dumpfullversion: number, date, label.
  EXPECT_STREQ(kob_version_string,
               KOB_VERSION_TEXT " " KOB_RELEASE_DATE " (" KOB_RELEASE_LABEL ")");
  free(p);
  free(array);
}

TEST(FileNames, StemAndShortSuffix) {
  const char* start = nullptr;
  // Only the last period counts: "hello.tar" has 9 characters.
  EXPECT_EQ(file_base_and_stem_length("dir/sub/hello.tar.gz", &start), 9u);
  EXPECT_STREQ(start, "hello.tar.gz");
  EXPECT_EQ(file_base_and_stem_length("noext", &start), 5u);
  // Nothing follows the last '/', so the stem is empty and its length is 0.
  EXPECT_EQ(file_base_and_stem_length("dir/", &start), 0u);

  // The cases mark the limits: "foo.text" has four characters after its period, one too many, and
  // ".c" has its period at position 0, which is never looked at.
  struct {
    const char* name;
    const char* result;
  } const cases[] = {{"hello.cc", "hello"},    {"a.cpp", "a"}, {"foo.text", "foo.text"},
                     {"noperiod", "noperiod"}, {".c", ".c"},   {"x.y", "x"}};
  for (const auto& k : cases) {
    std::string buf = k.name;
    strip_short_suffix(buf.data(), buf.size());
    // The cut writes a terminator into the buffer without changing the string's size, so the
    // comparison goes through c_str(), which stops there.
    EXPECT_STREQ(buf.c_str(), k.result) << k.name;
  }
}

} // namespace
