// Quoting and unquoting of Go string and rune literals.
#include "golib/strconv/strconv.h"
#include "golib/unicode/unicode.h"
#include "golib/unicode/utf8/utf8.h"

namespace golib::strconv {
namespace {

constexpr char lowerhex[] = "0123456789abcdef";

void append_hex(std::string& out, uint32_t v, int digits) {
  // Highest digit first, padded with zeros to the fixed width: 7 with two digits is 07.
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
    out.push_back(lowerhex[(v >> shift) & 0xF]);
}

void append_escaped_rune(std::string& out, rune r, char quote, bool ascii_only, bool graphic_only) {
  if (r == static_cast<unsigned char>(quote) || r == '\\') {
    out.push_back('\\');
    out.push_back(static_cast<char>(r));
    return;
  }
  if (ascii_only) {
    if (r < utf8::RuneSelf && IsPrint(r)) {
      out.push_back(static_cast<char>(r));
      return;
    }
  } else if (IsPrint(r) || (graphic_only && IsGraphic(r))) {
    utf8::AppendRune(out, r);
    return;
  }
  switch (r) {
  case '\a':
    out += "\\a";
    return;
  case '\b':
    out += "\\b";
    return;
  case '\f':
    out += "\\f";
    return;
  case '\n':
    out += "\\n";
    return;
  case '\r':
    out += "\\r";
    return;
  case '\t':
    out += "\\t";
    return;
  case '\v':
    out += "\\v";
    return;
  }
  if (r < ' ' || r == 0x7F) {
    out += "\\x";
    append_hex(out, static_cast<uint32_t>(r), 2);
    return;
  }
  if (!utf8::ValidRune(r))
    r = utf8::RuneError;
  if (r < 0x10000) {
    out += "\\u";
    append_hex(out, static_cast<uint32_t>(r), 4);
  } else {
    out += "\\U";
    append_hex(out, static_cast<uint32_t>(r), 8);
  }
}

void append_quoted(std::string& out, std::string_view s, char quote, bool ascii_only,
                   bool graphic_only) {
  if (out.capacity() < out.size() + s.size() + 2)
    out.reserve(out.size() + s.size() + 2);
  out.push_back(quote);
  for (size_t i = 0; i < s.size();) {
    auto c = static_cast<unsigned char>(s[i]);
    rune r = c;
    int width = 1;
    if (c >= utf8::RuneSelf) {
      utf8::Decoded d = utf8::DecodeRuneInString(s.substr(i));
      r = d.r;
      width = d.size;
      // From 0x80 up, width 1 marks a byte that is not valid UTF-8. It is written as \x with its
      // own value so that unquoting restores it; a genuine U+FFFD is three bytes wide and goes on
      // as a rune.
      if (width == 1) {
        out += "\\x";
        append_hex(out, c, 2);
        ++i;
        continue;
      }
    } else if (c >= ' ' && c != 0x7F && c != '\\' && c != static_cast<unsigned char>(quote)) {
      out.push_back(static_cast<char>(c));
      ++i;
      continue;
    }
    append_escaped_rune(out, r, quote, ascii_only, graphic_only);
    i += width;
  }
  out.push_back(quote);
}

void append_quoted_rune(std::string& out, rune r, bool ascii_only) {
  // A rune has no source bytes to preserve, so an invalid value is replaced and the literal stands
  // for U+FFFD.
  if (!utf8::ValidRune(r))
    r = utf8::RuneError;
  out.push_back('\'');
  append_escaped_rune(out, r, '\'', ascii_only, false);
  out.push_back('\'');
}

// *v is set only when c is a hex digit.
bool unhex(char c, rune* v) {
  if (c >= '0' && c <= '9')
    *v = c - '0';
  else if (c >= 'a' && c <= 'f')
    *v = c - 'a' + 10;
  else if (c >= 'A' && c <= 'F')
    *v = c - 'A' + 10;
  else
    return false;
  return true;
}

} // namespace

bool IsPrint(rune r) {
  return unicode::IsPrint(r);
}
bool IsGraphic(rune r) {
  return unicode::IsGraphic(r);
}

std::string Quote(std::string_view s) {
  std::string out;
  append_quoted(out, s, '"', false, false);
  return out;
}
std::string QuoteToASCII(std::string_view s) {
  std::string out;
  append_quoted(out, s, '"', true, false);
  return out;
}
std::string QuoteToGraphic(std::string_view s) {
  std::string out;
  append_quoted(out, s, '"', false, true);
  return out;
}
std::string QuoteRune(rune r) {
  std::string out;
  append_quoted_rune(out, r, false);
  return out;
}
std::string QuoteRuneToASCII(rune r) {
  std::string out;
  append_quoted_rune(out, r, true);
  return out;
}
void AppendQuote(std::string& out, std::string_view s) {
  append_quoted(out, s, '"', false, false);
}
void AppendQuoteToASCII(std::string& out, std::string_view s) {
  append_quoted(out, s, '"', true, false);
}
void AppendQuoteRune(std::string& out, rune r) {
  append_quoted_rune(out, r, false);
}
void AppendQuoteRuneToASCII(std::string& out, rune r) {
  append_quoted_rune(out, r, true);
}

// A raw literal has no escapes, so each character must survive as it stands: a backquote would end
// it, and a carriage return would be dropped by unquote. Tab is the one ASCII control character
// allowed.
bool CanBackquote(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    utf8::Decoded d = utf8::DecodeRuneInString(s.substr(i));
    i += d.size;
    if (d.size > 1) {
      if (d.r == 0xFEFF)
        return false;
      continue;
    }
    // Only runes of size 1 get here, so RuneError means an invalid byte; a real U+FFFD has passed
    // above.
    if (d.r == utf8::RuneError)
      return false;
    if ((d.r < ' ' && d.r != '\t') || d.r == '`' || d.r == 0x7F)
      return false;
  }
  return true;
}

