// Build-constraint lines: recognition, a recursive-descent parser for //go:build
// expressions (bounded in size and depth), the // +build form, evaluation and printing.
#include "golib/go/build/constraint/constraint.h"

#include "golib/strings/strings.h"
#include "golib/unicode/unicode.h"
#include "golib/unicode/utf8/utf8.h"

#include <cctype>
#include <optional>

namespace golib::constraint {

namespace {

// Compares against the six ASCII blanks directly, so the result depends on no locale and a byte of
// a multi-byte character never counts as a blank.
bool IsSpaceByte(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

using strings::TrimSpace;

// The length of the tag at the start of s (0 when there is none).
size_t TagLength(std::string_view s) {
  // Counts bytes, not characters, since callers cut substrings with the result. It takes the
  // longest run of letters, digits, '_' and '.', so "go1.18&&x" gives 6.
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < utf8::RuneSelf) {
      if (!(std::isalnum(c) || c == '_' || c == '.'))
        break;
      ++i;
      continue;
    }
    auto d = utf8::DecodeRuneInString(s.substr(i));
    // Bytes that do not decode end the tag here, as does a character that is neither letter nor
    // digit.
    if (d.r == utf8::RuneError || !(unicode::IsLetter(d.r) || unicode::IsDigit(d.r)))
      break;
    i += static_cast<size_t>(d.size);
  }
  return i;
}

error SyntaxErr(size_t offset, std::string text) {
  return MakeError<SyntaxError>(static_cast<int>(offset), std::move(text));
}

// The text after the line's marker, or nullopt when the line is not of that kind.
std::optional<std::string_view> GoBuildText(std::string_view line) {
  line = TrimSpace(line);
  constexpr std::string_view prefix = "//go:build";
  if (line.substr(0, prefix.size()) != prefix)
    return std::nullopt;
  std::string_view rest = line.substr(prefix.size());
  // The marker must end at a blank or at the end of the line, so "//go:builder" is not taken for a
  // constraint. The returned text keeps its leading blank, and error offsets count from the start
  // of that text.
  if (!rest.empty() && rest[0] != ' ' && rest[0] != '\t')
    return std::nullopt;
  return rest;
}

std::optional<std::string_view> PlusBuildText(std::string_view line) {
  line = TrimSpace(line);
  if (line.substr(0, 2) != "//")
    return std::nullopt;
  std::string_view rest = line.substr(2);
  // Blanks between "//" and "+build" are optional here, unlike in the //go:build marker, which
  // allows none.
  while (!rest.empty() && (rest[0] == ' ' || rest[0] == '\t'))
    rest.remove_prefix(1);
  constexpr std::string_view word = "+build";
  if (rest.substr(0, word.size()) != word)
    return std::nullopt;
  rest.remove_prefix(word.size());
  if (!rest.empty() && rest[0] != ' ' && rest[0] != '\t')
    return std::nullopt;
  return rest;
}

// The //go:build grammar:
//   or  = and { "||" and }
//   and = not { "&&" not }
//   not = "!" not | "(" or ")" | tag
class ExprParser {
public:
  explicit ExprParser(std::string_view text) : text_(text) {}

  // Or stops at the first token it cannot join, so whatever is left after it is an error: "a b"
  // reports "unexpected tag b" and "a)" reports "unexpected )". The tree is handed out only when
  // no error was recorded.
  Result<ExprPtr> ParseAll() {
    ExprPtr x = Or();
    if (!err_) {
      Skip();
      if (pos_ < text_.size())
        Fail(Token() == ")" ? "unexpected )" : "unexpected " + Describe());
    }
    if (err_)
      return {nullptr, err_};
    return {x, nullptr};
  }

private:
  void Fail(std::string msg) {
    // The first error wins, so later failures while the recursion unwinds cannot replace its
    // message or offset.
    if (!err_)
      err_ = SyntaxErr(pos_, std::move(msg));
  }
  void Skip() {
    while (pos_ < text_.size() && IsSpaceByte(text_[pos_]))
      ++pos_;
  }
  // The token at pos_ (after blanks): "&&", "||", "!", "(", ")", a tag or "".
  std::string_view Token() {
    // Peeks: pos_ moves past blanks but not over the token, so a caller that accepts the token
    // must advance pos_ itself. Repeated calls without that give the same token.
    Skip();
    std::string_view rest = text_.substr(pos_);
    if (rest.empty())
      return rest;
    if (rest.substr(0, 2) == "&&" || rest.substr(0, 2) == "||")
      return rest.substr(0, 2);
    if (rest[0] == '!' || rest[0] == '(' || rest[0] == ')')
      return rest.substr(0, 1);
    if (size_t n = TagLength(rest))
      return rest.substr(0, n);
    // A byte that starts no token, such as a lone '&', comes back by itself so that Describe can
    // name it.
    return rest.substr(0, 1);
  }
  std::string Describe() {
    std::string_view t = Token();
    if (t.empty())
      return "end of expression";
    if (t == "&&" || t == "||" || t == "!" || t == "(" || t == ")")
      return "token " + std::string(t);
    if (TagLength(t))
      return "tag " + std::string(t);
    return "character " + std::string(t);
  }

