// The template lexer and parser: the text is cut into tokens once, then read by recursive
// descent with a bound on nesting, so hostile templates fail cleanly.
#include "golib/text/template/parse.h"

#include "golib/fmt/fmt.h"
#include "golib/strconv/strconv.h"
#include "golib/unicode/unicode.h"
#include "golib/unicode/utf8/utf8.h"

#include <algorithm>

namespace golib::template_::parse {

namespace {

// Turns template text into trees. Parse runs the lexer over the whole text, then hands the
// finished tokens to a parser that moves one index through them. list collects nodes and calls
// control or define for nested bodies, which call list again; pipeline, command and operand handle
// expressions, and a parenthesis leads operand back to pipeline. Variables and functions are
// checked during parsing, against vars_ and the function map. Syntax errors found by the parser
// are thrown from any depth and become a returned error in run. This limit applies separately to
// nested bodies and to nested parentheses.
constexpr int kMaxNesting = 1000;

enum class Tok {
  Text,
  Left,
  Right,
  Ident,
  Field,
  Variable,
  Dot,
  String,
  Number,
  Char,
  Bool,
  Nil,
  Pipe,
  LParen,
  RParen,
  Declare,
  Assign,
  Comma,
  Comment,
  Eof
};

// The text of String and Char tokens keeps its quotes for strconv::Unquote, and a Right token's
// text tells the lexer whether to trim. space_before lets the parser tell "a .B", two operands,
// from "a.B", a chain.
struct Token {
  Token(Tok k, size_t p, std::string t, bool space = false)
      : kind(k), pos(p), text(std::move(t)), space_before(space) {}
  Tok kind;
  size_t pos;
  std::string text;
  bool space_before = false;
};

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Sets *width to the decoded length even when the answer is false. The caller must keep i within
// s, since substr throws beyond its end.
bool is_alnum(std::string_view s, size_t i, size_t* width) {
  auto d = utf8::DecodeRuneInString(s.substr(i));
  *width = d.size;
  return d.r == '_' || unicode::IsLetter(d.r) || unicode::IsDigit(d.r);
}

size_t line_of(std::string_view src, size_t pos) {
  return 1 + std::count(src.begin(), src.begin() + std::min(pos, src.size()), '\n');
}

class lexer {
public:
  explicit lexer(std::string_view s) : s_(s) {}
  error run(std::vector<Token>& out);

private:
  // The failure's message and position are kept for Parse to report.
  error fail(size_t pos, std::string msg) {
    err_pos = pos;
    err_msg = std::move(msg);
    return errors::New(err_msg);
  }

public:
  size_t err_pos = 0;
  std::string err_msg;

private:
  error action(std::vector<Token>& out);

