// The preprocessor option copies: each of the thirty options reaches its own field of the
// reader's option record and comes back unchanged; nothing else moves.
#include "options/preprocessor_options.h"

#include <gtest/gtest.h>

#include <cstring>

#include "options/decode.h"
#include "options/option_table.h"

namespace {

const char* const preprocessor_options[] = {
    "-Wbidi-chars=",         "-Wbuiltin-macro-redefined", "-Wc++-compat",
    "-Wc++11-compat",        "-Wc++20-compat",            "-Wc11-c23-compat",
    "-Wc23-c2y-compat",      "-Wc90-c99-compat",          "-Wcomment",
    "-Wdate-time",           "-Wdeprecated",              "-Wendif-labels",
    "-Wexpansion-to-defined", "-Wheader-guard",           "-Winvalid-pch",
    "-Winvalid-utf8",        "-Wkeyword-macro",           "-Wleading-whitespace=",
    "-Wliteral-suffix",      "-Wlong-long",               "-Wmissing-include-dirs",
    "-Wmultichar",           "-Wnormalized=",             "-Wpedantic",
    "-Wtraditional",         "-Wtrailing-whitespace=",    "-Wtrigraphs",
    "-Wundef",               "-Wunicode",                 "-Wvariadic-macros",
};

size_t index_of(const char* text) {
  size_t index = lookup_option_by_text(text + 1, ~0u);
  EXPECT_NE(index, static_cast<size_t>(option_unknown)) << text;
  return index;
}

int& variable(option_values* values, size_t index) {
  return *static_cast<int*>(option_variable_address(index, values));
}

TEST(PreprocessorOptionCopies, EveryOptionRoundTripsThroughItsOwnField) {
  for (const char* text : preprocessor_options) {
    size_t index = index_of(text);
    option_values values = option_values_defaults;
    variable(&values, index) = 1;
    cpp_option_set record;
    std::memset(&record, 0, sizeof record);
    preprocessor_options_from_option(&values, index, &record);

    // Back into zeroed values: only this option's variable is 1.
    option_values back;
    std::memset(&back, 0, sizeof back);
    preprocessor_options_to_values(&back, &record);
    for (const char* other : preprocessor_options) {
      size_t other_index = index_of(other);
      EXPECT_EQ(variable(&back, other_index), other_index == index ? 1 : 0)
          << text << " moved " << other;
    }
  }
}

TEST(PreprocessorOptionCopies, SwitchesBecomeZeroOrOneAndLevelsKeepTheirValue) {
  struct {
    const char* text;
    int value;
    int copied;
  } cases[] = {
      {"-Wpedantic", 5, 1},          {"-Wundef", 0, 0},         {"-Wnormalized=", 3, 3},
      {"-Wbidi-chars=", 6, 6},       {"-Wtrigraphs", 2, 2},     {"-Wc90-c99-compat", -1, -1},
      {"-Winvalid-utf8", 2, 2},      {"-Wleading-whitespace=", 3, 3},
  };
  for (const auto& c : cases) {
    size_t index = index_of(c.text);
    option_values values = option_values_defaults;
    variable(&values, index) = c.value;
    cpp_option_set record;
    std::memset(&record, 0x55, sizeof record);
    preprocessor_options_from_option(&values, index, &record);
    option_values back = option_values_defaults;
    preprocessor_options_to_values(&back, &record);
    EXPECT_EQ(variable(&back, index), c.copied) << c.text;
  }
}

TEST(PreprocessorOptionCopies, OtherOptionsLeaveTheRecordAlone) {
  option_values values = option_values_defaults;
  cpp_option_set record, before;
  std::memset(&record, 0x55, sizeof record);
  std::memcpy(&before, &record, sizeof record);
  for (const char* text : {"-Wall", "-Wextra", "-Wformat", "-pedantic"})
    preprocessor_options_from_option(&values, index_of(text), &record);
  EXPECT_EQ(std::memcmp(&record, &before, sizeof record), 0);
}

} // namespace
