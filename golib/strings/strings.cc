// String functions with Go's results.
#include "golib/strings/strings.h"
#include "golib/unicode/unicode.h"
#include "golib/unicode/utf8/utf8.h"

#include <cstring>

namespace golib::strings {
namespace {

// Implements the string functions over byte views, decoding UTF-8 only where runes matter. Loops
// over runes go through rune_at, which needs an index inside the string and takes ASCII bytes
// without calling the decoder, then step by the width it returns, so positions are byte offsets.
// Splitting funnels into gen_split, fields into FieldsFunc, trimming by rune into the two Func
// trimmers, and case mapping into map_case and Map. Cut and Trim results are views into the input
// and must not outlive it, while splitting, joining and replacing return new strings.
utf8::Decoded rune_at(std::string_view s, size_t i) {
  auto c = static_cast<unsigned char>(s[i]);
  if (c < 0x80)
    return {c, 1};
  return utf8::DecodeRuneInString(s.substr(i));
}

// Membership is tested by whole rune, so one byte of a multibyte character in the cutset cannot
// match alone.
bool in_cutset(std::string_view cutset, rune r) {
  return ContainsRune(cutset, r);
}

// Splits after each sep, keeping sep_save bytes of it, into at most n pieces.
std::vector<std::string> gen_split(std::string_view s, std::string_view sep, size_t sep_save,
                                   int n) {
  std::vector<std::string> out;
  // Zero asks for no pieces at all, while a negative n means no limit.
  if (n == 0)
    return out;
  // An empty s gives no pieces here, whereas with a nonempty separator it gives one empty piece.
  if (sep.empty()) {
    // One piece per rune (invalid bytes one each).
    for (size_t i = 0; i < s.size();) {
      // The last allowed piece takes the undivided rest: abc with n = 2 gives a and bc.
      if (n > 0 && static_cast<int>(out.size()) == n - 1) {
        out.emplace_back(s.substr(i));
        return out;
      }
      size_t w = rune_at(s, i).size;
      out.emplace_back(s.substr(i, w));
      i += w;
    }
    return out;
  }
  // Stops one piece short of n to leave room for the remainder. For a,b,c with n = 2 it cuts a
  // once, and b,c is added below.
  while (n < 0 || static_cast<int>(out.size()) < n - 1) {
    size_t m = s.find(sep);
    if (m == std::string_view::npos)
      break;
    // The piece keeps sep_save bytes of the separator, but the next line skips all of it, so no
    // separator byte reaches the following piece.
    out.emplace_back(s.substr(0, m + sep_save));
    s.remove_prefix(m + sep.size());
  }
  // Added even when empty, so a trailing separator yields a final empty piece.
  out.emplace_back(s);
  return out;
}

} // namespace

bool Contains(std::string_view s, std::string_view substr) {
  return s.find(substr) != std::string_view::npos;
}
bool ContainsRune(std::string_view s, rune r) {
  return IndexRune(s, r) >= 0;
}
bool ContainsAny(std::string_view s, std::string_view chars) {
  return IndexAny(s, chars) >= 0;
}
bool HasPrefix(std::string_view s, std::string_view prefix) {
  return s.starts_with(prefix);
}
bool HasSuffix(std::string_view s, std::string_view suffix) {
  return s.ends_with(suffix);
}

ptrdiff_t Index(std::string_view s, std::string_view substr) {
  size_t i = s.find(substr);
  return i == std::string_view::npos ? -1 : static_cast<ptrdiff_t>(i);
}
ptrdiff_t IndexByte(std::string_view s, char c) {
  size_t i = s.find(c);
  return i == std::string_view::npos ? -1 : static_cast<ptrdiff_t>(i);
}
ptrdiff_t IndexRune(std::string_view s, rune r) {
  // A byte below 0x80 never occurs inside a multibyte UTF-8 sequence, so a plain byte search is
  // exact.
  if (r >= 0 && r < utf8::RuneSelf)
    return IndexByte(s, static_cast<char>(r));
  for (size_t i = 0; i < s.size();) {
    utf8::Decoded d = rune_at(s, i);
    // Searching for RuneError also stops at an undecodable byte, because the decoder reports such
    // a byte as that rune.
    if (d.r == r && (r != utf8::RuneError || d.size > 0))
      return static_cast<ptrdiff_t>(i);
    i += d.size;
  }
  return -1;
}
// Tests each rune of s against chars, so the result is the earliest position in s, whatever the
// order of chars. Empty chars give -1.
ptrdiff_t IndexAny(std::string_view s, std::string_view chars) {
  for (size_t i = 0; i < s.size();) {
    utf8::Decoded d = rune_at(s, i);
    if (IndexRune(chars, d.r) >= 0)
      return static_cast<ptrdiff_t>(i);
    i += d.size;
  }
  return -1;
}
ptrdiff_t IndexFunc(std::string_view s, const std::function<bool(rune)>& f) {
  for (size_t i = 0; i < s.size();) {
    utf8::Decoded d = rune_at(s, i);
    if (f(d.r))
      return static_cast<ptrdiff_t>(i);
    i += d.size;
  }
  return -1;
}
// An empty substr is found at the end, giving s.size(), whereas Index gives 0.
ptrdiff_t LastIndex(std::string_view s, std::string_view substr) {
  size_t i = s.rfind(substr);
  return i == std::string_view::npos ? -1 : static_cast<ptrdiff_t>(i);
}
ptrdiff_t LastIndexByte(std::string_view s, char c) {
  size_t i = s.rfind(c);
  return i == std::string_view::npos ? -1 : static_cast<ptrdiff_t>(i);
}
// Scans forward and keeps overwriting the match, so it reads all of s even when a match comes
// early.
ptrdiff_t LastIndexAny(std::string_view s, std::string_view chars) {
  ptrdiff_t last = -1;
  for (size_t i = 0; i < s.size();) {
    utf8::Decoded d = rune_at(s, i);
    if (IndexRune(chars, d.r) >= 0)
      last = static_cast<ptrdiff_t>(i);
    i += d.size;
  }
  return last;
}

size_t Count(std::string_view s, std::string_view substr) {
  // An empty substr matches before each rune and at the end: five gives 4 + 1 = 5.
  if (substr.empty())
    return utf8::RuneCountInString(s) + 1;
  size_t n = 0;
  // Resuming after the whole match makes the count non-overlapping: aa occurs once in aaa.
  for (size_t i = s.find(substr); i != std::string_view::npos;
       i = s.find(substr, i + substr.size()))
    ++n;
  return n;
}

std::vector<std::string> Split(std::string_view s, std::string_view sep) {
  return gen_split(s, sep, 0, -1);
}
std::vector<std::string> SplitN(std::string_view s, std::string_view sep, int n) {
  return gen_split(s, sep, 0, n);
}
std::vector<std::string> SplitAfter(std::string_view s, std::string_view sep) {
  return gen_split(s, sep, sep.size(), -1);
}

std::vector<std::string> FieldsFunc(std::string_view s, const std::function<bool(rune)>& f) {
  std::vector<std::string> out;
  // Holds the byte offset of the open field, or -1 between fields. With comma as separator, a,,b
  // opens at 0, closes at 1, ignores the second comma and opens again at 3, so no empty field
  // appears.
  ptrdiff_t start = -1;
  for (size_t i = 0; i < s.size();) {
    utf8::Decoded d = rune_at(s, i);
    if (f(d.r)) {
      if (start >= 0) {
        out.emplace_back(s.substr(static_cast<size_t>(start), i - static_cast<size_t>(start)));
        start = -1;
      }
    } else if (start < 0) {
      start = static_cast<ptrdiff_t>(i);
    }
    i += d.size;
  }
  // A field that runs to the end of s meets no separator to close it.
  if (start >= 0)
    out.emplace_back(s.substr(static_cast<size_t>(start)));
  return out;
}

std::vector<std::string> Fields(std::string_view s) {
  return FieldsFunc(s, unicode::IsSpace);
}

std::string Join(const std::vector<std::string>& elems, std::string_view sep) {
  std::string out;
  size_t n = 0;
  // Counts one separator too many, which only makes the reservation slightly larger than needed.
  for (const auto& e : elems)
    n += e.size() + sep.size();
  out.reserve(n);
  for (size_t i = 0; i < elems.size(); ++i) {
    if (i)
      out.append(sep);
    out.append(elems[i]);
  }
  return out;
}

// Splits at the first occurrence only. Without a match, before is all of s; an empty sep matches
// at 0, leaving before empty and after equal to s.
CutResult Cut(std::string_view s, std::string_view sep) {
  size_t i = s.find(sep);
  if (i == std::string_view::npos)
    return {s, {}, false};
  return {s.substr(0, i), s.substr(i + sep.size()), true};
}
// The flag tells a removed prefix from an untouched s; an empty prefix counts as removed.
std::pair<std::string_view, bool> CutPrefix(std::string_view s, std::string_view prefix) {
  if (!s.starts_with(prefix))
    return {s, false};
  return {s.substr(prefix.size()), true};
}
std::pair<std::string_view, bool> CutSuffix(std::string_view s, std::string_view suffix) {
  if (!s.ends_with(suffix))
    return {s, false};
  return {s.substr(0, s.size() - suffix.size()), true};
}

std::string_view TrimLeftFunc(std::string_view s, const std::function<bool(rune)>& f) {
  size_t i = 0;
  while (i < s.size()) {
    utf8::Decoded d = rune_at(s, i);
    if (!f(d.r))
      break;
    i += d.size;
  }
  // If every rune matched, i equals s.size(), which substr accepts and answers with an empty view.
  return s.substr(i);
}
std::string_view TrimRightFunc(std::string_view s, const std::function<bool(rune)>& f) {
  while (!s.empty()) {
    // Decoding backwards finds the whole last rune, so a multibyte character is never cut in half.
    utf8::Decoded d = utf8::DecodeLastRuneInString(s);
    if (!f(d.r))
      break;
    s.remove_suffix(d.size);
  }
  return s;
}
std::string_view TrimFunc(std::string_view s, const std::function<bool(rune)>& f) {
  return TrimRightFunc(TrimLeftFunc(s, f), f);
}
std::string_view TrimSpace(std::string_view s) {
  size_t b = 0, e = s.size();
  // ASCII first, as most input is.
  while (b < e && static_cast<unsigned char>(s[b]) < 0x80 &&
         unicode::IsSpace(static_cast<unsigned char>(s[b])))
    ++b;
  // The e > b bound stops the scan when s is all white space and the first loop has consumed it.
  while (e > b && static_cast<unsigned char>(s[e - 1]) < 0x80 &&
         unicode::IsSpace(static_cast<unsigned char>(s[e - 1])))
    --e;
  // Catches white space the ASCII loops stopped at, and any ASCII space behind it. In a, space,
  // U+00A0, newline, the loop drops only the newline; this call drops U+00A0 and then the space.
  return TrimFunc(s.substr(b, e - b), unicode::IsSpace);
}
// The cutset is a set of runes, not a prefix: runes are removed in any order and number until one
// is outside it.
std::string_view TrimLeft(std::string_view s, std::string_view cutset) {
  return TrimLeftFunc(s, [&](rune r) { return in_cutset(cutset, r); });
}
std::string_view TrimRight(std::string_view s, std::string_view cutset) {
  return TrimRightFunc(s, [&](rune r) { return in_cutset(cutset, r); });
}
std::string_view Trim(std::string_view s, std::string_view cutset) {
  return TrimRight(TrimLeft(s, cutset), cutset);
}
// Removes the prefix at most once, unlike TrimLeft.
std::string_view TrimPrefix(std::string_view s, std::string_view prefix) {
  return CutPrefix(s, prefix).first;
}
std::string_view TrimSuffix(std::string_view s, std::string_view suffix) {
  return CutSuffix(s, suffix).first;
}

std::string Map(const std::function<rune(rune)>& mapping, std::string_view s) {
  std::string out;
  // Only a first guess, since a mapped rune may need more bytes than the one it replaces.
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    utf8::Decoded d = rune_at(s, i);
    rune r = mapping(d.r);
    if (r >= 0)
      utf8::AppendRune(out, r);
    i += d.size;
  }
  return out;
}

