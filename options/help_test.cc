/*
 * Runs the help printers on the real option table and checks the text and the diagnostics they
 * produce. The fixture gives each test its own option values and help_state, redirects output into
 * memory and captures stderr around each call. Because the state remembers printed rows, several
 * calls within one test act as one run, and a test that wants a fresh listing must replace or
 * reset it. Some tests check exact fragments and column positions, others compare whole listings
 * with stored files.
 */
#include "options/help.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "libutil/memory.h"
#include "options/handler_test_support.h"

namespace {

// The default mask of help(): a single language bit, so that rows of other languages count as
// foreign in the state column.
const unsigned lang_cxx = 1u << 5;

// Runs the printers into a string, with its own values record and state; the messages they
// report through the diagnostics context land in `messages`.
class HelpTest : public handler_test {
protected:
  // A fixed width keeps COLUMNS and the terminal out of the results. Quiet mode makes the right
  // column show help texts; tests of the state column switch it off.
  HelpTest() : values(option_values_defaults) {
    state.columns = 80;
    set_quiet(true);
  }
  // Writes through the same address lookup the printers use, into this test's copy of the values.
  void set_quiet(bool on) { *static_cast<int*>(option_variable_address(opt_quiet, &values)) = on; }
  template <typename F> std::string capture(F f) {
    char* buffer = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&buffer, &size);
    state.out = out;
    testing::internal::CaptureStderr();
    f();
    messages = with_plain_quotes(testing::internal::GetCapturedStderr());
    // The stream must be closed before buffer and size are read, since only a flush or close
    // brings them up to date. The buffer then belongs to the caller and is freed after copying.
    // state.out is set anew by the next capture.
    fclose(out);
    std::string text(buffer, size);
    free(buffer);
    return text;
  }
  // Uses the fixture's state as it stands, so rows printed by an earlier call in the same test are
  // not printed again.
  std::string help(const char* argument, unsigned mask = lang_cxx) {
    return capture([&] { print_help(state, &values, mask, argument); });
  }
  static std::string first_line(const std::string& text) { return text.substr(0, text.find('\n')); }

  option_values values;
  help_state state;
  std::string messages;
};

TEST_F(HelpTest, ArgumentWords) {
  // The cases cover abbreviations, letter case, ambiguity, empty items and exclusions. "c" must
  // mean the language although it also begins "common", and excluding another language changes the
  // heading to "just the language".
  struct {
    const char* argument;
    const char* heading; // "" when nothing is listed
    const char* warning; // the message, "" when none
  } cases[] = {
      {"c", "The following options are supported by the language C:", ""},
      {"C++", "The following options are supported by the language C++:", ""},
      {"com", "The following options are language-independent:", ""},
      {"opt", "The following options control optimizations:", ""},
      {"WARN", "The following options control compiler warning messages:", ""},
      {"co", "", ": warning: '--help' argument 'co' is ambiguous, please be more specific"},
      {"o", "", ": warning: '--help' argument 'o' is ambiguous, please be more specific"},
      {"bogus", "", ": warning: unrecognized argument to '--help=' option: 'bogus'"},
      {",,target,", "The following options are target specific:", ""},
      {"c,^c++", "The following options are specific to just the language C:", ""},
      {"c,^warnings", "The following options are supported by the language C:", ""},
      {"^c,warnings", "The following options control compiler warning messages:", ""},
  };
  for (const auto& c : cases) {
    // A new state also resets columns to 0, so the width has to be set again or it would come from
    // the environment.
    state = help_state();
    state.columns = 80;
    std::string out = help(c.argument);
    EXPECT_EQ(first_line(out), c.heading) << c.argument;
    EXPECT_EQ(messages, *c.warning ? std::string(c.warning) + "\n" : "") << c.argument;
  }
}

TEST_F(HelpTest, MissingExclusionIsAnError) {
  // The error ends the parsing with no class bits collected, so not even a heading is printed.
  std::string out = help("^");
  EXPECT_EQ(out, "");
  EXPECT_EQ(messages, ": error: missing argument to '--help=^'\n");
}

TEST_F(HelpTest, DriverMaskPrintsNothing) {
  EXPECT_EQ(help("warnings", class_driver), "");
}

