// The preprocessor option copies: each of the thirty options reaches its own field of the
// reader's option record and comes back unchanged; nothing else moves.
#include "options/preprocessor_options.h"

#include <gtest/gtest.h>

#include <cstring>

#include "options/decode.h"
#include "options/option_table.h"

namespace {

// Each option and the field of the reader's record it must reach, written out here as the
// reader's options are named, so that two options swapped in the definitions show.
struct pairing {
  const char* text;
  // Used only in the failure message.
  const char* field;
  int (*get)(const cpp_option_set*);
  // Puts the field back to its zero value, so that the rest of the record can be compared with an
  // all-zero one.
  void (*clear)(cpp_option_set*);
};

// Supplies the last three members of a pairing in order: the field's name as text, its reader and
// its clearing function.
#define FIELD(name)                                                                                \
#name, [](const cpp_option_set*                                                                  \
                r) { return static_cast<int>(r->name); }, [](cpp_option_set *                      \
                                                             r) { r->name = decltype(r->name){}; }

// Options are given by their command-line text and not by their codes, so the lookup by text is
// part of what is checked.
const pairing pairings[] = {
    {"-Wbidi-chars=", FIELD(bidi_warning)},
    {"-Wbuiltin-macro-redefined", FIELD(warn_builtin_redefined)},
    {"-Wc++-compat", FIELD(warn_cxx_compat)},
    {"-Wc++11-compat", FIELD(cxx11_compat_warning)},
    {"-Wc++20-compat", FIELD(warn_cxx20_compat)},
    {"-Wc11-c23-compat", FIELD(c11_c23_compat_warning)},
    {"-Wc23-c2y-compat", FIELD(c23_c2y_compat_warning)},
    {"-Wc90-c99-compat", FIELD(c90_compat_warning)},
    {"-Wcomment", FIELD(warn_nested_comment)},
    {"-Wdate-time", FIELD(warn_reproducibility)},
    {"-Wdeprecated", FIELD(warn_deprecated_features)},
    {"-Wendif-labels", FIELD(warn_endif_labels)},
    {"-Wexpansion-to-defined", FIELD(warn_defined_in_macros)},
    {"-Wheader-guard", FIELD(warn_header_guard)},
    {"-Winvalid-pch", FIELD(warn_invalid_pch)},
    {"-Winvalid-utf8", FIELD(invalid_utf8_warning)},
    {"-Wkeyword-macro", FIELD(warn_keyword_macro)},
    {"-Wleading-whitespace=", FIELD(leading_whitespace_style)},
    {"-Wliteral-suffix", FIELD(warn_suffix_underscore)},
    {"-Wlong-long", FIELD(warn_long_long_use)},
    {"-Wmissing-include-dirs", FIELD(warn_missing_include_dirs)},
    {"-Wmultichar", FIELD(warn_multichar)},
    {"-Wnormalized=", FIELD(normalization_level)},
    {"-Wpedantic", FIELD(pedantic_mode)},
    {"-Wtraditional", FIELD(warn_traditional)},
    {"-Wtrailing-whitespace=", FIELD(trailing_whitespace_style)},
    {"-Wtrigraphs", FIELD(warn_trigraph_use)},
    {"-Wundef", FIELD(warn_undefined_identifiers)},
    {"-Wunicode", FIELD(warn_unicode)},
    {"-Wvariadic-macros", FIELD(warn_variadic_features)},
};
// Has to agree with the number of rows in the table under test; a row added there needs a pairing
// here.
static_assert(sizeof pairings / sizeof pairings[0] == 30);

#undef FIELD

// The lookup wants the text without its '-', hence text + 1, and the full mask accepts an option
// of any language. A miss is recorded but the unknown code is still returned.
size_t index_of(const char* text) {
  size_t index = lookup_option_by_text(text + 1, ~0u);
  EXPECT_NE(index, static_cast<size_t>(option_unknown)) << text;
  return index;
}

