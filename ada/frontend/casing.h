// Unit Casing: the casing style of an identifier, and rewriting a name buffer in a style, so
// that the tools print unit and file names the way the user wrote them.
#pragma once

#include "ada/frontend/namet.h"

#include <cstdint>
#include <string_view>

namespace Casing {

enum Casing_Type : uint8_t { All_Upper_Case, All_Lower_Case, Mixed_Case, Unknown };

// '[' and ']' count under Ada versions before Ada 2022; the rest is Csets::Identifier_Char.
bool Is_Identifier_Char(char c);

// "Text_Io" is Mixed_Case, "TEXT_IO" All_Upper_Case, "text_io" and "" All_Lower_Case;
// "Text_IO" and "X" Unknown.
Casing_Type Detect_Casing(std::string_view ident);

// Rewrites the buffer's characters in the casing (in default when the casing is Unknown).
// Wide characters are stepped over unchanged.
void Apply_Casing(Namet::Bounded_Name_String& buffer, Casing_Type casing,
                  Casing_Type default_casing = Mixed_Case);
void Apply_Casing_To_Name_Buffer(Casing_Type casing, Casing_Type default_casing = Mixed_Case);

} // namespace Casing