  // One level of binary operators: operands from next, joined by op (left to right).
  ExprPtr Binary(std::string_view op, ExprPtr (ExprParser::*next)(),
                 ExprPtr (*join)(ExprPtr, ExprPtr)) {
    // Folds to the left: "a || b || c" becomes Or(Or(a, b), c). When next fails after an operator,
    // join still runs on a null operand, but err_ then ends the loop and ParseAll drops the tree.
    ExprPtr x = (this->*next)();
    while (!err_ && Token() == op) {
      pos_ += op.size();
      ExprPtr y = (this->*next)();
      x = join(x, y);
    }
    return x;
  }
  // Taking AndExpr as the operand makes && bind tighter: "a || b && c" gives Or(a, And(b, c)). The
  // constraint:: qualifier is needed because this member hides the free function of the same name.
  ExprPtr Or() { return Binary("||", &ExprParser::AndExpr, constraint::Or); }
  ExprPtr AndExpr() { return Binary("&&", &ExprParser::NotExpr, constraint::And); }
  ExprPtr NotExpr() {
    if (err_)
      return nullptr;
    std::string_view t = Token();
    if (t == "!" || t == "(") {
      // Each '!' and each '(' adds a level of recursion, so one counter bounds both. It is given
      // back on success, so "(a) || (b)" reaches depth 1 only; after an error parsing ends and the
      // count no longer matters.
      if (++depth_ > kMaxDepth) {
        Fail("build expression too deeply nested");
        return nullptr;
      }
      ++pos_;
      ExprPtr x;
      if (t == "!") {
        x = NotExpr();
        x = err_ ? nullptr : constraint::Not(x);
      } else {
        // Inside parentheses the parse restarts at the lowest precedence, and Or leaves the ")"
        // unread for the check below.
        x = Or();
        if (!err_) {
          if (Token() != ")")
            Fail("missing )");
          else
            ++pos_;
        }
      }
      --depth_;
      return err_ ? nullptr : x;
    }
    // Also reached at the end of the text: "a &&" reports "unexpected end of expression".
    if (t.empty() || !TagLength(t)) {
      Fail("unexpected " + Describe());
      return nullptr;
    }
    // Counts tags over the whole expression and never goes down. A long chain such as "a || b ||
    // ..." is parsed by a loop and escapes the depth limit, yet builds a tree one level deeper per
    // tag, so this limit bounds the recursion of Eval and Print.
    if (++tags_ > kMaxTags) {
      Fail("build expression too large");
      return nullptr;
    }
    pos_ += t.size();
    return constraint::Tag(std::string(t));
  }

