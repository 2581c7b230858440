// Regular expressions through RE2, with Go's rules for successive matches and replacement
// templates on top.
#include "golib/regexp/regexp.h"

#include "golib/runtime/panic.h"
#include "golib/unicode/utf8/utf8.h"

#include <re2/re2.h>

namespace golib::regexp {

namespace {

// Go's texts for the parse errors.
const char* CodeText(int code) {
  // A code not named here, including one a different RE2 release might add, falls to the default
  // text, so CodeText returns a usable string whatever the code.
  switch (code) {
  case re2::RE2::ErrorBadEscape:
    return "invalid escape sequence";
  case re2::RE2::ErrorBadCharClass:
    return "invalid character class";
  case re2::RE2::ErrorBadCharRange:
    return "invalid character class range";
  case re2::RE2::ErrorMissingBracket:
    return "missing closing ]";
  case re2::RE2::ErrorMissingParen:
    return "missing closing )";
  case re2::RE2::ErrorUnexpectedParen:
    return "unexpected )";
  case re2::RE2::ErrorTrailingBackslash:
    return "trailing backslash at end of expression";
  case re2::RE2::ErrorRepeatArgument:
    return "missing argument to repetition operator";
  case re2::RE2::ErrorRepeatSize:
    return "invalid repeat count";
  case re2::RE2::ErrorRepeatOp:
    return "invalid nested repetition operator";
  case re2::RE2::ErrorBadPerlOp:
    return "invalid or unsupported Perl syntax";
  case re2::RE2::ErrorBadUTF8:
    return "invalid UTF-8";
  case re2::RE2::ErrorBadNamedCapture:
    return "invalid named capture";
  case re2::RE2::ErrorPatternTooLarge:
    return "expression too large";
  default:
    return "internal error";
  }
}

// Logging is off because RE2 otherwise prints bad patterns itself, while Compile already reports
// them as an error. never_capture stays false because num_subexp_, names_ and the "$1" templates
// all depend on parentheses capturing.
re2::RE2::Options GoOptions() {
  re2::RE2::Options o;
  o.set_log_errors(false);
  o.set_encoding(re2::RE2::Options::EncodingUTF8);
  o.set_posix_syntax(false); // Perl classes, \b, non-greedy repeats, (?flags)
  o.set_longest_match(false);
  o.set_dot_nl(false);
  o.set_never_capture(false);
  return o;
}

// The text RE2 reads: never a null pointer, so empty groups are told from absent ones.
re2::StringPiece Piece(std::string_view s) {
  // Static, because the returned piece keeps this pointer after the call ends.
  static const char kEmpty[1] = {0};
  return re2::StringPiece(s.data() ? s.data() : kEmpty, s.size());
}

// At or past the end the width is 1, not 0, so that EachMatch and Replace step beyond s.size() and
// their loops finish.
int RuneWidth(std::string_view s, size_t pos) {
  if (pos >= s.size())
    return 1;
  return utf8::DecodeRuneInString(s.substr(pos)).size;
}

} // namespace

// Defined here, where re2::RE2 is a complete type, which the owning unique_ptr needs in order to
// delete it.
Regexp::~Regexp() = default;

Result<std::shared_ptr<Regexp>> Compile(std::string_view expr) {
  std::shared_ptr<Regexp> re(new Regexp);
  re->expr_ = std::string(expr);
  re->re_ = std::make_unique<re2::RE2>(Piece(expr), GoOptions());
  if (!re->re_->ok()) {
    // RE2 names the offending fragment when it can; if it gives none, the whole expression goes
    // into the error.
    std::string arg = re->re_->error_arg();
    return {nullptr, MakeError<SyntaxError>(CodeText(re->re_->error_code()),
                                            arg.empty() ? std::string(expr) : arg)};
  }
  // Entry 0 stands for the whole match, and it and unnamed groups keep an empty name:
  // "(a)(?P<x>b)" gives num_subexp_ 2 and names_ {"", "", "x"}.
  re->num_subexp_ = re->re_->NumberOfCapturingGroups();
  re->names_.assign(static_cast<size_t>(re->num_subexp_) + 1, "");
  // The reverse map holds a single index per name, so a second group sharing a name shows up as an
  // index that differs from the one stored.
  for (const auto& [index, name] : re->re_->CapturingGroupNames()) {
    // RE2 lets a name stand for two groups; Go's syntax does not.
    if (re->re_->NamedCapturingGroups().at(name) != index)
      return {nullptr, MakeError<SyntaxError>("invalid named capture", "(?P<" + name + ">")};
    re->names_[static_cast<size_t>(index)] = name;
  }
  return {re, nullptr};
}

// For patterns fixed in the program, where a bad one is a programming error: it panics with the
// text of Compile's error instead of returning it.
std::shared_ptr<Regexp> MustCompile(std::string_view expr) {
  auto [re, err] = Compile(expr);
  if (err)
    runtime::Panic("regexp: Compile(`" + std::string(expr) + "`): " + err.Error());
  return re;
}

// Compiles the pattern on each call; code that tests many strings should keep a Regexp instead.
Result<bool> MatchString(std::string_view pattern, std::string_view s) {
  auto [re, err] = Compile(pattern);
  if (err)
    return {false, err};
  return {re->MatchString(s), nullptr};
}

// Working byte by byte is right for UTF-8 too, since the bytes of a multi-byte rune are all above
// ASCII and cannot equal a special character. "a.b" becomes "a\.b".
std::string QuoteMeta(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (std::string_view("\\.+*?()|[]{}^$").find(c) != std::string_view::npos)
      out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

// An empty name is refused first because unnamed groups are stored as "" and would otherwise be
// found.
int Regexp::SubexpIndex(std::string_view name) const {
  if (name.empty())
    return -1;
  for (size_t i = 1; i < names_.size(); ++i)
    if (names_[i] == name)
      return static_cast<int>(i);
  return -1;
}

// Runs one search from pos and returns start/end pairs, whole match first, then ngroups groups; an
// empty vector means no match. Offsets count from the start of s, not from pos. The whole text is
// passed along with pos, rather than a substring, so that ^ and \b still see what comes before.
// "(a)|(b)" on "xb" with two groups gives {1, 2, -1, -1, 1, 2}.
std::vector<int> Regexp::Exec(std::string_view s, size_t pos, int ngroups) const {
  if (pos > s.size())
    return {};
  re2::StringPiece text = Piece(s);
  std::vector<re2::StringPiece> sub(static_cast<size_t>(ngroups) + 1);
  if (!re_->Match(text, pos, text.size(), re2::RE2::UNANCHORED, sub.data(),
                  static_cast<int>(sub.size())))
    return {};
  std::vector<int> out;
  out.reserve(sub.size() * 2);
  for (const re2::StringPiece& p : sub) {
    // A null pointer marks a group that took no part in the match; a group that matched empty text
    // has a real position.
    if (p.data() == nullptr) {
      out.push_back(-1);
      out.push_back(-1);
    } else {
      int start = static_cast<int>(p.data() - text.data());
      out.push_back(start);
      out.push_back(start + static_cast<int>(p.size()));
    }
  }
  return out;
}

// Asking for no submatches lets RE2 answer yes or no without working out where the match lies.
bool Regexp::MatchString(std::string_view s) const {
  return re_->Match(Piece(s), 0, s.size(), re2::RE2::UNANCHORED, nullptr, 0);
}

// The match must span all of s, trying other alternatives if needed: "a|ab" accepts "ab" here,
// although FindString would return just "a".
bool Regexp::MatchWhole(std::string_view s) const {
  return re_->Match(Piece(s), 0, s.size(), re2::RE2::ANCHOR_BOTH, nullptr, 0);
}

// No match and an empty match both give ""; FindStringIndex tells them apart.
std::string Regexp::FindString(std::string_view s) const {
  std::vector<int> m = Exec(s, 0, 0);
  return m.empty() ? "" : std::string(s.substr(m[0], m[1] - m[0]));
}

std::vector<int> Regexp::FindStringIndex(std::string_view s) const {
  return Exec(s, 0, 0);
}

std::vector<int> Regexp::FindStringSubmatchIndex(std::string_view s) const {
  return Exec(s, 0, num_subexp_);
}

namespace {
// A group that took no part becomes "", the same as one that matched empty text; the Index methods
// keep the difference as -1.
std::vector<std::string> Strings(std::string_view s, const std::vector<int>& m) {
  std::vector<std::string> out;
  for (size_t i = 0; i + 1 < m.size(); i += 2)
    out.push_back(m[i] < 0 ? "" : std::string(s.substr(m[i], m[i + 1] - m[i])));
  return out;
}
} // namespace

std::vector<std::string> Regexp::FindStringSubmatch(std::string_view s) const {
  std::vector<int> m = Exec(s, 0, num_subexp_);
  return m.empty() ? std::vector<std::string>() : Strings(s, m);
}

// Delivers up to n successive matches, all of them if n is negative. The limit is then size + 1,
// since an empty pattern can match before each byte and once at the end. "a*" on "baac" delivers
// {0,0}, {1,3} and {4,4}; the empty match at 3 is refused because it touches the previous one.
template <typename F> void Regexp::EachMatch(std::string_view s, int n, F deliver) const {
  if (n < 0)
    n = static_cast<int>(s.size()) + 1;
  int prev_end = -1;
  for (size_t pos = 0, count = 0; count < static_cast<size_t>(n) && pos <= s.size();) {
    std::vector<int> m = Exec(s, pos, num_subexp_);
    if (m.empty())
      break;
    bool accept = true;
    // Matches start at pos or later, so one ending at pos must be empty. Without the extra step
    // the same match would be found forever.
    if (m[1] == static_cast<int>(pos)) {
      // An empty match: not one right where the previous match ended; step one rune on.
      if (m[0] == prev_end)
        accept = false;
      pos += static_cast<size_t>(RuneWidth(s, pos));
    } else {
      pos = static_cast<size_t>(m[1]);
    }
    prev_end = m[1];
    if (accept) {
      deliver(m);
      // Refused matches do not use up the caller's limit.
      ++count;
    }
  }
}

std::vector<std::string> Regexp::FindAllString(std::string_view s, int n) const {
  std::vector<std::string> out;
  EachMatch(s, n, [&](const std::vector<int>& m) {
    out.push_back(std::string(s.substr(m[0], m[1] - m[0])));
  });
  return out;
}

std::vector<std::vector<std::string>> Regexp::FindAllStringSubmatch(std::string_view s,
                                                                    int n) const {
  std::vector<std::vector<std::string>> out;
  EachMatch(s, n, [&](const std::vector<int>& m) { out.push_back(Strings(s, m)); });
  return out;
}

std::vector<std::vector<int>> Regexp::FindAllStringSubmatchIndex(std::string_view s, int n) const {
  std::vector<std::vector<int>> out;
  EachMatch(s, n, [&](const std::vector<int>& m) { out.push_back(m); });
  return out;
}

// Copies the text between matches and lets append write each replacement. last_end never passes
// pos, so the copied ranges neither overlap nor run backwards. Replacing "a*" by "x" in "baac"
// gives "xbxcx".
template <typename F>
std::string Regexp::Replace(std::string_view src, int ngroups, F append) const {
  std::string out;
  int last_end = 0;
  for (size_t pos = 0; pos <= src.size();) {
    std::vector<int> m = Exec(src, pos, ngroups);
    if (m.empty())
      break;
    out.append(src.substr(last_end, m[0] - last_end));
    // An empty match right after the previous one is not replaced.
    if (m[1] > last_end || m[0] == 0)
      append(out, m);
    last_end = m[1];
    // The next search begins at the match end or one rune past pos, whichever is further, so every
    // pass advances. A rune stepped over is not lost: last_end stays at the match end, and the
    // next copy starts there.
    size_t width = static_cast<size_t>(RuneWidth(src, pos));
    if (pos + width > static_cast<size_t>(m[1]))
      pos += width;
    else if (pos + 1 > static_cast<size_t>(m[1]))
      ++pos;
    else
      pos = static_cast<size_t>(m[1]);
  }
  out.append(src.substr(static_cast<size_t>(last_end)));
  return out;
}

std::string Regexp::ReplaceAllString(std::string_view src, std::string_view repl) const {
  // Without a '$' the template cannot refer to a group, so finding just the whole match is enough.
  bool uses_groups = repl.find('$') != std::string_view::npos;
  return Replace(src, uses_groups ? num_subexp_ : 0,
                 [&](std::string& out, const std::vector<int>& m) {
                   // The buffer is moved in and handed back, so the text built so far is not
                   // copied for each match.
                   out = ExpandString(std::move(out), repl, src, m);
                 });
}

std::string Regexp::ReplaceAllLiteralString(std::string_view src, std::string_view repl) const {
  return Replace(src, 0, [&](std::string& out, const std::vector<int>&) { out.append(repl); });
}

std::string Regexp::ExpandString(std::string dst, std::string_view tmpl, std::string_view src,
                                 const std::vector<int>& match) const {
  // A group number beyond the match, or a group that took no part, adds nothing.
  auto group = [&](int i) {
    if (i >= 0 && static_cast<size_t>(2 * i + 1) < match.size() && match[2 * i] >= 0)
      dst.append(src.substr(match[2 * i], match[2 * i + 1] - match[2 * i]));
  };
  auto is_name = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  };
  while (!tmpl.empty()) {
    size_t dollar = tmpl.find('$');
    if (dollar == std::string_view::npos)
      break;
    dst.append(tmpl.substr(0, dollar));
    tmpl = tmpl.substr(dollar);
    if (tmpl.size() > 1 && tmpl[1] == '$') {
      dst.push_back('$');
      tmpl = tmpl.substr(2);
      continue;
    }
    // "$name" takes the longest run of name characters; "${name}" is braced.
    std::string_view name, rest;
    bool ok = false;
    if (tmpl.size() > 1 && tmpl[1] == '{') {
      size_t close = tmpl.find('}', 2);
      if (close != std::string_view::npos) {
        name = tmpl.substr(2, close - 2);
        rest = tmpl.substr(close + 1);
        ok = !name.empty();
        for (char c : name)
          ok = ok && is_name(c);
      }
    } else {
      // "$1x" therefore refers to a group named "1x"; group 1 followed by an x is written "${1}x".
      size_t i = 1;
      while (i < tmpl.size() && is_name(tmpl[i]))
        ++i;
      name = tmpl.substr(1, i - 1);
      rest = tmpl.substr(i);
      ok = !name.empty();
    }
    if (!ok) {
      // A malformed reference stays as written.
      dst.push_back('$');
      // Just the '$' is consumed and the rest is scanned again as plain text, so "${a-b}" comes
      // out unchanged.
      tmpl = tmpl.substr(1);
      continue;
    }
    tmpl = rest;
    bool number = true;
    int num = 0;
    for (char c : name) {
      // The cap keeps num well inside int: at most 100000 * 10 + 9. A longer run of digits is
      // looked up as a name instead.
      if (c < '0' || c > '9' || num > 100000) {
        number = false;
        break;
      }
      num = num * 10 + (c - '0');
    }
    if (number) {
      group(num);
    } else {
      // An unknown name adds nothing. Unnamed groups cannot be hit, as name is not empty here.
      for (size_t i = 0; i < names_.size(); ++i)
        if (names_[i] == name) {
          group(static_cast<int>(i));
          break;
        }
    }
  }
  dst.append(tmpl);
  return dst;
}

// A positive n gives at most n pieces, the last holding the unsplit rest: "a,b,c" by "," with n =
// 2 gives "a" and "b,c". A negative n gives all pieces, and 0 none.
std::vector<std::string> Regexp::Split(std::string_view s, int n) const {
  if (n == 0)
    return {};
  if (expr_.empty() && !s.empty()) {
    // Splitting by the empty pattern gives the runes.
    std::vector<std::string> out;
    size_t pos = 0;
    while (pos < s.size() && (n < 0 || static_cast<int>(out.size()) < n - 1)) {
      size_t w = static_cast<size_t>(RuneWidth(s, pos));
      out.push_back(std::string(s.substr(pos, w)));
      pos += w;
    }
    if (pos < s.size())
      out.push_back(std::string(s.substr(pos)));
    return out;
  }
  // n matches are enough: n pieces need n - 1 separators, plus one for an empty match at the
  // start, which yields no piece.
  std::vector<std::vector<int>> matches = FindAllStringSubmatchIndex(s, n);
  std::vector<std::string> out;
  size_t beg = 0, end = 0;
  for (const std::vector<int>& m : matches) {
    if (n > 0 && static_cast<int>(out.size()) == n - 1)
      break;
    end = static_cast<size_t>(m[0]);
    // An empty match at the very start would otherwise put an empty piece in front.
    if (m[1] != 0)
      out.push_back(std::string(s.substr(beg, end - beg)));
    beg = static_cast<size_t>(m[1]);
  }
  // end is where the last separator used began. If that is the end of s, the separator was empty
  // and no trailing piece is added: "x*" splits "ab" into "a" and "b". "a," by "," does end with
  // an empty piece.
  if (end != s.size())
    out.push_back(std::string(s.substr(beg)));
  return out;
}

} // namespace golib::regexp
