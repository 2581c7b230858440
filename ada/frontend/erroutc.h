// Unit Erroutc: the message store that both posting units share (the compiler-style
// Errout and the tools' Errutil), and the pieces that print a stored message. The store is
// a set of process-wide tables: the posted messages (Error), their labeled spans
// (Location), fixes (Fix) and edits (Edit), and the suppression ranges of pragma Warnings
// (Warnings, Specific_Warnings). Messages are linked by index into one chain in source
// order, headed by First_Message; the posting units insert into it, this unit counts,
// deletes, de-duplicates, purges and walks it.
//
// The counters here are the only ones: every layer that asks how many errors were posted
// reads Total_Error_Count, Serious_Error_Count and the others directly.
//
// Insertions (erroutc_insert.cc): the buffer in which a message text is assembled from its
// template, and the routines that append names, numbers, locations and keywords to it with
// their quoting, spacing and casing rules. Warning control (erroutc_warnings.cc): the ranges
// and patterns of pragma Warnings, the queries the posting units ask before storing a
// warning, and the wildcard matching of texts against patterns.
//
// Printing (erroutc_listing.cc): the location prefix and the message line with its label,
// tag and suffix, wrapped to the message line length; the per-line listing with its flag
// line; the listing line with its file header; the summary line; the colour sequences.
#pragma once

#include "ada/frontend/errid.h"
#include "ada/frontend/sinput.h"
#include "ada/frontend/stringt.h"
#include "ada/frontend/table.h"
#include "ada/frontend/types.h"
#include "ada/frontend/uintp.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace Erroutc {

using Sinput::Source_File_Index;
using Types::Int;
using Types::Source_Ptr;
using Types::Source_Span;

// --- Kinds

enum class Error_Msg_Type : uint8_t {
  Error,
  Non_Serious_Error,
  Warning,
  Style,
  Info,
  Low_Check,
  Medium_Check,
  High_Check,
};

// Why a warning or style message counts as an error.
enum class Warning_As_Error_Kind : uint8_t {
  None,
  From_Pragma,
  From_Warn_As_Err,
  From_Run_Time_As_Err,
};

// "ERROR" .. "HIGH_CHECK"; "NONE" .. "FROM_RUN_TIME_AS_ERR".
std::string_view Image(Error_Msg_Type kind);
std::string_view Image(Warning_As_Error_Kind kind);

// --- Records

// Indexes of the six tables count from 1; 0 is none.
using Message_Id = Int;
inline constexpr Message_Id No_Message = 0;
using Labeled_Span_Id = Int;
using Edit_Id = Int;
using Fix_Id = Int;

// A warning tag: two blanks for none, "? " on by default, one character and a blank, or '.'
// or '_' and a lower-case letter.
using Warning_Tag_Type = std::array<char, 2>;
inline constexpr Warning_Tag_Type No_Tag = {' ', ' '};

// The texts of the records are owned by their rows and live until the process ends; a null
// text (no characters, null data) is absent.
struct Message_Record {
  std::string_view Text; // without the "(style) ", "info: " ... prefix of its template
  Message_Id Next = No_Message;
  Message_Id Prev = No_Message;
  Source_File_Index Sfile = Sinput::No_Source_File;
  Source_Span Sptr = {};
  Source_Span Optr = {};
  Source_Ptr Insertion_Sloc = Types::No_Location;
  Int Line = 0;
  int16_t Col = 0;
  bool Warn_Err_Exempt = false;
  Warning_As_Error_Kind Warn_Err = Warning_As_Error_Kind::None;
  Warning_Tag_Type Warn_Chr = No_Tag;
  bool Uncond = false;
  bool Msg_Cont = false;
  bool Deleted = false;
  Error_Msg_Type Kind = Error_Msg_Type::Error;
  Errid::Switch_Id Switch = Errid::No_Switch_Id;
  Errid::Diagnostic_Id Diagnostic = Errid::No_Diagnostic_Id;
  Labeled_Span_Id Locations = 0;
  Fix_Id Fixes = 0;
};

struct Labeled_Span {
  std::string_view Label;
  Source_Span Span = {Types::No_Location, Types::No_Location, Types::No_Location};
  bool Is_Primary = true;
  bool Is_Region = false;
  Labeled_Span_Id Next = 0;
};
inline constexpr Labeled_Span Empty_Labeled_Span = {};