  std::string_view text_;
  size_t pos_ = 0;
  int depth_ = 0;
  int tags_ = 0;
  error err_;
};

// "// +build" text: blank-separated alternatives of comma-joined terms, each term a tag
// or "!" and a tag.
Result<ExprPtr> ParsePlusBuild(std::string_view text) {
  // Builds the tree in one pass: "linux,!cgo darwin" becomes Or(And(linux, Not(cgo)), darwin).
  ExprPtr result;
  int tags = 0;
  size_t i = 0;
  while (true) {
    while (i < text.size() && IsSpaceByte(text[i]))
      ++i;
    if (i == text.size())
      break;
    size_t start = i;
    while (i < text.size() && !IsSpaceByte(text[i]))
      ++i;
    std::string_view field = text.substr(start, i - start);
    ExprPtr alt;
    // Offset of the current term in text, kept in step with field as terms are cut off its front.
    size_t off = start;
    while (true) {
      size_t comma = field.find(',');
      std::string_view term = field.substr(0, comma);
      bool neg = !term.empty() && term[0] == '!';
      std::string_view tag = neg ? term.substr(1) : term;
      // An empty tag covers "a,,b", a trailing comma and a bare "!". "!!a" fails too, because only
      // one '!' is stripped and "!a" is not a tag.
      if (tag.empty() || TagLength(tag) != tag.size())
        return {nullptr, SyntaxErr(off, "invalid tag in // +build: " + std::string(term))};
      if (++tags > kMaxTags)
        return {nullptr, SyntaxErr(off, "build expression too large")};
      ExprPtr x = Tag(std::string(tag));
      if (neg)
        x = Not(x);
      alt = alt ? And(alt, x) : x;
      if (comma == std::string_view::npos)
        break;
      field.remove_prefix(comma + 1);
      off += comma + 1;
    }
    result = result ? Or(result, alt) : alt;
  }
  if (!result)
    return {nullptr, SyntaxErr(0, "empty // +build line")};
  return {result, nullptr};
}

void Print(const Expr& x, std::string& out) {
  auto operand = [&](const Expr& y, bool parens) {
    if (parens)
      out += '(';
    Print(y, out);
    if (parens)
      out += ')';
  };
  switch (x.kind) {
  case Expr::Kind::Tag:
    out += x.Tag;
    return;
  case Expr::Kind::Not:
    out += '!';
    // '!' binds tightest, so a binary operand needs parentheses: Not(And(a, b)) prints as "!(a &&
    // b)", while a tag or another negation needs none.
    operand(*x.X, x.X->kind == Expr::Kind::And || x.X->kind == Expr::Kind::Or);
    return;
  case Expr::Kind::And:
  case Expr::Kind::Or: {
    // An operand of the other binary kind needs parentheses; one of the same kind reads
    // the same without them.
    Expr::Kind other = x.kind == Expr::Kind::And ? Expr::Kind::Or : Expr::Kind::And;
    operand(*x.X, x.X->kind == other);
    out += x.kind == Expr::Kind::And ? " && " : " || ";
    operand(*x.Y, x.Y->kind == other);
    return;
  }
  }
}

} // namespace

bool Expr::Eval(const std::function<bool(std::string_view)>& ok) const {
  switch (kind) {
  case Kind::Tag:
    return ok(Tag);
  case Kind::Not:
    return !X->Eval(ok);
  case Kind::And: {
    // Both sides are evaluated before they are combined, here and for Or. Writing X->Eval(ok) &&
    // Y->Eval(ok) would skip the right side, and a callback that records the tags it is asked
    // about would miss some.
    bool a = X->Eval(ok);
    bool b = Y->Eval(ok);
    return a && b;
  }
  case Kind::Or: {
    bool a = X->Eval(ok);
    bool b = Y->Eval(ok);
    return a || b;
  }
  }
  return false;
}

std::string Expr::String() const {
  std::string out;
  Print(*this, out);
  return out;
}

std::string_view Expr::GoTypeName() const {
  switch (kind) {
  case Kind::Tag:
    return "*constraint.TagExpr";
  case Kind::Not:
    return "*constraint.NotExpr";
  case Kind::And:
    return "*constraint.AndExpr";
  case Kind::Or:
    return "*constraint.OrExpr";
  }
  return "constraint.Expr";
}

ExprPtr Tag(std::string tag) {
  auto e = std::make_shared<Expr>();
  e->kind = Expr::Kind::Tag;
  e->Tag = std::move(tag);
  return e;
}

ExprPtr Not(ExprPtr x) {
  auto e = std::make_shared<Expr>();
  e->kind = Expr::Kind::Not;
  e->X = std::move(x);
  return e;
}

namespace {

ExprPtr Binary(Expr::Kind kind, ExprPtr x, ExprPtr y) {
  auto e = std::make_shared<Expr>();
  e->kind = kind;
  e->X = std::move(x);
  e->Y = std::move(y);
  return e;
}

} // namespace

ExprPtr And(ExprPtr x, ExprPtr y) {
  return Binary(Expr::Kind::And, std::move(x), std::move(y));
}

ExprPtr Or(ExprPtr x, ExprPtr y) {
  return Binary(Expr::Kind::Or, std::move(x), std::move(y));
}

bool IsGoBuild(std::string_view line) {
  return GoBuildText(line).has_value();
}

bool IsPlusBuild(std::string_view line) {
  return PlusBuildText(line).has_value();
}

bool IsValidTag(std::string_view tag) {
  // The tag must be used up to its last byte, so "a b" and "!a" are not valid.
  return !tag.empty() && TagLength(tag) == tag.size();
}

