// Unit Sinput: the table of every source text a tool has loaded. Each registered text gets
// its own stretch of Source_Ptr locations, starting on a multiple of 4096, so one 32-bit
// location names one character of one file and the chunk map (one entry per 4096
// locations) answers in one index which file a location lies in. The entries carry the
// names of the file, its stamp, kind, unit and casings, the instantiation links of generated
// copies, and the line tables that turn a location into a line and a column. Sinput::C
// loads a file into the table.
//
// Locations -4 .. -1 belong to entry 1: -1 is No_Location ("<no location>"), -2 .. -4 are
// the predefined locations ("<standard location>"). All state is process-wide.
#pragma once

#include "ada/frontend/table.h"
#include "ada/frontend/types.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace Namet {
class Bounded_Name_String;
}

namespace Sinput {

using Types::Int;
using Types::Name_Id;
using Types::Source_Ptr;

using Source_File_Index = Int;
inline constexpr Source_File_Index No_Source_File = 0;
using Unit_Number = Int;
inline constexpr Unit_Number No_Unit = -1;
using Column_Number = int16_t;

inline constexpr Source_Ptr System_Location = -4;
inline constexpr Int Chunk_Size = 4096;
inline constexpr Int Chunk_Count = 524'288; // chunks of the non-negative locations

enum Source_File_Type : uint8_t { SRC, CONFIG, DEF, PREPROC };

// The first and last locations of a text.
struct Source_Bounds {
  Source_Ptr First;
  Source_Ptr Last;
};

// A text: its characters and its bounds. A loaded text is one block, the bounds pair first
// and the characters after it; an instance entry owns only its bounds pair and shares the
// characters of its template. Empty: no characters and no bounds.
struct Source_Buffer {
  const char* Chars = nullptr; // the character at Bounds->First
  Source_Bounds* Bounds = nullptr;

