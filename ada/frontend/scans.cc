/*
 * Marks the reserved words in the name table, turns a keyword token back into its name, and copies
 * the shared scanner variables to and from a caller's record. The words must be marked before
 * identifiers are scanned, because Scan_Identifier reads the mark. A save covers the variables of
 * Scans alone; the literal values kept in Scng stay as the latest scan left them.
 */
#include "ada/frontend/scans.h"

#include "ada/frontend/namet.h"
#include "ada/rtl/exceptions.h"

#include <string>
#include <string_view>

namespace Scans {

namespace {

// The tokens that carry a node: Tok_Integer_Literal .. Tok_Identifier.
bool Node_Matches(Token_Type token, Node_Id node) {
  return (token <= Tok_Identifier) == (node != Types::Empty);
}

} // namespace

void Initialize_Keywords() {
  for (const Keyword_Entry& k : Keywords)
    Namet::Set_Byte_Info(k.Name, k.Token);
}

Name_Id Keyword_Name(Token_Type token) {
  std::string_view image = Token_Type_Images[token];
  Ada::Assertions::Assert(image.starts_with("Tok_"), "scans:145");
  std::string word(image.substr(4));
  for (char& c : word) {
    bool upper = c >= 'A' && c <= 'Z';
    // An underline after the prefix fails here: Tok_Range gives "range", but Tok_Left_Paren is
    // rejected.
    Ada::Assertions::Assert(upper || (c >= 'a' && c <= 'z'), "scans:154");
    if (upper)
      c = static_cast<char>(c - 'A' + 'a');
  }
  return Namet::Lookup_Or_Enter_Name_From_String(word);
}

void Save_Scan_State(Saved_Scan_State& saved) {
  Ada::Assertions::Assert(Node_Matches(Token, Token_Node), "scans:180");
  // Positional, so the order must follow the members of Saved_Scan_State; several share a type and
  // a swap would still compile.
  saved = {Scan_Ptr,
           Token,
           Token_Ptr,
           Current_Line_Start,
           Start_Column,
           Checksum,
           First_Non_Blank_Location,
           Token_Node,
           Token_Name,
           Prev_Token,
           Prev_Token_Ptr};
}

void Restore_Scan_State(const Saved_Scan_State& saved) {
  Scan_Ptr = saved.Save_Scan_Ptr;
  Token = saved.Save_Token;
  Token_Ptr = saved.Save_Token_Ptr;
  Current_Line_Start = saved.Save_Current_Line_Start;
  Start_Column = saved.Save_Start_Column;
  Checksum = saved.Save_Checksum;
  First_Non_Blank_Location = saved.Save_First_Non_Blank_Location;
  Token_Node = saved.Save_Token_Node;
  Token_Name = saved.Save_Token_Name;
  Prev_Token = saved.Save_Prev_Token;
  Prev_Token_Ptr = saved.Save_Prev_Token_Ptr;
  Ada::Assertions::Assert(Node_Matches(Token, Token_Node), "scans:206");
}

} // namespace Scans
