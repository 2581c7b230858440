// Unit UTF_32: what the Ada scanners need to know of a wide character (Unicode 17.0): its
// general category, its simple upper-case mapping and whether it may stand in a name in
// normalization form KC. The tables are generated (libpp/unicode/gen_ada_utf_32.py) into
// utf_32_tables.inc.
#pragma once

#include "ada/frontend/types.h"

#include <cstdint>

namespace UTF_32 {

using Types::Char_Code;

// The general categories, in alphabetical order of their two-letter names.
enum class Category : uint8_t {
  Cc,
  Cf,
  Cn,
  Co,
  Cs,
  Ll,
  Lm,
  Lo,
  Lt,
  Lu,
  Mc,
  Me,
  Mn,
  Nd,
  Nl,
  No,
  Pc,
  Pd,
  Pe,
  Pf,
  Pi,
  Po,
  Ps,
  Sc,
  Sk,
  Sm,
  So,
  Zl,
  Zp,
  Zs,
};

// Cn for codes that are not assigned or lie beyond U+10FFFF.
Category Get_Category(Char_Code c);
// The simple upper-case form; the code itself when it has none.
Char_Code To_Upper_Case(Char_Code c);
// False when the NFKC quick check says No (the character cannot appear in NFKC text).
bool Is_NFKC(Char_Code c);

inline bool Is_Letter(Category k) {
  return k >= Category::Ll && k <= Category::Lu;
}
inline bool Is_Mark(Category k) {
  return k == Category::Mn || k == Category::Mc;
}
inline bool Is_Line_Terminator(Char_Code c) {
  return c == 0x85 || c == 0x2028 || c == 0x2029;
}
// Graphic: not a control, surrogate or private-use code, and not one of the two code points
// FFFE and FFFF of a plane.
bool Is_Graphic(Char_Code c);

} // namespace UTF_32
