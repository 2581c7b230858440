// Unit Volename.Patterns: the naming, excluded and foreign patterns of the naming tool, in
// globbing form, letter case significant, matched against a whole file name:
//
//   *        any text, the empty text included
//   ?        any one character
//   [abc]    one of the characters listed; ranges such as a-z; ^ or ! first negates
//   {a,b}    one of the alternatives (not nested)
//
// Every other character stands for itself. A pattern is compiled once, into the list of its
// alternatives without braces, each matched in time proportional to the product of the
// lengths; a pattern with more than 4096 alternatives is refused.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Volename::Patterns {

class Pattern {
public:
  // Empty when TEXT is not a valid pattern (an unclosed bracket or brace, an empty class, a
  // nested brace, too many alternatives).
  static std::optional<Pattern> Compile(std::string_view text);

  bool Match(std::string_view name) const;

private:
  // One element of an alternative: a literal character, '?', '*', or a class.
  struct Element {
    enum Kind : unsigned char { Literal, Any_Char, Any_Text, Class } Which;
    char Character = 0;
    bool Negated = false;
    std::string Set; // pairs of bounds: "aa" is 'a', "az" is a-z
  };
  using Alternative = std::vector<Element>;
  static bool Match_Alternative(const Alternative& alternative, std::string_view name);

  std::vector<Alternative> Alternatives;
};

} // namespace Volename::Patterns