// An insertion is an empty span whose Last is one before its First; an empty replacement
// deletes the span.
struct Edit_Record {
  Source_Span Span = {};
  std::string_view Replacement;
  Edit_Id Next = 0;
};

struct Fix_Record {
  std::string_view Description;
  Edit_Id First_Edit = 0;
  Fix_Id Next = 0;
};

// A range where pragma Warnings turned warnings off.
struct Suppression_Range {
  Source_Ptr Start;
  Source_Ptr Stop;
  Stringt::String_Id Reason;
};

// A pattern of pragma Warnings Off: in a range, or everywhere as a configuration pragma.
struct Specific_Suppression {
  Source_Ptr Start;
  Source_Ptr Stop;
  Stringt::String_Id Reason;
  std::string_view Pattern;
  bool Open;
  bool Used;
  bool Config_Pragma;
};

// --- Tables

inline Table::Table<Labeled_Span, 1, 200, 200> Location{"Location", "table", "erroutc:170"};
inline Table::Table<Edit_Record, 1, 200, 200> Edit{"Edit", "table", "erroutc:181"};
inline Table::Table<Fix_Record, 1, 200, 200> Fix{"Fix", "table", "erroutc:192"};
inline Table::Table<Message_Record, 1, 200, 200> Error{"Error", "table", "erroutc:313"};
inline Table::Table<Suppression_Range, 1, 100, 200> Warnings{"Warnings", "table", "erroutc:354"};
inline Table::Table<Specific_Suppression, 1, 100, 200> Specific_Warnings{"Specific_Warnings",
                                                                         "table", "erroutc:400"};

// --- The chain, owned by the posting units

inline Message_Id First_Message = No_Message;
inline Message_Id Last_Message = No_Message;
inline Message_Id Current_Message = No_Message;
// The file of the flag location of the message being built (its casings govern names).
inline Source_File_Index Flag_Source = Sinput::No_Source_File;

// --- Counters

inline Int Total_Error_Count = 0;      // Error and Non_Serious_Error
inline Int Serious_Error_Count = 0;    // Error
inline Int Warning_Count = 0;          // Warning and Style
inline Int Warning_As_Error_Count = 0; // Warning and Style whose Warn_Err is not None
inline Int Info_Count = 0;             // Info
inline Int Check_Count = 0;            // Low_Check, Medium_Check and High_Check

// --- Template classification, written by Classify_Template

inline Error_Msg_Type Msg_Kind = Error_Msg_Type::Error;
inline Warning_Tag_Type Msg_Warning_Tag = No_Tag;
inline bool Msg_Is_Unconditional = false;       // '!'
inline bool Msg_Has_Double_Exclam = false;      // "!!"
inline bool Msg_Has_Error_Code = false;         // "[]"
inline bool Msg_Has_Location_Insertion = false; // '#'
inline bool Msg_Is_Runtime_Raise = false;       // cleared here, set by the template parser
// The insertion value that makes '<' act as '?'.
inline bool Msg_Insert_Warn = false;

// --- Printing state

// Colour sequences are written only while it is set; no program sets it.
inline bool Use_Color = false;
// The file whose listing header was written last.
inline Source_File_Index Listed_Source_File = Sinput::No_Source_File;

// Unit start-up: every table at its initial length.
void Start();

// --- The store's operations

