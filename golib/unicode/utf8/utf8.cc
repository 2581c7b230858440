// UTF-8 decoding and encoding by Go's rules.
#include "golib/unicode/utf8/utf8.h"

namespace golib::utf8 {

// The lead byte selects the length, and the sequence is taken only if each following byte is
// present and in range. Otherwise the result is RuneError with size 1, so a loop that adds size
// moves on by one byte and tries again. Size 0 comes back only for empty input.
Decoded DecodeRuneInString(std::string_view s) {
  if (s.empty())
    return {RuneError, 0};
  auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  unsigned char c0 = b(0);
  if (c0 < 0x80)
    return {c0, 1};
  auto cont = [&](size_t i) { return i < s.size() && (b(i) & 0xC0) == 0x80; };
  // C0 and C1 are left out because they could only encode values below 0x80. C3 A4 gives (3 << 6)
  // | 0x24 = 0xE4.
  if (c0 >= 0xC2 && c0 <= 0xDF) {
    if (cont(1))
      return {static_cast<rune>(((c0 & 0x1F) << 6) | (b(1) & 0x3F)), 2};
  } else if (c0 >= 0xE0 && c0 <= 0xEF) {
    // The second byte's range excludes overlong forms (E0) and surrogates (ED).
    unsigned char lo = c0 == 0xE0 ? 0xA0 : 0x80, hi = c0 == 0xED ? 0x9F : 0xBF;
    if (s.size() > 1 && b(1) >= lo && b(1) <= hi && cont(2))
      return {static_cast<rune>(((c0 & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F)), 3};
  } else if (c0 >= 0xF0 && c0 <= 0xF4) {
    // F0 followed by less than 90 would be overlong, below U+10000; F4 followed by more than 8F
    // would pass U+10FFFF.
    unsigned char lo = c0 == 0xF0 ? 0x90 : 0x80, hi = c0 == 0xF4 ? 0x8F : 0xBF;
    if (s.size() > 1 && b(1) >= lo && b(1) <= hi && cont(2) && cont(3))
      return {static_cast<rune>(((c0 & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) |
                                (b(3) & 0x3F)),
              4};
  }
  return {RuneError, 1};
}

Decoded DecodeLastRuneInString(std::string_view s) {
  if (s.empty())
    return {RuneError, 0};
  size_t end = s.size();
  if (static_cast<unsigned char>(s[end - 1]) < 0x80)
    return {static_cast<unsigned char>(s[end - 1]), 1};
  // Back up to the start byte, at most UTFMax bytes.
  size_t lim = end >= UTFMax ? end - UTFMax : 0;
  size_t start = end - 1;
  while (start > lim && !RuneStart(static_cast<unsigned char>(s[start])))
    --start;
  Decoded d = DecodeRuneInString(s.substr(start));
  // The rune found must end exactly at the end of s. For "a" followed by A4, backing up reaches
  // 'a', which decodes to one byte and leaves A4 uncovered, so that last byte alone is reported as
  // bad.
  if (start + d.size != end)
    return {RuneError, 1};
  return d;
}

bool FullRuneInString(std::string_view s) {
  if (s.empty())
    return false;
  unsigned char c0 = static_cast<unsigned char>(s[0]);
  // Length announced by the lead byte. A stray continuation byte counts as 1, as it is already a
  // complete error.
  size_t need = c0 < 0xC0 ? 1 : c0 < 0xE0 ? 2 : c0 < 0xF0 ? 3 : 4;
  if (s.size() >= need)
    return true;
  // A prefix that is already bad is complete: it decodes as one RuneError.
  Decoded d = DecodeRuneInString(s);
  if (d.size == 1 && c0 >= 0x80) {
    std::string padded(s);
    padded.append(need - s.size(), '\x80');
    return DecodeRuneInString(padded).size == 1;
  }
  return false;
}

bool ValidRune(rune r) {
  return (r >= 0 && r < 0xD800) || (r > 0xDFFF && r <= MaxRune);
}

// Returns -1 for a rune that has no encoding, although EncodeRune would write three bytes for it,
// those of RuneError.
int RuneLen(rune r) {
  if (r < 0)
    return -1;
  if (r < 0x80)
    return 1;
  if (r < 0x800)
    return 2;
  // Must come before the next test, which would give surrogates a length of 3.
  if (r >= 0xD800 && r <= 0xDFFF)
    return -1;
  if (r < 0x10000)
    return 3;
  if (r <= MaxRune)
    return 4;
  return -1;
}

// The caller must provide room for up to four bytes; no terminator is written. The result is the
// number of bytes stored.
int EncodeRune(char* p, rune r) {
  if (!ValidRune(r))
    r = RuneError;
  auto u = static_cast<uint32_t>(r);
  if (u < 0x80) {
    p[0] = static_cast<char>(u);
    return 1;
  }
  if (u < 0x800) {
    p[0] = static_cast<char>(0xC0 | (u >> 6));
    p[1] = static_cast<char>(0x80 | (u & 0x3F));
    return 2;
  }
  if (u < 0x10000) {
    p[0] = static_cast<char>(0xE0 | (u >> 12));
    p[1] = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    p[2] = static_cast<char>(0x80 | (u & 0x3F));
    return 3;
  }
  p[0] = static_cast<char>(0xF0 | (u >> 18));
  p[1] = static_cast<char>(0x80 | ((u >> 12) & 0x3F));
  p[2] = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
  p[3] = static_cast<char>(0x80 | (u & 0x3F));
  return 4;
}

void AppendRune(std::string& out, rune r) {
  if (r >= 0 && r < 0x80) {
    out.push_back(static_cast<char>(r));
    return;
  }
  char buf[UTFMax];
  // Arguments are evaluated before the call, so buf is filled by the time append reads it.
  out.append(buf, EncodeRune(buf, r));
}

// Each malformed byte counts as one rune. The loop ends because decoding a non-empty rest consumes
// at least one byte.
size_t RuneCountInString(std::string_view s) {
  size_t n = 0;
  for (size_t i = 0; i < s.size(); ++n) {
    if (static_cast<unsigned char>(s[i]) < 0x80)
      ++i;
    else
      i += DecodeRuneInString(s.substr(i)).size;
  }
  return n;
}

bool ValidString(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      ++i;
      continue;
    }
    Decoded d = DecodeRuneInString(s.substr(i));
    // The size test matters: a correctly encoded U+FFFD also decodes to RuneError, but with size
    // 3, and is valid.
    if (d.r == RuneError && d.size == 1)
      return false;
    i += d.size;
  }
  return true;
}

} // namespace golib::utf8
