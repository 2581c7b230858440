// Unit Errutil: the messages of the tools that scan Ada text without building a syntax tree
// (the preprocessor, and the build driver's failure path). Messages are posted at scanner
// positions into the message store that Errout also uses, kept in source order (file, then
// location, then posting), and written by Finalize as brief lines or as listings whose file
// header names the kind of file ("input", "definition", "project").
//
// Style_Checks is the family of layout and casing checks that the tools' scanner calls; each
// posts a "(style) " message through this unit when its style option is on.
#pragma once

#include "ada/frontend/types.h"

#include <string_view>

namespace Errutil {

using Types::Source_Ptr;

// Posts TEMPLATE flagged at FLAG. A template never ends with an apostrophe.
void Post_Tool_Message(std::string_view templ, Source_Ptr flag);
void Error_Msg_At_Scan_Pointer(std::string_view templ);
// At the current token; at the end of file, just after the previous token.
void Error_Msg_At_Token(std::string_view templ);
void Error_Msg_At_Previous_Token(std::string_view templ);

// Writes what was posted since the last call (brief lines, listings, summary, limits) and
// empties the chain; KIND_TEXT names the kind of file in listing headers.
void Finalize(std::string_view kind_text);
// Empties the store, the counters and the suppression ranges.
void Initialize();
// While set, every posting does nothing.
void Set_Ignore_Tool_Messages(bool ignore);
bool Tool_Messages_Ignored();

namespace Style_Checks {

// At every line end, the scan pointer on the terminator; LEN is the length of the line.
void Check_Line_Terminator(Types::Int len);
void Check_Line_Length(Types::Int len);
// At the end of the file, after the checks of its last (empty) line.
void Check_Blank_Lines_At_End();
void Check_Horizontal_Tab();
// On "--", the scan pointer on the first hyphen.
void Check_Comment();
void Check_Keyword_Casing();
// After THEN or ELSE.
void Check_Statement_After_Then_Else();
void Check_Statement_After_Then_Else_Unguarded();

// Token spacing (option t), each called after its token.
void Check_Comma_Spacing();
void Check_Semicolon_Spacing();
void Check_Colon_Spacing();
void Check_Assignment_Spacing();
void Check_Range_Dots_Spacing();
void Check_Vertical_Bar_Spacing();
void Check_Box_Spacing();
void Check_Arrow_Spacing(bool plus_allowed);
void Check_Right_Paren_Spacing();
void Check_Apostrophe_Spacing();
void Check_Left_Paren_Spacing();
void Check_Surrounding_Space();
void Check_Following_Space();
void Report_Space_Required(Source_Ptr at);
void Check_Unary_Sign_Spacing(bool space_required);
// With the current token IN after NOT.
void Check_Not_In_Spacing();

// END and EXIT names; the node's name is not written by this unit.
void Report_End_Name_Required(Types::Node_Id n);
void Report_Exit_Name_Required(Types::Node_Id n);
// More parentheses around N than its kind needs (one for the conditional, quantified, case,
// raise and action expressions); in target ada_errout_output, with the tree it reads.
void Check_Redundant_Parentheses(Types::Node_Id n);
// Casing of the current token (an attribute, a declared identifier, a pragma name).
void Check_Attribute_Casing();
void Check_Identifier_Mixed_Case();
void Check_Pragma_Casing();
void Check_Indentation();
// IF_LOC is the location of the IF of the current THEN.
void Check_Then_Placement(Source_Ptr if_loc);

} // namespace Style_Checks

} // namespace Errutil
