// Regular expressions: whole-word matches (the cgo flag lists' test, which security_test.cc
// runs on the lists themselves); groups, named groups, successive matches, replacement and
// the error texts follow Go's rules. The go command's tables are tested where they live, on
// the tables themselves (work, test, bug, vcs and codehost).
#include "golib/regexp/regexp.h"

#include <gtest/gtest.h>

namespace golib {
namespace {

// MatchWhole is the allow-lists' test (cmd/go/internal/work/security.cc): the pattern must
// cover the word from its first byte to its last, alternatives and repetition included.
TEST(Regexp, MatchWholeCoversTheWholeWord) {
  struct {
    const char* pattern;
    const char* word;
    bool whole;
  } cases[] = {
      {"-pthread", "-pthread", true},
      {"-pthread", "x-pthread", false},
      {"-pthread", "-pthreads", false},
      {R"re(-I([^@\-].*))re", "-Ifoo", true},
      {R"re(-I([^@\-].*))re", "-I-foo", false},
      {R"re(-O|-O([^@\-].*))re", "-O2", true}, // the first alternative matches a prefix only
      {"a*", "", true},
      {"a|ab", "ab", true},
      {"(?m)^a$", "a\na", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(regexp::MustCompile(c.pattern)->MatchWhole(c.word), c.whole)
        << c.pattern << " on " << c.word;
}

// Named groups, nested and lazy: their names, indexes and matches (vcs_test.cc runs the
// go command's own host patterns).
TEST(Regexp, NamedGroups) {
  auto re = regexp::MustCompile(
      R"re(^(?P<root>(?P<repo>([a-z0-9.\-]+\.)+[a-z0-9.\-]+(:[0-9]+)?(/~?[a-z]+)+?)\.(?P<vcs>git|hg))(/[a-z]+)*$)re");
  std::vector<std::string> m = re->FindStringSubmatch("example.org:8080/~u/repo.git/sub/pkg");
  ASSERT_FALSE(m.empty());
  EXPECT_EQ(m[static_cast<size_t>(re->SubexpIndex("root"))], "example.org:8080/~u/repo.git");
  EXPECT_EQ(m[static_cast<size_t>(re->SubexpIndex("repo"))], "example.org:8080/~u/repo");
  EXPECT_EQ(m[static_cast<size_t>(re->SubexpIndex("vcs"))], "git");
  EXPECT_EQ(re->SubexpNames()[1], "root");
  EXPECT_EQ(re->SubexpIndex("nope"), -1);
  m = re->FindStringSubmatch("code.example.com/project.hg");
  ASSERT_FALSE(m.empty());
  EXPECT_EQ(m[static_cast<size_t>(re->SubexpIndex("vcs"))], "hg");
  EXPECT_TRUE(re->FindStringSubmatch("nodot/x.git").empty());
}

TEST(Regexp, MatchesGroupsAndSuccessiveMatches) {
  // Multi-line mode: group 1 of every line that ends in a match.
  auto ends = regexp::MustCompile(R"re((?m-s)(?:in|out)/(\S+)$)re");
  std::string lines = "a in/v1.0\nb x/out/main\nc up/x\n";
  std::vector<std::string> got;
  for (const auto& m : ends->FindAllStringSubmatch(lines, -1))
    got.push_back(m[1]);
  EXPECT_EQ(got, (std::vector<std::string>{"v1.0", "main"}));

  // Unmatched groups are empty strings, and -1 in index form.
  auto alt = regexp::MustCompile("(a)|(b)");
  EXPECT_EQ(alt->FindStringSubmatch("b"), (std::vector<std::string>{"b", "", "b"}));
  EXPECT_EQ(alt->FindStringSubmatchIndex("xb"), (std::vector<int>{1, 2, -1, -1, 1, 2}));
  EXPECT_TRUE(alt->FindStringIndex("c").empty());

  // Empty matches: one per position, none right after a match.
  auto star = regexp::MustCompile("a*");
  EXPECT_EQ(star->FindAllString("baaab", -1), (std::vector<std::string>{"", "aaa", ""}));
  EXPECT_EQ(star->FindAllString("baaab", 2), (std::vector<std::string>{"", "aaa"}));
  // Positions step by runes, not bytes.
  EXPECT_EQ(regexp::MustCompile("")->FindAllString("é", -1).size(), 2u);

  // "^" and "\b" see the text before the search position.
  auto start = regexp::MustCompile(R"re(^x|\bq)re");
  EXPECT_EQ(start->FindAllString("xxq q", -1), (std::vector<std::string>{"x", "q"}));
  // Without (?s) a dot does not take a line end; "$" is the end of the text.
  EXPECT_FALSE(regexp::MustCompile("a.b")->MatchString("a\nb"));
  EXPECT_FALSE(regexp::MustCompile("a$")->MatchString("a\n"));
  EXPECT_TRUE(regexp::MustCompile("(?s)a.b")->MatchString("a\nb"));
  // Leftmost-first, not longest.
  EXPECT_EQ(regexp::MustCompile("a|ab")->FindString("ab"), "a");
  EXPECT_TRUE(regexp::MustCompile("a|ab")->MatchWhole("ab"));
}

TEST(Regexp, ReplaceAndSplit) {
  // Cleaning cgo output: positions deleted, then generated names shortened.
  auto pos = regexp::MustCompile(R"re(\[[^\[\]]+\.(cgo1|cover)\.go:[0-9]+(:[0-9]+)?\])re");
  auto name = regexp::MustCompile(R"re(\b_C2?(type|func|var|macro)_\B)re");
  std::string out = "x.go:3: cannot use _Ctype_int [x.cgo1.go:12:3] as int";
  out = pos->ReplaceAllString(out, "");
  out = name->ReplaceAllString(out, "C.");
  EXPECT_EQ(out, "x.go:3: cannot use C.int  as int");

  auto kv = regexp::MustCompile(R"re((?P<k>\w+)=(\w+))re");
  EXPECT_EQ(kv->ReplaceAllString("a=1 b=2", "$2:${k}$$"), "1:a$ 2:b$");
  EXPECT_EQ(kv->ReplaceAllString("a=1", "$1x"), ""); // "$1x" names the group "1x"
  EXPECT_EQ(kv->ReplaceAllLiteralString("a=1", "$1"), "$1");
  EXPECT_EQ(regexp::MustCompile("a*")->ReplaceAllString("baaac", "-"), "-b-c-");

  EXPECT_EQ(regexp::MustCompile(",")->Split("a,b,,c", -1),
            (std::vector<std::string>{"a", "b", "", "c"}));
  EXPECT_EQ(regexp::MustCompile(",")->Split("a,b,c", 2), (std::vector<std::string>{"a", "b,c"}));
}

TEST(Regexp, QuotingAndErrors) {
  std::string literal = R"(a.b*c+(d)[e]{f}^$|\?)";
  auto re = regexp::MustCompile("^" + regexp::QuoteMeta(literal) + "$");
  EXPECT_TRUE(re->MatchString(literal));
  EXPECT_FALSE(re->MatchString("aXb*c+(d)[e]{f}^$|\\?"));

  struct {
    const char* pattern;
    const char* error;
  } cases[] = {
      {"(", "error parsing regexp: missing closing ): `(`"},
      {"a)", "error parsing regexp: unexpected ): `a)`"},
      {"[a", "error parsing regexp: missing closing ]: `[a`"},
      {"a**", "error parsing regexp: invalid nested repetition operator: `**`"},
      {"*", "error parsing regexp: missing argument to repetition operator: `*`"},
      {R"(\8)", "error parsing regexp: invalid escape sequence: `\\8`"},
      {"(?P<n>a)(?P<n>b)", "error parsing regexp: invalid named capture: `(?P<n>`"},
  };
  for (const auto& c : cases) {
    auto [r, err] = regexp::Compile(c.pattern);
    ASSERT_TRUE(err) << c.pattern;
    EXPECT_EQ(err.Error(), c.error) << c.pattern;
  }
  EXPECT_EQ(regexp::MatchString("(", "x").err.Error(),
            "error parsing regexp: missing closing ): `(`");
}

} // namespace
} // namespace golib
