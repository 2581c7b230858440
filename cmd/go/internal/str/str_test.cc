/*
 * Checks the string helpers through small fixed inputs, without touching files or global state.
 * Path prefixes are tried at element boundaries, folding with ASCII case and the Kelvin sign, and
 * lists for order and duplicates. The last check expects the process to die on an argument that is
 * neither string nor list.
 */
#include "cmd/go/internal/str/str.h"

#include <gtest/gtest.h>

namespace {

TEST(Str, PathPrefix) {
  struct {
    const char *s, *prefix;
    bool want;
  } cases[] = {
      {"a/b", "a", true},     {"ab", "a", false}, {"a/b", "a/", true}, {"a", "a", true},
      {"anything", "", true}, {"", "", true},     {"a", "a/b", false}, {"ba/b", "a", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(str::HasPathPrefix(c.s, c.prefix), c.want) << c.s << " " << c.prefix;
    // The file-system variant shares the table because both must follow the same slash rule.
    EXPECT_EQ(str::HasFilePathPrefix(c.s, c.prefix), c.want) << c.s << " " << c.prefix;
  }
  EXPECT_EQ(str::TrimFilePathPrefix("/x/y", "/x"), "y");
  EXPECT_EQ(str::TrimFilePathPrefix("/x", "/x"), "");
  EXPECT_EQ(str::TrimFilePathPrefix("/x/y", "/x/"), "y");
  EXPECT_EQ(str::TrimFilePathPrefix("/xy", "/x"), "/xy");
}

TEST(Str, Folding) {
  EXPECT_EQ(str::ToFold("Kelvin"), str::ToFold("\u212Aelvin"));
  EXPECT_EQ(str::ToFold("Kelvin"), "kelvin");
  EXPECT_EQ(str::ToFold("plain/path"), "plain/path");
  EXPECT_NE(str::ToFold("a"), str::ToFold("b"));
  using Pair = std::pair<std::string, std::string>;
  EXPECT_EQ(str::FoldDup(std::vector<std::string>{"b/Q", "b/q"}), Pair("b/Q", "b/q"));
  // The result is ordered by bytes, not by position: "b/Q" sorts before "b/q" although it comes
  // last in the list.
  EXPECT_EQ(str::FoldDup(std::vector<std::string>{"b/q", "x", "b/Q"}), Pair("b/Q", "b/q"));
  EXPECT_EQ(str::FoldDup(std::vector<std::string>{"a", "b"}), Pair());
  // Two names that both fold to something else (the Kelvin sign folds to k).
  EXPECT_EQ(str::FoldDup(std::vector<std::string>{"X/K", "Y", "x/\u212a"}),
            Pair("X/K", "x/\u212a"));
}

TEST(Str, Lists) {
  std::vector<std::string> l{"a", "a", "b", "a"};
  str::Uniq(&l);
  // The final "a" stays, since only neighbours are compared.
  EXPECT_EQ(l, (std::vector<std::string>{"a", "b", "a"}));
  EXPECT_TRUE(str::Contains(l, "b"));
  EXPECT_FALSE(str::Contains(l, "c"));
  std::vector<std::string> more{"y", "z"};
  EXPECT_EQ(str::StringList("x", more, std::string("w")),
            (std::vector<std::string>{"x", "y", "z", "w"}));
  EXPECT_DEATH(str::StringList("x", 42), "stringList: invalid argument of type int");
}

} // namespace
