// Go's strings over std::string_view: searching, splitting, joining, trimming, case and
// replacement with Go's results (Split of "" gives one empty field, Fields splits on
// Unicode white space, ToUpper and ToLower map by Unicode's simple case mappings).
#pragma once

#include "golib/builtin.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace golib::strings {

using std::ptrdiff_t;

bool Contains(std::string_view s, std::string_view substr);
bool ContainsRune(std::string_view s, rune r);
bool ContainsAny(std::string_view s, std::string_view chars);
bool HasPrefix(std::string_view s, std::string_view prefix);
bool HasSuffix(std::string_view s, std::string_view suffix);
// Byte offsets, -1 when absent.
ptrdiff_t Index(std::string_view s, std::string_view substr);
ptrdiff_t IndexByte(std::string_view s, char c);
ptrdiff_t IndexRune(std::string_view s, rune r);
ptrdiff_t IndexAny(std::string_view s, std::string_view chars);
ptrdiff_t IndexFunc(std::string_view s, const std::function<bool(rune)>& f);
ptrdiff_t LastIndex(std::string_view s, std::string_view substr);
ptrdiff_t LastIndexByte(std::string_view s, char c);
ptrdiff_t LastIndexAny(std::string_view s, std::string_view chars);
size_t Count(std::string_view s, std::string_view substr);

std::vector<std::string> Split(std::string_view s, std::string_view sep);
std::vector<std::string> SplitN(std::string_view s, std::string_view sep, int n);
std::vector<std::string> SplitAfter(std::string_view s, std::string_view sep);
std::vector<std::string> Fields(std::string_view s);
std::vector<std::string> FieldsFunc(std::string_view s, const std::function<bool(rune)>& f);
std::string Join(const std::vector<std::string>& elems, std::string_view sep);

struct CutResult {
  std::string_view before, after;
  bool found;
};
CutResult Cut(std::string_view s, std::string_view sep);
std::pair<std::string_view, bool> CutPrefix(std::string_view s, std::string_view prefix);
std::pair<std::string_view, bool> CutSuffix(std::string_view s, std::string_view suffix);

std::string_view TrimSpace(std::string_view s);
std::string_view Trim(std::string_view s, std::string_view cutset);
std::string_view TrimLeft(std::string_view s, std::string_view cutset);
std::string_view TrimRight(std::string_view s, std::string_view cutset);
std::string_view TrimPrefix(std::string_view s, std::string_view prefix);
std::string_view TrimSuffix(std::string_view s, std::string_view suffix);
std::string_view TrimFunc(std::string_view s, const std::function<bool(rune)>& f);
std::string_view TrimLeftFunc(std::string_view s, const std::function<bool(rune)>& f);
std::string_view TrimRightFunc(std::string_view s, const std::function<bool(rune)>& f);

std::string ToLower(std::string_view s);
std::string ToUpper(std::string_view s);
std::string Title(std::string_view s);
bool EqualFold(std::string_view s, std::string_view t);
std::string Repeat(std::string_view s, size_t count);
// Replaces the first n non-overlapping instances (all when n < 0).
std::string Replace(std::string_view s, std::string_view old_s, std::string_view new_s, int n);
std::string ReplaceAll(std::string_view s, std::string_view old_s, std::string_view new_s);
// Maps every rune; a negative result drops it.
std::string Map(const std::function<rune(rune)>& mapping, std::string_view s);
int Compare(std::string_view a, std::string_view b);

// Replaces pairs of old and new strings, trying the pairs in order at each position.
class Replacer {
public:
  explicit Replacer(std::vector<std::pair<std::string, std::string>> pairs)
      : pairs_(std::move(pairs)) {}
  std::string Replace(std::string_view s) const;

private:
  std::vector<std::pair<std::string, std::string>> pairs_;
};

} // namespace golib::strings