UnquotedChar UnquoteChar(std::string_view s, char quote) {
  if (s.empty())
    return {0, false, s, ErrSyntax};
  auto c = static_cast<unsigned char>(s[0]);
  if (c == static_cast<unsigned char>(quote) && (quote == '\'' || quote == '"'))
    return {0, false, s, ErrSyntax};
  if (c >= utf8::RuneSelf) {
    utf8::Decoded d = utf8::DecodeRuneInString(s);
    return {d.r, true, s.substr(d.size), nullptr};
  }
  if (c != '\\')
    return {c, false, s.substr(1), nullptr};
  if (s.size() <= 1)
    return {0, false, s, ErrSyntax};
  char e = s[1];
  std::string_view rest = s.substr(2);
  rune value = 0;
  bool multibyte = false;
  switch (e) {
  case 'a':
    value = '\a';
    break;
  case 'b':
    value = '\b';
    break;
  case 'f':
    value = '\f';
    break;
  case 'n':
    value = '\n';
    break;
  case 'r':
    value = '\r';
    break;
  case 't':
    value = '\t';
    break;
  case 'v':
    value = '\v';
    break;
  case 'x':
  case 'u':
  case 'U': {
    size_t n = e == 'x' ? 2 : e == 'u' ? 4 : 8;
    // Exactly n digits are taken, so "\x414" is an A followed by the character 4.
    if (rest.size() < n)
      return {0, false, s, ErrSyntax};
    rune v = 0;
    for (size_t j = 0; j < n; ++j) {
      rune x;
      if (!unhex(rest[j], &x))
        return {0, false, s, ErrSyntax};
      v = (v << 4) | x;
    }
    rest = rest.substr(n);
    if (e != 'x') {
      // Surrogate halves and values above 0x10FFFF are not runes; \x skips this test since two hex
      // digits always make a byte.
      if (!utf8::ValidRune(v))
        return {0, false, s, ErrSyntax};
      multibyte = true;
    }
    value = v;
    break;
  }
  case '0':
  case '1':
  case '2':
  case '3':
  case '4':
  case '5':
  case '6':
  case '7': {
    rune v = e - '0';
    if (rest.size() < 2)
      return {0, false, s, ErrSyntax};
    for (size_t j = 0; j < 2; ++j) {
      rune x = rest[j] - '0';
      if (x < 0 || x > 7)
        return {0, false, s, ErrSyntax};
      v = (v << 3) | x;
    }
    rest = rest.substr(2);
    // Three octal digits reach 511, but the escape stands for one byte: \101 is 65, while \400 is
    // 256 and fails.
    if (v > 255)
      return {0, false, s, ErrSyntax};
    value = v;
    break;
  }
  case '\\':
    value = '\\';
    break;
  case '\'':
  case '"':
    // Only the quote in use may be escaped: \' fails in a double-quoted literal.
    if (e != quote)
      return {0, false, s, ErrSyntax};
    value = e;
    break;
  default:
    return {0, false, s, ErrSyntax};
  }
  return {value, multibyte, rest, nullptr};
}

