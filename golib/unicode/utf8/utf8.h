// UTF-8 by Go's rules: at most four bytes, no surrogates, no overlong forms; a bad
// sequence decodes as RuneError with width 1, so every bad byte yields one U+FFFD.
#pragma once

#include "golib/builtin.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace golib::utf8 {

inline constexpr rune RuneError = 0xFFFD;
inline constexpr rune RuneSelf = 0x80;
inline constexpr rune MaxRune = 0x10FFFF;
inline constexpr int UTFMax = 4;

struct Decoded {
  rune r;
  int size;
};

// The first rune of s and its width: (RuneError, 0) for an empty s, (RuneError, 1) for a
// bad encoding.
Decoded DecodeRuneInString(std::string_view s);
Decoded DecodeLastRuneInString(std::string_view s);
// Whether s starts with a complete (possibly bad) encoding.
bool FullRuneInString(std::string_view s);

// Appends the encoding of r; a bad rune (surrogate, out of range) is encoded as RuneError.
void AppendRune(std::string& out, rune r);
// Writes the encoding of r into p (at least UTFMax bytes) and returns its length.
int EncodeRune(char* p, rune r);
// The encoded length of r, -1 for a rune that cannot be encoded.
int RuneLen(rune r);

size_t RuneCountInString(std::string_view s);
bool ValidString(std::string_view s);
bool ValidRune(rune r);
inline bool RuneStart(unsigned char b) {
  return (b & 0xC0) != 0x80;
}

} // namespace golib::utf8