  std::string_view s_;
  size_t i_ = 0;
  int parens_ = 0;
};

// Alternates between plain text and actions. Every successful run ends with one Eof token, so the
// vector is never empty, and the parser's peek depends on that.
error lexer::run(std::vector<Token>& out) {
  bool trim_next = false;
  while (i_ < s_.size()) {
    size_t open = s_.find("{{", i_);
    size_t end = open == std::string_view::npos ? s_.size() : open;
    std::string_view text = s_.substr(i_, end - i_);
    size_t text_pos = i_;
    // A right trim in the previous action removes leading blanks here. text_pos moves along with
    // the text so that the token still points at its first kept character.
    if (trim_next) {
      size_t k = 0;
      while (k < text.size() && is_space(text[k]))
        ++k;
      text.remove_prefix(k);
      text_pos += k;
      trim_next = false;
    }
    // The dash trims only when a blank follows it. "{{- 3}}" trims the text on its left and prints
    // 3, while "{{-3}}" trims nothing and is the number -3.
    bool trim_left = open != std::string_view::npos && s_.substr(open).starts_with("{{-") &&
                     open + 3 < s_.size() && is_space(s_[open + 3]);
    if (trim_left)
      while (!text.empty() && is_space(text.back()))
        text.remove_suffix(1);
    // Text trimmed down to nothing produces no token, so the parser never makes empty text nodes.
    if (!text.empty())
      out.push_back({Tok::Text, text_pos, std::string(text)});
    if (open == std::string_view::npos)
      break;
    out.push_back({Tok::Left, open, "{{"});
    // Skips "{{", or all of "{{- " with its blank, so that action does not see the dash as part of
    // the expression.
    i_ = open + (trim_left ? 4 : 2);
    if (error err = action(out))
      return err;
    // action() leaves i_ after the closing delimiter and marks a right trim in the token.
    trim_next = out.back().text == "-}}";
  }
  out.push_back({Tok::Eof, s_.size(), ""});
  return nullptr;
}

// Reads one action, from just after its opening delimiter through its closing one. On success the
// last token pushed is the Right token, which run inspects for trimming.
error lexer::action(std::vector<Token>& out) {
  size_t start = i_;
  // A comment fills the whole action.
  if (s_.substr(i_).starts_with("/*")) {
    size_t close = s_.find("*/", i_ + 2);
    if (close == std::string_view::npos)
      return fail(start, "unclosed comment");
    i_ = close + 2;
    out.push_back({Tok::Comment, start, ""});
    if (s_.substr(i_).starts_with("}}")) {
      out.push_back({Tok::Right, i_, "}}"});
      i_ += 2;
    } else if (i_ + 4 <= s_.size() && is_space(s_[i_]) && s_.substr(i_ + 1).starts_with("-}}")) {
      out.push_back({Tok::Right, i_, "-}}"});
      i_ += 4;
    } else {
      return fail(start, "comment ends before closing delimiter");
    }
    return nullptr;
  }
  // The first token of an action counts as having a space before it, as nothing precedes it that
  // it could be glued to.
  bool space = true;
  parens_ = 0;
  while (true) {
    if (i_ >= s_.size())
      return fail(start, "unclosed action");
    char c = s_[i_];
    size_t pos = i_;
    if (is_space(c)) {
      // The right trim marker needs a blank before its dash, so it is looked for while a blank is
      // being read. The blank belongs to the marker, hence the step of four.
      if (s_.substr(i_ + 1).starts_with("-}}")) {
        out.push_back({Tok::Right, pos, "-}}"});
        i_ += 4;
        return nullptr;
      }
      ++i_;
      space = true;
      continue;
    }
    if (s_.substr(i_).starts_with("}}")) {
      if (parens_ > 0)
        return fail(pos, "unclosed left paren");
      out.push_back({Tok::Right, pos, "}}"});
      i_ += 2;
      return nullptr;
    }
    // The token takes the current space flag before the flag is cleared for its successor. Eof is
    // only a starting kind; the branches below set the real one.
    Token t{Tok::Eof, pos, "", space};
    space = false;
    if (c == '|') {
      t.kind = Tok::Pipe;
      ++i_;
    } else if (c == '(') {
      t.kind = Tok::LParen;
      ++parens_;
      ++i_;
    } else if (c == ')') {
      if (--parens_ < 0)
        return fail(pos, "unexpected right paren");
      t.kind = Tok::RParen;
      ++i_;
    } else if (c == ',') {
      t.kind = Tok::Comma;
      ++i_;
    } else if (c == ':') {
      if (i_ + 1 >= s_.size() || s_[i_ + 1] != '=')
        return fail(pos, "expected :=");
      t.kind = Tok::Declare;
      i_ += 2;
    } else if (c == '=') {
      t.kind = Tok::Assign;
      ++i_;
    } else if (c == '"' || c == '`') {
      size_t k = i_ + 1;
      // A backslash skips the character after it, so \" does not end a quoted string. Raw strings
      // in backquotes give backslashes no meaning and may run over several lines.
      while (k < s_.size() && s_[k] != c) {
        if (c == '"' && s_[k] == '\\')
          ++k;
        else if (c == '"' && s_[k] == '\n')
          return fail(pos, "unterminated quoted string");
        ++k;
      }
      // A trailing backslash can push k one past the end, so the test is >= and not ==.
      if (k >= s_.size())
        return fail(pos,
                    c == '"' ? "unterminated quoted string" : "unterminated raw quoted string");
      t.kind = Tok::String;
      // The quotes stay in the text because the parser unquotes it later; the lexer only finds
      // where the string ends.
      t.text = std::string(s_.substr(i_, k + 1 - i_));
      i_ = k + 1;
    } else if (c == '\'') {
      size_t k = i_ + 1;
      while (k < s_.size() && s_[k] != '\'' && s_[k] != '\n') {
        if (s_[k] == '\\')
          ++k;
        ++k;
      }
      if (k >= s_.size() || s_[k] != '\'')
        return fail(pos, "unterminated character constant");
      t.kind = Tok::Char;
      t.text = std::string(s_.substr(i_, k + 1 - i_));
      i_ = k + 1;
    } else if (c == '$' || c == '.') {
      // A variable or a field chain: "$x.A.B", ".A.B", or a lone dot.
      size_t k = i_;
      size_t w;
      if (c == '$') {
        ++k;
        while (k < s_.size() && is_alnum(s_, k, &w))
          k += w;
        t.kind = Tok::Variable;
      } else {
        // A dot starts a field only when a letter or underscore follows. Before a digit it starts
        // a number such as .5, and otherwise it stands alone as the current value.
        if (k + 1 >= s_.size() || !is_alnum(s_, k + 1, &w) ||
            (s_[k + 1] >= '0' && s_[k + 1] <= '9')) {
          if (k + 1 < s_.size() && s_[k + 1] >= '0' && s_[k + 1] <= '9')
            goto number;
          t.kind = Tok::Dot;
          t.text = ".";
          ++i_;
          out.push_back(std::move(t));
          continue;
        }
        t.kind = Tok::Field;
      }
      // Takes in further ".name" parts, so "$x.A.B" is one token. A dot with no name after it is
      // left for the next round.
      while (k < s_.size() && s_[k] == '.' && k + 1 < s_.size() && is_alnum(s_, k + 1, &w)) {
        ++k;
        while (k < s_.size() && is_alnum(s_, k, &w))
          k += w;
      }
      t.text = std::string(s_.substr(i_, k - i_));
      i_ = k;
    } else if ((c >= '0' && c <= '9') ||
               ((c == '-' || c == '+') && i_ + 1 < s_.size() &&
                ((s_[i_ + 1] >= '0' && s_[i_ + 1] <= '9') || s_[i_ + 1] == '.'))) {
    number:
      size_t k = i_ + 1;
      // Takes more than a valid number, such as "1abc", so that operand reports the whole word as
      // bad syntax. A sign is accepted only after an exponent letter, which keeps "1e-3" in one
      // piece. s_[k - 1] is valid because k starts at i_ + 1.
      while (k < s_.size() &&
             (std::isalnum(static_cast<unsigned char>(s_[k])) || s_[k] == '.' || s_[k] == '_' ||
              ((s_[k] == '+' || s_[k] == '-') &&
               (s_[k - 1] == 'e' || s_[k - 1] == 'E' || s_[k - 1] == 'p' || s_[k - 1] == 'P'))))
        ++k;
      t.kind = Tok::Number;
      t.text = std::string(s_.substr(i_, k - i_));
      i_ = k;
    } else {
      size_t w;
      if (!is_alnum(s_, i_, &w)) {
        auto d = utf8::DecodeRuneInString(s_.substr(i_));
        return fail(pos, "unrecognized character in action: " + strconv::QuoteRune(d.r));
      }
      size_t k = i_;
      while (k < s_.size() && is_alnum(s_, k, &w))
        k += w;
      t.text = std::string(s_.substr(i_, k - i_));
      // The constants get their own kinds here, but keywords such as "if" stay Ident. The parser
      // sorts those out with is_keyword, depending on where they stand.
      t.kind = t.text == "true" || t.text == "false" ? Tok::Bool
               : t.text == "nil"                     ? Tok::Nil
                                                     : Tok::Ident;
      i_ = k;
    }
    out.push_back(std::move(t));
  }
}

// ".A.B" gives A and B.
void append_fields(std::string_view s, std::vector<std::string>& out) {
  // k rests on a dot at the start of each round, so s must begin with one or be empty. For ".A.B",
  // k = 0 finds the next dot at 2 and takes A; k = 2 finds none, uses the length 4 and takes B.
  size_t k = 0;
  while (k < s.size()) {
    size_t dot = s.find('.', k + 1);
    if (dot == std::string_view::npos)
      dot = s.size();
    out.emplace_back(s.substr(k + 1, dot - k - 1));
    k = dot;
  }
}

bool is_keyword(std::string_view s) {
  return s == "if" || s == "else" || s == "end" || s == "range" || s == "with" || s == "define" ||
         s == "template" || s == "block" || s == "break" || s == "continue";
}

class parser {
public:
  parser(std::string_view name, std::string_view text, const std::vector<Token>& toks,
         const std::map<std::string, reflect::FuncInfo, std::less<>>& funcs,
         std::map<std::string, std::unique_ptr<Tree>, std::less<>>& trees)
      : name_(name), text_(text), toks_(toks), funcs_(funcs), trees_(trees) {}

