// Layouts, durations and clocks.
#include "golib/time/time.h"

#include <gtest/gtest.h>

namespace golib::time {
namespace {

// Each text must already be in the exact form Format writes, since it is parsed and formatted back
// with the same layout: no trailing zeros under .999999999, a space-padded day under _2, and a
// weekday that matches the date.
TEST(TimeTest, LayoutsRoundTrip) {
  struct {
    std::string_view layout, text;
  } cases[] = {
      {RFC3339Nano, "2023-01-02T03:04:05.5Z"},
      {RFC3339Nano, "2023-01-02T03:04:05Z"},
      {RFC3339Nano, "2024-02-29T23:59:59.123456789+05:30"},
      {"20060102150405", "20230102030405"},
      {"2006-01-02 15:04:05 -0700", "2023-01-02 03:04:05 -0800"},
      {"2006-01-02 15:04:05", "1999-12-31 23:59:59"},
      {"Mon Jan _2 15:04:05 2006", "Tue Jan  3 15:04:05 2023"},
      {"3:04PM January 2, 06", "12:00AM March 1, 70"},
  };
  for (const auto& c : cases) {
    auto [t, err] = Parse(c.layout, c.text);
    ASSERT_FALSE(err) << c.text << ": " << err.Error();
    EXPECT_EQ(t.Format(c.layout), c.text);
  }
  // The layout has no fraction, yet Parse takes one that follows the seconds: ".500" becomes
  // 500000000 ns. On output .999999999 drops trailing zeros (.5), while .000 keeps three digits
  // (.500).
  auto [t, err] = Parse(RFC3339, "2023-01-02T03:04:05.500Z");
  ASSERT_FALSE(err);
  EXPECT_EQ(t.Nanosecond(), 500000000);
  EXPECT_EQ(t.Format(RFC3339Nano), "2023-01-02T03:04:05.5Z");
  EXPECT_EQ(t.Unix(), 1672628645);
  EXPECT_EQ(t.Format("2006-01-02 15:04:05.000 MST Monday 002"),
            "2023-01-02 03:04:05.500 UTC Monday 002");
  EXPECT_EQ(Unix(0, 0).UTC().Format(RFC3339), "1970-01-01T00:00:00Z");
  // A default Time counts from year 1, not from 1970, so its zero fields print as 0001-01-01.
  EXPECT_EQ(Time().Format(RFC3339), "0001-01-01T00:00:00Z");
  EXPECT_TRUE(Time().IsZero());
  // Date carries an overflowing day into the next month, whereas Parse rejects such a day as out
  // of range.
  EXPECT_EQ(Date(2023, Month::February, 29, 0, 0, 0, 0, UTC).Format(DateOnly), "2023-03-01");
}

TEST(TimeTest, ParseErrors) {
  EXPECT_EQ(Parse(DateOnly, "2023-13-01").err.Error(),
            "parsing time \"2023-13-01\": month out of range");
  EXPECT_EQ(Parse(DateOnly, "2023-02-30").err.Error(),
            "parsing time \"2023-02-30\": day out of range");
  // "01" needs two digits. The error quotes the value from the point where that element failed,
  // not the whole rest of the layout.
  EXPECT_EQ(Parse(DateOnly, "2023-1-01").err.Error(),
            "parsing time \"2023-1-01\" as \"2006-01-02\": cannot parse \"1-01\" as \"01\"");
  EXPECT_EQ(Parse(RFC3339, "2023-01-01T00:00:00+25:00").err.Error(),
            "parsing time \"2023-01-01T00:00:00+25:00\": time zone offset hour out of range");
  // The offset limits are inclusive: 24 hours and 60 minutes still pass, 25 hours do not.
  EXPECT_FALSE(Parse(RFC3339, "2023-01-01T00:00:00+24:60").err);
  EXPECT_EQ(Parse(DateOnly, "2023-01-01x").err.Error(),
            "parsing time \"2023-01-01x\": extra text: \"x\"");
}

// Each duration must print as the text and parse back to the same count. INT64_MIN is the hard
// case: its magnitude, 2^63, does not fit in a positive int64_t, so the parser has to accept it
// only with the minus sign.
TEST(TimeTest, Durations) {
  struct {
    Duration d;
    std::string text;
  } cases[] = {
      {Minute * 10, "10m0s"},
      {Second * 3 / 2, "1.5s"},
      {Duration(0), "0s"},
      {Duration(100), "100ns"},
      {Microsecond * 15 / 10, "1.5\xc2\xb5s"},
      {Millisecond, "1ms"},
      {Hour * 26 + Second, "26h0m1s"},
      {-Second * 61, "-1m1s"},
      {Duration(INT64_MIN), "-2562047h47m16.854775808s"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.d.String(), c.text);
    auto [back, err] = ParseDuration(c.text);
    EXPECT_FALSE(err) << c.text;
    EXPECT_EQ(back, c.d) << c.text;
  }
  // A fraction applies to its own unit: 1.5m is 90 s, which gives 3690 s in all.
  EXPECT_EQ(ParseDuration("1h1.5m").value, Hour + Second * 90);
  EXPECT_EQ(ParseDuration("3us").value, Microsecond * 3);
  EXPECT_EQ(ParseDuration("").err.Error(), "time: invalid duration \"\"");
  EXPECT_EQ(ParseDuration("1").err.Error(), "time: missing unit in duration \"1\"");
  EXPECT_EQ(ParseDuration("1x").err.Error(), "time: unknown unit \"x\" in duration \"1x\"");
  // About 3.6e22 ns, far past the int64_t limit of about 9.2e18, so it must fail rather than wrap.
  EXPECT_TRUE(ParseDuration("9999999999h").err);
  EXPECT_EQ((Second * 3 / 2).Seconds(), 1.5);
}

TEST(TimeTest, MonotonicClock) {
  Time a = Now();
  Time b = a.Add(Millisecond * 5);
  // Both times carry a monotonic reading, so this holds only if Add moves that reading along with
  // the wall clock.
  EXPECT_EQ(b.Sub(a), Millisecond * 5);
  EXPECT_GE(Since(a).Nanoseconds(), 0);
  // Equal is allowed because two readings in quick succession may coincide.
  EXPECT_TRUE(Now().After(a) || Now().Equal(a));
  EXPECT_NE(a.String().find(" m=+"), std::string::npos);
}

} // namespace
} // namespace golib::time
