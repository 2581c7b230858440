// Unit Errout: the compiler-style posting of messages on source locations and syntax nodes.
// Posting (errout_posting.cc, errout_nodes.cc) decides whether a message is stored, moves a
// message inside an instance to the outermost instantiation with its context lines, merges or
// links it into the chain, counts it and applies the message limit; the end of a compilation
// (errout_output.cc) completes the chain and writes the messages in the forms the options
// select; errout_version.cc holds the fixed sequences for later language versions,
// extensions and the run-time configuration.
//
// The template parser: Set_Msg_Text turns one message template into the message text
// in Erroutc's buffer, copying plain characters and expanding the insertion characters from
// the insertion slots the caller filled beforehand (names, nodes, types, files, units,
// locations, numbers, codes). With it come the routines that write the name of a node or an
// entity, qualify it with its scopes, give it the casing the source uses, and describe types
// whose own names are internal.
//
// The insertion slots (Msg_Insert_Name, Msg_Insert_Node, ...) are declared with Erroutc, whose
// insertion routines read them.
#pragma once

#include "ada/frontend/errid.h"
#include "ada/frontend/erroutc.h"
#include "ada/frontend/namet.h"
#include "ada/frontend/table.h"
#include "ada/frontend/types.h"

#include <span>
#include <string>
#include <string_view>

namespace Erroutc::SARIF_Emitter {
struct SARIF_Report;
}

