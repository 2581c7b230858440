/*
 * Checks the multilib code by putting texts and switches straight into the driver's globals and
 * comparing the three directories, the printed table and the fatal errors that come out. The
 * fixture sets the switch table aside and restores the built-in texts, since tests overwrite both.
 * A test sets its texts, fills the command line, which also drops the cached matches, and then
 * runs the selection or a query. That order matters because the first query after a reset fixes
 * which words count as given.
 */
#include "driver/multilib.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "diagnostics/context.h"
#include "driver/builtin_specs.h"
#include "driver/command.h"
#include "driver/prefixes.h"
#include "options/option_table.h"

namespace {

// One command-line word without its "-". A live_condition with bit 4 set, as in {"m32", 4}, makes
// multilib_switch_given skip the switch; the default 0 leaves it in force.
struct switch_word {
  const char* text;
  unsigned live_condition = 0;
};

// Each test starts from the shipped texts and an empty command line.
class multilib_test : public ::testing::Test {
protected:
  void SetUp() override {
    // The member starts empty, so the swap both saves the real table and leaves an empty one for
    // the test.
    saved_switches_.swap(driver::switch_table);
    driver::assemble_multilib_strings();
    driver::multilib_extra_spec = "";
    driver::reset_multilib_match_cache();
  }
  void TearDown() override {
    driver::switch_table.swap(saved_switches_);
    driver::reset_multilib_match_cache();
    // Tests leave the spec pointers on their own literals; this points them at the joined pieces
    // again.
    driver::assemble_multilib_strings();
    driver::multilib_dir = driver::multilib_os_dir = driver::multiarch_dir = nullptr;
  }
  static void command_line(const std::vector<switch_word>& words) {
    driver::switch_table.clear();
    for (const switch_word& w : words)
      driver::switch_table.push_back({w.text, nullptr, w.live_condition, true, false, false});
    // Without this, a second command line in the same test would be answered from the words cached
    // for the first.
    driver::reset_multilib_match_cache();
  }
  // Keeps a null directory distinct from ".", and avoids building a std::string from a null
  // pointer.
  static std::string text_of(const char* text) { return text ? text : "(null)"; }
  static std::string print_table() {
    ::testing::internal::CaptureStdout();
    driver::print_multilib_table();
    return ::testing::internal::GetCapturedStdout();
  }
  std::vector<driver::switch_entry> saved_switches_;
};

TEST_F(multilib_test, shipped_texts) {
  // The select and matches pieces are joined with nothing between them, as ";" already ends an
  // entry; only the default words get a blank as separator.
  EXPECT_STREQ(driver::multilib_spec, ". !m64 !m32;.:../lib64:powerpc64le-linux-olm m64 !m32;"
                                      ".:../lib:powerpcle-linux-olm !m64 m32;");
  EXPECT_STREQ(driver::multilib_matches_spec, "m64 m64;m32 m32;");
  EXPECT_STREQ(driver::multilib_defaults_spec, "m64");
  EXPECT_STREQ(driver::multilib_exclusions_spec, "");
  EXPECT_STREQ(driver::multilib_reuse_spec, "");
}

TEST_F(multilib_test, selection_by_command_line) {
  // An entry that is exactly "." leaves multilib_dir null, while ".:../lib:..." sets it to ".". So
  // with no option the first entry is taken (its "!m64" fails, but m64 is a default) and the
  // directory is null, and the second entry, whose words all hold, gives "../lib64". With -m32
  // only the third entry fits, hence ".".
  struct {
    const char* name;
    std::vector<switch_word> words;
    const char* dir;
    const char* os_dir;
    const char* arch;
  } cases[] = {
      {"no option", {}, "(null)", "../lib64", "powerpc64le-linux-olm"},
      {"-m64", {{"m64"}}, "(null)", "../lib64", "powerpc64le-linux-olm"},
      {"-m32", {{"m32"}}, ".", "../lib", "powerpcle-linux-olm"},
      // A switch removed by %< no longer counts.
      {"-m32 removed", {{"m32", 4}}, "(null)", "../lib64", "powerpc64le-linux-olm"},
      // Words without a matches row are not multilib options.
      {"unrelated", {{"O2"}, {"m64x"}}, "(null)", "../lib64", "powerpc64le-linux-olm"},
      // Both: only the third entry is not ruled out, but not all its words hold, so the OS
      // directory comes from the first entry whose directory is the selected one.
      {"-m32 -m64", {{"m32"}, {"m64"}}, ".", "../lib64", "powerpc64le-linux-olm"},
  };
  for (const auto& c : cases) {
    command_line(c.words);
    driver::select_multilib();
    // The target's compute_multilib has the last word on this directory, so the check covers its
    // answer as well as the scan's.
    EXPECT_EQ(text_of(driver::multilib_dir), c.dir) << c.name;
    EXPECT_EQ(text_of(driver::multilib_os_dir), c.os_dir) << c.name;
    EXPECT_EQ(text_of(driver::multiarch_dir), c.arch) << c.name;
  }
}

TEST_F(multilib_test, switches_and_defaults) {
  command_line({});
  // A default counts only if a group of multilib_options_spec names it, a text the fixture does
  // not set. These results need m64 and m32 to be alternatives of one group there.
  EXPECT_EQ(driver::multilib_switch_given("m64", 3), 1);
  EXPECT_EQ(driver::multilib_switch_given("m32", 3), 0);
  // Words are compared whole: the first two characters of "m64" match nothing.
  EXPECT_EQ(driver::multilib_switch_given("m6", 2), 0);
  command_line({{"m32"}});
  EXPECT_EQ(driver::multilib_switch_given("m64", 3), 0);
  EXPECT_EQ(driver::multilib_switch_given("m32", 3), 1);

  driver::select_multilib(); // collects the default words
  EXPECT_EQ(driver::is_multilib_default("m64", 3), 1);
  EXPECT_EQ(driver::is_multilib_default("m32", 3), 0);
  EXPECT_EQ(driver::is_multilib_default("m6", 2), 0);

  // A matches row may map a command-line word to another select word.
  driver::multilib_matches_spec = "mabi=elfv1 m32;";
  command_line({{"mabi=elfv1"}});
  EXPECT_EQ(driver::multilib_switch_given("m32", 3), 1);
  // Only the replacement enters the cache, so the word as typed does not count as given.
  EXPECT_EQ(driver::multilib_switch_given("mabi=elfv1", 10), 0);
}

TEST_F(multilib_test, texts_from_specs_files) {
  // A null select means the built-in text. In the "sub" case with three entries, the first gives
  // the directory but has no OS part, so the scan goes on; -m32 overrides the default m64, "!m64"
  // holds, and the third entry supplies "../os" and "arch".
  struct {
    const char* name;
    const char* select;
    const char* reuse;
    const char* exclusions;
    std::vector<switch_word> words;
    const char* dir;
    const char* os_dir;
    const char* arch;
  } cases[] = {
      {"exclusion holds", nullptr, "", "m32;", {{"m32"}}, "(null)", "(null)", "(null)"},
      {"exclusion with !", nullptr, "", "!m32;", {}, "(null)", "(null)", "(null)"},
      {"exclusion fails",
       nullptr,
       "",
       "m32;\nm64 m32;",
       {},
       "(null)",
       "../lib64",
       "powerpc64le-linux-olm"},
      {"empty OS part", "lib32: m32;", "", "", {{"m32"}}, "lib32", ".", "(null)"},
      {"OS part from the variant's entry",
       "sub m32;\nother:x m64;\nsub:../os:arch !m64;",
       "",
       "",
       {{"m32"}},
       "sub",
       "../os",
       "arch"},
      {"multilib directory as OS directory", "sub m32;", "", "", {{"m32"}}, "sub", "sub", "(null)"},
      {"reuse entries follow", ". !m32;", "r32:../r m32;", "", {{"m32"}}, "r32", "../r", "(null)"},
      {"'.' with '.' OS part is none",
       ". m32;.: m32;",
       "",
       "",
       {{"m32"}},
       "(null)",
       "(null)",
       "(null)"},
  };
  for (const auto& c : cases) {
    if (c.select)
      driver::multilib_spec = c.select;
    else
      driver::assemble_multilib_strings();
    // Set after the branch above, because assemble_multilib_strings empties the reuse and
    // exclusions texts.
    driver::multilib_reuse_spec = c.reuse;
    driver::multilib_exclusions_spec = c.exclusions;
    command_line(c.words);
    driver::select_multilib();
    EXPECT_EQ(text_of(driver::multilib_dir), c.dir) << c.name;
    EXPECT_EQ(text_of(driver::multilib_os_dir), c.os_dir) << c.name;
    EXPECT_EQ(text_of(driver::multiarch_dir), c.arch) << c.name;
  }
}

// Specs files may replace the texts; a malformed one is a fatal error naming it. Without
// a locale the quotes are ` and '.
#define EXPECT_FATAL(statement, message)                                                           \
  EXPECT_EXIT(                                                                                     \
      {                                                                                            \
        diagnostics::global_context->initialize(static_cast<int>(option_count));                   \
        statement;                                                                                 \
      },                                                                                           \
      ::testing::ExitedWithCode(1), "fatal error: " message)

TEST_F(multilib_test, malformed_texts_are_fatal) {
  // One reset is enough for both matches checks: EXPECT_EXIT runs the statement in a child
  // process, so the cache stays unbuilt here.
  command_line({});
  driver::multilib_matches_spec = "m64";
  EXPECT_FATAL(driver::multilib_switch_given("m64", 3), "multilib spec `m64' is invalid");
  driver::multilib_matches_spec = "m64 m 64;";
  EXPECT_FATAL(driver::multilib_switch_given("m64", 3), "multilib spec `m64 m 64;' is invalid");
  driver::assemble_multilib_strings();

  // The last entry lacks its ";". Selection reaches it because the first entry has no ":" part and
  // so cannot end the scan early.
  driver::multilib_spec = ". !m64 !m32;.:../lib64 m64";
  EXPECT_FATAL(driver::select_multilib(),
               "multilib select `. !m64 !m32;.:../lib64 m64' `' is invalid");
  EXPECT_FATAL(driver::print_multilib_table(),
               "multilib select `. !m64 !m32;.:../lib64 m64' is invalid");
  driver::multilib_spec = "nodir";
  EXPECT_FATAL(driver::select_multilib(), "multilib select `nodir' `' is invalid");
  driver::multilib_spec = ". m32;";
  // Select and reuse are scanned as one string, so an error in either names both.
  driver::multilib_reuse_spec = "r m32";
  EXPECT_FATAL(driver::select_multilib(), "multilib select `. m32;' `r m32' is invalid");
  driver::assemble_multilib_strings();

  driver::multilib_exclusions_spec = "m32";
  EXPECT_FATAL(driver::select_multilib(), "multilib exclusions `m32' is invalid");
  EXPECT_FATAL(driver::print_multilib_table(), "multilib exclusion `m32' is invalid");
}

TEST_F(multilib_test, printed_table) {
  command_line({});
  // The switches play no part in the table. The first entry prints without options because its
  // words are negated, and the two ".:../" entries are skipped as OS-only.
  EXPECT_EQ(print_table(), ".;\n");

  // Exclusions are matched against an entry's words as written, plus the defaults: "m64 mx;"
  // removes "b mx" since m64 is a default. ".::y" is kept because its OS part is empty, and prints
  // as ".".
  struct {
    const char* name;
    const char* select;
    const char* exclusions;
    const char* extra;
    const char* expected;
  } cases[] = {
      {"extra words", nullptr, "", "fPIC  mx", ".;@fPIC@mx\n"},
      // The variant of the defaults alone is not listed; the others list their options.
      {"defaults only", "64 m64;32 m32;", "", "", "32;@m32\n"},
      {"negated default", "64 m64 !m64;", "", "", "64;@m64\n"},
      {"same directory twice", "a m32;a mx;b mx;", "", "", "a;@m32\nb;@mx\n"},
      {"excluded", "a m32;b mx;", "m32;", "", "b;@mx\n"},
      {"exclusion of a default", "a m32;b mx;", "m64 mx;", "", "a;@m32\n"},
      {"OS-only entries", ".:../x mx;.::y my;", "", "", ".;@my\n"},
  };
  for (const auto& c : cases) {
    if (c.select)
      driver::multilib_spec = c.select;
    else
      driver::assemble_multilib_strings();
    driver::multilib_exclusions_spec = c.exclusions;
    driver::multilib_extra_spec = c.extra;
    EXPECT_EQ(print_table(), c.expected) << c.name;
  }
}

TEST_F(multilib_test, queries) {
  struct {
    bool* flag;
    std::vector<switch_word> words;
    const char* expected;
  } cases[] = {
      {&driver::print_multi_directory_requested, {}, ".\n"},
      {&driver::print_multi_directory_requested, {{"m32"}}, ".\n"},
      {&driver::print_multi_os_directory_requested, {}, "../lib64\n"},
      {&driver::print_multi_os_directory_requested, {{"m32"}}, "../lib\n"},
      {&driver::print_multiarch_requested, {{"m32"}}, "powerpcle-linux-olm\n"},
      {&driver::print_multi_lib_requested, {{"m32"}}, ".;\n"},
  };
  // The flags are globals tested in a fixed order, so one left set could answer the next case's
  // query.
  for (const auto& c : cases) {
    command_line(c.words);
    driver::select_multilib();
    *c.flag = true;
    ::testing::internal::CaptureStdout();
    EXPECT_TRUE(driver::answer_multilib_queries());
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.expected);
    *c.flag = false;
  }
  // Nothing asked, nothing answered; an exclusion leaves no multiarch name to print.
  EXPECT_FALSE(driver::answer_multilib_queries());
  driver::multilib_exclusions_spec = "m64;";
  // The last case left m32 on the command line, which overrides m64; with an empty one the default
  // m64 counts as given and the exclusion holds.
  command_line({});
  driver::select_multilib();
  driver::print_multiarch_requested = true;
  ::testing::internal::CaptureStdout();
  EXPECT_TRUE(driver::answer_multilib_queries());
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "\n");
  driver::print_multiarch_requested = false;
}

} // namespace
