// Globbing patterns: compilation into brace-free alternatives and matching.
#include "ada/name/volename_patterns.h"

namespace Volename::Patterns {

namespace {

// Compile turns a pattern text into a list of element sequences, and Match accepts a name as soon
// as one of them covers it from end to end. This bound is tested before a brace is multiplied out,
// so a refused product is never built: with 4096 alternatives, one more {a,b} would make 8192.
constexpr std::size_t Max_Alternatives = 4096;

bool In_Class(const std::string& set, char c) {
  const auto u = static_cast<unsigned char>(c);
  // SET holds bounds two by two, hence the step; both sides are compared as unsigned so that bytes
  // from 128 up keep their order where char is signed.
  for (std::size_t j = 0; j + 1 < set.size(); j += 2)
    if (static_cast<unsigned char>(set[j]) <= u && u <= static_cast<unsigned char>(set[j + 1]))
      return true;
  return false;
}

} // namespace

std::optional<Pattern> Pattern::Compile(std::string_view text) {
  Pattern pattern;
  // Elements are appended to the existing alternatives and braces multiply them, so an empty list
  // would stay empty. An empty text thus matches just the empty name.
  pattern.Alternatives.emplace_back();
  std::size_t j = 0;
  while (j < text.size()) {
    const char c = text[j];
    if (c == '{') {
      // The alternatives so far times each choice of the braces.
      const std::size_t close = text.find('}', j + 1);
      if (close == std::string_view::npos)
        return std::nullopt;
      std::vector<std::string_view> choices;
      std::size_t start = j + 1;
      // K runs up to the closing brace itself, so the last choice is stored like the others: {a,}
      // gives "a" and the empty text.
      for (std::size_t k = j + 1; k <= close; ++k) {
        if (k < close && (text[k] == '{' || text[k] == '['))
          return std::nullopt;
        if (k == close || text[k] == ',') {
          choices.push_back(text.substr(start, k - start));
          start = k + 1;
        }
      }
      if (pattern.Alternatives.size() * choices.size() > Max_Alternatives)
        return std::nullopt;
      std::vector<Alternative> expanded;
      for (const Alternative& before : pattern.Alternatives)
        for (std::string_view choice : choices) {
          Alternative a = before;
          for (char d : choice)
            a.push_back({Element::Literal, d, false, {}});
          expanded.push_back(std::move(a));
        }
      pattern.Alternatives = std::move(expanded);
      j = close + 1;
      continue;
    }
    Element element{Element::Literal, c, false, {}};
    if (c == '*') {
      element.Which = Element::Any_Text;
      ++j;
    } else if (c == '?') {
      element.Which = Element::Any_Char;
      ++j;
    } else if (c == '[') {
      element.Which = Element::Class;
      std::size_t k = j + 1;
      if (k < text.size() && (text[k] == '^' || text[k] == '!')) {
        element.Negated = true;
        ++k;
      }
      // A ']' first is a member.
      bool first = true;
      while (k < text.size() && (first || text[k] != ']')) {
        first = false;
        char low = text[k], high = low;
        // A '-' makes a range only with an upper bound after it; in [a-] it is an ordinary member,
        // stored as the pair "--".
        if (k + 2 < text.size() && text[k + 1] == '-' && text[k + 2] != ']') {
          high = text[k + 2];
          k += 3;
          if (static_cast<unsigned char>(high) < static_cast<unsigned char>(low))
            return std::nullopt;
        } else {
          ++k;
        }
        element.Set += low;
        element.Set += high;
      }
      if (k >= text.size() || element.Set.empty())
        return std::nullopt;
      j = k + 1;
    } else {
      ++j;
    }
    for (Alternative& a : pattern.Alternatives)
      a.push_back(element);
  }
  return pattern;
}

bool Pattern::Match(std::string_view name) const {
  for (const Alternative& a : Alternatives)
    if (Match_Alternative(a, name))
      return true;
  return false;
}

// The usual star matcher: on a mismatch, the last star takes one more character.
bool Pattern::Match_Alternative(const Alternative& alternative, std::string_view name) {
  std::size_t p = 0, n = 0;
  // STAR equal to the length means that no star has been met, so a mismatch is final.
  std::size_t star = alternative.size(), star_n = 0;
  while (n < name.size()) {
    if (p < alternative.size()) {
      const Element& e = alternative[p];
      if (e.Which == Element::Any_Text) {
        star = p++;
        star_n = n;
        continue;
      }
      const bool one = e.Which == Element::Any_Char ||
                       (e.Which == Element::Literal && e.Character == name[n]) ||
                       (e.Which == Element::Class && In_Class(e.Set, name[n]) != e.Negated);
      if (one) {
        ++p;
        ++n;
        continue;
      }
    }
    if (star == alternative.size())
      return false;
    // For *ab on "aab", the first try fails at the second 'a'; star_n goes to 1 and "ab" is
    // matched from there.
    p = star + 1;
    n = ++star_n;
  }
  // The name is used up; what is left of the alternative may only be stars, which accept the empty
  // text.
  while (p < alternative.size() && alternative[p].Which == Element::Any_Text)
    ++p;
  return p == alternative.size();
}

} // namespace Volename::Patterns