Result<ExprPtr> Parse(std::string_view line) {
  if (auto text = GoBuildText(line)) {
    // The line's ends are already trimmed, so a newline found here lies inside the text. The
    // parser would treat it as a blank and read two lines as one expression.
    if (text->find('\n') != std::string_view::npos)
      return {nullptr, SyntaxErr(0, "newline in //go:build line")};
    if (TrimSpace(*text).empty())
      return {nullptr, SyntaxErr(0, "unexpected end of expression")};
    return ExprParser(*text).ParseAll();
  }
  if (auto text = PlusBuildText(line)) {
    if (text->find('\n') != std::string_view::npos)
      return {nullptr, SyntaxErr(0, "newline in // +build line")};
    return ParsePlusBuild(*text);
  }
  return {nullptr, SyntaxErr(0, "not a build constraint")};
}

namespace {

// x with every negation moved down to a tag (De Morgan), negated when neg is set.
ExprPtr PushNot(const ExprPtr& x, bool neg) {
  switch (x->kind) {
  case Expr::Kind::Tag:
    // An unnegated tag node is returned as is, so the result can share nodes with the input tree.
    return neg ? Not(x) : x;
  case Expr::Kind::Not:
    return PushNot(x->X, !neg);
  case Expr::Kind::And:
  case Expr::Kind::Or: {
    // Negation swaps the operator: for !(a || b) the kind is Or and neg is true, which makes and_
    // true and gives And(!a, !b).
    bool and_ = (x->kind == Expr::Kind::And) != neg;
    ExprPtr l = PushNot(x->X, neg), r = PushNot(x->Y, neg);
    return and_ ? And(std::move(l), std::move(r)) : Or(std::move(l), std::move(r));
  }
  }
  return x;
}

// The operands of the outermost chain of kind in x, left to right.
void Split(const ExprPtr& x, Expr::Kind kind, std::vector<ExprPtr>& out) {
  // Flattens either grouping: And(And(a, b), c) and And(a, And(b, c)) both give a, b, c.
  if (x->kind == kind) {
    Split(x->X, kind, out);
    Split(x->Y, kind, out);
    return;
  }
  out.push_back(x);
}

} // namespace

Result<std::vector<std::string>> PlusBuildLines(const ExprPtr& x) {
  // lines[i][j] is the j-th ","-joined clause of line i.
  std::vector<std::vector<std::string>> lines;
  std::vector<ExprPtr> ands;
  // Lines are joined by AND, the fields of a line by OR and commas by AND again, hence three
  // splits. "(a || b) && !(c && d)" gives the lines "// +build a b" and "// +build !c !d". x must
  // not be null.
  Split(PushNot(x, false), Expr::Kind::And, ands);
  bool any_or = false;
  for (const ExprPtr& a : ands) {
    std::vector<ExprPtr> ors;
    Split(a, Expr::Kind::Or, ors);
    any_or = any_or || ors.size() > 1;
    std::vector<std::string> clauses;
    for (const ExprPtr& o : ors) {
      std::vector<ExprPtr> tags;
      Split(o, Expr::Kind::And, tags);
      std::string clause;
      for (const ExprPtr& t : tags) {
        // An OR below a comma list is a fourth level the form cannot hold, as in "a || (b && (c ||
        // d))". It is reported and not multiplied out.
        if (t->kind == Expr::Kind::Or)
          return {{}, errors::New("too complex to convert to // +build lines")};
        if (!clause.empty())
          clause += ',';
        // PushNot left negations only directly on tags, so X is a tag here.
        clause += t->kind == Expr::Kind::Not ? "!" + t->X->Tag : t->Tag;
      }
      clauses.push_back(std::move(clause));
    }
    lines.push_back(std::move(clauses));
  }
  // Each line then holds a single tag, so l[0] is all of it: "a && !b" becomes "// +build a,!b"
  // and not two lines.
  if (!any_or) {
    // Nothing to say with ||: one line joins every tag.
    std::string all;
    for (const auto& l : lines)
      all += (all.empty() ? "" : ",") + l[0];
    lines = {{all}};
  }
  std::vector<std::string> out;
  for (const auto& l : lines) {
    std::string line = "// +build";
    for (const std::string& c : l)
      line += " " + c;
    out.push_back(std::move(line));
  }
  return {out, nullptr};
}

} // namespace golib::constraint
