// String lists and path prefixes, and the case folding that finds import paths differing
// only in case.
#pragma once

#include "golib/fmt/fmt.h"
#include "golib/runtime/panic.h"

#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace str {

// Whether s is an element of list.
bool Contains(const std::vector<std::string>& list, std::string_view s);

// Whether the slash-separated path s lies under prefix (or equals it).
bool HasPathPrefix(std::string_view s, std::string_view prefix);
// The same for file-system paths.
bool HasFilePathPrefix(std::string_view s, std::string_view prefix);
// s without prefix and the separator after it; s itself when it does not have the prefix.
std::string TrimFilePathPrefix(std::string_view s, std::string_view prefix);

// s with every character replaced by the smallest member of its simple case-folding orbit,
// ASCII letters lowered: two strings are equal under simple folding exactly when their
// folded forms are.
std::string ToFold(std::string_view s);
// The first two strings of list that are equal under folding, the smaller first; two
// empty strings when there is no such pair.
std::pair<std::string, std::string> FoldDup(const std::vector<std::string>& list);
// Removes consecutive duplicates in place.
void Uniq(std::vector<std::string>* list);

// Text from outside (a server's answer) as a message repeats it: as it is when it is valid
// UTF-8 of printable characters only, else quoted with Go's escapes, so that no control
// sequence reaches the terminal.
std::string Printable(std::string_view s);

namespace detail {
inline void append(std::vector<std::string>& out, std::string_view s) {
  out.emplace_back(s);
}
inline void append(std::vector<std::string>& out, const char* s) {
  out.emplace_back(s);
}
inline void append(std::vector<std::string>& out, const std::string& s) {
  out.push_back(s);
}
inline void append(std::vector<std::string>& out, const std::vector<std::string>& l) {
  out.insert(out.end(), l.begin(), l.end());
}
template <typename T> void append(std::vector<std::string>&, const T& v) {
  golib::runtime::Panic("stringList: invalid argument of type " + golib::fmt::Sprintf("%T", v));
}
} // namespace detail

// Flattens arguments that are each a string or a list of strings; any other argument
// panics.
template <typename... Args> std::vector<std::string> StringList(const Args&... args) {
  std::vector<std::string> out;
  (detail::append(out, args), ...);
  return out;
}

} // namespace str
