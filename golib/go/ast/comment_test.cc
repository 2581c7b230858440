// Comment group texts.
#include "golib/go/ast/ast.h"

#include <gtest/gtest.h>

namespace golib::ast {
namespace {

TEST(CommentTest, GroupText) {
  struct Case {
    std::vector<std::string> comments;
    std::string text;
  };
  const Case cases[] = {
      {{"// A is a.", "//  indented", "//no space"}, "A is a.\n indented\nno space\n"},
      {{"//", "// a", "//", "//", "// b", "//"}, "a\n\nb\n"},
      {{"/* a \n\n\n b\t*/"}, " a\n\n b\n"},
      {{"/*\n\tx\n*/", "// y  "}, "\tx\n\ny\n"},
      {{"//go:generate stringer", "// Doc.", "//line a.go:3", "//export F", "//extern g"},
       "Doc.\n"},
      {{"// go:not", "//Go:not", "//go:", "//a:b"}, "go:not\nGo:not\ngo:\n"},
      {{"//go:embed x"}, ""},
      {{"/**/"}, ""},
      {{}, ""},
  };
  Arena arena;
  // Declared after the arena and before the groups, so it is destroyed after the groups and before
  // the arena.
  Arena::CurrentIn in(arena); // the groups' lists grow in it
  auto comment = [&arena](token::Pos p, std::string text) {
    Comment* c = arena.New<Comment>();
    c->Slash = p;
    c->Text = arena.Keep(text);
    return c;
  };
  for (const auto& c : cases) {
    CommentGroup g;
    // Positions advance by the text's length plus one, as if a newline separated the comments.
    token::Pos p = 1;
    for (const auto& text : c.comments) {
      g.List.push_back(comment(p, text));
      p += static_cast<int>(text.size()) + 1;
    }
    EXPECT_EQ(g.Text(), c.text) << testing::PrintToString(c.comments);
  }
  EXPECT_TRUE(IsDirective("go:build linux"));
  // Accepted by the "line " prefix alone; the colon rule would reject the space before the colon.
  EXPECT_TRUE(IsDirective("line :7"));
  // A colon needs a character on both sides, so neither this nor "x:" counts as a directive.
  EXPECT_FALSE(IsDirective(":x"));
  EXPECT_FALSE(IsDirective("x:"));

  CommentGroup g;
  // The second comment starts at 15 and is 7 characters long, so the group ends at 22, just past
  // its last character.
  g.List = {comment(10, "// a"), comment(15, "/* b */")};
  EXPECT_EQ(g.Pos(), 10);
  EXPECT_EQ(g.End(), 22);
  EXPECT_EQ(CommentGroup{}.Pos(), token::NoPos);
}

} // namespace
} // namespace golib::ast
