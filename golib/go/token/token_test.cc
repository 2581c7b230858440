// Token texts and classes, file sets and position resolution.
#include "golib/go/token/token.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>

namespace golib::token {
namespace {

// Token texts, classes and keyword lookup are checked against tables of cases and against altered
// keywords, then positions and line tables against small files built in memory. Two tests work out
// the right answer in a second, plainer way: keyword lookup from a map, and line starts from a
// byte-by-byte loop over random texts with a fixed seed.
TEST(TokenTest, NamesClassesAndPrecedence) {
  struct Case {
    Token tok;
    std::string text;
    bool literal, op, keyword;
    int prec;
  };
  const Case cases[] = {
      {Token::EOF_, "EOF", false, false, false, 0},
      {Token::IDENT, "IDENT", true, false, false, 0},
      {Token::STRING, "STRING", true, false, false, 0},
      {Token::AND_NOT_ASSIGN, "&^=", false, true, false, 0},
      {Token::LOR, "||", false, true, false, 1},
      {Token::LAND, "&&", false, true, false, 2},
      {Token::GEQ, ">=", false, true, false, 3},
      {Token::XOR, "^", false, true, false, 4},
      {Token::AND_NOT, "&^", false, true, false, 5},
      {Token::TILDE, "~", false, true, false, 0},
      {Token::FALLTHROUGH, "fallthrough", false, false, true, 0},
      {Token::VAR, "var", false, false, true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(String(c.tok), c.text);
    EXPECT_EQ(IsLiteral(c.tok), c.literal);
    EXPECT_EQ(IsOperator(c.tok), c.op);
    EXPECT_EQ(IsKeyword(c.tok), c.keyword);
    EXPECT_EQ(Precedence(c.tok), c.prec);
  }
  EXPECT_EQ(Lookup("func"), Token::FUNC);
  // "Func" falls in the same slot as "func" (12), since F and f differ by 32 and 32 * 4 is a
  // multiple of 64; only the comparison of the texts turns it away.
  EXPECT_EQ(Lookup("Func"), Token::IDENT);
  EXPECT_EQ(Lookup("any"), Token::IDENT);
}

// The keyword table is hashed: every keyword finds itself, and no near miss (one letter
// changed, added or dropped) finds any keyword but the one it spells.
TEST(TokenTest, LookupFindsExactlyTheKeywords) {
  std::map<std::string, Token> keywords;
  for (int i = static_cast<int>(Token::keyword_beg) + 1; i < static_cast<int>(Token::keyword_end);
       ++i)
    keywords[String(static_cast<Token>(i))] = static_cast<Token>(i);
  // The map is keyed by text, so two tokens with one text would show here as a smaller count.
  ASSERT_EQ(keywords.size(), 25u);
  // The map decides what is right, so an altered text that still spells a keyword, as when a
  // letter is replaced by itself, must be found.
  auto expect = [&keywords](const std::string& s) {
    auto it = keywords.find(s);
    EXPECT_EQ(Lookup(s), it == keywords.end() ? Token::IDENT : it->second) << s;
    EXPECT_EQ(IsKeyword(s), it != keywords.end()) << s;
  };
  for (const auto& [kw, tok] : keywords) {
    expect(kw);
    // These cross the length limits of Lookup: "fallthroughx" has 12 bytes, one too many, and "go"
    // less a letter has one, too few for the hash, which reads two.
    expect(kw + "x");
    expect(kw.substr(0, kw.size() - 1));
    expect(kw.substr(1));
    for (size_t i = 0; i < kw.size(); ++i)
      for (char c : std::string("abcdefghijklmnopqrstuvwxyzABCZ_09\x80")) {
        std::string s = kw;
        s[i] = c;
        expect(s);
      }
  }
}

TEST(TokenTest, IdentifierPredicates) {
  struct Case {
    std::string name;
    bool ident, exported;
  };
  const Case cases[] = {
      {"x", true, false},           {"_x9", true, false},      {"X", true, true},
      {"\xc3\x84rger", true, true}, {"\xcf\x80", true, false}, {"9x", false, false},
      {"", false, false},           {"range", false, false},   {"a-b", false, false},
      {"a\xff", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsIdentifier(c.name), c.ident);
    EXPECT_EQ(IsExported(c.name), c.exported);
  }
  EXPECT_TRUE(IsKeyword("go"));
  EXPECT_FALSE(IsKeyword("goto_"));
}

TEST(TokenTest, PositionText) {
  struct Case {
    Position pos;
    std::string text;
  };
  const Case cases[] = {
      {{"a.go", 10, 3, 7}, "a.go:3:7"},
      {{"a.go", 10, 3, 0}, "a.go:3"},
      {{"", 10, 3, 7}, "3:7"},
      {{"a.go", 0, 0, 0}, "a.go"},
      {{}, "-"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.pos.String(), c.text);
}

TEST(TokenTest, FileSetResolvesPositions) {
  FileSet fset;
  EXPECT_EQ(fset.Base(), 1);
  std::string_view src = "package p\n\nvar x = 1\n";
  File* a = fset.AddFile("a.go", -1, static_cast<int>(src.size()));
  ASSERT_NE(a, nullptr);
  a->SetLinesForContent(src);
  // Lines start at 0, 10 and 11; the newline at 20 is the last byte and starts no fourth line.
  EXPECT_EQ(a->LineCount(), 3);
  File* b = fset.AddFile("b.go", -1, 5);
  ASSERT_NE(b, nullptr);
  // 1 + 21 + 1 = 23: the extra one keeps the end-of-file Pos of a, 22, apart from the first Pos of
  // b.
  EXPECT_EQ(b->Base(), a->Base() + a->Size() + 1);
  // 2 lies below 23, the next free base. Neither refusal may add a file, which the count at the
  // end checks.
  EXPECT_EQ(fset.AddFile("c.go", 2, 1), nullptr);
  EXPECT_EQ(fset.AddFile("c.go", -1, -1), nullptr);

  struct Case {
    Pos pos;
    std::string text;
  };
  const Case cases[] = {
      {a->GetPos(0), "a.go:1:1"},
      {a->GetPos(8), "a.go:1:9"},
      {a->GetPos(10), "a.go:2:1"},
      {a->GetPos(15), "a.go:3:5"},
      {a->GetPos(static_cast<int>(src.size())), "a.go:3:11"},
      {b->GetPos(2), "b.go:1:3"},
      {NoPos, "-"},
      {b->Base() + 100, "-"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(fset.PositionOf(c.pos).String(), c.text) << c.pos;
  EXPECT_EQ(fset.FileOf(a->GetPos(3)), a);
  EXPECT_EQ(fset.PositionOf(a->GetPos(15)).Offset, 15);
  EXPECT_EQ(a->Offset(a->GetPos(15)), 15);
  EXPECT_EQ(a->Line(a->GetPos(11)), 3);
  EXPECT_EQ(a->LineStart(3), 11);
  EXPECT_EQ(a->LineStart(4), -1);
  EXPECT_EQ(fset.Files().size(), 2u);
}

TEST(TokenTest, LineTables) {
  FileSet fset;
  File* f = fset.AddFile("f.go", -1, 20);
  f->AddLine(5);
  f->AddLine(5);  // not growing: ignored
  f->AddLine(3);  // not growing: ignored
  f->AddLine(25); // past the end: ignored
  f->AddLine(9);
  EXPECT_EQ(f->Lines(), (std::vector<int>{0, 5, 9}));
  EXPECT_FALSE(f->SetLines({1, 4}));
  EXPECT_FALSE(f->SetLines({0, 4, 4}));
  EXPECT_FALSE(f->SetLines({0, 30}));
  EXPECT_EQ(f->Lines(), (std::vector<int>{0, 5, 9}));
  EXPECT_TRUE(f->SetLines({0, 2}));
  EXPECT_EQ(fset.PositionOf(f->GetPos(4)).String(), "f.go:2:3");
}

// The line starts taken from a text are 0 and every offset after a newline that lies
// below the file's size, wherever the newlines fall within a block of sixteen bytes and
// however the text ends; a file shorter than its text ends where the file does.
TEST(TokenTest, LinesForContent) {
  std::mt19937 rng(7);
  for (int round = 0; round < 2000; ++round) {
    // Lengths of 0 to 69 give texts with no, one or two blocks of 32 bytes and a rest of varying
    // length.
    std::string text(rng() % 70, 'x');
    for (char& c : text)
      if (rng() % (round % 4 + 2) == 0)
        c = '\n';
    // In every third round the file is up to 4 bytes shorter than its text, so newlines past its
    // end must be ignored.
    int size = static_cast<int>(text.size()) - (round % 3 == 0 ? static_cast<int>(rng() % 5) : 0);
    size = std::max(size, 0);
    std::vector<int> want{0};
    // The bound leaves out a newline in the last byte, whose line would start at size.
    for (int i = 0; i + 1 < size; ++i)
      if (text[i] == '\n')
        want.push_back(i + 1);
    FileSet fset;
    File* f = fset.AddFile("f.go", -1, size);
    f->SetLinesForContent(text);
    ASSERT_EQ(f->Lines(), want) << testing::PrintToString(text) << " size " << size;
  }
}

} // namespace
} // namespace golib::token
