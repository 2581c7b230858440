// Unit ALI.Util: source checksums computed as the compiler proper computes them (a scan of
// the whole source by the scanner instance Checksum_Scanner), the table of the sources named
// on the D lines of the library files read so far, the stale-source question of the build
// driver (with minimal recompilation), and the reading of the withed library files.
#pragma once

#include "ada/frontend/ali.h"
#include "ada/frontend/scng.h"
#include "ada/frontend/table.h"
#include "ada/frontend/types.h"

#include <string>

namespace ALI::Util {

using Types::Word;

// A missing checksum, and the start of every computation: a source without a single
// significant character has it too. It never agrees with anything.
inline constexpr Word Error_Checksum = 0xFFFF'FFFF;

// The scanner instance of the checksums: its messages are dropped; the two language-version
// checks and the style checks go through Checksum_Hooks (ali_util_hooks.cc).
struct Checksum_Callbacks {
  static void Error_Msg(std::string_view, Types::Source_Ptr) {}
  static void Error_Msg_S(std::string_view) {}
  static void Error_Msg_SC(std::string_view) {}
  static void Error_Msg_Ada_2022_Feature(std::string_view feature, Types::Source_Ptr loc);
  static void Error_Msg_Language_Extension(std::string_view feature, Types::Source_Ptr loc);
  static bool Underline_Start_Allowed(Types::Source_Ptr) { return true; }
};
struct Checksum_Style {
  static bool Active();
  static void Check_HT();
  static void Check_Comment(Types::Source_Ptr loc);
  static void Check_Line_Terminator(Types::Int length);
  static void Check_Line_Max_Length(Types::Int length);
};
using Checksum_Scanner = Scng::Scanner<Checksum_Callbacks, Checksum_Style>;

// The checksum of the source FILE (found through the mapping tables and the source search
// path), or Error_Checksum when it cannot be found or loaded. A predefined or internal
// file is scanned with every language extension allowed. A line longer than 32766 columns
// raises Types.Unrecoverable_Error.
Word Compute_Source_Checksum(File_Name_Type file);
// After Compute_Source_Checksum raised Types.Unrecoverable_Error: the place of the line that
// stopped it and why, "FILE:LINE:01: this line is longer than 32766 characters".
std::string Long_Line_Message();
// Equal, and the first is not Error_Checksum.
bool Checksums_Agree(Word first, Word second);

// --- The source table

using Source_Id = Types::Int;
inline constexpr Source_Id No_Source_Id = 0;

struct Source_Record {
  File_Name_Type Source_File;
  Types::Time_Stamp Stamp;
  bool Source_Found;
  File_Name_Type Stamp_File;
  bool All_Timestamps_Match;
  bool All_Checksums_Match;
  Word Checksum;
};

inline Table::Table<Source_Record, 1, 1000, 200> Source{"Source", "table", "ali-util:41"};

// Empties the source table (clearing the sources' name marks) and the set of interface units.
void Reset_Source_Table();
// A row for every source on the D lines of A, entered or updated.
void Fill_Source_Table(ALI_Id a);
void Fill_Source_Table_All_ALIs();
// Reads the library files of the units withed by the units of ID, and theirs, each once.
// Messages go through Binderr.
void Read_Withed_ALIs(ALI_Id id);
// The source of the first D line of A that is out of date, or No_File. Under minimal
// recompilation a changed stamp with an unchanged checksum is accepted (and the D line takes
// the source's stamp). With READ_ONLY, sources that were not found are not stale.
File_Name_Type First_Stale_Source(ALI_Id a, bool read_only);

// Whether NAME was entered in the set of interface units with True.
bool Is_Interface_Unit(File_Name_Type name);

} // namespace ALI::Util
