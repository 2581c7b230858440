// Splitting and joining quoted argument lists, as tables.
#include "cmd/internal/quoted/quoted.h"

#include <gtest/gtest.h>

namespace {

using Fields = std::vector<std::string>;

// An empty err in a row means that Split must succeed and give want; otherwise the message must
// match exactly.
TEST(Quoted, Split) {
  struct {
    std::string in;
    Fields want;
    std::string err;
  } cases[] = {
      {"", {}, ""},
      {" \t\r\n", {}, ""},
      {"a b\tc", {"a", "b", "c"}, ""},
      {"'b c'd", {"b c", "d"}, ""},
      {"a'b c", {"a'b", "c"}, ""},
      {"\"a 'b'\" ''", {"a 'b'", ""}, ""},
      {"\"", {}, "unterminated \" string"},
      {"x 'y", {}, "unterminated ' string"},
  };
  for (const auto& c : cases) {
    auto [got, err] = quoted::Split(c.in);
    if (c.err.empty()) {
      ASSERT_FALSE(err) << c.in << ": " << err.Error();
      EXPECT_EQ(got, c.want) << c.in;
    } else {
      ASSERT_TRUE(err) << c.in;
      EXPECT_EQ(err.Error(), c.err) << c.in;
    }
  }
}

// Each result is checked twice, against the expected text and by splitting it again. The two-byte
// letter in the last row must pass through unquoted.
TEST(Quoted, JoinRoundTrips) {
  struct {
    Fields in;
    std::string want;
  } cases[] = {
      {{"a", "b"}, "a b"},
      {{"a b"}, "'a b'"},
      {{"it's"}, "\"it's\""},
      {{"say \"hi\""}, "'say \"hi\"'"},
      {{"caf\xc3\xa9"}, "caf\xc3\xa9"},
  };
  for (const auto& c : cases) {
    auto [got, err] = quoted::Join(c.in);
    ASSERT_FALSE(err) << err.Error();
    EXPECT_EQ(got, c.want);
    auto [back, serr] = quoted::Split(got);
    ASSERT_FALSE(serr);
    EXPECT_EQ(back, c.in) << got;
  }
  auto [s, err] = quoted::Join({"ok", "a'b\"c"});
  ASSERT_TRUE(err);
  // The message prints the argument in quoted form, so its double quote appears with a backslash.
  EXPECT_EQ(err.Error(),
            "argument \"a'b\\\"c\" contains both single and double quotes and cannot be quoted");
}

TEST(Quoted, FlagKeepsOldValueOnError) {
  quoted::Flag f;
  EXPECT_EQ(f.String(), "");
  ASSERT_FALSE(f.Set("-O2 'a b'"));
  // The blank forces quotes around the second field again, so String gives back the text that was
  // set.
  EXPECT_EQ(f.String(), "-O2 'a b'");
  EXPECT_TRUE(f.Set("'open"));
  // The unclosed quote made Set fail, and the two fields from before must still be there.
  EXPECT_EQ(*f.list, (Fields{"-O2", "a b"}));
}

} // namespace