namespace {
// Pure ASCII input is shifted in place by delta, so A (65) plus 32 becomes a (97). A single byte
// from 0x80 up sends the whole string through Map with f. Both routes must agree on ASCII letters.
std::string map_case(std::string_view s, rune (*f)(rune), char lo, char hi, int delta) {
  bool ascii = true;
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) {
      ascii = false;
      break;
    }
  if (ascii) {
    std::string out(s);
    for (char& c : out)
      if (c >= lo && c <= hi)
        c = static_cast<char>(c + delta);
    return out;
  }
  return Map(f, s);
}
} // namespace

std::string ToLower(std::string_view s) {
  return map_case(s, unicode::ToLower, 'A', 'Z', 32);
}
std::string ToUpper(std::string_view s) {
  return map_case(s, unicode::ToUpper, 'a', 'z', -32);
}

std::string Title(std::string_view s) {
  // Starting with a space makes the first letter of s count as the start of a word.
  rune prev = ' ';
  return Map(
      [&](rune r) {
        bool sep = !(unicode::IsLetter(prev) || unicode::IsDigit(prev) || prev == '_');
        // Keeps the unmapped rune for the next call, which relies on Map visiting runes in string
        // order. Any rune but a letter, digit or underscore starts a new word, so x-y becomes X-Y.
        prev = r;
        return sep ? unicode::ToTitle(r) : r;
      },
      s);
}