namespace {

// Unquotes the literal at the start of s; with whole, s must be exactly the literal.
// On success *length is the literal's length with its quotes.
Result<std::string> unquote(std::string_view s, bool whole, size_t* length) {
  if (s.size() < 2)
    return {"", ErrSyntax};
  char quote = s[0];
  if (quote == '`') {
    size_t end = s.find('`', 1);
    if (end == std::string_view::npos || (whole && end + 1 != s.size()))
      return {"", ErrSyntax};
    std::string_view body = s.substr(1, end - 1);
    std::string out;
    out.reserve(body.size());
    // Carriage returns are dropped from raw strings, as the compiler drops them.
    for (char c : body)
      if (c != '\r')
        out.push_back(c);
    *length = end + 1;
    return {std::move(out), nullptr};
  }
  if (quote != '"' && quote != '\'')
    return {"", ErrSyntax};
  if (quote == '"') {
    // Most literals (import paths above all) are plain ASCII with no escape: their text is
    // the body as it stands.
    size_t i = 1;
    while (i < s.size()) {
      auto c = static_cast<unsigned char>(s[i]);
      if (c == '"' || c == '\\' || c == '\n' || c >= utf8::RuneSelf)
        break;
      ++i;
    }
    // Stopping at anything but the closing quote, or at the end of s, leaves the work to the loop
    // below, which starts over from the first character and reports a missing quote or a newline.
    if (i < s.size() && s[i] == '"') {
      if (whole && i + 1 != s.size())
        return {"", ErrSyntax};
      *length = i + 1;
      return {std::string(s.substr(1, i - 1)), nullptr};
    }
  }
  std::string out;
  // Without whole, s may run on far past the literal, so its size says little about the result.
  if (whole)
    out.reserve(s.size());
  std::string_view in = s.substr(1);
  while (!in.empty() && in[0] != quote) {
    if (in[0] == '\n')
      return {"", ErrSyntax};
    UnquotedChar c = UnquoteChar(in, quote);
    if (c.err)
      return {"", ErrSyntax};
    in = c.tail;
    // A \x or octal escape of 0x80 or more is one raw byte; AppendRune would encode it as two.
    if (c.value < utf8::RuneSelf || !c.multibyte)
      out.push_back(static_cast<char>(c.value));
    else
      utf8::AppendRune(out, c.value);
    // A rune literal holds one character, so for 'ab' the loop stops before b and the quote test
    // below fails.
    if (quote == '\'')
      break;
  }
  if (in.empty() || in[0] != quote)
    return {"", ErrSyntax};
  in = in.substr(1);
  if (whole && !in.empty())
    return {"", ErrSyntax};
  // An empty '' never enters the loop and passes the quote test, so the missing character shows
  // only here.
  if (quote == '\'' && out.empty())
    return {"", ErrSyntax};
  *length = s.size() - in.size();
  return {std::move(out), nullptr};
}

} // namespace

Result<std::string> Unquote(std::string_view s) {
  size_t length;
  return unquote(s, true, &length);
}

Result<std::string> QuotedPrefix(std::string_view s) {
  size_t length = 0;
  Result<std::string> r = unquote(s, false, &length);
  if (r.err)
    return r;
  // The literal is returned as written, quotes and escapes included; the unquoted text served only
  // to check it and find its length.
  return {std::string(s.substr(0, length)), nullptr};
}

} // namespace golib::strconv
