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
// Printing (erroutc_listing.cc): the location prefix and the message line with its label,
// tag and suffix, wrapped to the message line length; the per-line listing with its flag
// line; the listing line with its file header; the summary line; the colour sequences.
#pragma once

#include "ada/frontend/errid.h"
#include "ada/frontend/sinput.h"
#include "ada/frontend/stringt.h"
#include "ada/frontend/table.h"
#include "ada/frontend/types.h"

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

} // namespace Erroutc

namespace Errout {

// Violations of the run-time configuration; the tree layers excuse a damaged tree when it or
// Erroutc::Serious_Error_Count is not 0.
inline Types::Int Run_Time_Configuration_Violations = 0;

} // namespace Errout