// The kind, tag and flags of a template before insertion; a malformed tag after '?' or '<'
// fails "erroutc:1066".
void Classify_Template(std::string_view text);
// The position after the warning tag that follows the '?' or '<' (C) before position P of a
// template: "??", "?x?", "?.x?" as Classify_Template records them; P itself when none does.
std::size_t Skip_Warning_Tag(std::string_view t, std::size_t p, char c);
// Counts a message just appended; a promoted warning promotes its group.
void Increase_Counts(Message_Id e);
void Decrease_Counts(Message_Id e);
// Deletes Delete and its continuations; Keep, which has at least as many, takes the shorter
// texts.
void Delete_Message(Message_Id del, Message_Id keep);
bool Same_Text(Message_Id m1, Message_Id m2);
void Remove_Duplicate(Message_Id m1, Message_Id m2);
// The messages flagged strictly between From and To leave the chain.
void Purge_Range(Source_Ptr from, Source_Ptr to);
bool Same_Line_Redundant(Message_Id prev, Message_Id cur);
Message_Id Next_Main_Message(Message_Id e);
Message_Id Next_Continuation(Message_Id e);
Message_Id Next_Undeleted_Message(Message_Id e);
Labeled_Span_Id Primary_Span(const Message_Record& e);
bool Has_Errors();
Source_Ptr Message_Location(Message_Id e);
Message_Id Current_Message_Id();
// With the debugging flag 1, the line naming the node a message is posted on.
void Report_Node_Id(Types::Node_Id node);
void Dump_Message(Message_Id e);
bool Mode_In_Check_Active();

// --- Colours and labels (erroutc_listing.cc)

std::string_view SGR_Error();
std::string_view SGR_Warning();
std::string_view SGR_Note();
std::string_view SGR_Locus();
std::string_view SGR_Reset();
std::string SGR_Code(std::string_view code);
std::string_view Message_SGR(const Message_Record& e);
std::string_view Kind_Label(const Message_Record& e);

// --- Printing a message (erroutc_listing.cc)

void Write_Message_Locus(Message_Id e);
void Write_Message_Text(Message_Id e);
// Wrapped at Length (columns of the output line); continuations start under the text.
void Write_Text_Within(std::string_view text, Int length);
// The flag line and message lines of E's line; the first message of the next line.
Message_Id Write_Line_Messages(Message_Id e);
void Write_Line_Number(Int line);
// The file's header line, unless it was the last one written.
void Write_Source_Header(Source_File_Index file, std::string_view kind_text);
void Write_Source_Line(Int line, Source_File_Index file, std::string_view kind_text);
void Write_Summary();

// --- Tags and switches (erroutc_listing.cc)

std::string Warning_Switch_Text(const Message_Record& e);
std::string Warning_Switch_Text(Message_Id e);
std::string Warning_Tag(const Message_Record& e);
std::string Warning_Tag(Message_Id e);
std::string Switch_Tag(const Message_Record& e);
bool Has_Warning_Tag(const Message_Record& e);
Errid::Switch_Id Message_Switch(const Message_Record& e);
Errid::Switch_Id Switch_Of_Tag(Error_Msg_Type kind, Warning_Tag_Type tag);

// --- The message buffer (erroutc_insert.cc)

inline constexpr Int Max_Msg_Length = 1024 + 2 * 32'767;
// Positions 1 .. Msg_Length are Msg_Buffer[0 .. Msg_Length - 1].
inline char Msg_Buffer[Max_Msg_Length];
inline Int Msg_Length = 0;
// While set no quotation mark and no blank is added automatically.
inline bool Manual_Quoting = false;

inline std::string_view Msg_Text() {
  return {Msg_Buffer, static_cast<std::size_t>(Msg_Length)};
}

// Every character beyond Max_Msg_Length is dropped silently.
void Append_Msg_Char(char c);
// With the special spellings ("Cpp_Class" is appended as "CPP_Class").
void Append_Msg_Text(std::string_view text);
// A blank unless the buffer is empty or ends with a blank, '(' or '-', or quoting is manual.
void Append_Msg_Blank();
// The same, except that a blank, a quotation mark or '(' suppresses it.
void Append_Msg_Blank_Conditional();
void Append_Msg_Quote();
void Append_Msg_Natural(Int n);
// The global name buffer's characters, then the buffer is poisoned.
void Append_Name_Buffer();
bool Msg_Ends_With_Char(char c);
void Remove_Msg_Char(char c);
// The last characters are S, preceded by a blank.
bool Msg_Ends_With_Word(std::string_view s);
void Remove_Msg_Word(std::string_view s);

// --- Insertions (erroutc_insert.cc); the values are Errout's insertion slots

