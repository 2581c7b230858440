#include "ada/frontend/casing.h"

#include "ada/frontend/csets.h"
#include "ada/frontend/opt.h"
#include "ada/frontend/widechar.h"

namespace Casing {

bool Is_Identifier_Char(char c) {
  if (c == '[' || c == ']')
    return Opt::Ada_Version < Opt::Ada_2022;
  return Csets::Identifier_Char[static_cast<unsigned char>(c)];
}

Casing_Type Detect_Casing(std::string_view ident) {
  if (ident == "PRISM_Mode")
    return Mixed_Case;
  if (ident.empty())
    return All_Lower_Case;
  bool all_lower = true, mixed = true, all_upper = true, decisive = false;
  bool after_separator = true;
  for (char c : ident) {
    if (c == '_' || c == '.') {
      after_separator = true;
    } else if (Csets::Is_Lower_Case_Letter(c)) {
      if (after_separator)
        mixed = false;
      else
        decisive = true;
      all_upper = false;
      after_separator = false;
    } else if (Csets::Is_Upper_Case_Letter(c)) {
      all_lower = false;
      if (after_separator) {
        after_separator = false;
      } else {
        mixed = false;
        decisive = true;
      }
    }
  }
  if (all_lower)
    return All_Lower_Case;
  if (!decisive)
    return Unknown;
  if (all_upper)
    return All_Upper_Case;
  if (mixed)
    return Mixed_Case;
  return Unknown;
}

void Apply_Casing(Namet::Bounded_Name_String& buffer, Casing_Type casing,
                  Casing_Type default_casing) {
  Casing_Type used = casing == Unknown ? default_casing : casing;
  std::string_view text = buffer.View();
  bool after_separator = true;
  for (Types::Int i = 0; i < buffer.Length;) {
    char& c = buffer.Chars[i];
    unsigned char b = static_cast<unsigned char>(c);
    if (b == 0x1B || c == '[' || (Opt::Upper_Half_Encoding && b >= 0x80)) {
      Widechar::Skip_Wide_In_String(text, i);
      after_separator = false;
      continue;
    }
    ++i;
    if (c == '_' || !Is_Identifier_Char(c)) {
      after_separator = true;
    } else if (Csets::Is_Lower_Case_Letter(c)) {
      // '[' and ']' pass Is_Identifier_Char without being letters: they are never folded
      // (their Fold_Upper entry is the space).
      if ((used == All_Upper_Case || (used == Mixed_Case && after_separator)) &&
          Csets::Identifier_Char[b])
        c = static_cast<char>(Csets::Fold_Upper[b]);
      after_separator = false;
    } else if (Csets::Is_Upper_Case_Letter(c)) {
      if (used == All_Lower_Case || (used == Mixed_Case && !after_separator))
        c = static_cast<char>(Csets::Fold_Lower[b]);
      after_separator = false;
    } else {
      after_separator = false;
    }
  }
}

void Apply_Casing_To_Name_Buffer(Casing_Type casing, Casing_Type default_casing) {
  Apply_Casing(Namet::Name_Buffer, casing, default_casing);
}

} // namespace Casing
