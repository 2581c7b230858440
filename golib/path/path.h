// Go's path: slash-separated paths taken lexically (Clean, Join, Split, Base, Dir, Ext,
// IsAbs) and shell-style name matching (Match). path/filepath builds the file-system forms
// on these; on this system the separator is "/" for both.
#pragma once

#include "golib/errors/errors.h"

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace golib::path {

// "syntax error in pattern".
extern const error ErrBadPattern;

// The shortest equivalent path: one slash between elements, no "." elements, ".." only
// where it cannot be taken back (leading, in a relative path); "" becomes ".", "/.." "/".
std::string Clean(std::string_view p);
// Joins the non-empty elements with "/" and cleans the result; "" when all are empty.
std::string JoinList(std::span<const std::string_view> elems);
inline std::string Join(std::initializer_list<std::string_view> elems) {
  return JoinList(std::span<const std::string_view>(elems.begin(), elems.size()));
}
template <typename... T> std::string Join(const T&... elems) {
  return Join({std::string_view(elems)...});
}
// Splits after the last slash: dir keeps its slash, dir + file == p.
std::pair<std::string, std::string> Split(std::string_view p);
// The last element, trailing slashes removed; "." for "", "/" for slashes only.
std::string Base(std::string_view p);
// All but the last element, cleaned.
std::string Dir(std::string_view p);
// The suffix from the final dot of the last element, or "".
std::string Ext(std::string_view p);
bool IsAbs(std::string_view p);

// Whether name matches the shell pattern: "*" any run of non-slash characters, "?" one
// non-slash character, "[...]" a class (ranges "a-z", negated by a leading "^"), "\\c" c
// itself. A malformed pattern gives ErrBadPattern even where the name already failed.
Result<bool> Match(std::string_view pattern, std::string_view name);

namespace detail {
// Match with the separator that "*", "?" and classes never match.
Result<bool> MatchWith(std::string_view pattern, std::string_view name, char separator);
} // namespace detail

} // namespace golib::path
