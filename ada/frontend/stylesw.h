// Unit Stylesw: the style-checking options, one flag per check of a style switch letter, all
// off at start, with the indentation step, the maximum line length and the maximum nesting
// level. Set_Options reads the letters that follow -voley (or a Style_Checks argument);
// Save_Options gives the canonical 64-character form the library file records.
#pragma once

#include "ada/frontend/opt.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace Stylesw {

using Types::Int;

inline bool Style_Check_Attribute_Casing = false;       // a
inline bool Style_Check_Array_Attribute_Index = false;  // A
inline bool Style_Check_Blanks_At_End = false;          // b
inline bool Style_Check_Boolean_And_Or = false;         // B
inline bool Style_Check_Comments = false;               // c and C
inline bool Style_Check_DOS_Line_Terminator = false;    // d
inline bool Style_Check_Mixed_Case_Decls = false;       // D
inline bool Style_Check_End_Labels = false;             // e
inline bool Style_Check_Form_Feeds = false;             // f
inline bool Style_Check_Horizontal_Tabs = false;        // h
inline bool Style_Check_If_Then_Layout = false;         // i
inline bool Style_Check_Mode_In = false;                // I
inline bool Style_Check_Keyword_Casing = false;         // k
inline bool Style_Check_Layout = false;                 // l
inline bool Style_Check_Max_Nesting_Level = false;      // L
inline bool Style_Check_Max_Line_Length = false;        // m and M
inline bool Style_Check_Standard = false;               // n
inline bool Style_Check_Order_Subprograms = false;      // o
inline bool Style_Check_Missing_Overriding = false;     // O
inline bool Style_Check_Pragma_Casing = false;          // p
inline bool Style_Check_References = false;             // r
inline bool Style_Check_Specs = false;                  // s
inline bool Style_Check_Separate_Stmt_Lines = false;    // S
inline bool Style_Check_Tokens = false;                 // t
inline bool Style_Check_Blank_Lines = false;            // u
inline bool Style_Check_Xtra_Parens = false;            // x
inline bool Style_Check_Xtra_Parens_Precedence = false; // z

inline Int Max_Line_Length = 0;      // 79 after m, the number after M; at most 32766
inline Int Max_Nesting_Level = 0;    // the number after L; at most 999
inline int16_t Indentation_Step = 0; // the digit of the switch, 0 for none
inline Int Comment_Spacing = 0;      // 2 after c, 1 after C

inline constexpr Int Max_Line_Length_Allowed = 32766;
inline constexpr Int Max_Nesting_Level_Allowed = 999;

// The text of the last failure of Set_Options; the caller reports it.
inline std::string Style_Msg_Buf;

struct Set_Result {
  bool OK;
  Int Error_Column; // 1-based column of the offending character in Options; 0 on success
};

// Applies the letters of a style switch; an empty text only turns style checking on.
Set_Result Set_Options(std::string_view options);
// The same for texts that must be valid: a failure is an internal error.
void Set_Options_Checked(std::string_view options);
// Every option off, then "3aAbcefhiklmnprst" (what -voley alone means).
void Set_Default_Options();
// Every option off, then "3aAbcefhiklmnprstdISuxz" (what the toolset's own units use).
void Set_Toolset_Options();
// Every option off (the flags False, the numbers 0).
void Reset_Options();

inline constexpr std::size_t Saved_Options_Length = 64;
// The options as letters: the indentation digit, the flags in a fixed order, then M and L
// with their numbers, blank-padded to 64 characters.
std::string Save_Options();

// Style messages carry their column while the layout check is on.
inline bool Column_Check_Active() {
  return Opt::Style_Checking && Style_Check_Layout;
}

} // namespace Stylesw