TEST_F(HelpTest, Hardened) {
  // "hard" is accepted as an abbreviation. No class bit is set, so the fixed block is the entire
  // output.
  EXPECT_EQ(help("hard"), "The following options are enabled by -fhardened:\n"
                          "  -D_FORTIFY_SOURCE=3 (or =2 for olmlibc < 2.35)\n"
                          "  -D_OLMLIBCXX_ASSERTIONS\n"
                          "  -ftrivial-auto-var-init=zero\n"
                          "  -fPIE  -pie\n"
                          "  -Wl,-z,now\n"
                          "  -Wl,-z,relro\n"
                          "  -fstack-protector-strong\n"
                          "  -fstack-clash-protection\n"
                          "  -fcf-protection=full\n"
                          "\n");
}

// The option of each listed line (the text up to the first blank after the indent).
std::vector<std::string> listed_options(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string line;
  // A row has its dash right after the two blanks of indent, while a wrapped help line starts with
  // 30 blanks and is passed over. Cutting at '<' drops a range, so "-fx=<0,9>" yields "-fx=".
  while (std::getline(in, line))
    if (line.size() > 2 && line[0] == ' ' && line[1] == ' ' && line[2] == '-')
      out.push_back(line.substr(2, line.find_first_of(" \t<", 2) - 2));
  return out;
}

TEST_F(HelpTest, OptimizersLeaveOutWarningsAndParameters) {
  std::vector<std::string> listed = listed_options(help("optimizers"));
  ASSERT_FALSE(listed.empty());
  for (const std::string& text : listed) {
    // The lookup takes the text without its leading dash, and all mask bits are set so that no
    // class is ruled out.
    size_t index = lookup_option_by_text(text.c_str() + 1, ~0u);
    ASSERT_LT(index, option_count) << text;
    EXPECT_EQ(option_table[index].class_flags & (class_warning | class_params), 0u) << text;
  }
}

TEST_F(HelpTest, EachOptionOnce) {
  std::string first = help("warnings");
  EXPECT_NE(first.find("  -Wall "), std::string::npos);
  // The same state again: every matching row is already marked, so only the heading and the notice
  // remain.
  std::string second = help("warnings");
  EXPECT_EQ(second, "The following options control compiler warning messages:\n"
                    " All options with the desired characteristics have already been "
                    "displayed\n\n");
  // Nothing of a language at all: the message names the language.
  state = help_state();
  state.columns = 80;
  // Both bits must be in one row, and no row has both; the language bit then selects the message
  // that names the language.
  EXPECT_NE(help("Cobol,optimizers")
                .find(" None found.  Use --help=Cobol to show *all* the "
                      "options supported by the Cobol front-end.\n"),
            std::string::npos);
}

TEST_F(HelpTest, StateColumn) {
  set_quiet(false);
  // "-Wall" has 5 characters; padding to 27 adds 22 blanks and the column separator one more,
  // which makes the 23 expected below.
  std::string out = help("warnings");
  // A short item gets two tabs before its state, one of 29 characters or more one.
  EXPECT_NE(out.find("  -Wall" + std::string(23, ' ') + "\t\t[disabled]\n"), std::string::npos);
  // An option of other languages only names them.
  state = help_state();
  state.columns = 80;
  // The mask is a language that -Wabi does not belong to, so the languages are listed in place of
  // a state.
  EXPECT_NE(
      help("warnings", 1u << 7)
          .find("  -Wabi" + std::string(23, ' ') + "\t\t[available in C, C++, ObjC, ObjC++]\n"),
      std::string::npos);
  std::istringstream in(out);
  std::string line;
  size_t long_items = 0;
  while (std::getline(in, line)) {
    if (line.size() < 3 || line[2] != '-')
      continue;
    size_t tab = line.find('\t');
    // In this mode each row has at least one tab, since the tabs are written even when the state
    // is empty.
    ASSERT_NE(tab, std::string::npos) << line;
    std::string item = line.substr(2, line.find(' ', 2) - 2);
    if (item.size() >= 29) {
      long_items++;
      EXPECT_NE(line[tab + 1], '\t') << line;
    } else {
      EXPECT_EQ(line[tab + 1], '\t') << line;
    }
  }
  // Makes sure that the branch for long items was really exercised.
  EXPECT_GT(long_items, 0u);
}