namespace Errout {

using Types::Int;
using Types::Node_Id;
using Types::Source_Ptr;
using Types::Source_Span;

// --- Parser state

// The message continues the previous one (the template began with a backslash).
inline bool Posting_Continuation = false;
// The template began with two backslashes: the continuation starts on a new line.
inline bool Continuation_On_New_Line = false;
// An '&' inserted the error node or the any-type entity.
inline bool Error_Node_Inserted = false;
// A name that cannot come from source was written.
inline bool Internal_Name_Seen = false;

// Builds the text of TEMPLATE into Erroutc's message buffer; FLAG is where the message will be
// posted (its file's casings govern names and keywords; '#' locations are seen from it). An
// '&' with no node in slot 1 fails "errout:3606".
void Set_Msg_Text(std::string_view templ, Source_Ptr flag);

// Appends the name of a node or an entity, in its source casing, with a pending class suffix.
void Write_Node_Name(Node_Id n);
// Appends the names of up to LEVEL enclosing scopes of E, outermost first, each with a '.'.
void Write_Qualification(Int level, Node_Id e);
// Gives BUFFER the letter case of the source text at LOC when the letters agree, else the
// identifier casing of LOC's file (mixed case when unknown or for Standard).
void Apply_Source_Casing(Namet::Bounded_Name_String& buffer, Source_Ptr loc);
// For a type with an internal name: appends words that describe it ("access to ", "subtype of
// ", "type derived from ") and returns the entity whose name is shown.
Node_Id Describe_Internal_Type(Node_Id e);
// The text '&' gives for N at N's location.
std::string Node_Name_Image(Node_Id n);
// Leaves IDENTIFIER in the global name buffer in the identifier casing of the source whose full
// debug file name is FILE; mixed case when no file has that name.
void Case_Identifier_For_File(const char* identifier, const char* file);

// --- Posting state

// The last main message was dropped: its continuations are dropped too.
inline bool Previous_Message_Killed = false;
// The warning being posted lies in an instance.
inline bool Warning_In_Instance = false;
// Copied into a new message's Warn_Err_Exempt (set for one compile-time pragma posting).
inline bool Posting_Warn_Err_Exempt = false;
// While set every posting routine returns at once.
inline bool Ignore_All_Messages = false;
// While positive nothing is stored; an error still marks its unit.
inline Int Ignore_Errors_Depth = 0;
inline Erroutc::Message_Id Last_Warning_Message = Erroutc::No_Message;

// Every template posted outside an instance, so that it is reported once for a generic and
// not again for each of its instances.
struct Non_Instance_Msg {
  std::string_view Msg;
  Source_Ptr Loc;
};
inline Table::Table<Non_Instance_Msg, 1, 100, 100> Non_Instance_Msgs{"Non_Instance_Msgs", "table",
                                                                     "errout:86"};

// --- Output state

enum List_Pragma_Kind : uint8_t { List_On, List_Off, Page };
struct List_Pragma {
  uint8_t Kind;
  Source_Ptr Pragma_Location;
};
// The pragmas List and Page of the main source in source order (the parser appends them).
inline Table::Table<List_Pragma, 1, 50, 200> List_Pragmas{"List_Pragmas", "table", "errout:653"};
inline bool Messages_Finalized = false;
inline bool Run_Failed = false;
inline bool Listing_On = false;
inline Int Next_List_Pragma = 0;

// Unit start-up: both tables empty at their initial size.
void Start();

// --- Posting

// The optional parts of a message: its code, the label of its primary span, its secondary
// spans and its fixes.
struct Message_Options {
  Errid::Diagnostic_Id Error_Code = Errid::No_Diagnostic_Id;
  std::string_view Label;
  std::span<const Erroutc::Labeled_Span> Spans;
  std::span<const Erroutc::Fix_Record> Fixes;
};

// Posts TEMPLATE at SPAN; N (may be Empty) only decides whether a loop suppresses warnings.
// A template beginning or ending with a blank fails "errout:1230"; the error that reaches the
// message limit raises Types.Unrecoverable_Error ("errout:1677") once it is stored.
void Error_Msg(std::string_view templ, Source_Span span, Node_Id n, const Message_Options& options);
void Error_Msg_At_Location(std::string_view templ, Source_Ptr loc);
void Error_Msg_At_Span(std::string_view templ, Source_Span span);
void Error_Msg_At_Location_With_Node(std::string_view templ, Source_Ptr loc, Node_Id n);
void Error_Msg_For_Compile_Time_Pragma(std::string_view templ, Source_Ptr loc, Node_Id n,
                                       bool exempt);
// At the scanner's positions: the scan pointer, the previous token, just after it, the current
// token (after the previous one at the end of file), before the current token.
void Error_Msg_At_Scan_Position(std::string_view templ);
void Error_Msg_At_Previous_Token(std::string_view templ);
void Error_Msg_After_Previous_Token(std::string_view templ);
void Error_Msg_At_Token(std::string_view templ);
void Error_Msg_Before_Token(std::string_view templ);

// On nodes, at the node's span (the first node's span for the First forms); '&' names N or E.
void Error_Msg_At_Node(std::string_view templ, Node_Id n, const Message_Options& options);
void Error_Msg_At_Node_With_Entity(std::string_view templ, Node_Id n, Node_Id e,
                                   const Message_Options& options);
void Error_Msg_On_Node(std::string_view templ, Node_Id n);
void Error_Msg_On_Node_With_Entity(std::string_view templ, Node_Id n, Node_Id e);
void Error_Msg_On_First_Node(std::string_view templ, Node_Id n);
void Error_Msg_On_First_Node_With_Entity(std::string_view templ, Node_Id n, Node_Id e);
void Error_Msg_At_Location_For_Node(std::string_view templ, Node_Id n, Node_Id e, Source_Ptr loc);
void Error_Msg_On_Source_Node_If(bool condition, std::string_view templ, Node_Id n);
// Nothing while Opt.Prism_Mode is off or the messages are disabled (the third flag of the name
// prism_mode); otherwise as Error_Msg_On_Node and Error_Msg_On_Node_With_Entity.
bool Prism_Messages_Disabled();
void Prism_Error_Msg_On_Node(std::string_view templ, Node_Id n);
void Prism_Error_Msg_On_Node_With_Entity(std::string_view templ, Node_Id n, Node_Id e);

// "?", "??", "?x?" or "?.x?" for the tag of the template being posted.
std::string Warning_Tag_Template();
// M's text rebuilt from TEMPL at M's place (written again at once under debugging flag "O").
void Change_Message_Text(Erroutc::Message_Id m, std::string_view templ);
// Marks M and its continuations deleted; the message after them. M must not be a
// continuation ("errout:357").
Erroutc::Message_Id Delete_Message_Group(Erroutc::Message_Id m);
void Initialize();
void Set_Ignore_All_Messages(bool ignore);
bool Ignoring_All_Messages();
// After Finalize only (Program_Error at errout line 343).
bool Errors_Detected();
bool Is_Size_Message(std::string_view templ);
// Takes the warnings posted on the syntactic subtree of N (each element's for a list) out of
// the chain; style and information messages stay.
void Remove_Warning_Messages(Node_Id n);
void Remove_Warning_Messages_In_List(Types::Int list);
bool Warnings_Off_For_Node(Node_Id n);
bool In_Loop_With_Suppressed_Warnings(Node_Id n);
Source_Ptr Node_Location(Node_Id n);
bool Is_Function_Entity(Node_Id e);

// --- The end of a compilation

// Back links, duplicates, pattern suppressions; on the last call, the checks of pragma
// Warnings under the warning option ".w".
void Finalize(bool last_call);
// Writes the messages in the selected forms (Program_Error at errout line 2928 before
// Finalize). RUN_FAILED is the caller's view of the compilation, for the SARIF log.
void Output_Messages(bool run_failed);
// One source line of the listing, after its file's header when that file changes.
void List_Source_Line(Int line, Sinput::Source_File_Index f, bool with_messages);
void Write_Listing_Header(Sinput::Source_File_Index f);
void Write_JSON_Message(Erroutc::Message_Id m);
void Write_JSON_Location(Source_Ptr loc);
// The diagnostics and switches of the chain's main messages, ascending, without duplicates.
void Collect_Report_Identifiers(Erroutc::SARIF_Emitter::SARIF_Report& report);

// --- Language versions, extensions, the run-time configuration

void Error_Msg_Ada_2005_Extension(std::string_view extension);
void Error_Msg_Ada_2012_Feature(std::string_view feature, Source_Ptr loc);
void Error_Msg_Ada_2022_Feature(std::string_view feature, Source_Ptr loc);
void Error_Msg_Language_Extension(std::string_view extension, Source_Ptr loc, bool is_core);
// With neither run-time mode on, "errout:1051".
void Error_Msg_Run_Time_Configuration(std::string_view feature, Node_Id n);
void Error_Msg_Interface_Overriding(Node_Id e, Node_Id iface_prim);

} // namespace Errout
