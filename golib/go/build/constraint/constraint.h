// Build constraints: the "//go:build" expression lines and the older "// +build" lines,
// parsed into one expression type, evaluated against a tag predicate. The package scanner
// (go/build) and the go command's import scanner decide with them which files a build
// compiles.
#pragma once

#include "golib/errors/errors.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace golib::constraint {

// A constraint expression: a tag, a negation or a binary && or ||. %T prints the Go type
// of its kind ("*constraint.TagExpr", "*constraint.NotExpr", "*constraint.AndExpr",
// "*constraint.OrExpr").
struct Expr {
  enum class Kind : uint8_t { Tag, Not, And, Or };
  Kind kind = Kind::Tag;
  std::string Tag;                  // Tag
  std::shared_ptr<const Expr> X, Y; // Not: X; And and Or: X && Y, X || Y

  // Evaluates with ok answering for each tag. Every tag of the expression is asked, so a
  // predicate can collect them.
  bool Eval(const std::function<bool(std::string_view)>& ok) const;
  // The //go:build form: "linux && (amd64 || ppc64le)".
  std::string String() const;
  std::string_view GoTypeName() const;
};
using ExprPtr = std::shared_ptr<const Expr>;

ExprPtr Tag(std::string tag);
ExprPtr Not(ExprPtr x);
ExprPtr And(ExprPtr x, ExprPtr y);
ExprPtr Or(ExprPtr x, ExprPtr y);

// A malformed constraint; Offset counts bytes into the expression text (after "//go:build"
// or "// +build").
class SyntaxError : public ErrorValue {
public:
  SyntaxError(int offset, std::string err) : Offset(offset), Err(std::move(err)) {}
  std::string Error() const override { return Err; }
  std::string_view TypeName() const override { return "*constraint.SyntaxError"; }
  int Offset;
  std::string Err;
};

// Limits on one expression, so that hostile lines cannot exhaust the stack: at most
// kMaxTags tags and kMaxDepth nested parentheses and negations.
inline constexpr int kMaxTags = 1000;
inline constexpr int kMaxDepth = 100;

// Whether line is a "//go:build" line: the prefix followed by white space or the end.
bool IsGoBuild(std::string_view line);
// Whether line is a "// +build" line: "//", optional blanks, "+build", then white space or
// the end.
bool IsPlusBuild(std::string_view line);
// Whether tag consists of letters, digits, "_" and "." only (and is not empty).
bool IsValidTag(std::string_view tag);

// Parses either kind of line (a trailing newline or carriage return is allowed). A line of
// neither kind is the error "not a build constraint".
Result<ExprPtr> Parse(std::string_view line);

// The "// +build" lines that say what x says: negations pushed down to the tags, one line
// per operand of the outermost &&, each an || of ","-joined tags (a single line when no
// line would hold an ||). An expression with no such form (an || inside an && inside an
// ||) is the error "too complex to convert to // +build lines".
Result<std::vector<std::string>> PlusBuildLines(const ExprPtr& x);

} // namespace golib::constraint
