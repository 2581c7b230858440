// Colour dictionary, KOB_COLORS, and the colour and URL decisions.
#include "libpp/pretty-print/color.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

namespace {

// These tests drive the colour and URL decisions purely through environment variables and the mode
// argument. The names listed here are the ones dictionary() reads back, so a colour left out of
// the list would go uncompared. ColorEnv gives each test an empty environment for the variables
// involved and no dictionary, so a test must call colorize_init before it can expect any sequence.
const char* const colour_names[] = {
    "error",         "warning",     "note",        "range1",      "range2",       "locus",
    "quote",         "path",        "fnname",      "targs",       "fixit-insert", "fixit-delete",
    "diff-filename", "diff-hunk",   "diff-delete", "diff-insert", "type-diff",    "valid",
    "invalid",       "highlight-a", "highlight-b",
};

std::string sgr(const std::string& params) {
  return "\033[" + params + "m\033[K";
}

// Sets the variables a case needs and restores the test process's environment afterwards.
class ColorEnv : public ::testing::Test {
protected:
  // Clears the variables after saving them, so the developer's own terminal settings cannot change
  // a result. nullopt keeps unset apart from empty, a difference the code under test also makes.
  void SetUp() override {
    for (const char* name : {"KOB_COLORS", "KOB_URLS", "TERM_URLS", "TERM", "COLORTERM"}) {
      const char* v = std::getenv(name);
      saved[name] = v ? std::optional<std::string>(v) : std::nullopt;
      unsetenv(name);
    }
    color_testing::reset_dictionary();
  }
  // Dropping the dictionary as well keeps overrides from reaching the next test.
  void TearDown() override {
    for (auto& [name, value] : saved) {
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
    color_testing::reset_dictionary();
  }
  // A null value unsets the variable, which lets a table row express "not set" as well as "".
  static void set(const char* name, const char* value) {
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  // Copies the sequences into strings, because a later colorize_init may free the ones it
  // replaces.
  static std::map<std::string, std::string> dictionary() {
    std::map<std::string, std::string> d;
    for (const char* name : colour_names)
      d[name] = color_start_code(true, name);
    return d;
  }
  std::map<std::string, std::optional<std::string>> saved;
};

TEST_F(ColorEnv, DefaultsBeforeAndAfterInit) {
  EXPECT_STREQ(color_start_code(true, "error"), ""); // no dictionary yet
  EXPECT_TRUE(colorize_init(color_mode_always));
  EXPECT_EQ(color_start_code(true, "error"), sgr("01;31"));
  EXPECT_EQ(color_start_code(true, "highlight-b"), sgr("01;34"));
  EXPECT_EQ(color_start_code(true, "fixit-insert"), sgr("32"));
  EXPECT_STREQ(color_start_code(false, "error"), "");
  // An explicit length of 3 must not match the longer name "error".
  EXPECT_STREQ(color_start_code(true, "err", 3), "");
  EXPECT_STREQ(color_start_code(true, "no-such-colour"), "");
  EXPECT_STREQ(color_stop_code(true), "\033[m\033[K");
  EXPECT_STREQ(color_stop_code(false), "");
  EXPECT_STREQ(default_charset_name(), "UTF-8");
}

// Each row lists only the entries that should differ from the defaults. In the third row the empty
// name in "=32" stops the scan, so error changes but note does not; in the fourth, the second '='
// discards error itself.
TEST_F(ColorEnv, KobColorsChangesOnlyWellFormedItems) {
  struct {
    const char* value;
    bool show;
    std::map<std::string, std::string> changed;
  } cases[] = {
      {"error=01;33:warning=04", true, {{"error", sgr("01;33")}, {"warning", sgr("04")}}},
      {"error=1x;31", true, {}},
      {"error=01;33:=32:note=32", true, {{"error", sgr("01;33")}}},
      {"error=01=3:note=32", true, {}},
      {"nosuch=1:quote:locus=:path=4", true, {{"locus", sgr("")}, {"path", sgr("4")}}},
      {"", false, {}},
  };
  for (const auto& c : cases) {
    // Without this, overrides applied by the previous row would remain in the table.
    color_testing::reset_dictionary();
    // The never mode creates the dictionary and returns before KOB_COLORS is read, so the snapshot
    // below holds pure defaults even though the previous row's value is still set.
    ASSERT_TRUE(colorize_init(color_mode_never) == false);
    auto before = dictionary();
    set("KOB_COLORS", c.value);
    // The always mode skips the terminal check, leaving the value of KOB_COLORS alone to decide
    // the result.
    EXPECT_EQ(colorize_init(color_mode_always), c.show) << c.value;
    auto expected = before;
    for (const auto& [name, seq] : c.changed)
      expected[name] = seq;
    // Comparing the whole map also catches a change to an entry that the row does not mention.
    EXPECT_EQ(dictionary(), expected) << c.value;
  }
}

// The first call replaces a literal and the second a heap block, so both branches of the owned
// test in set_sequence run.
TEST_F(ColorEnv, LaterKobColorsReplacesOwnedSequence) {
  set("KOB_COLORS", "error=1");
  colorize_init(color_mode_always);
  set("KOB_COLORS", "error=2");
  colorize_init(color_mode_always);
  EXPECT_EQ(color_start_code(true, "error"), sgr("2"));
}

TEST_F(ColorEnv, DumbTerminalInAutoModeHasNoColourNorLinks) {
  set("TERM", "dumb");
  EXPECT_FALSE(colorize_init(color_mode_auto));
  EXPECT_EQ(determine_url_format(color_mode_auto), url_format_none);
  EXPECT_FALSE(terminal_supports_color());
  // "always" turns both on whatever the terminal.
  EXPECT_TRUE(colorize_init(color_mode_always));
  // Both URL variables are unset here, so the BEL default applies.
  EXPECT_EQ(determine_url_format(color_mode_always), url_format_bel);
}

// The rows cover the precedence of KOB_URLS over TERM_URLS, including "no" beating "st", and the
// fallback to BEL for an unrecognised value such as "yes". SetUp leaves TERM unset, which by
// itself is enough for auto to give no links.
TEST_F(ColorEnv, UrlFormatFromEnvironment) {
  struct {
    const char* kob_urls;
    const char* term_urls;
    int mode;
    diagnostic_url_format expected;
  } cases[] = {
      {"st", nullptr, color_mode_always, url_format_st},
      {nullptr, "st", color_mode_always, url_format_st},
      {"bel", "st", color_mode_always, url_format_bel},
      {"yes", nullptr, color_mode_always, url_format_bel},
      {"no", "st", color_mode_always, url_format_none},
      {"", nullptr, color_mode_always, url_format_none},
      {nullptr, nullptr, color_mode_always, url_format_bel},
      {"st", nullptr, color_mode_never, url_format_none},
      // Standard error of a test is not a terminal: auto never links.
      {"st", nullptr, color_mode_auto, url_format_none},
  };
  // Both variables are written on each pass, so a null clears what the previous row set.
  for (const auto& c : cases) {
    set("KOB_URLS", c.kob_urls);
    set("TERM_URLS", c.term_urls);
    EXPECT_EQ(determine_url_format(c.mode), c.expected)
        << (c.kob_urls ? c.kob_urls : "(unset)") << " " << (c.term_urls ? c.term_urls : "(unset)")
        << " mode " << c.mode;
  }
}

// 3 is the first value above color_mode_auto. EXPECT_DEATH runs the call in a child process, so
// the abort does not end the test run.
TEST_F(ColorEnv, ModeAboveAutoIsAnInternalError) {
  EXPECT_DEATH(colorize_init(3), "internal compiler error: in colorize_init");
  EXPECT_DEATH(determine_url_format(3), "internal compiler error: in determine_url_format");
}

} // namespace
