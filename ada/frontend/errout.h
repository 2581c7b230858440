// Unit Errout: the compiler-style posting of messages on source locations and syntax nodes.
// So far its template parser: Set_Msg_Text turns one message template into the message text
// in Erroutc's buffer, copying plain characters and expanding the insertion characters from
// the insertion slots the caller filled beforehand (names, nodes, types, files, units,
// locations, numbers, codes). With it come the routines that write the name of a node or an
// entity, qualify it with its scopes, give it the casing the source uses, and describe types
// whose own names are internal.
//
// The insertion slots (Msg_Insert_Name, Msg_Insert_Node, ...) are declared with Erroutc, whose
// insertion routines read them.
#pragma once

#include "ada/frontend/erroutc.h"
#include "ada/frontend/namet.h"
#include "ada/frontend/types.h"

#include <string>
#include <string_view>

namespace Errout {

using Types::Int;
using Types::Node_Id;
using Types::Source_Ptr;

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

} // namespace Errout
