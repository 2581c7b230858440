// Numbers through the entries a client calls: the value at other precisions than 64, the
// user-defined literal kinds and where a literal's suffix begins.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "libpp/if-expressions.h"
#include "libpp/lex.h"
#include "libpp/test_support.h"

namespace {

// Runs number tokens through classification and conversion and compares the value, its signedness
// and the number of diagnostics with a table. Tokens are built by hand rather than lexed, and the
// hook below counts reports in this variable, which is reset before each case. Further tests check
// the mapping between plain and user-defined literal kinds and the search for a literal's suffix.
int reports = 0;
bool count_report(cpp_processor*, int32_t, int32_t, ranged_location*, const char*, va_list*) {
  ++reports;
  return true;
}

// The token points at the caller's text without copying it, so the text must outlive the token.
cpp_lexeme number_token(const char* text) {
  cpp_lexeme token{};
  token.kind = kind_byte(tk::NUMBER);
  token.value.text.text = reinterpret_cast<const uint8_t*>(text);
  token.value.text.length = static_cast<uint32_t>(std::strlen(text));
  return token;
}

struct value_case {
  int precision;
  const char* spelling;
  uint64_t high;
  uint64_t low;
  bool is_unsigned;
  int reports; // too large, or so large that it is unsigned
};

TEST(numbers, ValuesAreTrimmedToThePrecision) {
  // At 8 bits 255 is above the signed maximum 127, so it turns unsigned with one report, while 256
  // keeps only its low 8 bits, which are 0. The 16-bit binary value also turns unsigned, but
  // silently, as it is not decimal. At 128 bits 18446744073709551616 is 2^64, hence high 1 and low
  // 0.
  const value_case cases[] = {
      {8, "255", 0, 255, true, 1},
      {8, "256", 0, 0, false, 1},
      {8, "0x7f", 0, 127, false, 0},
      {1, "1", 0, 1, false, 0},
      {16, "0b1111111111111111", 0, 0xffff, true, 0},
      {128, "0x123456789abcdef0123456789abcdef", 0x123456789abcdefull, 0x0123456789abcdefull, false,
       0},
      {128, "18446744073709551616", 1, 0, false, 0},
      {128, "340282366920938463463374607431768211455", ~0ull, ~0ull, true, 1},
      {100, "0x10000000000000000000000000", 0, 0, false, 1},
      {64, "1'000", 0, 1000, false, 0},
  };
  for (const value_case& c : cases) {
    // A new processor for each case keeps options and state apart; C++14 is needed for the digit
    // separator in 1'000.
    scoped_processor scoped(CLK_GNUCXX14);
    cpp_processor* reader = scoped.get();
    reader->hooks.on_diagnostic = count_report;
    reader->options.int_precision = c.precision;
    reports = 0;
    cpp_lexeme token = number_token(c.spelling);
    number_class word = cpp_number_classify(reader, &token, nullptr, 0);
    ASSERT_EQ(word & NUMF_CATEGORY, NUMF_INTEGER) << c.spelling;
    cpp_number_value v = cpp_number_to_value(reader, &token, word);
    EXPECT_EQ(v.high, c.high) << c.spelling;
    EXPECT_EQ(v.low, c.low) << c.spelling;
    EXPECT_EQ(v.is_unsigned, c.is_unsigned) << c.spelling;
    EXPECT_EQ(reports, c.reports) << c.spelling;
  }
}

TEST(numbers, UserDefinedKindsConvertBothWays) {
  const tk chars[] = {tk::CHAR, tk::WCHAR, tk::CHAR16, tk::CHAR32, tk::UTF8CHAR};
  const tk strings[] = {tk::STRING, tk::WSTRING, tk::STRING16, tk::STRING32, tk::UTF8STRING};
  for (int i = 0; i < 5; ++i) {
    uint8_t c = cpp_char_kind_to_userdef(kind_byte(chars[i]));
    uint8_t s = cpp_string_kind_to_userdef(kind_byte(strings[i]));
    // The distances 14 and 13 tie the test to the order of the token kinds: a kind inserted
    // between the two groups changes them.
    EXPECT_EQ(c, kind_byte(chars[i]) + 14);
    EXPECT_EQ(s, kind_byte(strings[i]) + 13);
    EXPECT_TRUE(cpp_is_userdef_char_kind(c));
    EXPECT_FALSE(cpp_is_userdef_string_kind(c));
    EXPECT_TRUE(cpp_is_userdef_string_kind(s));
    EXPECT_EQ(cpp_userdef_char_kind_base(c), kind_byte(chars[i]));
    EXPECT_EQ(cpp_userdef_string_kind_base(s), kind_byte(strings[i]));
  }
  // Every other kind passes unchanged.
  for (tk other : {tk::NUMBER, tk::OTHER, tk::HEADER_NAME, tk::NAME}) {
    EXPECT_EQ(cpp_char_kind_to_userdef(kind_byte(other)), kind_byte(other));
    EXPECT_EQ(cpp_string_kind_to_userdef(kind_byte(other)), kind_byte(other));
    EXPECT_EQ(cpp_userdef_char_kind_base(kind_byte(other)), kind_byte(other));
    EXPECT_FALSE(cpp_is_userdef_char_kind(kind_byte(other)));
  }
}

TEST(numbers, SuffixOfAUserDefinedLiteral) {
  const char* cases[][2] = {
      {"\"a\"_x", "_x"}, {"u8'c'_yz", "_yz"}, {"R\"q(\"')q\"_s", "_s"}, {"plain", ""}};
  for (const auto& c : cases) {
    // The kind stays NUMBER even for strings, since the suffix is found from the spelling. The raw
    // string holds a quote that must not be taken for its end, and text without quotes gives an
    // empty suffix.
    cpp_lexeme token = number_token(c[0]);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(cpp_userdef_suffix_of(&token))), c[1])
        << c[0];
  }
}

} // namespace