  error run();

private:
  // Thrown by fail and caught only in run, so the recursive methods need no error checks between
  // calls.
  struct failure {
    std::string msg;
    size_t pos;
  };

  // Looking past the end yields the last token, which is Eof. The reference points into the
  // constant vector toks_, so it stays valid after next() moves on.
  const Token& peek(size_t k = 0) const { return toks_[std::min(i_ + k, toks_.size() - 1)]; }
  // Never steps past the final Eof, so repeated calls there keep returning it.
  const Token& next() {
    const Token& t = peek();
    if (i_ < toks_.size() - 1)
      ++i_;
    return t;
  }
  [[noreturn]] void fail(size_t pos, std::string msg) { throw failure{std::move(msg), pos}; }
  void expect_right(std::string_view context) {
    const Token& t = next();
    if (t.kind != Tok::Right)
      fail(t.pos, "unexpected " + describe(t) + " in " + std::string(context));
  }
  std::string describe(const Token& t) const {
    switch (t.kind) {
    case Tok::Eof:
      return "EOF";
    case Tok::Right:
      return "\"}}\"";
    case Tok::Left:
      return "\"{{\"";
    default:
      return "<" + t.text + ">";
    }
  }

  // Parses nodes until {{end}} or {{else}}; returns the keyword that stopped it.
  std::string list(List& out, int depth);
  void control(Node::Kind kind, List& out, size_t pos, int depth);
  std::unique_ptr<Pipe> pipeline(std::string_view context, Tok end, bool decls);
  void command(Command& cmd, Tok end);
  Arg operand(const Token& t);
  std::string template_name(std::string_view context);