bool EqualFold(std::string_view s, std::string_view t) {
  // Each string has its own index because equal runes under folding can differ in width: k is one
  // byte, U+212A three.
  size_t i = 0, j = 0;
  while (i < s.size() && j < t.size()) {
    utf8::Decoded a = rune_at(s, i), b = rune_at(t, j);
    i += a.size;
    j += b.size;
    if (a.r == b.r)
      continue;
    if (a.r < 0x80 && b.r < 0x80) {
      // Two ASCII letters fold together only as upper and lower case of each other.
      auto lower = [](rune c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
      if (lower(a.r) != lower(b.r))
        return false;
      continue;
    }
    // SimpleFold steps to the next larger rune of the same folding set and wraps to the smallest.
    // Ordering the pair lets the walk stop once r passes y or returns to x. For k and U+212A, the
    // first step from k already lands on y.
    rune x = a.r < b.r ? a.r : b.r, y = a.r < b.r ? b.r : a.r;
    // Walk x's folding orbit looking for y.
    rune r = unicode::SimpleFold(x);
    while (r != x && r < y)
      r = unicode::SimpleFold(r);
    if (r != y)
      return false;
  }
  // Both strings must be used up, or a would equal ab.
  return i == s.size() && j == t.size();
}

std::string Repeat(std::string_view s, size_t count) {
  std::string out;
  out.reserve(s.size() * count);
  for (size_t i = 0; i < count; ++i)
    out.append(s);
  return out;
}

std::string Replace(std::string_view s, std::string_view old_s, std::string_view new_s, int n) {
  if (old_s == new_s || n == 0)
    return std::string(s);
  std::string out;
  size_t start = 0;
  int done = 0;
  if (old_s.empty()) {
    // Inserts before every rune and at the end.
    for (size_t i = 0; i <= s.size() && (n < 0 || done < n);) {
      out.append(new_s);
      ++done;
      // After the insertion at the end no rune is left to decode, so the loop must leave before
      // rune_at.
      if (i == s.size()) {
        start = i;
        break;
      }
      size_t w = rune_at(s, i).size;
      out.append(s.substr(i, w));
      i += w;
      // Marks how much of s is copied, so the tail is added exactly once when n stops the loop: ab
      // with a dash and n = 1 gives -ab.
      start = i;
    }
    out.append(s.substr(start));
    return out;
  }
  while (n < 0 || done < n) {
    size_t m = s.find(old_s, start);
    if (m == std::string_view::npos)
      break;
    out.append(s.substr(start, m - start));
    out.append(new_s);
    // The search goes on in s after the match, so inserted text is never searched again.
    start = m + old_s.size();
    ++done;
  }
  out.append(s.substr(start));
  return out;
}

std::string ReplaceAll(std::string_view s, std::string_view old_s, std::string_view new_s) {
  return Replace(s, old_s, new_s, -1);
}

int Compare(std::string_view a, std::string_view b) {
  // compare promises only a sign, so the result is narrowed to -1, 0 or 1. Bytes compare as
  // unsigned values.
  int c = a.compare(b);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

std::string Replacer::Replace(std::string_view s) const {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    bool matched = false;
    for (const auto& [from, to] : pairs_) {
      // The first matching pair wins, even if a later one is longer. Empty from strings are
      // skipped because they would match without advancing i. Output is not rescanned: with a to b
      // and b to c, ab becomes bc.
      if (!from.empty() && s.substr(i).starts_with(from)) {
        out.append(to);
        i += from.size();
        matched = true;
        break;
      }
    }
    if (!matched)
      out.push_back(s[i++]);
  }
  return out;
}

} // namespace golib::strings
