// Lexical path operations and name matching.
#include "golib/path/path.h"
#include "golib/unicode/utf8/utf8.h"

namespace golib::path {

const error ErrBadPattern = errors::New("syntax error in pattern");

namespace {

// Whether p is already in the form Clean gives: no empty, "." or ".." element and no
// trailing slash (but for "/" itself). Most paths the go command joins are.
bool IsClean(std::string_view p) {
  if (p == "/")
    return true;
  size_t n = p.size();
  size_t start = p[0] == '/' ? 1 : 0;
  for (size_t i = start; i <= n; ++i) {
    if (i < n && p[i] != '/')
      continue;
    size_t len = i - start;
    if (len == 0 || (len == 1 && p[start] == '.') ||
        (len == 2 && p[start] == '.' && p[start + 1] == '.'))
      return false;
    start = i + 1;
  }
  return true;
}

} // namespace

std::string Clean(std::string_view p) {
  if (p.empty())
    return ".";
  if (IsClean(p))
    return std::string(p);
  bool rooted = p[0] == '/';
  std::string out;
  out.reserve(p.size());
  if (rooted)
    out += '/';
  // Where ".." may back up to: past the root, or past the leading ".." of a relative path.
  size_t dotdot = out.size();
  size_t n = p.size();
  for (size_t r = rooted ? 1 : 0; r < n;) {
    if (p[r] == '/') {
      ++r;
    } else if (p[r] == '.' && (r + 1 == n || p[r + 1] == '/')) {
      ++r;
    } else if (p[r] == '.' && p[r + 1] == '.' && (r + 2 == n || p[r + 2] == '/')) {
      r += 2;
      if (out.size() > dotdot) {
        size_t w = out.size() - 1;
        while (w > dotdot && out[w] != '/')
          --w;
        out.resize(w);
      } else if (!rooted) {
        if (!out.empty())
          out += '/';
        out += "..";
        dotdot = out.size();
      }
    } else {
      if ((rooted && out.size() != 1) || (!rooted && !out.empty()))
        out += '/';
      size_t end = p.find('/', r);
      if (end == std::string_view::npos)
        end = n;
      out.append(p, r, end - r);
      r = end;
    }
  }
  if (out.empty())
    return ".";
  return out;
}

std::string JoinList(std::span<const std::string_view> elems) {
  std::string joined;
  size_t size = 0;
  for (std::string_view e : elems)
    size += e.size() + 1;
  joined.reserve(size);
  bool any = false;
  for (std::string_view e : elems) {
    if (e.empty())
      continue;
    if (any)
      joined += '/';
    joined += e;
    any = true;
  }
  if (!any)
    return "";
  if (IsClean(joined))
    return joined;
  return Clean(joined);
}

std::pair<std::string, std::string> Split(std::string_view p) {
  size_t slash = p.rfind('/');
  size_t cut = slash == std::string_view::npos ? 0 : slash + 1;
  return {std::string(p.substr(0, cut)), std::string(p.substr(cut))};
}

std::string Base(std::string_view p) {
  if (p.empty())
    return ".";
  while (!p.empty() && p.back() == '/')
    p.remove_suffix(1);
  size_t slash = p.rfind('/');
  if (slash != std::string_view::npos)
    p.remove_prefix(slash + 1);
  if (p.empty())
    return "/";
  return std::string(p);
}

std::string Dir(std::string_view p) {
  size_t slash = p.rfind('/');
  return Clean(p.substr(0, slash == std::string_view::npos ? 0 : slash + 1));
}

std::string Ext(std::string_view p) {
  for (size_t i = p.size(); i > 0 && p[i - 1] != '/'; --i)
    if (p[i - 1] == '.')
      return std::string(p.substr(i - 1));
  return "";
}

bool IsAbs(std::string_view p) {
  return !p.empty() && p[0] == '/';
}

namespace {

struct Chunk {
  bool star;
  std::string_view text;
};

// The next chunk: any leading stars, then the pattern text up to the next unescaped star
// outside a class.
Chunk ScanChunk(std::string_view& pattern) {
  bool star = false;
  while (!pattern.empty() && pattern[0] == '*') {
    pattern.remove_prefix(1);
    star = true;
  }
  bool in_range = false;
  size_t i = 0;
  for (; i < pattern.size(); ++i) {
    char c = pattern[i];
    if (c == '\\') {
      if (i + 1 < pattern.size())
        ++i;
    } else if (c == '[') {
      in_range = true;
    } else if (c == ']') {
      in_range = false;
    } else if (c == '*' && !in_range) {
      break;
    }
  }
  Chunk chunk{star, pattern.substr(0, i)};
  pattern.remove_prefix(i);
  return chunk;
}

// One possibly escaped character of a class; a bad pattern when it is missing, a bare "-"
// or "]", or the class has no end after it.
bool GetEsc(std::string_view& chunk, rune& r) {
  if (chunk.empty() || chunk[0] == '-' || chunk[0] == ']')
    return false;
  if (chunk[0] == '\\') {
    chunk.remove_prefix(1);
    if (chunk.empty())
      return false;
  }
  utf8::Decoded d = utf8::DecodeRuneInString(chunk);
  if (d.r == utf8::RuneError && d.size == 1)
    return false;
  r = d.r;
  chunk.remove_prefix(static_cast<size_t>(d.size));
  return !chunk.empty();
}

enum class ChunkResult { NoMatch, Match, Bad };

// Matches chunk against the start of s; on a match *rest is what s has left. The whole
// chunk is read even after a mismatch, so that a malformed chunk is always reported.
ChunkResult MatchChunk(std::string_view chunk, std::string_view s, std::string_view* rest,
                       char separator) {
  bool failed = false;
  while (!chunk.empty()) {
    if (!failed && s.empty())
      failed = true;
    switch (chunk[0]) {
    case '[': {
      rune r = 0;
      if (!failed) {
        utf8::Decoded d = utf8::DecodeRuneInString(s);
        r = d.r;
        s.remove_prefix(static_cast<size_t>(d.size));
      }
      chunk.remove_prefix(1);
      bool negated = false;
      if (!chunk.empty() && chunk[0] == '^') {
        negated = true;
        chunk.remove_prefix(1);
      }
      bool matched = false;
      int ranges = 0;
      for (;;) {
        if (!chunk.empty() && chunk[0] == ']' && ranges > 0) {
          chunk.remove_prefix(1);
          break;
        }
        rune lo, hi;
        if (!GetEsc(chunk, lo))
          return ChunkResult::Bad;
        hi = lo;
        if (chunk[0] == '-') {
          chunk.remove_prefix(1);
          if (!GetEsc(chunk, hi))
            return ChunkResult::Bad;
        }
        if (lo <= r && r <= hi)
          matched = true;
        ++ranges;
      }
      if (matched == negated)
        failed = true;
      break;
    }
    case '?':
      if (!failed) {
        if (s[0] == separator)
          failed = true;
        utf8::Decoded d = utf8::DecodeRuneInString(s);
        s.remove_prefix(static_cast<size_t>(d.size));
      }
      chunk.remove_prefix(1);
      break;
    case '\\':
      chunk.remove_prefix(1);
      if (chunk.empty())
        return ChunkResult::Bad;
      [[fallthrough]];
    default:
      if (!failed) {
        if (chunk[0] != s[0])
          failed = true;
        s.remove_prefix(1);
      }
      chunk.remove_prefix(1);
      break;
    }
  }
  if (failed)
    return ChunkResult::NoMatch;
  *rest = s;
  return ChunkResult::Match;
}

// Whether the rest of a pattern is well-formed (matched against nothing).
bool RestIsValid(std::string_view pattern, char separator) {
  while (!pattern.empty()) {
    Chunk chunk = ScanChunk(pattern);
    std::string_view ignored;
    if (MatchChunk(chunk.text, "", &ignored, separator) == ChunkResult::Bad)
      return false;
  }
  return true;
}

} // namespace

namespace detail {

Result<bool> MatchWith(std::string_view pattern, std::string_view name, char separator) {
  while (!pattern.empty()) {
    Chunk chunk = ScanChunk(pattern);
    if (chunk.star && chunk.text.empty()) {
      // A trailing star matches the rest unless it holds a separator.
      return {name.find(separator) == std::string_view::npos, nullptr};
    }
    std::string_view rest;
    ChunkResult result = MatchChunk(chunk.text, name, &rest, separator);
    if (result == ChunkResult::Bad)
      return {false, ErrBadPattern};
    // A match of the whole chunk must use up the name when the pattern ends here.
    if (result == ChunkResult::Match && (rest.empty() || !pattern.empty())) {
      name = rest;
      continue;
    }
    bool found = false;
    if (chunk.star) {
      // Try the chunk after each skip of the star, never across a separator.
      for (size_t i = 0; i < name.size() && name[i] != separator; ++i) {
        ChunkResult r = MatchChunk(chunk.text, name.substr(i + 1), &rest, separator);
        if (r == ChunkResult::Bad)
          return {false, ErrBadPattern};
        if (r == ChunkResult::Match) {
          if (pattern.empty() && !rest.empty())
            continue;
          name = rest;
          found = true;
          break;
        }
      }
    }
    if (found)
      continue;
    return {false, RestIsValid(pattern, separator) ? nullptr : ErrBadPattern};
  }
  return {name.empty(), nullptr};
}

} // namespace detail

Result<bool> Match(std::string_view pattern, std::string_view name) {
  return detail::MatchWith(pattern, name, '/');
}

} // namespace golib::path
