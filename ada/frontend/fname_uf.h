// Unit Fname.UF: the source file name of a unit. A unit name (ada.strings.unbounded%s) is
// turned into a file name (a-strunb.ads) by the first of: the mapping tables (filled from a
// mapping file or by earlier lookups), the explicit names of Source_File_Name pragmas, and
// the naming patterns (those of the pragmas in their order, then the two defaults "*.ads"
// and "*.adb"), each candidate crunched. A pattern's candidate that exists along the source
// path wins; when none exists, the first candidate is the answer.
//
// Both tables and the index live for the whole process; they are reset only by
// Initialize_Patterns. Single-threaded, like every unit of the file layer.
#pragma once

#include "ada/frontend/casing.h"
#include "ada/frontend/table.h"
#include "ada/frontend/types.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace Fname::UF {

using Types::Int;
using Types::Name_Id;
using Types::Nat;

// One explicit Source_File_Name pragma.
struct Explicit_Name_Entry {
  Name_Id Named_Unit;   // the unit name with its "%s" or "%b"
  Name_Id Named_File;   // the file name as written
  Nat Multi_Unit_Index; // 1 .. 999, 0 when none
};

// One naming pattern. The strings are heap copies that the table owns.
struct Name_Pattern_Entry {
  char* Pattern;         // exactly one '*' when it comes from a pragma
  char Kind;             // 's' spec, 'b' body, 'u' subunit
  char* Dot_Replacement; // "." means none
  Casing::Casing_Type Letter_Case;
};

inline Table::Table<Explicit_Name_Entry, 0, 10, 200> SFN_Table{"SFN_Table", "table.adb",
                                                               "fname-uf.adb"};
// User patterns in order of arrival, then the two defaults.
inline Table::Table<Name_Pattern_Entry, 1, 10, 100> SFN_Patterns{"SFN_Patterns", "table.adb",
                                                                 "fname-uf.adb"};

enum Expected_Unit_Kind : uint8_t { Expect_Body, Expect_Spec, Unknown };

// Unit start-up: both tables empty, then Initialize_Patterns.
void Initialize();

// Forgets every explicit name and user pattern: the pattern table holds the two defaults.
void Initialize_Patterns();

void Add_Explicit_Name(Name_Id unit, Name_Id file, Nat index);
// Inserted before the two defaults; the strings are copied.
void Add_Name_Pattern(std::string_view pattern, char kind, std::string_view dot_replacement,
                      Casing::Casing_Type letter_case);

// The file of UNIT ("fname-uf.adb:231" for No_Name or Error_Name; a name without its "%s" or
// "%b" fails "fname-uf.adb:289" or "fname-uf.adb:292"). A subunit tries the 'u' patterns,
// then the body patterns. With ALLOW_MISSING, No_Name when no candidate exists. A candidate
// found along the source path is recorded in the mapping tables.
Name_Id Unit_To_File_Name(Name_Id unit, bool is_subunit = false, bool allow_missing = false);

// NAME without suffix: the file of NAME "%s" or NAME "%b", entered as a new name (so an
// explicit entry or a mapping keyed by the ordinary unit name is not found through it).
Name_Id Spec_File_Name_For(Name_Id name);
Name_Id Body_File_Name_For(Name_Id name);

// What the default spec or body pattern makes of UNIT, from its display form, without
// mapping, explicit names or lookup ("fname-uf.adb:193" for a name with neither suffix).
std::string Default_File_Name_Text(Name_Id unit);

Nat Unit_Index_Of(Name_Id unit); // 0 without an explicit entry

Expected_Unit_Kind Expected_Unit_Kind_Of(Name_Id file);

// Trims the explicit names to what they hold and locks them for good.
void Lock_Explicit_Names();

// 0 .. 100: the bucket of a unit name in the index of explicit names.
Int Unit_Name_Hash(Name_Id unit);

} // namespace Fname::UF
