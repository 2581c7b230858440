// Comment group text.
#include "golib/go/ast/ast.h"

namespace golib::ast {
namespace {

bool LowerOrDigit(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

} // namespace

bool IsDirective(std::string_view c) {
  if (c.starts_with("line ") || c.starts_with("extern ") || c.starts_with("export "))
    return true;
  // For "go:embed x" the colon is at 2, so 0, 1 and 3 are checked and the rest is free. A colon at
  // either end fails first, which keeps the loop's last index in range.
  size_t colon = c.find(':');
  if (colon == std::string_view::npos || colon == 0 || colon + 1 >= c.size())
    return false;
  for (size_t i = 0; i <= colon + 1; ++i)
    if (i != colon && !LowerOrDigit(c[i]))
      return false;
  return true;
}

std::string CommentGroup::Text() const {
  // The lines stay views of the comments' text until they are joined.
  std::vector<std::string_view> lines;
  size_t size = 0;
  for (const Comment* comment : List) {
    std::string_view t = comment->Text;
    if (t.starts_with("//")) {
      t.remove_prefix(2);
      // Tested before the space is stripped, so "// go:not" stays as text.
      if (IsDirective(t))
        continue;
      if (t.starts_with(' '))
        t.remove_prefix(1);
    } else if (t.starts_with("/*") && t.size() >= 4) {
      t = t.substr(2, t.size() - 4);
    }
    for (;;) {
      size_t nl = t.find('\n');
      std::string_view line = t.substr(0, nl);
      size_t end = line.find_last_not_of(" \t\n\r");
      lines.push_back(end == std::string_view::npos ? std::string_view() : line.substr(0, end + 1));
      // Two extra bytes cover the line's newline and one blank line before it.
      size += lines.back().size() + 2;
      if (nl == std::string_view::npos)
        break;
      t.remove_prefix(nl + 1);
    }
  }
  std::string out;
  out.reserve(size);
  bool blank = false; // a blank line is pending between text lines
  for (std::string_view line : lines) {
    if (line.empty()) {
      // Leading blanks never become pending, and trailing ones are never written out.
      blank = !out.empty();
      continue;
    }
    if (blank)
      out += '\n';
    blank = false;
    out += line;
    out += '\n';
  }
  return out;
}

} // namespace golib::ast
