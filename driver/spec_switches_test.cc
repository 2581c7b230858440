// Braced switch tests, switch substitution, liveness of switches, quoting for specs and the
// COLLECT_KOB_OPTIONS export, driven through the interpreter as specs use them.
#include "driver/spec_switches.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "driver/spec_test_support.h"
#include "libutil/memory.h"
#include "libutil/obstack.h"
#include "options/decode_errors.h"

namespace {

using namespace driver;
using spec_test::SpecTest;

// One row of the switch table: the text without its dash, and the arguments that were separate
// words.
struct switch_spec {
  const char* switch_text;
  std::vector<const char*> arguments;
};

// The last field is the whole resulting command line with each word in brackets, so [a b] is one
// word and [a][b] are two.
struct braced_case {
  std::vector<switch_spec> switches;
  const char* spec;
  const char* words;
};

TEST_F(SpecTest, BracedTestsChooseAndSubstitute) {
  const braced_case cases[] = {
      {{}, "%{!S:X}", "[X]"},
      {{{"S", {}}}, "%{!S:X}", ""},
      {{{"S", {}}}, "%{S:X}", "[X]"},
      {{{"T", {}}}, "%{S|T:X}", "[X]"},
      {{{"T", {}}}, "%{S:X;T:Y;:Z}", "[Y]"},
      {{}, "%{S:X;T:Y;:Z}", "[Z]"},
      {{{"S", {}}, {"T", {}}}, "%{S:X;T:Y;:Z}", "[X]"},
      {{{"S", {}}}, "%{ S : a b ; : c }", "[a][b]"},
      {{{"S", {}}}, "%{S}", "[-S]"},
      {{{"Sx", {}}}, "%{S}", ""},
      {{{"Sx", {}}}, "%{S*}", "[-Sx]"},
      {{{"Sx", {}}}, "%{S*:%*}", "[x]"},
      {{{"o", {"a b"}}}, "%{o}", "[-o][a b]"},
      {{{"Ia", {}}, {"Ib", {}}}, "%{I*:-J%*}", "[-Ja][-Jb]"},
      {{{"o", {"a.out"}}}, "%{o*:--out %*}", "[--out][a.out]"},
      {{{"o", {"dir/x.o"}}}, "%{o*:%.d%*}", "[dir/x.d]"},
      {{{"o", {"dir.d/file"}}}, "%{o*:%.d%*}", "[dir.d/file.d]"},
      // The user's order, not the order of the patterns.
      {{{"Ia", {}}, {"Fb", {}}, {"Ic", {}}}, "%{I*&F*}", "[-Ia][-Fb][-Ic]"},
      {{{"fno-x", {}}, {"fx", {}}}, "%{fno-x:A} %{fx:B}", "[B]"},
      {{{"fx", {}}, {"fno-x", {}}}, "%{fno-x:A} %{fx:B}", "[A]"},
      {{{"O2", {}}, {"O3", {}}}, "%{O*}", "[-O2][-O3]"},
      {{{"O2", {}}, {"O3", {}}}, "%{O2:A} %{O*}", "[-O3]"},
      // -D NAME given as two words.
      {{{"D", {"FOO"}}}, "%{DFOO:X}", "[X]"},
      {{{"D", {"FOOBAR"}}}, "%{DFOO:X}", ""},
      {{{"D", {"FOOBAR"}}}, "%{DFOO*:X}", "[X]"},
      // An atom with a backslash is used unescaped.
      {{{"a:b", {}}}, "%{a\\:b:X}", "[X]"},
      {{}, "%{%:gt(2 1):yes;:no}", "[yes]"},
      {{}, "%{%:gt(1 2):yes;:no}", "[no]"},
      {{}, "%{!%:if-exists(a):yes}", "[yes]"},
      {{{"S", {}}}, "%{S:a%{S:b}c}", "[abc]"},
      // A %* inside a nested group belongs to that group.
      {{{"o", {"x.o"}}}, "%{!E:%{o*:-MQ %*}}", "[-MQ][x.o]"},
      {{{"S", {}}}, "%{S:%%*}", "[%*]"},
      // The soft match reaches the arguments of a call in the body.
      {{{"Ia", {}}, {"Ib", {}}}, "%{I*:%:join(x%*)}", "[xa][xb]"},
      {{{"S", {}}}, "%<S %{S} %{S:X}", ""},
      {{{"S", {}}}, "%{S:Y} %<S %{S}", "[Y]"},
  };
  for (const braced_case& c : cases) {
    // Liveness verdicts and the marks of %< stay in the switch table, so a case must not inherit
    // the rows of the one before it.
    reset_command_tables();
    for (const switch_spec& s : c.switches)
      add_switch(s.switch_text, s.arguments);
    EXPECT_EQ(expand(c.spec), c.words) << c.spec;
  }
}

TEST_F(SpecTest, CancelledSwitchesAreRecorded) {
  // The row numbers used below follow this order: 0 and 1 are O2 and O3, 2 and 3 are fno-x and fx,
  // 4 and 5 are fno-y and fy. The later one of each pair cancels the earlier.
  add_switch("O2");
  add_switch("O3");
  add_switch("fno-x");
  add_switch("fx", {}, false);
  // The false makes the switch an unknown one; for this row, number 4, that keeps validated from
  // being set on cancellation.
  add_switch("fno-y", {}, false);
  add_switch("fy", {}, false);
  EXPECT_FALSE(switch_is_live(0, -1));
  EXPECT_EQ(switch_table[0].live_condition, switch_false);
  EXPECT_TRUE(switch_table[0].validated);
  EXPECT_TRUE(switch_is_live(1, -1));
  EXPECT_EQ(switch_table[1].live_condition, switch_live);
  // A prefix test of length 1 decides nothing.
  EXPECT_TRUE(switch_is_live(2, 1));
  // Zero means undecided, which lets the exact test on the next line still find fx and cancel the
  // switch.
  EXPECT_EQ(switch_table[2].live_condition, 0u);
  EXPECT_FALSE(switch_is_live(2, -1));
  EXPECT_TRUE(switch_table[2].validated);
  // An unknown cancelled switch stays unvalidated, so it is still reported.
  EXPECT_FALSE(switch_is_live(4, -1));
  EXPECT_FALSE(switch_table[4].validated);
}

TEST_F(SpecTest, SuffixAndLanguageTestsReadTheCurrentInput) {
  set_input("dir/x.c");
  EXPECT_EQ(expand("%{.c:X}"), "[X]");
  set_input("dir/x.cc");
  EXPECT_EQ(expand("%{.c:X}"), "");
  // Static, because current_input can keep the pointer after this test has returned. The language
  // test compares what follows the "@", so c++ matches and c, a mere prefix, does not.
  static const compiler_entry cxx = {"@c++", "", nullptr, 1, 0};
  current_input.compiler = &cxx;
  EXPECT_EQ(expand("%{,c++:X}%{,c:Y}"), "[X]");
}

TEST_F(SpecTest, FailedBodyFailsTheGroup) {
  add_switch("S");
  // The failing %e makes do_spec_1 return a negative value for the body, expand_braced_spec passes
  // that on as null, and the whole spec yields -1.
  EXPECT_EQ(expand_spec("a %{S:%e stop} b", nullptr), -1);
}

TEST_F(SpecTest, MalformedGroupsAreFatal) {
  add_switch("S");
  // The messages are regular expressions searched for in the standard error text: a dot stands for
  // the quote mark around a piece of the spec, and characters such as * and ? are escaped.
  struct {
    const char* spec;
    const char* message;
  } const cases[] = {
      {"%{S:X;:Y;T:Z}", "braced spec .S:X;:Y;T:Z}. is invalid at .;."},
      {"%{S&T|U}", "braced spec .S&T|U}. is invalid at .|."},
      {"%{!S}", "braced spec .!S}. is invalid at .}."},
      {"%{.c*:X}", "braced spec ..c\\*:X}. is invalid at .:."},
      {"%{:X}", "braced spec .:X}. is invalid at .:."},
      {"%{S?}", "braced spec .S\\?}. is invalid at .\\?."},
      {"%{S:%*}", "braced spec body .%\\*}. is invalid"},
      {"%{S:X", "braced spec body .X. is invalid"},
      {"%{S\\", "braced spec .S\\\\. ends in escape"},
  };
  // Each spec runs in a child process, as fatal_error exits; the S switch added above is still
  // there for the next case.
  for (const auto& c : cases)
    EXPECT_EXIT(expand_spec(c.spec, nullptr), ::testing::ExitedWithCode(1),
                std::string("fatal error: ") + c.message)
        << c.spec;
}

TEST_F(SpecTest, QuotingForSpecs) {
  struct {
    const char* text;
    const char* spec_text;
    const char* spec_argument;
    const char* blanks;
  } const cases[] = {
      {"plain", "plain", "plain", "plain"},
      {"", "", "%\"", ""},
      {"a b\tc", "a\\ b\\\tc", "a\\ b\\\tc", "a\\ b\\\tc"},
      {"x|y%z\\w\nv", "x\\|y\\%z\\\\w\\\nv", "x\\|y\\%z\\\\w\\\nv", "x|y%z\\w\nv"},
  };
  for (const auto& c : cases) {
    // Each function consumes its text, so each gets a copy of its own; whether the same block or a
    // new one comes back, the test must free it.
    char* a = quote_spec_text(strdup_or_exit(c.text));
    char* b = quote_spec_argument(strdup_or_exit(c.text));
    char* d = quote_blanks(strdup_or_exit(c.text));
    EXPECT_STREQ(a, c.spec_text);
    EXPECT_STREQ(b, c.spec_argument);
    EXPECT_STREQ(d, c.blanks);
    free(a);
    free(b);
    free(d);
  }
  // A quoted argument reads back as exactly one word, whatever it holds.
  char* quoted = quote_spec_argument(strdup_or_exit("a b|%x"));
  // Without the backslashes the blank would split the word, and "|" and "%" would be read as spec
  // syntax.
  EXPECT_EQ(expand(quoted), "[a b|%x]");
  free(quoted);
}

// Splits COLLECT_KOB_OPTIONS the way the compilers proper read it.
std::vector<std::string> read_back(const char* text) {
  obstack words;
  _obstack_begin(&words, 0, 0, malloc_or_exit, free);
  int count = 0;
  parse_collect_options(text, &words, &count);
  char** vector = static_cast<char**>(obstack_finish(&words));
  // The strings are copied out before _obstack_free with null releases every block of the obstack,
  // the pointer array included.
  std::vector<std::string> result(vector, vector + count);
  _obstack_free(&words, nullptr);
  return result;
}

TEST_F(SpecTest, CollectOptionsQuoteEveryWordForTheReader) {
  add_switch("o", {"a b"});
  add_switch("c");
  export_collect_options();
  EXPECT_STREQ(getenv("COLLECT_KOB_OPTIONS"), "'-o' 'a b' '-c'");

  // An apostrophe cannot end a word early and smuggle in an option.
  reset_command_tables();
  add_switch("o", {"x' '-fplugin=evil.so"});
  add_switch("Dit's");
  add_switch("gone");
  add_switch("kept");
  // Row 2 is dropped from the export, while the extra bit on row 3 keeps that switch in it.
  switch_table[2].live_condition = switch_ignore;
  switch_table[3].live_condition = switch_ignore | switch_keep_for_driver;
  std::string dir = "d'/";
  dump_dir = dir.c_str();
  export_collect_options();
  const char* value = getenv("COLLECT_KOB_OPTIONS");
  // The two blanks before '-kept' are the separators on both sides of the dropped row; read_back
  // then shows that they add no empty word.
  EXPECT_STREQ(value, "'-o' 'x'\\'' '\\''-fplugin=evil.so' '-Dit'\\''s'  '-kept' '-dumpdir' "
                      "'d'\\''/'");
  EXPECT_EQ(read_back(value), (std::vector<std::string>{"-o", "x' '-fplugin=evil.so", "-Dit's",
                                                        "-kept", "-dumpdir", "d'/"}));
  // Each command line a spec runs exports the switches first.
  reset_command_tables();
  // Otherwise -dumpdir would follow '-v' in the value expected below.
  dump_dir = nullptr;
  add_switch("v");
  EXPECT_EQ(run_spec("prog\n"), 0);
  EXPECT_STREQ(getenv("COLLECT_KOB_OPTIONS"), "'-v'");
}

} // namespace