  void define(const Token& at, int depth, bool block, List* out);

  // The parser keeps views and references to the caller's data, so the name, text, tokens and both
  // maps must outlive it.
  std::string_view name_, text_;
  const std::vector<Token>& toks_;
  const std::map<std::string, reflect::FuncInfo, std::less<>>& funcs_;
  std::map<std::string, std::unique_ptr<Tree>, std::less<>>& trees_;
  size_t i_ = 0;
  // Names in scope, innermost last. "$" is there from the start, so it resolves without a
  // declaration.
  std::vector<std::string> vars_{"$"};
  int range_depth_ = 0;
  // Parentheses recurse through operand and not through list, so the depth passed to list does not
  // count them.
  int paren_depth_ = 0;
};

std::string parser::template_name(std::string_view context) {
  const Token& t = next();
  if (t.kind != Tok::String)
    fail(t.pos, "unexpected " + describe(t) + " in " + std::string(context));
  auto [s, err] = strconv::Unquote(t.text);
  if (err)
    fail(t.pos, err.Error());
  return s;
}

// Parses the named body of a define or block and stores it as its own tree. A block also leaves a
// Template node in out that invokes the new tree; a define adds nothing, so its caller passes
// nullptr.
void parser::define(const Token& at, int depth, bool block, List* out) {
  std::string context = block ? "block clause" : "define clause";
  std::string name = template_name(context);
  std::unique_ptr<Pipe> pipe;
  if (block)
    pipe = pipeline(context, Tok::Right, false);
  else
    expect_right(context);
  auto tree = std::make_unique<Tree>();
  tree->name = name;
  tree->source = std::string(text_);
  tree->root = std::make_unique<List>();
  // The body becomes a separate template and cannot see the variables around it, only "$". The
  // pipeline of a block was parsed before this switch, so it can still use them.
  auto saved = vars_;
  vars_ = {"$"};
  std::string stop = list(*tree->root, depth + 1);
  vars_ = std::move(saved);
  if (stop != "end")
    fail(peek().pos, "unexpected " + (stop.empty() ? std::string("EOF") : "{{" + stop + "}}") +
                         " in " + context);
  // An earlier tree of the same name is replaced.
  trees_[name] = std::move(tree);
  if (block) {
    Node n{Node::Kind::Template, at.pos};
    n.text = name;
    n.pipe = std::move(pipe);
    out->nodes.push_back(std::move(n));
  }
}

// An empty result means the text ran out. After "end" its closing delimiter has been consumed,
// while after "else" the tokens following the keyword are still waiting. Callers must check which
// of the three they got.
std::string parser::list(List& out, int depth) {
  if (depth > kMaxNesting)
    fail(peek().pos, "template nesting too deep");
  while (true) {
    const Token& t = peek();
    if (t.kind == Tok::Eof)
      return "";
    if (t.kind == Tok::Text) {
      next();
      Node n{Node::Kind::Text, t.pos};
      n.text = t.text;
      out.nodes.push_back(std::move(n));
      continue;
    }
    next(); // the left delimiter
    const Token& k = peek();
    // The lexer keeps a comment as a Left, Comment, Right triple. All three are consumed here and
    // no node is made.
    if (k.kind == Tok::Comment) {
      next();
      expect_right("comment");
      continue;
    }
    if (k.kind == Tok::Ident && is_keyword(k.text)) {
      next();
      if (k.text == "end") {
        expect_right("end");
        return k.text;
      }
      if (k.text == "else")
        return k.text; // the control reads what follows
      if (k.text == "if")
        control(Node::Kind::If, out, k.pos, depth);
      else if (k.text == "range")
        control(Node::Kind::Range, out, k.pos, depth);
      else if (k.text == "with")
        control(Node::Kind::With, out, k.pos, depth);
      else if (k.text == "template") {
        std::string name = template_name("template clause");
        Node n{Node::Kind::Template, k.pos};
        n.text = name;
        // The data argument is optional. Without it n.pipe stays empty and the closing delimiter
        // must be consumed here, which pipeline otherwise does.
        if (peek().kind != Tok::Right)
          n.pipe = pipeline("template clause", Tok::Right, false);
        else
          next();
        out.nodes.push_back(std::move(n));
      } else if (k.text == "define") {
        // Only the top-level list has depth 0, so a define inside any other body is refused. A
        // block is allowed at any depth up to the limit.
        if (depth > 0)
          fail(k.pos, "unexpected <define> in command");
        define(k, depth, false, nullptr);
      } else if (k.text == "block") {
        define(k, depth, true, &out);
      } else { // break, continue
        // The count is raised only while the main body of a range is parsed. A break in that
        // range's else branch is therefore refused unless another range encloses it.
        if (range_depth_ == 0)
          fail(k.pos, "{{" + k.text + "}} outside {{range}}");
        expect_right(k.text);
        out.nodes.push_back(
            Node{k.text == "break" ? Node::Kind::Break : Node::Kind::Continue, k.pos});
      }
      continue;
    }
    Node n{Node::Kind::Action, k.pos};
    n.pipe = pipeline("command", Tok::Right, true);
    out.nodes.push_back(std::move(n));
  }
}

void parser::control(Node::Kind kind, List& out, size_t pos, int depth) {
  std::string_view context = kind == Node::Kind::If      ? "if"
                             : kind == Node::Kind::Range ? "range"
                                                         : "with";
  // Remembers the size of the scope before the pipeline, so that variables declared in the header
  // also disappear when the control ends.
  size_t mark = vars_.size();
  Node n{kind, pos};
  n.pipe = pipeline(context, Tok::Right, true);
  n.list = std::make_unique<List>();
  if (kind == Node::Kind::Range)
    ++range_depth_;
  std::string stop = list(*n.list, depth + 1);
  if (kind == Node::Kind::Range)
    --range_depth_;
  if (stop == "else") {
    n.else_ = std::make_unique<List>();
    // "{{else if ...}}" and "{{else with ...}}" nest a control that ends with this one.
    const Token& k = peek();
    // Only the same keyword can continue the chain: "else if" in an if, "else with" in a with. Any
    // other word after else fails in expect_right.
    if (kind != Node::Kind::Range && k.kind == Tok::Ident && k.text == context) {
      next();
      // The inner control goes into the else list and consumes the shared end, so stop is set to
      // "end" as if it had been read here. The deeper level makes a long else chain count towards
      // the nesting limit.
      control(kind, *n.else_, k.pos, depth + 1);
      stop = "end";
    } else {
      expect_right("else");
      stop = list(*n.else_, depth + 1);
      if (stop == "else")
        fail(peek().pos, "expected end; found {{else}}");
    }
  }
  if (stop != "end")
    fail(peek().pos, stop.empty() ? "unexpected EOF" : "unexpected {{" + stop + "}}");
  // The {{end}} of an else chain is read once, by the innermost control.
  vars_.resize(mark);
  out.nodes.push_back(std::move(n));
}

// Reads commands up to the end token and consumes that token too. decls permits a leading
// declaration or assignment, which is refused for parentheses, template and block.
std::unique_ptr<Pipe> parser::pipeline(std::string_view context, Tok end, bool decls) {
  auto p = std::make_unique<Pipe>();
  p->pos = peek().pos;
  if (decls && peek().kind == Tok::Variable) {
    // "$x :=", "$x =", or "$i, $e :=" (range only).
    size_t save = i_;
    std::vector<std::string> names{next().text};
    if (context == "range" && peek().kind == Tok::Comma) {
      next();
      if (peek().kind == Tok::Variable)
        names.push_back(next().text);
      else
        fail(peek().pos, "range can only initialize variables");
    }
    if (peek().kind == Tok::Declare || peek().kind == Tok::Assign) {
      p->assign = next().kind == Tok::Assign;
      for (const std::string& v : names) {
        // The lexer delivers "$x.A" as one token, so a dot in the name means a field as target,
        // and fields cannot be set.
        if (v.find('.') != std::string::npos)
          fail(p->pos, "unexpected <" + v + "> in " + std::string(context));
        // An assignment needs a name already in scope, whereas a declaration may reuse one and
        // shadow it.
        if (p->assign && std::find(vars_.begin(), vars_.end(), v) == vars_.end())
          fail(p->pos, "undefined variable \"" + v + "\"");
      }
      p->vars = names;
    } else {
      i_ = save;
    }
  }
  while (true) {
    const Token& t = peek();
    if (t.kind == end) {
      next();
      break;
    }
    // What remains here is a closer of the wrong sort, such as "}}" inside an open parenthesis, or
    // the end of the text.
    if (t.kind == Tok::Eof || t.kind == Tok::Right || t.kind == Tok::RParen) {
      next();
      fail(t.pos, "unexpected " + describe(t) + " in " + std::string(context));
    }
    Command cmd;
    cmd.pos = t.pos;
    command(cmd, end);
    p->cmds.push_back(std::move(cmd));
    if (peek().kind == Tok::Pipe)
      next();
  }
  if (p->cmds.empty())
    fail(p->pos, "missing value for " + std::string(context));
  // Declared names are visible after the pipeline.
  if (!p->assign)
    for (const std::string& v : p->vars)
      vars_.push_back(v);
  return p;
}

// Collects operands until a pipe or the end token and leaves that token for pipeline, which
// decides whether another command follows.
void parser::command(Command& cmd, Tok end) {
  while (true) {
    const Token& t = peek();
    if (t.kind == end || t.kind == Tok::Pipe) {
      // Happens when a pipe stands where a command should start, as in "a | | b".
      if (cmd.args.empty())
        fail(t.pos, "missing value for command");
      return;
    }
    if (t.kind == Tok::Eof || t.kind == Tok::Right || t.kind == Tok::RParen ||
        t.kind == Tok::Comma || t.kind == Tok::Declare || t.kind == Tok::Assign ||
        t.kind == Tok::Text || t.kind == Tok::Left) {
      fail(t.pos, "unexpected " + describe(t) + " in operand");
    }
    // Neighbouring operands must be separated, so "a""b" is refused. The first operand is exempt:
    // in "(1)" nothing separates it from the parenthesis.
    if (!cmd.args.empty() && !t.space_before)
      fail(t.pos, "missing space?");
    next();
    cmd.args.push_back(operand(t));
  }
}

Arg parser::operand(const Token& t) {
  Arg a;
  a.pos = t.pos;
  a.text = t.text;
  auto split_fields = [&](std::string_view s) { append_fields(s, a.fields); };
  switch (t.kind) {
  case Tok::Dot:
    a.kind = Arg::Kind::Dot;
    break;
  case Tok::Field:
    a.kind = Arg::Kind::Field;
    split_fields(t.text);
    break;
  case Tok::Variable: {
    a.kind = Arg::Kind::Variable;
    // "$x.A" splits into the name "$x" and the field A. Without a dot, find gives npos and substr
    // keeps the whole text as the name.
    size_t dot = t.text.find('.');
    a.name = t.text.substr(0, dot);
    if (dot != std::string::npos)
      split_fields(std::string_view(t.text).substr(dot));
    if (std::find(vars_.begin(), vars_.end(), a.name) == vars_.end())
      fail(t.pos, "undefined variable \"" + a.name + "\"");
    break;
  }
  case Tok::Ident:
    if (is_keyword(t.text))
      fail(t.pos, "unexpected <" + t.text + "> in command");
    // Unknown functions are reported while parsing, so a function has to be in the map before a
    // template that uses it is parsed.
    if (!IsBuiltin(t.text) && funcs_.find(t.text) == funcs_.end())
      fail(t.pos, "function \"" + t.text + "\" not defined");
    a.kind = Arg::Kind::Identifier;
    a.name = t.text;
    break;
  case Tok::Bool:
    a.kind = Arg::Kind::Bool;
    a.constant = Value::Of(t.text == "true");
    break;
  case Tok::Nil:
    a.kind = Arg::Kind::Nil;
    break;
  case Tok::String: {
    auto [s, err] = strconv::Unquote(t.text);
    if (err)
      fail(t.pos, err.Error());
    a.kind = Arg::Kind::String;
    a.constant = Value::Of(std::move(s));
    break;
  }
  case Tok::Char: {
    auto [s, err] = strconv::Unquote(t.text);
    auto d = utf8::DecodeRuneInString(s);
    // The unquoted text must be exactly one character. 'a' passes and becomes the number 97, while
    // 'ab' decodes one byte of two and fails.
    if (err || d.size != static_cast<int>(s.size()))
      fail(t.pos, "malformed character constant: " + t.text);
    a.kind = Arg::Kind::Number;
    a.constant = Value::Of(static_cast<int>(d.r));
    break;
  }
  case Tok::Number: {
    a.kind = Arg::Kind::Number;
    std::string digits = t.text;
    // Underscores only group digits, so "1_000" is parsed as 1000. Error messages use t.text and
    // still show the original spelling.
    digits.erase(std::remove(digits.begin(), digits.end(), '_'), digits.end());
    auto [i, ierr] = strconv::ParseInt(digits, 0, 64);
    if (!ierr) {
      // The round trip through int tests whether the value fits. If it does the constant is an
      // int, otherwise an int64_t, as with 3000000000 where int has 32 bits.
      a.constant = static_cast<int>(i) == i ? Value::Of(static_cast<int>(i))
                                            : Value::Of(static_cast<int64_t>(i));
      break;
    }
    auto [f, ferr] = strconv::ParseFloat(digits, 64);
    // Reached when the text is not an int64_t, as with 1.5 or a decimal integer too large for one,
    // which becomes a double. A base prefix at position 1 is refused here, so "0x1p4" is an error.
    if (ferr || t.text.find_first_of("xXoObB") == 1)
      fail(t.pos, "bad number syntax: \"" + t.text + "\"");
    a.constant = Value::Of(f);
    break;
  }
  case Tok::LParen: {
    if (++paren_depth_ > kMaxNesting)
      fail(t.pos, "template nesting too deep");
    a.kind = Arg::Kind::Pipe;
    // The nested pipeline ends at the matching parenthesis and consumes it. It may not declare
    // variables.
    a.pipe = pipeline("parenthesized pipeline", Tok::RParen, false);
    --paren_depth_;
    break;
  }
  default:
    fail(t.pos, "unexpected " + describe(t) + " in operand");
  }
  // A field chain right after an operand: "(pipe).Field", "$x.Field" is lexed whole.
  if (peek().kind == Tok::Field && !peek().space_before) {
    const Token& f = next();
    if (a.kind == Arg::Kind::Bool || a.kind == Arg::Kind::String || a.kind == Arg::Kind::Number ||
        a.kind == Arg::Kind::Nil || a.kind == Arg::Kind::Dot)
      fail(f.pos, "unexpected . after term \"" + a.text + "\"");
    Arg chain;
    chain.kind = Arg::Kind::Chain;
    chain.pos = a.pos;
    chain.text = a.text + f.text;
    if (a.kind == Arg::Kind::Pipe) {
      chain.pipe = std::move(a.pipe);
    } else {
      // An identifier or field with a chain: keep the operand as a one-command pipe.
      chain.pipe = std::make_unique<Pipe>();
      Command c;
      c.pos = a.pos;
      // a is moved from here, so the position and text the chain needs were copied before this
      // point.
      c.args.push_back(std::move(a));
      chain.pipe->cmds.push_back(std::move(c));
    }
    append_fields(f.text, chain.fields);
    return chain;
  }
  return a;
}

error parser::run() {
  auto tree = std::make_unique<Tree>();
  tree->name = std::string(name_);
  tree->source = std::string(text_);
  tree->root = std::make_unique<List>();
  try {
    std::string stop = list(*tree->root, 0);
    // A non-empty stop means an end or else that no control opened. The token before i_ is the
    // last one consumed, which places the message at the stray keyword and not after it.
    if (!stop.empty())
      fail(toks_[i_ > 0 ? i_ - 1 : 0].pos, "unexpected {{" + stop + "}}");
  } catch (const failure& f) {
    return fmt::Errorf("template: %s:%d: %s", name_, static_cast<int>(line_of(text_, f.pos)),
                       f.msg);
  }
  // A body of only blank text does not replace a definition of the same name.
  bool blank = true;
  // Comments and defines leave no nodes in the root, so a text made only of definitions also
  // counts as blank. Its tree is still stored when the name is new, so the lookup by name
  // succeeds.
  for (const Node& n : tree->root->nodes)
    if (n.kind != Node::Kind::Text || n.text.find_first_not_of(" \t\r\n") != std::string::npos)
      blank = false;
  if (!blank || trees_.find(name_) == trees_.end())
    trees_[std::string(name_)] = std::move(tree);
  return nullptr;
}

} // namespace

// Lets the parser accept these names without an entry in the function map. The list must stay in
// step with builtin::Call and with the functions handled during execution, namely and, or and
// call.
bool IsBuiltin(std::string_view name) {
  static constexpr std::string_view names[] = {
      "and", "or", "not", "len", "index", "slice", "print", "printf", "println", "eq",
      "ne",  "lt", "le",  "gt",  "ge",    "call",  "html",  "js",     "urlquery"};
  return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

std::string Tree::location(size_t pos) const {
  std::string_view src = source;
  pos = std::min(pos, src.size());
  size_t line = line_of(src, pos);
  size_t nl = src.rfind('\n', pos == 0 ? 0 : pos - 1);
  size_t col = nl == std::string_view::npos || pos == 0 ? pos : pos - nl - 1;
  if (pos > 0 && src[pos - 1] == '\n')
    col = 0;
  return "template: " + name + ":" + std::to_string(line) + ":" + std::to_string(col);
}

error Parse(std::string_view name, std::string_view text,
            const std::map<std::string, reflect::FuncInfo, std::less<>>& funcs,
            std::map<std::string, std::unique_ptr<Tree>, std::less<>>& trees) {
  std::vector<Token> toks;
  lexer lx(text);
  // The lexer finishes the whole text before parsing starts, so a lexical error late in the text
  // is reported ahead of a syntax error earlier on, and trees is left untouched.
  if (error err = lx.run(toks)) {
    return fmt::Errorf("template: %s:%d: %s", name, static_cast<int>(line_of(text, lx.err_pos)),
                       lx.err_msg);
  }
  parser p(name, text, toks, funcs, trees);
  return p.run();
}

} // namespace golib::template_::parse