void Insert_Name();          // Msg_Insert_Name 1 decoded, cleaned, cased and quoted; shifts
void Insert_Name_Literal();  // Msg_Insert_Name 1 as stored, quoted; shifts
void Insert_File_Name();     // Msg_Insert_File 1 as stored, quoted; shifts
void Insert_Reserved_Name(); // Msg_Insert_Name 1 as a keyword; no shift
// The run of upper-case letters of TEXT from J (0-based) as a keyword ("RM", "CUDA" and
// "PRISM" bare); returns the position after the run.
std::size_t Insert_Reserved_Word(std::string_view text, std::size_t j);
void Insert_Uint();       // a blank and Msg_Insert_Uint 1; shifts
void Insert_Error_Code(); // 'E' and Msg_Insert_Code in four digits
void Insert_Column();     // " in column " and Msg_Insert_Column + 1 under the layout check
void Insert_Run_Time_Name();
void Insert_Class_Suffix();
// LOC as seen from the message's flag: "at line 12", "at q.adb:3", "in package Standard",
// with ", instance " and the instantiation for each level of a generic instance.
void Insert_Location(Source_Ptr loc, Source_Ptr flag);

// --- Warning control (erroutc_warnings.cc)

void Open_Suppression_Range(Source_Ptr loc, Stringt::String_Id reason);
// Closes the last range, when LOC lies in it.
void Close_Suppression_Range(Source_Ptr loc);
// No_String_Id when warnings are on at LOC, else the reason (possibly the empty text).
Stringt::String_Id Suppression_Reason(Source_Ptr loc);
// A pattern suppression from LOC (the location of the pragma's node) to the end of its file.
void Open_Specific_Suppression(Source_Ptr loc, std::string_view pattern, Stringt::String_Id reason,
                               bool config, bool used);
// Closes the first open suppression of exactly PATTERN that starts before LOC in LOC's file;
// True when there is none.
bool Close_Specific_Suppression(Source_Ptr loc, std::string_view pattern);
// The reason of the first suppression whose pattern matches TEXT or TAG; No_String_Id when
// none does.
Stringt::String_Id Specific_Suppression_Reason(Source_Ptr loc, std::string_view text,
                                               std::string_view tag);
// '*' matches any sequence; letters match in either case.
bool Wildcard_Match(std::string_view s, std::string_view p);
bool Text_Is_Warning_As_Error(std::string_view text);
bool Message_Is_Warning_As_Error(const Message_Record& m);

} // namespace Erroutc

namespace Errout {

// Violations of the run-time configuration; the tree layers excuse a damaged tree when it or
// Erroutc::Serious_Error_Count is not 0.
inline Types::Int Run_Time_Configuration_Violations = 0;

// --- Message insertion values
//
// Filled by a caller before it posts a message and read by the template parser and the
// insertion routines of Erroutc; slots count from 1 (slot 0 is unused). An insertion that
// consumes a value shifts its slots down by one and leaves the last slot as it was.

inline Types::Name_Id Msg_Insert_Name[7] = {Types::No_Name, Types::No_Name, Types::No_Name,
                                            Types::No_Name, Types::No_Name, Types::No_Name,
                                            Types::No_Name};
inline Types::Name_Id Msg_Insert_File[4] = {Types::No_Name, Types::No_Name, Types::No_Name,
                                            Types::No_Name};
// Unit names, with their "%s" or "%b".
inline Types::Name_Id Msg_Insert_Unit[3] = {Types::No_Name, Types::No_Name, Types::No_Name};
inline Types::Node_Id Msg_Insert_Node[7] = {};
inline Uintp::Uint Msg_Insert_Uint[3] = {Uintp::No_Uint, Uintp::No_Uint, Uintp::No_Uint};
inline Types::Source_Ptr Msg_Insert_Location = Types::No_Location;
inline int16_t Msg_Insert_Column = 0; // 0-based
inline constexpr Types::Int Msg_Insert_String_Max = 4096;
inline char Msg_Insert_String[Msg_Insert_String_Max];
inline Types::Int Msg_Insert_String_Length = 0;
inline Types::Int Msg_Insert_Code = 0;
inline Types::Int Msg_Insert_Qualification = 0;

// The next name written is followed by "'Class" (set while describing a class-wide type).
inline bool Class_Suffix_Pending = false;
// Set while the instantiation context lines are posted: no " from instance".
inline bool Omit_Instance_Location = false;

} // namespace Errout
