// Unit Scans: the token kinds of the Ada scanners (Token_Type, generated from snames.def
// with the reserved words), the marking of the reserved words in the name table, and the
// scanner state that the scanners share, with its save and restore.
#pragma once

#include "ada/frontend/snames_data.h"
#include "ada/frontend/types.h"

#include <cstdint>

namespace Scans {

using Types::Name_Id;
using Types::Node_Id;
using Types::Source_Ptr;

// Sets the Byte_Info of each of the 73 reserved words to its token code.
void Initialize_Keywords();

// The name of a keyword token: its value name without "Tok_", in lower case ("scans:145"
// when the value name lacks the prefix, "scans:154" when the rest is not all letters).
Name_Id Keyword_Name(Token_Type token);

// --- The scanner state

inline Source_Ptr Scan_Ptr = 0;
inline Token_Type Token = No_Token;
inline Source_Ptr Token_Ptr = 0;
inline Source_Ptr Current_Line_Start = 0;
inline uint16_t Start_Column = 0;
inline uint32_t Checksum = 0;
inline Source_Ptr First_Non_Blank_Location = 0;
inline Node_Id Token_Node = Types::Empty;
inline Name_Id Token_Name = Types::No_Name;
inline Token_Type Prev_Token = No_Token;
inline Source_Ptr Prev_Token_Ptr = 0;

struct Saved_Scan_State {
  Source_Ptr Save_Scan_Ptr;
  Token_Type Save_Token;
  Source_Ptr Save_Token_Ptr;
  Source_Ptr Save_Current_Line_Start;
  uint16_t Save_Start_Column;
  uint32_t Save_Checksum;
  Source_Ptr Save_First_Non_Blank_Location;
  Node_Id Save_Token_Node;
  Name_Id Save_Token_Name;
  Token_Type Save_Prev_Token;
  Source_Ptr Save_Prev_Token_Ptr;
};

// Both check that a token node is present exactly for the literal, operator-symbol and
// identifier tokens ("scans:180" on save, "scans:206" on restore).
void Save_Scan_State(Saved_Scan_State& saved);
void Restore_Scan_State(const Saved_Scan_State& saved);

} // namespace Scans