  bool Present() const { return Chars != nullptr; }
  char operator[](Source_Ptr p) const { return Chars[p - Bounds->First]; }
};

struct Source_File_Record {
  Name_Id File_Name = Types::No_Name;
  Name_Id Reference_Name = Types::No_Name;
  Name_Id Debug_Source_Name = Types::No_Name;
  Name_Id Full_Debug_Name = Types::No_Name;
  Name_Id Full_File_Name = Types::No_Name;
  Name_Id Full_Reference_Name = Types::No_Name;
  Int Instance = 0;
  Int Source_Reference_Count = 0;
  Source_Buffer Source_Text;
  Source_Ptr Inlined_Call = Types::No_Location;
  Int First_Mapped_Line = 0;
  Source_Ptr Source_First = 0;
  Source_Ptr Source_Last = 0;
  uint32_t Spare_Word = 0;
  Int Last_Source_Line = 1;
  Source_File_Index Template = No_Source_File;
  Unit_Number Unit = No_Unit;
  Types::Time_Stamp Time_Stamp = Types::Empty_Time_Stamp;
  Source_File_Type File_Type = CONFIG;
  bool Inlined_Body = false;
  bool Transparent_Copy = false;
  uint8_t License = 0;
  uint8_t Keyword_Casing = 3;    // Casing::Unknown
  uint8_t Identifier_Casing = 3; // Casing::Unknown
  Int Location_Adjustment = 0;
  Source_Ptr* Lines_Table = nullptr;  // line L starts at Lines_Table[L - 1]
  Int* Logical_Lines_Table = nullptr; // after a Source_Reference pragma
  Int Lines_Table_Max = 0;
  Source_File_Index Index = 123'456'789;
};

inline Table::Table<Source_File_Record, 1, 10, 200> Source_File{"Source_File", "table.adb",
                                                                "sinput.ads:842"};
inline Table::Table<Source_Ptr, 0, 10, 200> Instances{"Instances", "table.adb", "sinput.ads:853"};

// The main source file of the run; No_Source_File when none.
inline Source_File_Index Main_Source_File = No_Source_File;

// The text the scanner reads.
inline Source_File_Index Current_Source_File = No_Source_File;
inline Source_Buffer Current_Source_Text;

// --- Registration and lifetime

// Unit start-up, and the state after Free_Source_Buffers: no entry, Instances holding only
// No_Location at 0 ("sinput.adb:623").
void Initialize();
void Set_Chunk_Map(Source_File_Index x); // "sinput.adb:857" when not aligned
// Every text and line table freed, the table emptied; all locations become meaningless.
void Free_Source_Buffers();
Source_Buffer Free_Source_Text(Source_Buffer text); // the empty text
void Lock();
void Unlock();

// --- Queries

// Entry 1 for -4 .. -1; else the chunk map's entry, after the consistency checks
// ("sinput.adb:575", 576, 587, 589, 590, 593).
Source_File_Index Source_File_Index_Of(Source_Ptr p);
Source_File_Index Last_Source_File();
Source_File_Index Num_Source_Files(); // the same

struct Text_Span {
  const char* Address; // null for an empty file
  Int Length;
};
Text_Span Text_Without_EOF(Source_File_Index x);
void Write_Time_Stamp(Source_File_Index x); // YYYY-MM-DD HH:MM:SS to the current output
// At the scanner's position in Current_Source_Text: a UTF-8 mark is skipped (encoding UTF-8,
// upper half on); a UTF-16 or UTF-32 mark is one line and Types.Unrecoverable_Error.
void Skip_Byte_Order_Mark();

// Field accessors.
Name_Id File_Name_Of(Source_File_Index x);
Name_Id Reference_Name_Of(Source_File_Index x);
Name_Id Debug_Source_Name_Of(Source_File_Index x);
Name_Id Full_Debug_File_Name(Source_File_Index x);
Name_Id Full_File_Name_Of(Source_File_Index x);
Name_Id Full_Reference_Name_Of(Source_File_Index x);
Int Instance_Of_File(Source_File_Index x);
Int Source_Reference_Count(Source_File_Index x);
Source_Buffer Source_Text_Of(Source_File_Index x);
Source_Ptr Inlined_Call_Of(Source_File_Index x);
Int First_Mapped_Line_Of(Source_File_Index x);
Source_Ptr First_Source_Ptr(Source_File_Index x);
Source_Ptr Last_Source_Ptr(Source_File_Index x);
uint32_t Spare_Word_Of(Source_File_Index x);
Int Last_Source_Line(Source_File_Index x);
Source_File_Index Template_Of(Source_File_Index x);
Unit_Number Unit_Of_File(Source_File_Index x);
Types::Time_Stamp Time_Stamp_Of(Source_File_Index x);
Source_File_Type File_Type_Of(Source_File_Index x);
bool Is_Inlined_Body(Source_File_Index x);
bool Is_Transparent_Copy(Source_File_Index x);
uint8_t License_Of(Source_File_Index x);
uint8_t Keyword_Casing_Of(Source_File_Index x);
uint8_t Identifier_Casing_Of(Source_File_Index x);

void Record_Identifier_Casing(Source_File_Index x, uint8_t casing);
void Record_Keyword_Casing(Source_File_Index x, uint8_t casing);
void Record_License(Source_File_Index x, uint8_t license);
void Set_Unit_Of_File(Source_File_Index x, Unit_Number unit);

// --- Lines, columns and locations

// Line numbers count from 1; a logical line is the physical one until a Source_Reference
// pragma maps lines (its own line is logical line 0).
Int Physical_Line_Number(Source_Ptr p); // 1 for p <= 0
Int Logical_Line_Number(Source_Ptr p);
Int Logical_Of_Physical_Line(Int line, Source_File_Index x);
Column_Number Column_Number_Of(Source_Ptr p); // 1 for p <= 0; tab stops 1, 9, 17 ...
Source_Ptr Line_Start_Of(Source_Ptr p);
Source_Ptr Line_Start_Of_Line(Int line, Source_File_Index x);
// From the first character of a line to the first character of the line before.
Source_Ptr Line_Start_Before_Terminator(Source_Ptr p);
Source_Ptr Offset_In_File(Source_Ptr p);

// At a line terminator of Current_Source_Text: P moves past it and the start of the next
// line is recorded once; false for VT and FF, which end no physical line.
bool Skip_Line_Terminators(Source_Ptr& p);
// STORAGE_ERROR "sinput.adb:167" (lines) or 182 (logical lines) when memory runs out.
void Allocate_Line_Tables(Source_File_Index x, Int entries);
void Add_Line_Entry(Source_File_Index x, Source_Ptr line_start);
void Trim_Line_Table(Source_File_Index x);
// A Source_Reference pragma of Current_Source_File: FULL (or No_Name) names the file, the
// line after the pragma (AFTER) is logical line MAPPED.
void Record_Source_Reference(Name_Id full, Name_Id stripped, Int mapped, Int after);

Source_Ptr Instantiation_Of_File(Source_File_Index x);
Source_Ptr Instantiation_Location(Source_Ptr p);
Int Instantiation_Depth(Source_Ptr p);
Source_Ptr Top_Level_Location(Source_Ptr p);
Source_Ptr Location_In_Template(Source_Ptr p);
bool In_Inlined_Body(Source_Ptr p);
bool In_Transparent_Copy(Source_Ptr p);

// NAME:LINE:COLUMN, with " [" the instantiation location "]" for a copy.
void Write_Location(Source_Ptr p);
void Write_Location_Line(Source_Ptr p);
// NAME:LINE, with " instantiated at " or " inlined at " and the next location.
void Location_String(Namet::Bounded_Name_String& buffer, Source_Ptr p);
std::string Location_String(Source_Ptr p);

namespace C {

// Registers the file PATH names: its text at the next multiple of 4096 locations.
// No_Source_File for an empty path or a file that cannot be opened (no entry is left). A
// text that would reach past the last location ends the tool.
Source_File_Index Load_File(std::string_view path);

} // namespace C

} // namespace Sinput
