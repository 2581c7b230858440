// Quoting round trips, unquoting errors, number parsing and formatting.
#include "golib/strconv/strconv.h"

#include <gtest/gtest.h>

#include <cmath>

namespace golib::strconv {
namespace {

// Checks quoting, unquoting, number parsing and float formatting by running tables of inputs
// through the functions and comparing results with fixed strings or values. The round-trip test
// feeds quoted output back into Unquote, while the other tests pin exact text, so an escape that
// reads back but is spelled differently still fails. Failed parses are checked by their error and,
// for signed integers, by the value returned beside it. The tests share no state and can run in
// any order.
TEST(StrconvTest, QuoteUnquoteRoundTrip) {
  // The explicit length keeps the leading NUL byte, which would otherwise end the string. The hard
  // cases are a cut-off sequence (a, C3), an encoded surrogate (ED A0 80), a code point past
  // 10FFFF (F4 90 80 80) and a real U+FFFD, which must stay distinct from a decoding failure.
  const std::string inputs[] = {
      "",
      "\"",
      "\\",
      "a\"b\\c",
      std::string("\0\x01\x1f\x7f", 4),
      "\a\b\f\n\r\t\v",
      "\xff",
      "a\xc3",
      "\xed\xa0\x80",
      "\xf0\x9f\x98\x80",
      "\xc2\xa0",
      "\xe2\x80\x8b",
      "\xef\xbf\xbd",
      "\xf4\x90\x80\x80",
  };
  for (const std::string& s : inputs) {
    for (const std::string& q : {Quote(s), QuoteToASCII(s), QuoteToGraphic(s)}) {
      auto [back, err] = Unquote(q);
      EXPECT_FALSE(err) << q;
      // The bytes must match exactly, so a quoter has to escape an invalid byte rather than
      // replace it.
      EXPECT_EQ(back, s) << q;
    }
  }
  // A lone byte FF becomes a two-digit x escape, since it is no rune. U+00A0 and U+200B are valid
  // but not printable, so even Quote escapes them; U+1F600 needs the eight-digit form because it
  // lies above FFFF.
  struct {
    std::string in, quote, ascii;
  } cases[] = {
      {"a\"b\n", "\"a\\\"b\\n\"", "\"a\\\"b\\n\""},
      {"\xff", "\"\\xff\"", "\"\\xff\""},
      {"\x7f", "\"\\x7f\"", "\"\\x7f\""},
      {"\xc3\xa4", "\"\xc3\xa4\"", "\"\\u00e4\""},
      {"\xc2\xa0", "\"\\u00a0\"", "\"\\u00a0\""},
      {"\xf0\x9f\x98\x80", "\"\xf0\x9f\x98\x80\"", "\"\\U0001f600\""},
      {"\xe2\x80\x8b", "\"\\u200b\"", "\"\\u200b\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Quote(c.in), c.quote);
    EXPECT_EQ(QuoteToASCII(c.in), c.ascii);
  }
  EXPECT_EQ(QuoteRune('\''), "'\\''");
  // 0x110000 is one past the largest rune, so U+FFFD is quoted in its place.
  EXPECT_EQ(QuoteRune(0x110000), "'\xef\xbf\xbd'");
}

TEST(StrconvTest, Unquote) {
  // Raw strings keep backslashes but drop carriage returns. Octal 400 is 256 and does not fit a
  // byte, and d800 is a surrogate half, so both are refused. An unescaped invalid byte in a quoted
  // body turns into U+FFFD.
  struct {
    std::string in;
    bool ok;
    std::string want;
  } cases[] = {
      {"`a\\n\"b`", true, "a\\n\"b"},
      {"`a\r\nb`", true, "a\nb"},
      {"\"\\u00e4\\x41\\101\\'\"", false, ""}, // \' is not allowed in double quotes
      {"\"\\u00e4\\x41\\101\"", true,
       "\xc3\xa4"
       "AA"},
      {"'\\''", true, "'"},
      {"'ab'", false, ""},
      {"''", false, ""},
      {"\"a\nb\"", false, ""},
      {"\"\\q\"", false, ""},
      {"\"\\400\"", false, ""},
      {"\"\\ud800\"", false, ""},
      {"\"abc", false, ""},
      {"\"a\"b\"", false, ""},
      {"`a`b`", false, ""},
      {"x", false, ""},
      // Plain ASCII bodies, copied as they stand, and the bytes that leave that path.
      {"\"example.com/x/mod\"", true, "example.com/x/mod"},
      {"\"\"", true, ""},
      {"\"a\tb\"", true, "a\tb"},
      {"\"a\xff\"", true, "a\xef\xbf\xbd"},
      {"\"\xc3\xa4"
       "b\"",
       true,
       "\xc3\xa4"
       "b"},
      {"\"ab\" ", false, ""},
  };
  for (const auto& c : cases) {
    auto [got, err] = Unquote(c.in);
    EXPECT_EQ(!err, c.ok) << c.in;
    if (c.ok)
      EXPECT_EQ(got, c.want) << c.in;
    else
      EXPECT_EQ(err, ErrSyntax) << c.in;
  }
  EXPECT_TRUE(CanBackquote("a\tb\"c"));
  EXPECT_FALSE(CanBackquote("a`b"));
  EXPECT_FALSE(CanBackquote("a\nb"));
  EXPECT_FALSE(CanBackquote("\xff"));
  EXPECT_FALSE(CanBackquote("\xef\xbb\xbf"));
  // The escaped quote must not end the prefix, and the result keeps both its quotes and its
  // escapes undecoded.
  auto [prefix, err] = QuotedPrefix("\"a\\\"b\" rest");
  EXPECT_FALSE(err);
  EXPECT_EQ(prefix, "\"a\\\"b\"");
  auto [plain, perr] = QuotedPrefix("\"ab\" \"cd\"");
  EXPECT_FALSE(perr);
  EXPECT_EQ(plain, "\"ab\"");
}

TEST(StrconvTest, ParseNumbers) {
  // The value counts on failure too: a range error gives the nearest limit (128 in 8 bits gives
  // 127), a syntax error gives 0. Base 0 reads the prefix, so 017 is 8 + 7 = 15, and only there
  // may underscores separate digits.
  struct {
    std::string in;
    int base, bits;
    int64_t want;
    const char* err; // the error text, or null
  } ints[] = {
      {"42", 10, 0, 42, nullptr},
      {"-9223372036854775808", 10, 64, INT64_MIN, nullptr},
      {"9223372036854775808", 10, 64, INT64_MAX,
       "strconv.ParseInt: parsing \"9223372036854775808\": value out of range"},
      {"0x1F", 0, 64, 31, nullptr},
      {"0o17", 0, 64, 15, nullptr},
      {"017", 0, 64, 15, nullptr},
      {"1_000", 0, 64, 1000, nullptr},
      {"1_000", 10, 64, 0, "strconv.ParseInt: parsing \"1_000\": invalid syntax"},
      {"_1", 0, 64, 0, "strconv.ParseInt: parsing \"_1\": invalid syntax"},
      {"ff", 16, 64, 255, nullptr},
      {"128", 10, 8, 127, "strconv.ParseInt: parsing \"128\": value out of range"},
      {"", 10, 64, 0, "strconv.ParseInt: parsing \"\": invalid syntax"},
      {"1", 1, 64, 0, "strconv.ParseInt: parsing \"1\": invalid base 1"},
  };
  for (const auto& c : ints) {
    auto [v, err] = ParseInt(c.in, c.base, c.bits);
    EXPECT_EQ(v, c.want) << c.in;
    // No error and a null expectation both become empty text, so one comparison covers both
    // outcomes.
    EXPECT_EQ(err ? err.Error() : "", c.err ? c.err : "") << c.in;
  }
  EXPECT_EQ(ParseUint("18446744073709551615", 10, 64).value, UINT64_MAX);
  EXPECT_TRUE(ParseUint("-1", 10, 64).err);
  EXPECT_EQ(Atoi("-7").value, -7);
  EXPECT_TRUE(ParseBool("True").value);
  EXPECT_EQ(ParseBool("yes").err.Error(), "strconv.ParseBool: parsing \"yes\": invalid syntax");

  EXPECT_EQ(ParseFloat("1.5e3", 64).value, 1500);
  // Hexadecimal 1.8 is 1.5, and p1 doubles it to 3. The p exponent is required, so the next input
  // fails.
  EXPECT_EQ(ParseFloat("0x1.8p1", 64).value, 3);
  EXPECT_TRUE(ParseFloat("0x1.8", 64).err);
  EXPECT_EQ(ParseFloat("-Inf", 64).value, -HUGE_VAL);
  EXPECT_TRUE(std::isnan(ParseFloat("NaN", 64).value));
  EXPECT_EQ(ParseFloat("1e400", 64).err.Error(),
            "strconv.ParseFloat: parsing \"1e400\": value out of range");
  // Underflow is not an error, unlike the overflow above.
  EXPECT_FALSE(ParseFloat("1e-400", 64).err);
  EXPECT_TRUE(ParseFloat("1.2.3", 64).err);
  // C's strtod accepts this spelling, but Go's syntax does not.
  EXPECT_TRUE(ParseFloat("nan(1)", 64).err);
}

TEST(StrconvTest, FormatFloat) {
  // With precision -1, g switches to an exponent below 1e-4 and from 1e6 up. 2.5 and 0.125 are
  // exact ties in binary, so they show rounding to the even digit: 2 and 0.12.
  struct {
    double v;
    char fmt;
    int prec;
    std::string want;
  } cases[] = {
      {0.1, 'g', -1, "0.1"},
      {1e21, 'g', -1, "1e+21"},
      {100000, 'g', -1, "100000"},
      {1e6, 'g', -1, "1e+06"},
      {0.0001, 'g', -1, "0.0001"},
      {0.00001, 'g', -1, "1e-05"},
      {1.5, 'f', -1, "1.5"},
      {1e20, 'f', -1, "100000000000000000000"},
      {2.5, 'f', 0, "2"},
      {0.125, 'f', 2, "0.12"},
      {-0.0, 'g', -1, "-0"},
      {123456789, 'e', -1, "1.23456789e+08"},
      {1, 'e', 3, "1.000e+00"},
      {123.456, 'g', 4, "123.5"},
      {1234567, 'g', 3, "1.23e+06"},
      {0, 'e', -1, "0e+00"},
      {HUGE_VAL, 'g', -1, "+Inf"},
      {-HUGE_VAL, 'f', 2, "-Inf"},
      {5e-324, 'g', -1, "5e-324"},
      {1.7976931348623157e308, 'g', -1, "1.7976931348623157e+308"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatFloat(c.v, c.fmt, c.prec, 64), c.want) << c.v << " " << c.fmt << c.prec;
  // Widened to double, 0.1f is about 0.100000001490116; bitSize 32 asks only for digits that
  // identify the float.
  EXPECT_EQ(FormatFloat(0.1f, 'g', -1, 32), "0.1");
  EXPECT_EQ(FormatInt(-255, 16), "-ff");
}

} // namespace
} // namespace golib::strconv
