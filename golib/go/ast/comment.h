// Comments of Go source as the syntax trees keep them: one comment, and a group of
// comments with no blank line between them.
#pragma once

#include "golib/go/token/token.h"

#include <string>
#include <vector>

namespace golib::ast {

// A "//" or "/*" comment; Text is its source text, markers included.
struct Comment {
  token::Pos Slash = token::NoPos;
  std::string Text;

  token::Pos Pos() const { return Slash; }
  token::Pos End() const { return Slash + static_cast<int>(Text.size()); }
};

struct CommentGroup {
  std::vector<Comment> List; // never empty in a tree

  token::Pos Pos() const { return List.empty() ? token::NoPos : List.front().Pos(); }
  token::Pos End() const { return List.empty() ? token::NoPos : List.back().End(); }
  // The text without comment markers, the first space after "//", directives ("//go:x",
  // "//line ...", "//export", "//extern"), trailing space on lines and leading and trailing
  // blank lines; runs of blank lines become one. Newline-terminated unless empty.
  std::string Text() const;
};

// Whether the text after "//" of a line comment is a directive: "line ", "export ",
// "extern ", or lower-case letters and digits, a colon and one more of those ("go:embed").
bool IsDirective(std::string_view text);

} // namespace golib::ast
