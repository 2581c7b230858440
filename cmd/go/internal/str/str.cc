#include "cmd/go/internal/str/str.h"

#include "golib/strconv/strconv.h"
#include "golib/unicode/unicode.h"
#include "golib/unicode/utf8/utf8.h"

#include <algorithm>
#include <unordered_map>

namespace str {

bool Contains(const std::vector<std::string>& list, std::string_view s) {
  return std::find(list.begin(), list.end(), s) != list.end();
}

bool HasPathPrefix(std::string_view s, std::string_view prefix) {
  if (s.size() == prefix.size())
    return s == prefix;
  if (prefix.empty())
    return true;
  if (s.size() > prefix.size()) {
    if (prefix.back() == '/' || s[prefix.size()] == '/')
      return s.substr(0, prefix.size()) == prefix;
  }
  return false;
}

// Volume names are always empty here, so file paths follow the slash rule.
bool HasFilePathPrefix(std::string_view s, std::string_view prefix) {
  return HasPathPrefix(s, prefix);
}

std::string TrimFilePathPrefix(std::string_view s, std::string_view prefix) {
  if (!HasFilePathPrefix(s, prefix))
    return std::string(s);
  std::string_view rest = s.substr(prefix.size());
  if (!rest.empty() && rest.front() == '/' && (prefix.empty() || prefix.back() != '/'))
    rest.remove_prefix(1);
  return std::string(rest);
}

namespace {

// Whether s is its own fold: ASCII with no upper-case letter.
bool isFolded(std::string_view s) {
  for (char c : s) {
    auto b = static_cast<unsigned char>(c);
    if (b >= 0x80 || (b >= 'A' && b <= 'Z'))
      return false;
  }
  return true;
}

} // namespace

std::string ToFold(std::string_view s) {
  if (isFolded(s))
    return std::string(s);
  std::string out;
  out.reserve(s.size());
  while (!s.empty()) {
    auto d = golib::utf8::DecodeRuneInString(s);
    s.remove_prefix(static_cast<size_t>(std::max(d.size, 1)));
    golib::rune r = d.r;
    // Walk the orbit until it wraps: the value where it wraps is its smallest member.
    for (;;) {
      golib::rune next = golib::unicode::SimpleFold(r);
      if (next <= r) {
        r = next;
        break;
      }
      r = next;
    }
    if (r >= 'A' && r <= 'Z')
      r += 'a' - 'A';
    golib::utf8::AppendRune(out, r);
  }
  return out;
}

std::pair<std::string, std::string> FoldDup(const std::vector<std::string>& list) {
  // Folds are views: of the name itself when it is its own fold (file names mostly are), else
  // of its fold kept in folds (whose room is made once, so that the views stay). Sorted, they
  // show at once whether any two are the same; only then is the list walked in order for the
  // first name that repeats an earlier fold.
  std::vector<std::string> folds;
  std::vector<std::string_view> sorted;
  sorted.reserve(list.size());
  for (const std::string& s : list) {
    if (isFolded(s)) {
      sorted.push_back(s);
      continue;
    }
    if (folds.empty())
      folds.reserve(list.size());
    sorted.push_back(folds.emplace_back(ToFold(s)));
  }
  std::sort(sorted.begin(), sorted.end());
  if (std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end())
    return {};
  std::unordered_map<std::string, const std::string*> seen;
  for (const std::string& s : list) {
    auto [it, fresh] = seen.emplace(ToFold(s), &s);
    if (!fresh) {
      const std::string& t = *it->second;
      return t > s ? std::pair(s, t) : std::pair(t, s);
    }
  }
  return {};
}

void Uniq(std::vector<std::string>* list) {
  if (list->size() <= 1)
    return;
  list->erase(std::unique(list->begin(), list->end()), list->end());
}

std::string Printable(std::string_view s) {
  if (!golib::utf8::ValidString(s))
    return golib::strconv::Quote(s);
  for (std::string_view rest = s; !rest.empty();) {
    auto d = golib::utf8::DecodeRuneInString(rest);
    if (!golib::unicode::IsPrint(d.r))
      return golib::strconv::Quote(s);
    rest.remove_prefix(static_cast<size_t>(d.size));
  }
  return std::string(s);
}

} // namespace str
