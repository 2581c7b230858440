// The syntax tree of go.mod and go.work text: reading lines of tokens and comments into
// statements, and printing a tree back in canonical form.
#include "x/mod/modfile/syntax.h"

#include "golib/strconv/strconv.h"

namespace modfile {

std::string Error::String() const {
  std::string out = Filename + ":" + std::to_string(Pos.Line);
  if (Pos.LineRune > 0)
    out += ":" + std::to_string(Pos.LineRune);
  return out + ": " + Message;
}

std::string ErrorList::Error() const {
  std::string out;
  for (const auto& e : Errors) {
    if (!out.empty())
      out += "\n";
    out += e.String();
  }
  return out;
}

namespace {

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r';
}

// The rune column of a byte offset, counted on from the previous offset asked for (which
// must not be larger): bytes that do not continue a UTF-8 sequence start runes.
struct Columns {
  std::string_view line;
  size_t at = 0;
  int col = 1;
  int operator()(size_t i) {
    for (; at < i; at++)
      if ((static_cast<unsigned char>(line[at]) & 0xC0) != 0x80)
        col++;
    return col;
  }
};

} // namespace

bool lexLine(std::string_view line, int number, int byteStart, std::vector<Token>& out,
             Comment* comment, bool* hasComment, std::string* err, int* errCol) {
  size_t i = 0;
  Columns column{line};
  while (i < line.size()) {
    char c = line[i];
    if (isBlank(c)) {
      i++;
      continue;
    }
    Position pos{number, column(i), byteStart + static_cast<int>(i)};
    if (c == '/' && i + 1 < line.size() && line[i + 1] == '/') {
      std::string_view text = line.substr(i);
      while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
      *comment = Comment{pos, std::string(text), false};
      *hasComment = true;
      return true;
    }
    if (c == '(' || c == ')' || c == '[' || c == ']' || c == ',') {
      out.push_back({std::string(1, c), pos});
      i++;
      continue;
    }
    if (c == '=' && i + 1 < line.size() && line[i + 1] == '>') {
      out.push_back({"=>", pos});
      i += 2;
      continue;
    }
    if (c == '"' || c == '`') {
      size_t j = i + 1;
      while (j < line.size() && line[j] != c) {
        if (c == '"' && line[j] == '\\')
          j++;
        j++;
      }
      if (j >= line.size()) {
        *err = "unterminated quoted string";
        *errCol = pos.LineRune;
        return false;
      }
      out.push_back({std::string(line.substr(i, j + 1 - i)), pos});
      i = j + 1;
      continue;
    }
    size_t j = i;
    while (j < line.size()) {
      char d = line[j];
      if (isBlank(d) || d == '(' || d == ')' || d == '[' || d == ']' || d == ',' || d == '"' ||
          d == '`')
        break;
      if (d == '/' && j + 1 < line.size() && line[j + 1] == '/')
        break;
      if (d == '=' && j + 1 < line.size() && line[j + 1] == '>')
        break;
      j++;
    }
    out.push_back({std::string(line.substr(i, j - i)), pos});
    i = j;
  }
  return true;
}

