// Unit Csets: the identifier character set chosen by Opt::Identifier_Character_Set: which
// 8-bit characters may appear in identifiers and how letters fold between the cases. The
// tables are indexed by the byte (never by a plain char, whose sign varies).
#pragma once

namespace Csets {

// The upper-case form of an identifier character (itself when it has none); a space for
// every other character.
inline unsigned char Fold_Upper[256];
// The lower-case form of an upper-case letter; every other character maps to itself.
inline unsigned char Fold_Lower[256];
inline bool Identifier_Char[256];

// Fills the three tables; Program_Error "csets:1162" for a set that is not known.
void Initialize();

inline bool Is_Lower_Case_Letter(char c) {
  unsigned char b = static_cast<unsigned char>(c);
  return Fold_Upper[b] != b;
}
inline bool Is_Upper_Case_Letter(char c) {
  unsigned char b = static_cast<unsigned char>(c);
  return Fold_Lower[b] != b;
}

} // namespace Csets
