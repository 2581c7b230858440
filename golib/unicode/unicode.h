// Unicode 17.0 character classes and simple case mappings with Go's meanings: IsGraphic
// takes letters, marks, numbers, punctuation, symbols and space separators; IsPrint the
// same but only the ASCII space of the separators; IsSpace is White_Space.
#pragma once

#include "golib/builtin.h"

namespace golib::unicode {

inline constexpr rune MaxRune = 0x10FFFF;
inline constexpr rune ReplacementChar = 0xFFFD;
inline constexpr rune MaxASCII = 0x7F;
inline constexpr rune MaxLatin1 = 0xFF;

bool IsLetter(rune r);
bool IsDigit(rune r);
bool IsNumber(rune r);
bool IsUpper(rune r);
bool IsLower(rune r);
bool IsTitle(rune r);
bool IsMark(rune r);
bool IsPunct(rune r);
bool IsSymbol(rune r);
bool IsSpace(rune r);
bool IsControl(rune r);
bool IsGraphic(rune r);
bool IsPrint(rune r);

rune ToUpper(rune r);
rune ToLower(rune r);
rune ToTitle(rune r);

// The next rune of r's simple case-folding orbit, the smallest after the largest; a rune
// without case is its own orbit ('K' -> 'k' -> U+212A KELVIN SIGN -> 'K').
rune SimpleFold(rune r);

// A letter that Unicode 17.0 added, for tests that the tables are current.
rune FirstLetterNewIn17();

} // namespace golib::unicode