std::shared_ptr<FileSyntax> parseSyntax(const std::string& file, std::string_view data,
                                        std::vector<Error>& errs) {
  auto f = std::make_shared<FileSyntax>();
  f->Name = file;
  std::vector<Comment> pending;
  std::shared_ptr<LineBlock> block;
  size_t at = 0;
  int number = 0;
  bool blank = false; // a blank line since the last line with text
  auto fail = [&](Position pos, std::string msg) { errs.push_back({file, pos, std::move(msg)}); };
  while (at < data.size()) {
    size_t nl = data.find('\n', at);
    std::string_view text =
        data.substr(at, nl == std::string_view::npos ? data.size() - at : nl - at);
    int byteStart = static_cast<int>(at);
    at = nl == std::string_view::npos ? data.size() : nl + 1;
    number++;
    std::vector<Token> toks;
    Comment com;
    bool hasCom = false;
    std::string err;
    int col = 0;
    if (!lexLine(text, number, byteStart, toks, &com, &hasCom, &err, &col)) {
      fail({number, col, byteStart}, err);
      return f;
    }
    if (toks.empty()) {
      if (hasCom) {
        com.BlankBefore = blank;
        blank = false;
        pending.push_back(com);
      } else if (block || pending.empty()) {
        blank = true;
      } else {
        // A blank line ends a comment block that belongs to no statement.
        auto cb = std::make_shared<CommentBlock>();
        cb->Start = pending.front().Start;
        cb->BlankBefore = pending.front().BlankBefore;
        cb->Comments.Before = std::move(pending);
        pending.clear();
        f->Stmt.push_back(cb);
        blank = true;
      }
      continue;
    }
    Position start = toks.front().pos;
    // A blank line between a node's comments and the node, or before a node without any.
    bool blankHere = blank;
    blank = false;
    // A line of tokens with the pending comments above it; null (and an error) when it
    // holds a parenthesis.
    auto makeLine = [&](std::string_view where, bool inBlock) -> std::shared_ptr<Line> {
      for (const auto& t : toks)
        if (t.text == "(" || t.text == ")") {
          fail(t.pos, "unexpected " + t.text + std::string(where));
          return nullptr;
        }
      auto line = std::make_shared<Line>();
      line->Start = start;
      line->InBlock = inBlock;
      line->BlankBefore = blankHere;
      for (auto& t : toks)
        line->Token.push_back(std::move(t.text));
      line->Comments.Before = std::move(pending);
      pending.clear();
      if (hasCom) {
        com.Suffix = true;
        line->Comments.Suffix.push_back(com);
      }
      return line;
    };
    if (block) {
      if (toks.size() == 1 && toks[0].text == ")") {
        block->RParen.Pos = start;
        block->RParen.BlankBefore = blankHere;
        block->RParen.Comments.Before = std::move(pending);
        pending.clear();
        if (hasCom) {
          com.Suffix = true;
          block->RParen.Comments.Suffix.push_back(com);
        }
        block.reset();
        continue;
      }
      if (auto line = makeLine(" in block", true))
        block->Line.push_back(line);
      else
        return f;
      continue;
    }
    if (toks.size() == 2 && toks[1].text == "(" && toks[0].text != "(" && toks[0].text != ")") {
      block = std::make_shared<LineBlock>();
      block->Start = start;
      block->BlankBefore = blankHere;
      block->Token.push_back(toks[0].text);
      block->LParen.Pos = toks[1].pos;
      block->Comments.Before = std::move(pending);
      pending.clear();
      if (hasCom) {
        com.Suffix = true;
        block->LParen.Comments.Suffix.push_back(com);
      }
      f->Stmt.push_back(block);
      continue;
    }
    if (auto line = makeLine("", false))
      f->Stmt.push_back(line);
    else
      return f;
  }
  if (block) {
    fail({number + (data.empty() || data.back() == '\n' ? 1 : 0), 0, 0},
         "unexpected end of file; missing )");
    return f;
  }
  f->Comments.After = std::move(pending);
  return f;
}

namespace {

class Printer {
public:
  std::string out;

