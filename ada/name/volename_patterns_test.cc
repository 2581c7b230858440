// The globbing patterns of the naming tool: a table of patterns, names and answers, and the
// patterns that are refused.
#include "ada/name/volename_patterns.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Volename::Patterns::Pattern;

struct Case {
  const char* Pattern_Text;
  const char* Name;
  bool Matches;
};

const Case Cases[] = {
    {"*.ada", "p.ada", true},
    {"*.ada", ".ada", true},
    {"*.ada", "p.ada.bak", false},
    {"*.ada", "P.ADA", false}, // letter case is significant
    {"p.ada", "p.ada", true},
    {"p.ada", "xp.ada", false},
    {"?.ada", "p.ada", true},
    {"?.ada", "pq.ada", false},
    {"*_*.*", "a_b.c", true},
    {"*_*.*", "ab.c", false},
    {"a*b*c", "aXbYbZc", true},
    {"a*b*c", "aXbYbZ", false},
    {"**", "", true},
    {"[pq].ada", "q.ada", true},
    {"[pq].ada", "r.ada", false},
    {"[a-c]x", "bx", true},
    {"[a-c]x", "dx", false},
    {"[^a-c]x", "dx", true},
    {"[!a-c]x", "ax", false},
    {"[]a]", "]", true},
    {"[a-]", "-", true},
    {"*.{ads,adb}", "p.adb", true},
    {"*.{ads,adb}", "p.ada", false},
    {"{a,}b", "b", true},
    {"{a,b}{c,d}", "bd", true},
    {"{a,b}{c,d}", "ab", false},
    {"x,y}", "x,y}", true}, // braces and commas outside a brace are plain characters
};

TEST(PatternsTest, MatchesWholeNames) {
  for (const Case& c : Cases) {
    const std::optional<Pattern> pattern = Pattern::Compile(c.Pattern_Text);
    ASSERT_TRUE(pattern) << c.Pattern_Text;
    EXPECT_EQ(pattern->Match(c.Name), c.Matches) << c.Pattern_Text << " on " << c.Name;
  }
}

TEST(PatternsTest, RefusesMalformedPatterns) {
  for (const char* text : {"[abc", "[]", "[^]", "{a,b", "{a,{b}}", "{a,[b]}", "[z-a]"})
    EXPECT_FALSE(Pattern::Compile(text)) << text;
  // Thirteen braces of two choices exceed the bound on alternatives; twelve do not.
  std::string many;
  for (int j = 0; j < 12; ++j)
    many += "{a,b}";
  EXPECT_TRUE(Pattern::Compile(many));
  EXPECT_FALSE(Pattern::Compile(many + "{a,b}"));
}

TEST(PatternsTest, ManyStarsOnALongName) {
  const std::optional<Pattern> pattern = Pattern::Compile("*a*a*a*a*a*a*a*a*a*b");
  ASSERT_TRUE(pattern);
  EXPECT_FALSE(pattern->Match(std::string(5000, 'a')));
}

} // namespace
