// Unit Prep: the preprocessing engine of voleprep. It keeps the symbols with their text
// values (from -D texts and definition files), evaluates the conditions of #if and #elsif
// lines and copies a source to an output, dropping the lines of inactive branches and
// replacing $symbol references by symbol values.
//
// The engine never reads characters itself beyond copying line text: it pulls tokens
// through the Next_Token hook from an Ada scanner set up with '#' and '$' as special
// characters and line ends as tokens, reads the token from the shared scan state (Scans and
// Scng), and writes through two output hooks. Messages go through the Report_Error hook;
// Mute_Errors turns them off and on (ordinary lines are scanned muted).
#pragma once

#include "ada/frontend/stringt.h"
#include "ada/frontend/table.h"
#include "ada/frontend/types.h"

#include <string>
#include <string_view>

namespace Prep {

using Stringt::String_Id;
using Types::Int;
using Types::Name_Id;
using Types::Source_Ptr;

struct Symbol_Entry {
  Name_Id Key = Types::No_Name;      // the name in lower case: the lookup key
  Name_Id Spelling = Types::No_Name; // the name as first written, for the listing
  bool From_Command_Line = false;    // defined by -D
  bool Is_String = false;            // the value came from a string literal
  String_Id Value = Stringt::No_String_Id;
};

// Index into the symbol table, from 1; 0 for none.
using Symbol_Id = Int;
inline constexpr Symbol_Id No_Symbol = 0;

struct If_State {
  Source_Ptr If_Location = Types::No_Location;   // the "if" word, for the unclosed message
  Source_Ptr Else_Location = Types::No_Location; // the #else word, once seen
  bool Skipping = false;                         // the lines of the branch are removed
  bool Branch_Taken = false; // a branch was selected, or the #if lies in a removed region
};

// The open #if lines of the current source, innermost last.
inline Table::Table<If_State, 1, 10, 100> Pp_States{"Pp_States", "table", "prep:Pp_States"};

// --- Settings, set by the command

inline bool Undefined_Symbols_Are_False = false; // -u (also set by -a)
inline bool Keep_All_Lines = false;              // -a
inline bool Blank_Deleted_Lines = false;         // -b
inline bool Comment_Deleted_Lines = false;       // -c
inline bool Empty_Comment_Deleted_Lines = false; // -e

// --- Hooks

using Error_Msg_Proc = void (*)(std::string_view msg, Source_Ptr loc);
using Scan_Proc = void (*)();
using Set_Ignore_Errors_Proc = void (*)(bool on);
using Put_Char_Proc = void (*)(char c);
using New_Line_Proc = void (*)();

// Once per run (later calls do nothing): the strings "True" and "False".
void Initialize_Values();
// Requires Initialize_Values.
void Install_Hooks(Error_Msg_Proc report_error, Scan_Proc next_token,
                   Set_Ignore_Errors_Proc mute_errors, Put_Char_Proc write_char,
                   New_Line_Proc write_line_end);

// --- The symbol table (in definition order)

Symbol_Id Find_Symbol(Name_Id key);
// Replaces the entry with the same key, or appends it; returns its index.
Symbol_Id Define_Symbol(const Symbol_Entry& entry);
const Symbol_Entry& Symbol(Symbol_Id id);
Int Symbol_Count();
void Reset_Symbols();

// The entry for one -D text (what follows "-D"); a bad text ends the program (status 4).
Symbol_Entry Parse_Symbol_Switch(std::string_view text);

// Reads the source the scanner is set on as a definition file, storing what it defines
// (a -D definition is never replaced). Errors go through Report_Error.
void Read_Definitions();

// The listing of the symbols sorted by key on the current output (unit Output).
void Print_Symbols(std::string_view title);

// Preprocesses the source the scanner is set on through the output hooks; false when the
// engine reported an error.
bool Process_Source();

// Same length, same characters once letters are folded to lower case.
bool Same_Text(String_Id a, String_Id b);

// A reserved word that may name a symbol becomes an identifier token with that name; with
// ALL off, and, or, then, else, elsif, end and if stay reserved.
void Keyword_As_Symbol(bool all);

// The value of a symbol as the listing and the substitution write it: a string value between
// double quotes with inner double quotes doubled; wide characters in bracket notation.
std::string Value_Image(const Symbol_Entry& entry);

// The integer a text denotes under Ada's rules for Integer'Value (blanks around, a sign,
// underlines, a base, an exponent) if it denotes one in the 32-bit range.
bool Integer_Value(std::string_view text, Int& value);

} // namespace Prep
