// Go's regexp over RE2: the same syntax (Perl classes, "(?P<name>...)", "(?m)", "(?s)", lazy
// repeats) and the same guarantee of linear-time matching. Positions are byte offsets; a
// group that did not take part in a match is "" in string results and -1 in index results.
//
//   auto [re, err] = regexp::Compile(`(?P<root>[a-z.]+)\.git$`);
//   re->FindStringSubmatch("example.com/x.git");   // {"example.com/x.git", "example.com/x"}
//   re->MatchWhole("-Ifoo");                       // the whole text matches
#pragma once

#include "golib/errors/errors.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace re2 {
class RE2;
}

namespace golib::regexp {

// *syntax.Error: "error parsing regexp: CODE: `ARG`".
class SyntaxError final : public ErrorValue {
public:
  SyntaxError(std::string code, std::string expr) : Code(std::move(code)), Expr(std::move(expr)) {}
  std::string Error() const override {
    return "error parsing regexp: " + Code + ": `" + Expr + "`";
  }
  std::string_view TypeName() const override { return "*syntax.Error"; }

  std::string Code;
  std::string Expr;
};

class Regexp {
public:
  ~Regexp();
  Regexp(const Regexp&) = delete;
  Regexp& operator=(const Regexp&) = delete;

  // The source text.
  const std::string& String() const { return expr_; }
  int NumSubexp() const { return num_subexp_; }
  // Group names by index; "" for the whole match and for unnamed groups.
  const std::vector<std::string>& SubexpNames() const { return names_; }
  // The index of the first group with that name, or -1.
  int SubexpIndex(std::string_view name) const;

  // Whether the text holds a match.
  bool MatchString(std::string_view s) const;
  // Whether the whole text matches (the pattern anchored at both ends).
  bool MatchWhole(std::string_view s) const;
  // The leftmost match, "" when none (see FindStringIndex to tell the two apart).
  std::string FindString(std::string_view s) const;
  // {start, end} of the leftmost match, empty when none.
  std::vector<int> FindStringIndex(std::string_view s) const;
  // The leftmost match and its groups; empty when none.
  std::vector<std::string> FindStringSubmatch(std::string_view s) const;
  std::vector<int> FindStringSubmatchIndex(std::string_view s) const;
  // Successive non-overlapping matches, at most n of them (all when n < 0); an empty match
  // right after a match is not counted.
  std::vector<std::string> FindAllString(std::string_view s, int n) const;
  std::vector<std::vector<std::string>> FindAllStringSubmatch(std::string_view s, int n) const;
  std::vector<std::vector<int>> FindAllStringSubmatchIndex(std::string_view s, int n) const;
  // Replaces every match by repl, in which "$1", "${1}", "$name" and "${name}" stand for
  // groups and "$$" for "$".
  std::string ReplaceAllString(std::string_view src, std::string_view repl) const;
  std::string ReplaceAllLiteralString(std::string_view src, std::string_view repl) const;
  // Appends template with the groups of a match (as FindStringSubmatchIndex gives them).
  std::string ExpandString(std::string dst, std::string_view tmpl, std::string_view src,
                           const std::vector<int>& match) const;
  // Splits around matches: at most n pieces (all when n < 0, none when n is 0).
  std::vector<std::string> Split(std::string_view s, int n) const;

private:
  friend Result<std::shared_ptr<Regexp>> Compile(std::string_view expr);
  Regexp() = default;
  // The match at or after pos with all groups; empty when none.
  std::vector<int> Exec(std::string_view s, size_t pos, int ngroups) const;
  template <typename F> void EachMatch(std::string_view s, int n, F deliver) const;
  template <typename F> std::string Replace(std::string_view src, int ngroups, F append) const;

  std::string expr_;
  std::unique_ptr<re2::RE2> re_;
  std::unique_ptr<re2::RE2> whole_;
  int num_subexp_ = 0;
  std::vector<std::string> names_;
};

// Compiles a pattern; the error is a *syntax.Error.
Result<std::shared_ptr<Regexp>> Compile(std::string_view expr);
// Compiles a pattern known to be valid; panics "regexp: Compile(`EXPR`): ERR" otherwise.
std::shared_ptr<Regexp> MustCompile(std::string_view expr);
// Compiles and searches once.
Result<bool> MatchString(std::string_view pattern, std::string_view s);
// The pattern that matches s literally.
std::string QuoteMeta(std::string_view s);

} // namespace golib::regexp