TEST_F(HelpTest, LongHelpWraps) {
  std::string out = help("warnings");
  std::istringstream in(out);
  std::string line, previous;
  bool continued = false;
  while (std::getline(in, line)) {
    // Two blanks, 27 for the item, a separator and 50 characters of help add up to 80. A longer
    // item takes its extra width from the help.
    EXPECT_LE(line.size(), 80u) << line;
    if (line.compare(0, 30, std::string(30, ' ')) == 0 && line.size() > 30)
      continued = true;
    previous = line;
  }
  EXPECT_TRUE(continued);
}

void two_values(size_t index, const char*, auto_vec<char*>* out) {
  // Only one row gets values, so the other rows exercise the path for empty lists. The strings are
  // heap copies because the printer releases the lists it receives.
  if (index == opt_maltivec) {
    out->push(strdup_or_exit("a"));
    out->push(strdup_or_exit("b"));
  }
}

TEST_F(HelpTest, TargetListsAndDiagnosedOptions) {
  state.value_lister = two_values;
  std::string out = help("target");
  // The help with its added sentence has 51 characters, one more than the room of 50, so the last
  // word moves to the next line. The 16 blanks are 15 of padding after the 12-character item plus
  // the separator.
  EXPECT_NE(out.find("  -mfused-madd" + std::string(16, ' ') +
                     "Use fused madd.  Uses of this option are\n" + std::string(30, ' ') +
                     "diagnosed.\n"),
            std::string::npos);
  // The lists of valid values come after the enumerations, so this one must end the output.
  const std::string tail = "  Known valid arguments for -maltivec option:\n    a b\n\n";
  ASSERT_GE(out.size(), tail.size());
  EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
  // An enumeration is listed once per run.
  EXPECT_NE(out.find("  Known CPUs (for use with the -mcpu= and -mtune= options):\n    401 "),
            std::string::npos);
  // Clearing only the row marks makes all rows print again while the enumeration keeps its
  // "listed" mark, which shows that the two are tracked separately.
  state.row_printed.assign(option_count, 0);
  EXPECT_EQ(help("target").find("Known CPUs"), std::string::npos);
}

std::string read_file(const std::string& path) {
  // A file that cannot be opened gives an empty string, so the comparison fails at its first line.
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Golden listings; KOB_UPDATE_GOLDEN=1 rewrites them.
void check_golden(const std::string& name, const std::string& got) {
  std::string path = std::string(KOB_OPTIONS_TESTDATA) + "/" + name;
  // Only the presence of the variable is tested. The file is then written and the test passes
  // without comparing.
  if (getenv("KOB_UPDATE_GOLDEN")) {
    std::ofstream(path) << got;
    return;
  }
  std::istringstream a(got), b(read_file(path));
  std::string line_a, line_b;
  // Ends when both texts run out together; a line missing on either side is a mismatch, and the
  // first mismatch leaves the function. Comparing by lines ignores whether the last one ends in a
  // newline.
  for (int line = 1;; line++) {
    bool more_a = static_cast<bool>(std::getline(a, line_a));
    bool more_b = static_cast<bool>(std::getline(b, line_b));
    if (!more_a && !more_b)
      break;
    ASSERT_TRUE(more_a && more_b && line_a == line_b)
        << path << ":" << line << ": got \"" << line_a << "\", expected \"" << line_b << "\"";
  }
}

TEST_F(HelpTest, GoldenWarnings) {
  check_golden("help_warnings.txt", help("warnings"));
}

TEST_F(HelpTest, GoldenTargetWithState) {
  // With quiet off the listing holds values and states, so it also depends on the default option
  // values.
  set_quiet(false);
  check_golden("help_target_state.txt", help("target"));
}

TEST_F(HelpTest, GoldenParamsNarrow) {
  // At 60 columns the help has 60 - 3 - 27 = 30 characters beside a short item, which makes
  // wrapping frequent.
  state.columns = 60;
  check_golden("help_params_60.txt", help("params"));
}

} // namespace