// Gives write access to an option's variable by index. The option must have a variable and it must
// be an int, which holds for the thirty options that are copied.
int& variable(option_values* values, size_t index) {
  return *static_cast<int*>(option_variable_address(index, values));
}

TEST(PreprocessorOptionCopies, EveryOptionRoundTripsThroughItsOwnField) {
  cpp_option_set zero;
  // memset also clears the padding between fields, which memcmp compares along with the fields.
  std::memset(&zero, 0, sizeof zero);
  for (const pairing& p : pairings) {
    size_t index = index_of(p.text);
    option_values values = option_values_defaults;
    // 1 passes unchanged through both kinds of crossing, so a single expected value serves
    // switches and levels alike.
    variable(&values, index) = 1;
    cpp_option_set record;
    std::memset(&record, 0, sizeof record);
    preprocessor_options_from_option(&values, index, &record);
    // Its own field took the value, and no other field moved.
    EXPECT_EQ(p.get(&record), 1) << p.text << " did not reach " << p.field;
    // With the option's own field cleared, a byte that still differs from zero belongs to some
    // other field.
    p.clear(&record);
    EXPECT_EQ(std::memcmp(&record, &zero, sizeof record), 0) << p.text << " moved another field";

    // Back into zeroed values from a record with only this field set: only this option's
    // variable is 1.
    std::memset(&record, 0, sizeof record);
    // Copied a second time because the clearing above wiped the field.
    preprocessor_options_from_option(&values, index, &record);
    option_values back;
    // Starts from zeros and not from the defaults, so a variable that reads 1 afterwards can only
    // have come from the record.
    std::memset(&back, 0, sizeof back);
    preprocessor_options_to_values(&back, &record);
    // Checks all thirty variables for each of the thirty options, 900 comparisons, so two rows
    // that write each other's variable fail on both.
    for (const pairing& other : pairings) {
      size_t other_index = index_of(other.text);
      EXPECT_EQ(variable(&back, other_index), other_index == index ? 1 : 0)
          << p.text << " moved " << other.text;
    }
  }
}

TEST(PreprocessorOptionCopies, SwitchesBecomeZeroOrOneAndLevelsKeepTheirValue) {
  struct {
    const char* text;
    int value;
    // The value expected after both copies, in and out again. -Wpedantic goes in as 5, is stored
    // as 1 and returns as 1, while -Wc90-c99-compat has to bring its -1 through the field's type.
    int copied;
  } cases[] = {
      {"-Wpedantic", 5, 1},     {"-Wundef", 0, 0},
      {"-Wnormalized=", 3, 3},  {"-Wbidi-chars=", 6, 6},
      {"-Wtrigraphs", 2, 2},    {"-Wc90-c99-compat", -1, -1},
      {"-Winvalid-utf8", 2, 2}, {"-Wleading-whitespace=", 3, 3},
  };
  for (const auto& c : cases) {
    size_t index = index_of(c.text);
    option_values values = option_values_defaults;
    variable(&values, index) = c.value;
    cpp_option_set record;
    std::memset(&record, 0x55, sizeof record);
    preprocessor_options_from_option(&values, index, &record);
    // A separate record receives the values, so the result cannot simply be what was stored in the
    // first one.
    option_values back = option_values_defaults;
    preprocessor_options_to_values(&back, &record);
    EXPECT_EQ(variable(&back, index), c.copied) << c.text;
  }
}

TEST(PreprocessorOptionCopies, OtherOptionsLeaveTheRecordAlone) {
  option_values values = option_values_defaults;
  cpp_option_set record, before;
  // A nonzero fill, so that a stray write of zero would show up as well.
  std::memset(&record, 0x55, sizeof record);
  std::memcpy(&before, &record, sizeof record);
  // -pedantic is here on purpose: -Wpedantic has a field of its own, but the copy goes by the
  // exact index and does not follow a related option.
  for (const char* text : {"-Wall", "-Wextra", "-Wformat", "-pedantic"})
    preprocessor_options_from_option(&values, index_of(text), &record);
  EXPECT_EQ(std::memcmp(&record, &before, sizeof record), 0);
}

} // namespace