  void file(const FileSyntax& f) {
    for (const Expr& e : f.Stmt) {
      if (auto* cb = std::get_if<std::shared_ptr<CommentBlock>>(&e)) {
        comments((*cb)->Comments.Before, "");
      } else if (auto* l = std::get_if<std::shared_ptr<Line>>(&e)) {
        line(**l, "");
      } else {
        block(**std::get_if<std::shared_ptr<LineBlock>>(&e));
      }
    }
    comments(f.Comments.After, "");
  }

private:
  // Blank lines: one where the text had some, never at the start or two in a row.
  void gap(bool blank) {
    if (blank && !out.empty() && !out.ends_with("\n\n"))
      out += "\n";
  }
  void comments(const std::vector<Comment>& list, std::string_view indent) {
    for (const Comment& c : list) {
      gap(c.BlankBefore);
      out += indent;
      out += c.Token;
      out += "\n";
    }
  }
  void suffix(const std::vector<Comment>& list) {
    for (const Comment& c : list) {
      out += " ";
      out += c.Token;
    }
  }
  void tokens(const std::vector<std::string>& toks) {
    for (size_t i = 0; i < toks.size(); i++) {
      if (i > 0 && toks[i - 1] != "[" && toks[i] != "," && toks[i] != "]")
        out += " ";
      out += toks[i];
    }
  }
  // A node's comments above it, then the blank line that comes before the node itself.
  void above(const std::vector<Comment>& before, bool blank, std::string_view indent) {
    comments(before, indent);
    gap(blank);
  }
  void line(const Line& l, std::string_view indent) {
    above(l.Comments.Before, l.BlankBefore, indent);
    out += indent;
    tokens(l.Token);
    suffix(l.Comments.Suffix);
    out += "\n";
    comments(l.Comments.After, indent);
  }
  void block(const LineBlock& b) {
    above(b.Comments.Before, b.BlankBefore, "");
    tokens(b.Token);
    out += " (";
    suffix(b.LParen.Comments.Suffix);
    out += "\n";
    for (const auto& l : b.Line)
      line(*l, "\t");
    above(b.RParen.Comments.Before, b.RParen.BlankBefore, "\t");
    out += ")";
    suffix(b.RParen.Comments.Suffix);
    out += "\n";
    comments(b.Comments.After, "");
  }
};

} // namespace

std::string Format(const FileSyntax& syntax) {
  Printer p;
  p.file(syntax);
  return p.out;
}

bool MustQuote(std::string_view s) {
  if (s.empty() || s == "=>")
    return true;
  for (char ch : s) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c <= ' ' || c == 0x7f || c == '"' || c == '\'' || c == '`' || c == '\\' || c == '(' ||
        c == ')' || c == '[' || c == ']' || c == '{' || c == '}' || c == ',')
      return true;
  }
  return s.find("//") != std::string_view::npos || s.find("/*") != std::string_view::npos ||
         s.find("=>") != std::string_view::npos;
}

std::string AutoQuote(std::string_view s) {
  return MustQuote(s) ? golib::strconv::Quote(s) : std::string(s);
}

bool IsDirectoryPath(std::string_view s) {
  return s == "." || s == ".." || s.starts_with("./") || s.starts_with("../") || s.starts_with("/");
}

bool IsGoVersion(std::string_view s) {
  auto number = [&](size_t& i) {
    size_t start = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9')
      i++;
    if (i == start)
      return false;
    return !(s[start] == '0' && i - start > 1);
  };
  size_t i = 0;
  if (!number(i) || s[0] == '0' || i >= s.size() || s[i] != '.')
    return false;
  i++;
  return number(i) && i == s.size();
}

std::string ModulePath(std::string_view mod) {
  while (!mod.empty()) {
    size_t nl = mod.find('\n');
    std::string_view line = mod.substr(0, nl);
    mod = nl == std::string_view::npos ? std::string_view() : mod.substr(nl + 1);
    std::vector<Token> toks;
    Comment com;
    bool hasCom = false;
    std::string err;
    int col = 0;
    if (!lexLine(line, 0, 0, toks, &com, &hasCom, &err, &col))
      continue;
    if (toks.size() != 2 || toks[0].text != "module")
      continue;
    const std::string& t = toks[1].text;
    if (t.front() == '"' || t.front() == '`') {
      auto [s, e] = golib::strconv::Unquote(t);
      if (e)
        return "";
      return s;
    }
    return t;
  }
  return "";
}

} // namespace modfile
